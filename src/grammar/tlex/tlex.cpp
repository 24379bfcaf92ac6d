// The lexer record: creation, release and the look-ups of its parts.
#include "grammar/tlex/tlex.h"

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "grammar/tlex/tlex_internal.h"

tlex *init_tlex() {
  auto *lexer = static_cast<tlex *>(kx_alloc0(sizeof(tlex)));
  if (lexer == nullptr) return nullptr;
  lexer->ref_count = 1;
  lexer->ignore_label = KX_ABSENT;
  register_live_tlex(lexer);
  return lexer;
}

void rm_tlex(tlex *lexer, int32_t owner) {
  if (lexer == nullptr || lexer->owner_tag != owner) return;
  if (lexer->ref_count > 1) {
    --lexer->ref_count;
    return;
  }
  forget_live_tlex(lexer);
  if (lexer->alph != nullptr) rm_alph_o(lexer->alph, lexer->alph->owner_tag);
  kx_free(lexer->symbol_ids);
  for (uint32_t i = 0; i < lexer->nb_states; ++i)
    if (lexer->states[i] != nullptr) rm_tlex_state(lexer->states[i], lexer->states[i]->owner_tag);
  kx_free(lexer->states);
  kx_free(lexer->action_next);
  kx_free(lexer->action_type);
  kx_free(lexer->action_output);
  kx_free(lexer->output_offsets);
  kx_free(lexer->pool);
  kx_free(lexer->leaves);
  kx_free(lexer);
}

FSOBJECT *get_matcher_tlex(FSOBJECT **automaton, int32_t *zero, const tlex *lexer, uint32_t state) {
  FSOBJECT *fso = nullptr;
  if (lexer != nullptr && state < lexer->nb_states && lexer->states[state] != nullptr)
    fso = lexer->states[state]->fso;
  if (automaton != nullptr) *automaton = fso;
  if (zero != nullptr) *zero = 0;
  return fso;
}

uint32_t get_token_type_tlex(const tlex *lexer, const char *name) {
  if (lexer == nullptr || lexer->alph == nullptr || lexer->alph->inString == nullptr ||
      name == nullptr)
    return KX_ABSENT;
  return inString_alph_o(lexer->alph, name, nullptr);
}
