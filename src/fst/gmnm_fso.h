// Minimisation by partition refinement, through the FSOBJECT slots: two
// states stay together only when they have the same type and the same
// sequence of transitions, compared one by one in the order the object
// lists them (equal label vector, arrival in the same class). Minimal for
// deterministic objects whose transitions are listed in a canonical order
// (the editable layouts keep them sorted); otherwise still equivalent.
//
// The workspace belongs to one call, so two threads may minimise at once.
// State types are keys of a hash table: a large type costs no more memory
// than a small one.
#pragma once

#include <cstdint>
#include <vector>

struct FSOBJECT;
struct plmr;
struct lset;

// Minimises in place: every transition is redirected to the representative
// of its arrival's class (state 0 for state 0's class, else the class's
// highest-numbered state); other states lose their type and become
// unreachable; the state count is kept (prune afterwards). The props say:
// tree and accessibility unknown. An object without states or transitions
// changes only its tree flag. The flag and the regions are accepted for
// the callers' sake; a given label set is emptied and left empty.
void gmnm_fso(FSOBJECT *fso, int32_t flag, plmr *region, plmr *list_region, lset *labels);
// gmnm_fso, then a pruned copy (prune_fso, not in place): the reachable
// representatives in their old relative order. The input stays minimised
// in place; the caller releases both.
FSOBJECT *gmnm_standard_fsobject(FSOBJECT *fso);
// While set, gmnm_fso lists the classes and the representatives on the
// standard error stream.
void set_trace_min_fso(int32_t on);

namespace fst_min {
// The class of every state (0 .. classes - 1, state 0's class numbered 0,
// the others in order of their lowest state), and the class count.
std::vector<uint32_t> state_classes(FSOBJECT *fso, uint32_t *classes);
}  // namespace fst_min
