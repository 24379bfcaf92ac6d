// The lazy intersection's cache and the steps its two expansions share.
// Internal to dyn_inter*.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "fst/lazy/dyn_inter.h"

// Computed states and transitions. The transitions of one state are added
// during its one expansion, so they lie together: a cursor holds a
// transition's index + 1 (0 = none) and moves on while the next index has
// the same source.
struct dyn_inter_cache {
  std::vector<int32_t> types;    // per state
  std::vector<uint32_t> first;   // per state: first transition, or 100000000
  std::vector<uint32_t> from;    // per transition
  std::vector<uint32_t> arrival;
  std::vector<uint32_t> labels;  // n per transition
};

namespace dyn_inter_detail {

// Cursor slots in the record.
enum : int { W1 = 0, W1B = 1, DEF1 = 2, W2 = 3, EPS2 = 4, DEF2 = 5, W2B = 6 };

// The result vector into labels3: for each result band, the label of the
// selected band in v1 (operand 1) or v2 (operand 2).
void result_vector(DYN_INTER *r, const uint32_t *v1, const uint32_t *v2);
// The transition (from, labels3, state of the pair (x, y)); the pair becomes
// a state when new. With the trash rule, a pair with a trash component is
// the trash pair.
void add_target(DYN_INTER *r, uint32_t from, uint32_t x, uint32_t y, bool trash_rule);
// Operand 1's match-band label in operand 2's numbering (label_to_2), or the
// reverse: the label itself while same_alph is 1, else the number of its
// text in the other alphabet; a text the other lacks is added with `add`,
// else the answer is 100000000 (it matches nothing).
uint32_t label_to_2(DYN_INTER *r, uint32_t label, bool add);
uint32_t label_to_1(DYN_INTER *r, uint32_t label, bool add);
// Whether the operand's state has a transition with that label on the band.
bool has_label(FSOBJECT *fso, void *cursor, uint32_t state, uint32_t label, uint32_t band);
// The transitions of state u = (s1, s2) when a match band has a default.
void expand_with_defaults(DYN_INTER *r, uint32_t u, uint32_t s1, uint32_t s2);

}  // namespace dyn_inter_detail
