// LR tables: creation, release and the accessors of their rules.
#include "grammar/ty/ty.h"

#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "grammar/ty/tlex_link.h"

ty_lri *init_ty_lri() { return static_cast<ty_lri *>(kx_alloc0(sizeof(ty_lri))); }

void rm_ty_lri(ty_lri *t, int32_t owner) {
  if (t == nullptr || owner != t->owner_tag) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  if (t->lexer != nullptr) release_lexer_ty(t->lexer, owner);
  if (t->symbols != nullptr) rm_alph_o(t->symbols, owner);
  kx_free(t->rule_lengths);
  kx_free(t->rule_heads);
  if (t->callback_names != nullptr) rm_static_d_strings(t->callback_names, owner);
  kx_free(t->callbacks);
  kx_free(t->no_callback);
  rm_fsobject(t->actions);
  kx_free(t->first_actions);
  kx_free(t->index_rules);
  kx_free(t);
}

void set_accept_callback_ty_lri(ty_lri *t, ty_callback function) { t->accept_callback = function; }

ty_callback get_accept_callback_ty_lri(ty_lri *t) { return t->accept_callback; }

ty_callback get_callback_ty_lri(uint8_t *no_callback, int32_t rule, ty_lri *t) {
  if (rule < 0 || rule >= t->nb_rules) {
    if (no_callback != nullptr) *no_callback = 1;
    return nullptr;
  }
  if (no_callback != nullptr) *no_callback = t->no_callback[rule];
  return t->callbacks[rule];
}

int32_t get_text_token_id_ty_lri(ty_lri *t) {
  if (t->lexer == nullptr) return TY_ABSENT;
  return text_label_of_lexer_ty(t->lexer);
}
