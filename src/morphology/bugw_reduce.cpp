// The reduction of a morphological lattice by its "##" and "#c" marks.
#include <vector>

#include "fst/alph_o.h"
#include "fst/det_fsobject.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "morphology/bugw.h"

namespace {

constexpr uint32_t kNone = 100000000;

enum mark : uint8_t { UNMARKED, TO_VISIT, KEPT, ERASED };

}  // namespace

void reduce_morph_fso(FSOBJECT *fso) {
  const uint32_t n = nbStates_fsobject(fso);
  ALPH_O *alph = getAlph_fsobject(fso, 0);
  props *p = fso->props(fso);
  if (n == 0 || alph == nullptr || p == nullptr || p->dim == 0 || !fso_has_extended(fso) ||
      fso->chgLabelX == nullptr)
    return;
  const uint32_t sep = inString_alph_o(alph, "##", nullptr);
  const uint32_t compound = inString_alph_o(alph, "#c", nullptr);
  if (p->epsilon[0] == kNone) p->epsilon[0] = inAddString_alph_o(alph, "<E>");
  const uint32_t epsilon = p->epsilon[0];
  p->epsilon_trans = 1;
  std::vector<uint8_t> marks(n, UNMARKED);
  std::vector<bool> kept_by_visit(n, false);
  marks[0] = TO_VISIT;
  fso_cursor cursor(fso);
  // A state marked again is visited again; the bound keeps a "#c" cycle
  // from going round for ever.
  for (uint32_t pass = 0; pass <= n; ++pass) {
    bool visited = false;
    for (uint32_t s = 0; s < n; ++s) {
      if (marks[s] != TO_VISIT) continue;
      visited = true;
      bool keep = kept_by_visit[s];
      cursor.each(s, [&](void *c) {
        const uint32_t label = fso->labelX(fso, c, 0);
        const uint32_t d = fso->arrStateX(fso, c);
        if (d >= n) return false;
        if ((sep != kNone && label == sep) || stateType_fsobject(fso, d) != 0) {
          keep = true;
          if (marks[d] == UNMARKED) marks[d] = TO_VISIT;
        } else if (compound != kNone && label == compound) {
          if (marks[d] == UNMARKED) {
            marks[d] = KEPT;
            kept_by_visit[d] = true;
          } else {
            marks[d] = TO_VISIT;
          }
        }
        return false;
      });
      marks[s] = keep ? KEPT : ERASED;
      kept_by_visit[s] = keep;
    }
    if (!visited) break;
  }
  for (uint32_t s = 0; s < n; ++s) {
    if (marks[s] != ERASED) continue;
    cursor.each(s, [&](void *c) {
      fso->chgLabelX(fso, c, 0, epsilon);
      return false;
    });
  }
  supp_epsi_simple_fsobject(fso, nullptr);
}
