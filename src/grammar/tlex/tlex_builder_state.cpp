// Lexer states of a builder: the state record and the creation of states.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "grammar/tlex/tlex_builder.h"

tlex_builder_state *init_tlex_builder_state() {
  auto *state = static_cast<tlex_builder_state *>(kx_alloc0(sizeof(tlex_builder_state)));
  if (state == nullptr) return nullptr;
  state->ref_count = 1;
  state->aut = init_at_l13(100);
  if (state->aut == nullptr || add_state_atl13(state->aut) == 0) {
    free_at_l13(state->aut);
    kx_free(state);
    return nullptr;
  }
  return state;
}

void rm_tlex_builder_state(tlex_builder_state *state, int32_t owner) {
  if (state == nullptr || state->owner_tag != owner) return;
  if (state->ref_count > 1) {
    --state->ref_count;
    return;
  }
  if (state->aut != nullptr) rm_at_l13(state->aut, state->aut->owner_tag);
  kx_free(state);
}

int32_t set_state_tlex_builder(tlex_builder *builder, uint32_t id, int32_t kind) {
  if (PUP_FAILED(builder != NULL)) return 0;
  if (kind != 0) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown state type (%u)\n",
                                                              static_cast<uint32_t>(kind)));
    return 0;
  }
  if (id < builder->nb_states) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("TLEX_BUILDER_STATE already exists (id = %u)\n", id));
    return 0;
  }
  while (builder->nb_states <= id) {
    tlex_builder_state *state = init_tlex_builder_state();
    if (state == nullptr) return 0;
    if (set_at_dp_tab(builder->states, builder->nb_states, state) == nullptr) {
      rm_tlex_builder_state(state, 0);
      return 0;
    }
    ++builder->nb_states;
  }
  return 1;
}
