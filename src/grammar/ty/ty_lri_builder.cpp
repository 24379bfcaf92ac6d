// The builder object: creation, clearing, the lexer's alphabet, release.
#include "grammar/ty/ty_lri_builder.h"

#include <new>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "grammar/ty/tlex_link.h"
#include "grammar/ty/ty_lri_builder_internal.h"

namespace {

// Counted as held by the builder, so that another holder (the action
// table) keeps it alive after the builder goes.
ALPH_O *fresh_symbol_alphabet() {
  ALPH_O *alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(100));
  if (alph != nullptr) alph->ref_count = 1;
  return alph;
}

// Drops the rules and everything built from them; the symbols stay.
void drop_rules(ty_lri_builder *b) {
  b->nb_rules = 0;
  b->lists->rule_names.clear();
  b->lists->rule_symbols.clear();
  b->lists->callback_names.clear();
  b->lists->callbacks.clear();
  clear_dl_tab(b->rule_lengths);
  clear_dl_tab(b->no_callback);
}

void set_symbol_alphabet(ty_lri_builder *b, ALPH_O *alph) {
  if (b->symbols != nullptr) rm_alph_o(b->symbols, 0);
  b->symbols = alph;
  b->nb_symbols = 0;
  clear_dl_tab(b->terminal);
  b->lists->firsts.clear();
}

}  // namespace

ty_lri_builder *init_ty_lri_builder() {
  auto *b = static_cast<ty_lri_builder *>(kx_alloc0(sizeof(ty_lri_builder)));
  if (b == nullptr) return nullptr;
  b->terminal = init_dl_tab(100);
  b->first_counts = init_dl_tab(100);
  b->lists = new (std::nothrow) ty_lri_builder_lists();
  b->rule_lengths = init_dl_tab(100);
  b->no_callback = init_dl_tab(100);
  b->pool = init_ty_lri_builder_state_engine();
  b->states = init_dp_tab(100);
  b->accept_flags = init_dl_tab(100);
  b->scratch = new (std::nothrow) ty_lri_builder_scratch();
  clear_ty_lri_builder(b);
  return b;
}

void clear_ty_lri_builder(ty_lri_builder *b) {
  drop_rules(b);
  set_symbol_alphabet(b, fresh_symbol_alphabet());
  // The dictionary numbers the empty text 0: it stays a symbol nobody uses.
  register_symbol_ty_lri_builder(b, "", 1);
  b->end_symbol = register_symbol_ty_lri_builder(b, "$$$", 1);
  b->root_symbol = register_symbol_ty_lri_builder(b, "__ROOT", 0);
  b->nb_symbols = b->root_symbol + 1;
}

void set_tlex_ty_lri_builder(ty_lri_builder *b, tlex *lexer) {
  if (lexer == nullptr) return;
  hold_lexer_ty(lexer);
  if (b->lexer != nullptr) release_lexer_ty(b->lexer, 0);
  b->lexer = lexer;
  ALPH_O *alph = alphabet_of_lexer_ty(lexer);
  share_alphabet_ty(alph);
  set_symbol_alphabet(b, alph);
  b->end_symbol = static_cast<int32_t>(inAddString_alph_o(alph, "$$$"));
  b->root_symbol = static_cast<int32_t>(inAddString_alph_o(alph, "__ROOT"));
  int32_t count = static_cast<int32_t>(alph->nbStrings(alph));
  for (int32_t s = 0; s < count; ++s) set_at_dl_tab(b->terminal, s, 1);
  b->nb_symbols = count;
}

void rm_ty_lri_builder(ty_lri_builder *b, int32_t owner) {
  if (b == nullptr || owner != b->owner_tag) return;
  if (b->ref_count > 1) {
    --b->ref_count;
    return;
  }
  if (b->lexer != nullptr) release_lexer_ty(b->lexer, owner);
  if (b->symbols != nullptr) rm_alph_o(b->symbols, owner);
  free_dl_tab(b->terminal);
  free_dl_tab(b->first_counts);
  delete b->lists;
  free_dl_tab(b->rule_lengths);
  free_dl_tab(b->no_callback);
  // Every state, in the table or back in the pool, belongs to the pool.
  rm_ty_lri_builder_state_engine(b->pool, owner);
  free_dp_tab(b->states);
  free_dl_tab(b->accept_flags);
  delete b->scratch;
  kx_free(b);
}
