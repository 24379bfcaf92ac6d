// The rows of a lexer state kept in the editable layout: its transitions as
// one dense row per state, walked like the direct-access tables.
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_internal.h"

namespace {

// 1 KiB a state: an acceptor beyond this stays on the generic cursor.
constexpr uint32_t kMostStates = 16384;

}  // namespace

bool lay_out_rows_tlex_state(tlex_state *state) {
  if (state == nullptr || state->fso == nullptr || state->fso->type != FSO_TYPE_AT_L13) return true;
  const auto *aut = static_cast<const AT_L13 *>(state->fso->fso_object);
  const uint32_t n = aut->nb_states;
  if (n == 0 || n > kMostStates) return true;
  auto *rows = static_cast<uint32_t *>(kx_alloc(uint64_t{n} * 257 * sizeof(uint32_t)));
  if (rows == nullptr) return false;
  for (uint64_t i = 0; i < uint64_t{n} * 256; ++i) rows[i] = TLEX_NO_ROW;
  for (uint32_t s = 0; s < n; ++s) {
    rows[uint64_t{n} * 256 + s] = static_cast<uint32_t>(aut->state[s].type);
    for (uint32_t c = aut->state[s].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
      const uint32_t value = cell_at_l13_of(aut, c)->value;
      const uint32_t to = cel_d_13(value);
      // The first cell of a letter wins, as the generic cursor finds it.
      uint32_t &cell = rows[uint64_t{s} * 256 + cel_g_13(value)];
      if (cell == TLEX_NO_ROW && to < n) cell = to;
    }
  }
  kx_free(state->rows);
  state->rows = rows;
  return true;
}
