// The plain expansion of a DYN_DET state, the helpers it shares with the
// direct-access expansion, and the epsilon closures of operand states.
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/lazy/dyn_det_fso.h"
#include "fst/lazy/dyn_inter_union.h"

int32_t trace_dyn_det_fso = 0;

void set_trace_dyn_det_fso(int32_t on) { trace_dyn_det_fso = on; }

namespace dyn_det_internal {

namespace {

enum : char { kNotComputed = 0, kInProgress = 1, kComplete = 2 };

char status_of(DYN_DET *ddf, uint32_t t) {
  return t < ddf->closure_status->capacity ? ddf->closure_status->buffer[t] : static_cast<char>(kNotComputed);
}

void set_status(DYN_DET *ddf, uint32_t t, char status) {
  if (t + 1 >= ddf->closure_status->capacity) {
    // Grow, keeping the bytes past the length (they are the statuses).
    const uint64_t old = ddf->closure_status->capacity;
    uint64_t want = old * 2 > t + 2 ? old * 2 : t + 2;
    auto *bytes = static_cast<char *>(kx_alloc0(want));
    memcpy(bytes, ddf->closure_status->buffer, old);
    kx_free(ddf->closure_status->buffer);
    ddf->closure_status->buffer = bytes;
    ddf->closure_status->capacity = want;
  }
  ddf->closure_status->buffer[t] = status;
}

// The stored closure of a state: its count, then its states ascending.
const int32_t *closure_of(DYN_DET *ddf, uint32_t t) {
  return static_cast<const int32_t *>(get_at_dp_tab(ddf->closures, t));
}

}  // namespace

bool same_vector(const uint32_t *a, const uint32_t *b, uint32_t dim) {
  if (a == nullptr || b == nullptr) return false;
  for (uint32_t i = 0; i < dim; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

void *cache_first(DYN_DET *ddf, void *cursor, uint32_t state) {
  FSOBJECT *cache = ddf->cache;
  if (state >= cache->nb_states) {
    memset(cursor, 0, cache->sizeTransX(cache));
    return nullptr;
  }
  return cache->firstTransX(cache, cursor, state);
}

bool load_subset(DYN_DET *ddf, uint32_t state) {
  if (state >= ddf->subsets->nb_seqs) return false;
  elt_dl_lset(ddf->current, ddf->subsets, state);
  return true;
}

void trace_expansion(DYN_DET *ddf, uint32_t state) {
  if (!trace_dyn_det_fso) return;
  fprintf(stderr, "[%d,%d]:(", state, ddf->cache->stateType(ddf->cache, state));
  for (const int32_t *m = ddf->current->cells; static_cast<uint32_t>(*m) != FSO_END; ++m)
    fprintf(stderr, "%d,", *m);
  fprintf(stderr, ")\n");
}

// A state the operand lacks (state 0 of an operand without states, an
// arrival past its count) stands for nothing and joins no subset.
void gather(DYN_DET *ddf, uint32_t state) {
  if (!dyn_pairs::has_state(ddf->operand, state)) return;
  add_elt_lh(ddf->targets, &state);
  if (!ddf->has_epsilon || ddf->closures == nullptr) return;
  if (status_of(ddf, state) == kNotComputed) compute_closure_ddf(ddf, state);
  if (const int32_t *list = closure_of(ddf, state); list != nullptr)
    for (int32_t i = 1; i <= list[0]; ++i) {
      const uint32_t member = static_cast<uint32_t>(list[i]);
      add_elt_lh(ddf->targets, &member);
    }
}

// The type of a subset: its highest-numbered final member's.
int32_t subset_type(DYN_DET *ddf, const int32_t *members) {
  int32_t type = 0;
  FSOBJECT *op = ddf->operand;
  for (const int32_t *m = members; static_cast<uint32_t>(*m) != FSO_END; ++m)
    if (int32_t t = op->stateType(op, static_cast<uint32_t>(*m)); t != 0) type = t;
  return type;
}

uint32_t target_state(DYN_DET *ddf) {
  long_heap_yy(ddf->subset_scratch, ddf->targets);
  const uint32_t known = ddf->cache->nb_states;
  const uint32_t d = in_add_lset(ddf->subsets, ddf->subset_scratch->cells);
  if (d == known) {
    set_at_d_string(ddf->expanded, d, 0);
    ddf->cache->addState(ddf->cache);
    if (int32_t type = subset_type(ddf, ddf->subset_scratch->cells); type != 0)
      ddf->cache->setStateType(ddf->cache, d, type);
  }
  return d;
}

bool needs_expansion(DYN_DET *ddf, uint32_t state) {
  if (state == 0 && !ddf->first_state) create_first_state_dyn_det_fso(ddf);
  if (ddf->operand == nullptr || state >= ddf->cache->nb_states) return false;
  if (get_at_d_string(ddf->expanded, state) != 0) return false;
  set_at_d_string(ddf->expanded, state, 1);
  return true;
}

}  // namespace dyn_det_internal

using namespace dyn_det_internal;

void create_first_state_dyn_det_fso(DYN_DET *ddf) {
  if (ddf->first_state || ddf->operand == nullptr) return;
  FSOBJECT *cache = ddf->cache;
  if (ddf->has_epsilon && ddf->closures != nullptr) compute_closure_ddf(ddf, 0);
  cache->clear(cache);
  mark_cache(ddf);
  cache->addState(cache);
  clear_lh(ddf->targets);
  gather(ddf, 0);
  long_heap_yy(ddf->subset_scratch, ddf->targets);
  if (int32_t type = subset_type(ddf, ddf->subset_scratch->cells); type != 0)
    cache->setStateType(cache, 0, type);
  in_add_lset(ddf->subsets, ddf->subset_scratch->cells);
  ddf->first_state = 1;
  set_at_d_string(ddf->expanded, 0, 0);
}

// A depth-first search from the state over epsilon transitions. A state
// whose closure is complete is taken whole and not entered; every other
// state reached is entered once. The states found form the closure of the
// search's start, stored complete; cycles need no special case, since the
// search itself gathers everything the start reaches.
void compute_closure_ddf(DYN_DET *ddf, uint32_t state) {
  if (ddf->closures == nullptr || !dyn_pairs::has_state(ddf->operand, state)) return;
  if (status_of(ddf, state) != kNotComputed) return;
  FSOBJECT *op = ddf->operand;
  const uint32_t dim = ddf->dim;
  // Most states have no epsilon move: their closure is empty, found in one
  // pass over their transitions without a search.
  bool any = false;
  for (void *c = op->firstTransX(op, ddf->cursor_closure, state); c != nullptr && !any;
       c = op->nextTransX(op, c)) {
    op->labelsX(op, ddf->labels_closure, c);
    any = same_vector(ddf->labels_closure, ddf->epsilon, dim);
  }
  if (!any) {
    static const int32_t kEmpty[] = {0};
    set_at_dp_tab(ddf->closures, state, const_cast<int32_t *>(kEmpty));
    set_status(ddf, state, kComplete);
    return;
  }
  const int32_t search = ++ddf->search_count;
  set_status(ddf, state, kInProgress);
  // The closure is gathered in a heap of its own: the target heap may hold
  // a vector's arrivals at this point.
  long_heap *found = init_long_heap(16, 1);
  clear_lstack(ddf->state_stack);
  clear_stack(ddf->cursor_stack);
  clear_plmr(ddf->search_region);
  // Whether each state on the stack has begun its scan: a cursor of zero
  // bytes may be a real position in some layouts.
  std::vector<char> started;
  push_lstack(ddf->state_stack, static_cast<int32_t>(state));
  push_stack(ddf->cursor_stack, ddf->cursor_zero);
  started.push_back(0);
  set_at_dl_tab(ddf->visit, state, search);
  while (!eolstack(ddf->state_stack)) {
    const uint32_t s = static_cast<uint32_t>(top_lstack(ddf->state_stack));
    void *c;
    if (!started.back()) {
      started.back() = 1;
      c = op->firstTransX(op, ddf->cursor_closure, s);
    } else {
      memcpy(ddf->cursor_closure, top_stack(ddf->cursor_stack), ddf->cursor_size);
      c = op->nextTransX(op, ddf->cursor_closure);
    }
    for (; c != nullptr; c = op->nextTransX(op, c)) {
      op->labelsX(op, ddf->labels_closure, c);
      if (same_vector(ddf->labels_closure, ddf->epsilon, dim)) break;
    }
    if (c == nullptr) {
      pop_lstack(ddf->state_stack);
      pop_stack(ddf->cursor_stack);
      started.pop_back();
      continue;
    }
    memcpy(top_stack(ddf->cursor_stack), c, ddf->cursor_size);
    const uint32_t u = op->arrStateX(op, c);
    if (!dyn_pairs::has_state(op, u)) continue;
    add_elt_lh(found, &u);
    if (get_at_dl_tab(ddf->visit, u) == search) continue;
    set_at_dl_tab(ddf->visit, u, search);
    if (status_of(ddf, u) == kComplete) {
      if (const int32_t *list = closure_of(ddf, u); list != nullptr)
        for (int32_t i = 1; i <= list[0]; ++i) {
          const uint32_t v = static_cast<uint32_t>(list[i]);
          add_elt_lh(found, &v);
          set_at_dl_tab(ddf->visit, v, search);
        }
      continue;
    }
    push_lstack(ddf->state_stack, static_cast<int32_t>(u));
    push_stack(ddf->cursor_stack, ddf->cursor_zero);
    started.push_back(0);
  }
  const uint32_t count = long_heap_yy(ddf->subset_scratch, found);
  free_long_heap(found);
  auto *list = static_cast<int32_t *>(plmr_alloc(ddf->closure_region, (count + 1) * sizeof(int32_t)));
  list[0] = static_cast<int32_t>(count);
  memcpy(list + 1, ddf->subset_scratch->cells, count * sizeof(int32_t));
  set_at_dp_tab(ddf->closures, state, list);
  set_status(ddf, state, kComplete);
}

// For each label vector, in the order of its first occurrence among the
// members' transitions, the arrivals of every transition bearing it: the
// rest of the member where it first occurs, then every later member.
void dyn_det_internal::expand_plain(DYN_DET *ddf, uint32_t state) {
  FSOBJECT *op = ddf->operand;
  const uint32_t dim = ddf->dim;
  clear_lset(ddf->seen);
  ddf->labels[dim] = FSO_END;
  each_member_transition(ddf, [&](const int32_t *m, void *c) {
    const uint32_t before = ddf->seen->nb_seqs;
    in_add_lset(ddf->seen, reinterpret_cast<const int32_t *>(ddf->labels));
    if (ddf->seen->nb_seqs == before) return;
    gather(ddf, op->arrStateX(op, c));
    memcpy(ddf->cursor_b, c, ddf->cursor_size);
    void *d = op->nextTransX(op, ddf->cursor_b);
    for (const int32_t *n = m;;) {
      for (; d != nullptr; d = op->nextTransX(op, d)) {
        op->labelsX(op, ddf->labels_test, d);
        if (same_vector(ddf->labels_test, ddf->labels, dim)) gather(ddf, op->arrStateX(op, d));
      }
      if (static_cast<uint32_t>(*++n) == FSO_END) break;
      d = op->firstTransX(op, ddf->cursor_b, static_cast<uint32_t>(*n));
    }
    const uint32_t to = target_state(ddf);
    ddf->cache->addTrans(ddf->cache, state, ddf->labels, to);
  });
}

void *firstTransX_dyn_det_fso(FSOBJECT *fso, void *cursor, uint32_t state) {
  DYN_DET *ddf = ddf_of(fso);
  if (needs_expansion(ddf, state)) {
    load_subset(ddf, state);
    trace_expansion(ddf, state);
    expand_plain(ddf, state);
  }
  return cache_first(ddf, cursor, state);
}
