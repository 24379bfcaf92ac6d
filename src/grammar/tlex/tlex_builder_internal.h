// Internal to the lexer builder: how a rule reaches the acceptor of its
// lexer state.
#pragma once

#include <cstdint>

#include "fst/layouts/at_l13.h"
#include "grammar/tlex/tlex_builder.h"

// The state record of a lexer state, or null after "Unknown lexer state
// (%u)\n" (level 0) for a state the builder does not have.
tlex_builder_state *rule_state_tlex_builder(tlex_builder *builder, uint32_t state);
// The type's label and the action of (next state, label, output); 100000000
// when either could not be had.
uint32_t rule_action_tlex_builder(tlex_builder *builder, uint32_t next_state, const char *type,
                                  const char *output);
// Unites the rule's acceptor with the state's (the state's first, so that
// earlier rules keep the bytes both accept); a state acceptor that is still
// only its start state is replaced instead. Takes the rule's acceptor over
// in every case. 1, or 0 when the union could not be built (nothing changed).
int32_t unite_rule_tlex_builder(tlex_builder_state *state, AT_L13 *rule);

// A text or set rule: its paths go straight into the state's tree while the
// state has no regex rule, else into an acceptor of their own that is then
// united with the state's. `fill` adds the paths from state 0.
template <class Fill>
int32_t add_tree_rule_tlex_builder(tlex_builder_state *state, Fill fill) {
  if (state->has_regex == 0) {
    fill(state->aut);
    return 1;
  }
  AT_L13 *own = init_at_l13(16);
  if (own == nullptr || add_state_atl13(own) == 0) {
    free_at_l13(own);
    return 0;
  }
  fill(own);
  return unite_rule_tlex_builder(state, own);
}
