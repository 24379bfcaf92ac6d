// The table lexer as the LR code sees it.
#include "grammar/ty/tlex_link.h"

#include "fst/alph_o.h"
#include "grammar/tlex/tlex.h"

ALPH_O *alphabet_of_lexer_ty(tlex *lexer) { return lexer->alph; }

void hold_lexer_ty(tlex *lexer) { lexer->ref_count = (lexer->ref_count < 1 ? 1 : lexer->ref_count) + 1; }

void release_lexer_ty(tlex *lexer, int32_t owner) { rm_tlex(lexer, owner); }

int32_t text_label_of_lexer_ty(tlex *lexer) { return lexer->text_label; }

void share_alphabet_ty(ALPH_O *alph) {
  alph->ref_count = (alph->ref_count < 1 ? 1 : alph->ref_count) + 1;
}
