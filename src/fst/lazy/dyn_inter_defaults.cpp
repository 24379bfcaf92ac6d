// The lazy intersection's expansion when a match band carries a default
// label: a default transition of one side meets every label the other side
// offers that the defaulted state has no explicit transition for, and takes
// that label on its bands that carried the default. Targets with a trash
// component go to the trash pair.
#include <cstring>

#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/lazy/dyn_inter_internal.h"

namespace dyn_inter_detail {

namespace {

// Walks an operand's transitions from a noted one (copied into the walker,
// so the note stays) to the end.
template <class Visit>
void walk_from(FSOBJECT *fso, void *walker, const void *noted, uint32_t size, Visit visit) {
  memcpy(walker, noted, size);
  for (void *p = walker; p != nullptr; p = fso->nextTransX(fso, p)) visit(p);
}

// The vector of a default transition instantiated with v: the match band
// and every band carrying the default label read v.
void instantiate(uint32_t *labels, uint32_t dim, uint32_t match_band, uint32_t def, uint32_t v) {
  for (uint32_t b = 0; b < dim; ++b)
    if (b == match_band || labels[b] == def) labels[b] = v;
}

}  // namespace

void expand_with_defaults(DYN_INTER *r, uint32_t u, uint32_t s1, uint32_t s2) {
  FSOBJECT *f1 = r->fso1, *f2 = r->fso2;
  void **c = r->cursors;
  bool def1 = false, eps2 = false, def2 = false;

  // Operand 2's first epsilon and first default transitions, noted whatever
  // operand 1 offers.
  for (void *p2 = f2->firstTransX(f2, c[W2], s2); p2 != nullptr && (!eps2 || !def2);
       p2 = f2->nextTransX(f2, p2)) {
    const uint32_t m2 = f2->labelX(f2, p2, r->band2);
    if (m2 == r->e2 && !eps2) {
      memcpy(c[EPS2], p2, r->csize2);
      eps2 = true;
    } else if (m2 == r->d2 && !def2) {
      memcpy(c[DEF2], p2, r->csize2);
      def2 = true;
    }
  }

  // 1. Operand 1's epsilon moves and explicit matches; its default noted.
  for (void *p1 = f1->firstTransX(f1, c[W1], s1); p1 != nullptr; p1 = f1->nextTransX(f1, p1)) {
    f1->labelsX(f1, r->labels1, p1);
    const uint32_t m = r->labels1[r->band1], a1 = f1->arrStateX(f1, p1);
    if (m == r->e1) {
      result_vector(r, r->labels1, r->eps2);
      add_target(r, u, a1, s2, true);
    } else if (m == r->d1) {
      if (!def1) memcpy(c[DEF1], p1, r->csize1);
      def1 = true;
    } else if (const uint32_t m2 = label_to_2(r, m, false); m2 != FSO_ABSENT) {
      for (void *p2 = f2->firstTransX(f2, c[W2], s2); p2 != nullptr; p2 = f2->nextTransX(f2, p2)) {
        if (f2->labelX(f2, p2, r->band2) != m2) continue;
        f2->labelsX(f2, r->labels2, p2);
        result_vector(r, r->labels1, r->labels2);
        add_target(r, u, a1, f2->arrStateX(f2, p2), true);
      }
    }
  }

  // 2. Operand 1's default meets each label of operand 2 that state s1 has
  // no explicit transition for; two defaults meet each other as they are.
  if (def1) {
    for (void *p2 = f2->firstTransX(f2, c[W2], s2); p2 != nullptr; p2 = f2->nextTransX(f2, p2)) {
      const uint32_t label = f2->labelX(f2, p2, r->band2);
      if (label == r->e2 || label == r->d2) continue;
      const uint32_t v = label_to_1(r, label, true);  // the default then reads it
      if (has_label(f1, c[W1], s1, v, r->band1)) continue;
      f2->labelsX(f2, r->labels2, p2);
      const uint32_t a2 = f2->arrStateX(f2, p2);
      walk_from(f1, c[W1B], c[DEF1], r->csize1, [&](void *p1) {
        if (f1->labelX(f1, p1, r->band1) != r->d1) return;
        f1->labelsX(f1, r->labels1, p1);
        instantiate(r->labels1, r->dim1, r->band1, r->d1, v);
        result_vector(r, r->labels1, r->labels2);
        add_target(r, u, f1->arrStateX(f1, p1), a2, true);
      });
    }
    if (def2)
      walk_from(f2, c[W2B], c[DEF2], r->csize2, [&](void *p2) {
        if (f2->labelX(f2, p2, r->band2) != r->d2) return;
        f2->labelsX(f2, r->labels2, p2);
        const uint32_t a2 = f2->arrStateX(f2, p2);
        walk_from(f1, c[W1B], c[DEF1], r->csize1, [&](void *p1) {
          if (f1->labelX(f1, p1, r->band1) != r->d1) return;
          f1->labelsX(f1, r->labels1, p1);
          result_vector(r, r->labels1, r->labels2);
          add_target(r, u, f1->arrStateX(f1, p1), a2, true);
        });
      });
  }

  // 3. Operand 2's default meets each ordinary label of operand 1 that state
  // s2 has no explicit transition for.
  if (def2) {
    for (void *p1 = f1->firstTransX(f1, c[W1], s1); p1 != nullptr; p1 = f1->nextTransX(f1, p1)) {
      const uint32_t label = f1->labelX(f1, p1, r->band1);
      if (label == r->e1 || label == r->d1 ||
          has_label(f2, c[W2], s2, label_to_2(r, label, false), r->band2))
        continue;
      const uint32_t v = label_to_2(r, label, true);
      f1->labelsX(f1, r->labels1, p1);
      const uint32_t a1 = f1->arrStateX(f1, p1);
      walk_from(f2, c[W2B], c[DEF2], r->csize2, [&](void *p2) {
        if (f2->labelX(f2, p2, r->band2) != r->d2) return;
        f2->labelsX(f2, r->labels2, p2);
        instantiate(r->labels2, r->dim2, r->band2, r->d2, v);
        result_vector(r, r->labels1, r->labels2);
        add_target(r, u, a1, f2->arrStateX(f2, p2), true);
      });
    }
  }

  // 4. Operand 2's epsilon moves.
  if (eps2)
    walk_from(f2, c[W2B], c[EPS2], r->csize2, [&](void *p2) {
      if (f2->labelX(f2, p2, r->band2) != r->e2) return;
      f2->labelsX(f2, r->labels2, p2);
      result_vector(r, r->eps1, r->labels2);
      add_target(r, u, s1, f2->arrStateX(f2, p2), true);
    });
}

}  // namespace dyn_inter_detail
