// What every rule of the builder shares: its lexer state, its action and
// the union of its acceptor with the state's.
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13_min.h"
#include "grammar/tlex/tlex_builder_internal.h"

tlex_builder_state *rule_state_tlex_builder(tlex_builder *builder, uint32_t state) {
  if (PUP_FAILED(builder != NULL)) return nullptr;
  if (state >= builder->nb_states) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown lexer state (%u)\n", state));
    return nullptr;
  }
  return static_cast<tlex_builder_state *>(get_at_dp_tab(builder->states, state));
}

uint32_t rule_action_tlex_builder(tlex_builder *builder, uint32_t next_state, const char *type,
                                  const char *output) {
  uint32_t label = get_token_type_tlex_builder(builder, type);
  if (label == static_cast<uint32_t>(KX_ABSENT)) return KX_ABSENT;
  return get_state_type_tlex_builder(builder, next_state, label, output);
}

int32_t unite_rule_tlex_builder(tlex_builder_state *state, AT_L13 *rule) {
  AT_L13 *current = state->aut;
  if (current->nb_states <= 1 && current->nb_trans == 0 &&
      (current->nb_states == 0 || current->state[0].type == 0)) {
    rm_at_l13(current, current->owner_tag);
    state->aut = rule;
    return 1;
  }
  AT_L13 *united = union_l13(current, rule);
  rm_at_l13(rule, rule->owner_tag);
  if (united == nullptr) return 0;
  rm_at_l13(current, current->owner_tag);
  state->aut = united;
  return 1;
}
