// The one-line display of a token.
#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/labels.h"
#include "grammar/tlex/tlex.h"

void display_tlex_token(FILE *stream, const tlex_token *token, const tlex *lexer) {
  if (stream == nullptr || token == nullptr) return;
  d_string *name = init_d_string(32);
  if (name == nullptr) return;
  // An alphabet read from a file may be of a kind without texts.
  if (lexer != nullptr && lexer->alph != nullptr && lexer->alph->getDString != nullptr &&
      token->type_label >= 0 &&
      getDString_alph_o(lexer->alph, name, static_cast<uint32_t>(token->type_label)) == FSO_ABSENT)
    clear_d_string(name);
  fprintf(stream, "[%d,%d] %s (id=%s) (out=%s) (state=%d)\n", token->start, token->end,
          token->match->buffer, name->buffer, token->output->buffer, token->state);
  free_d_string(name);
}

void display_tlex_token_std(const tlex_token *token, const tlex *lexer) {
  display_tlex_token(stdout, token, lexer);
}
