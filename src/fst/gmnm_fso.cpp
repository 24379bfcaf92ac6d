#include "fst/gmnm_fso.h"

#include <cstdio>
#include <vector>

#include "foundation/lset.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {
int32_t trace_min = 0;
}

void set_trace_min_fso(int32_t on) { trace_min = on; }

void gmnm_fso(FSOBJECT *fso, int32_t /*flag*/, plmr * /*region*/, plmr * /*list_region*/,
              lset *labels) {
  if (labels != nullptr) clear_lset(labels);
  if (trace_min) fputs("*** FUNCTION gmnm_fso ***\n", stderr);
  const uint32_t n = fso->nb_states;
  if (n > 0 && fso->nb_transitions > 0 && fso->chgArrStateX != nullptr) {
    uint32_t classes = 0;
    std::vector<uint32_t> cls = fst_min::state_classes(fso, &classes);
    // Representatives: state 0 for its class, else the highest member.
    std::vector<uint32_t> head(classes, FSO_ABSENT);
    for (uint32_t s = 0; s < n; ++s) head[cls[s]] = s;
    head[cls[0]] = 0;
    if (trace_min) {
      fprintf(stderr, "----------%u partitions_fso--------\n", classes);
      for (uint32_t k = 0; k < classes; ++k) {
        for (uint32_t s = n; s-- > 0;)
          if (cls[s] == k) fprintf(stderr, "%u ", s);
        fputs("\n", stderr);
      }
      fputs("State \\in Can State of Partition:\n", stderr);
    }
    fso_cursor cursor(fso);
    for (uint32_t s = 0; s < n; ++s) {
      if (trace_min) {
        if (cls[s] == 0) fprintf(stderr, "%u : 0\n", s);
        else fprintf(stderr, "%u : %u\n", s, head[cls[s]]);
      }
      if (s != 0 && head[cls[s]] != s) fso->setStateType(fso, s, 0);
      cursor.each(s, [&](void *c) {
        uint32_t to = fso->arrStateX(fso, c);
        if (to < n && head[cls[to]] != to) fso->chgArrStateX(fso, c, head[cls[to]]);
        return false;
      });
    }
    fso->props(fso)->accessible = PROP_UNKNOWN;
  }
  fso->props(fso)->tree = PROP_UNKNOWN;
  if (trace_min) fputs("*** END OF FUNCTION ***\n", stderr);
}
