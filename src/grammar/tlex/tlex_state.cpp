// A lexer state record: the acceptor of one lexer state.
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "grammar/tlex/tlex.h"

tlex_state *init_tlex_state() {
  auto *state = static_cast<tlex_state *>(kx_alloc0(sizeof(tlex_state)));
  if (state != nullptr) state->ref_count = 1;
  return state;
}

void rm_tlex_state(tlex_state *state, int32_t owner) {
  if (state == nullptr || state->owner_tag != owner) return;
  if (state->ref_count > 1) {
    --state->ref_count;
    return;
  }
  rm_fsobject(state->fso);
  kx_free(state->rows);
  kx_free(state->first);
  kx_free(state);
}
