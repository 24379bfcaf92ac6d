#include <vector>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_checks.h"
#include "fst/fso_walk.h"
#include "fst/labels.h"

int32_t state_card_fso(dl_tab *table, FSOBJECT *fso) {
  uint32_t n = fso->nb_states;
  if (n == 0) return 1;
  if (PUP_FAILED(fso_has_extended(fso))) return 0;
  for (uint32_t s = 0; s < n; ++s) set_at_dl_tab(table, s, static_cast<int32_t>(FSO_ABSENT));
  std::vector<bool> done(n, false);
  fso_cursor cursor(fso);
  for (;;) {
    bool waited = false, settled = false;
    for (uint32_t s = n; s-- > 0;) {
      if (done[s]) continue;
      uint32_t card = fso->stateType(fso, s) != 0 ? 1 : 0;
      bool waits = cursor.each(s, [&](void *c) {
        uint32_t to = fso->arrStateX(fso, c);
        if (to >= n || !done[to]) return true;
        card += static_cast<uint32_t>(get_at_dl_tab(table, to));
        return false;
      });
      if (waits) {
        waited = true;
        continue;
      }
      set_at_dl_tab(table, s, static_cast<int32_t>(card));
      done[s] = true;
      settled = true;
    }
    if (!waited) return 1;
    if (!settled) return 0;  // a cycle: these states never settle
  }
}
