#include <vector>

#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/best_paths_fso.h"
#include "fst/fso_checks.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"

namespace fst_paths {
// 1 when no cycle is reachable; reported otherwise.
bool acyclic_or_report(FSOBJECT *fso) {
  dl_tab *card = init_dl_tab(fso->nb_states + 1);
  int32_t ok = state_card_fso(card, fso);
  free_dl_tab(card);
  if (!ok) pup_exeption(KX_LEVEL_ERROR, "The object has a cycle: path costs need an acyclic object.\n");
  return ok != 0;
}
}  // namespace fst_paths

uint32_t cost_char_path_fsobject(FSOBJECT *result, dl_tab *costs, FSOBJECT *source,
                                 uint32_t cost_label, uint32_t band, int32_t bound, lset *pairs,
                                 uint32_t ceiling, uint32_t *minimum, uint32_t *maximum) {
  uint32_t lo = FSO_ABSENT, hi = 0;
  result->clear(result);
  clear_lset(pairs);
  if (source->nb_states > 0 && fst_paths::acyclic_or_report(source)) {
    int32_t pair[3] = {0, 0, static_cast<int32_t>(FSO_END)};
    in_add_lset(pairs, pair);
    std::vector<uint32_t> labels(source->spaceDim(source));
    fso_cursor cursor(source);
    for (uint32_t i = 0; i < pairs->nb_seqs; ++i) {
      const int32_t *e = elt_lset(pairs, i);
      uint32_t s = static_cast<uint32_t>(e[0]), c = static_cast<uint32_t>(e[1]);
      result->addState(result);
      if (int32_t type = source->stateType(source, s); type != 0) {
        result->setStateType(result, i, type);
        if (c < lo) lo = c;
      }
      set_at_dl_tab(costs, i, static_cast<int32_t>(c));
      if (c > hi) hi = c;
      cursor.each(s, [&](void *t) {
        source->labelsX(source, labels.data(), t);
        uint32_t next = c;
        if (labels[band] == cost_label) {
          // Bound: follow while c + 1 can still equal the cheapest final pair.
          if (c >= ceiling || (bound && c + 1 > lo)) return false;
          next = c + 1;
        }
        int32_t p[3] = {static_cast<int32_t>(source->arrStateX(source, t)),
                        static_cast<int32_t>(next), static_cast<int32_t>(FSO_END)};
        uint32_t to = in_add_lset(pairs, p);
        result->addTrans(result, i, labels.data(), to);
        return false;
      });
    }
  }
  if (minimum != nullptr) *minimum = lo;
  if (maximum != nullptr) *maximum = hi;
  return lo;
}
