// Best weights by one pass over the states in topological order. The
// transitions are read once into flat per-thread tables; the result gets
// only the transitions of best accepting paths, which is what pruning it
// in place would leave (numbers kept, other states without transitions).
#include "grammar/fso_algorithms/best_weight_fso.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/props.h"
#include "fst/union_fso.h"

namespace {
constexpr int32_t ABSENT = 100000000;
constexpr uint32_t NONE = 0xffffffffu;

struct kept_transition {
  uint32_t from;        // position of its state
  uint32_t transition;  // index into the flat tables
};

// Kept per thread and only ever grown, so that a caller running many small
// lattices allocates nothing after the first few.
struct scratch {
  // Transitions of state s: indexes first[s] .. first[s + 1] - 1; `gain` is
  // the weight band's label, `labels` every band's (only when the input has
  // more bands than one or is not read directly).
  std::vector<uint32_t> first, to, labels, order, position, indegree, stack;
  std::vector<int32_t> type, gain;
  std::vector<int64_t> weight;
  std::vector<uint8_t> reached, useful;
  std::vector<kept_transition> kept;
};
thread_local scratch work;

// Asks for the lines of a table ahead of their use (at most 4 KiB of it:
// beyond that the hardware's own prefetch keeps up with a walk).
void warm(const void *table, size_t bytes) {
  const char *c = static_cast<const char *>(table);
  for (size_t k = 0; k < std::min<size_t>(bytes, 4096); k += 64) __builtin_prefetch(c + k);
}

// Reads the transitions into the flat tables and counts every state's
// incoming transitions.
void read_transitions(scratch &w, FSOBJECT *fso, uint32_t n, uint32_t bands, uint32_t band, bool direct) {
  w.first.assign(n + 1, 0);
  w.type.resize(n);
  w.indegree.assign(n, 0);
  if (direct) {
    // The editable lattice layout, read from its node lists directly; its
    // count of linked nodes sizes the tables (grown should it fall short).
    const AT_L44 *aut = static_cast<const AT_L44 *>(fso->fso_object);
    // A lattice's lists lie mostly in the order they were made, at the
    // start of the node table, and its tables are often cold: ask for the
    // state records, the first nodes and the props at once rather than one
    // miss after another along the lists.
    warm(aut->state, sizeof(state_at_l44) * n);
    if (aut->nb_chunks > 0) warm(aut->chunks[0], sizeof(node_at_l44) * std::min(aut->nb_nodes, AT_L44_CHUNK_NODES));
    __builtin_prefetch(aut->prop);
    if (aut->alph != nullptr) warm(aut->alph, sizeof(ALPH_O));
    if (w.to.size() < aut->nb_trans) {
      w.to.resize(aut->nb_trans);
      w.gain.resize(aut->nb_trans);
    }
    uint32_t *first = w.first.data(), *to = w.to.data(), *indegree = w.indegree.data();
    int32_t *type = w.type.data(), *gain = w.gain.data();
    size_t room = w.to.size();
    const state_at_l44 *states = aut->state;
    uint32_t e = 0;
    for (uint32_t s = 0; s < n; ++s) {
      first[s] = e;
      type[s] = states[s].type;
      for (uint32_t k = states[s].first; k;) {
        const node_at_l44 *node = node_at_l44_of(aut, k);
        if (e == room) {
          room = 2 * room + 16;
          w.to.resize(room);
          w.gain.resize(room);
          to = w.to.data();
          gain = w.gain.data();
        }
        to[e] = node->arrival;
        gain[e] = static_cast<int32_t>(node->label);
        ++indegree[node->arrival];
        ++e;
        k = node->next;
      }
    }
    first[n] = e;
    const props *p = aut->prop;
    __builtin_prefetch(p->subsequential);
    __builtin_prefetch(p->p);
    __builtin_prefetch(p->epsilon);
    __builtin_prefetch(p->defaults);
    return;
  }
  uint32_t buffer[64];
  std::vector<uint32_t> wide;
  uint32_t *labels = bands + 1 <= 64 ? buffer : (wide.resize(bands + 1), wide.data());
  w.to.clear();
  w.gain.clear();
  w.labels.clear();
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < n; ++s) {
    w.first[s] = static_cast<uint32_t>(w.to.size());
    w.type[s] = fso->stateType(fso, s);
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
      fso->labelsX(fso, labels, c);
      uint32_t d = fso->arrStateX(fso, c);
      w.to.push_back(d);
      w.gain.push_back(static_cast<int32_t>(labels[band]));
      w.labels.insert(w.labels.end(), labels, labels + bands);
      ++w.indegree[d];
    }
  }
  fso->freeTransX(fso, c);
  w.first[n] = static_cast<uint32_t>(w.to.size());
}

// Takes out of the counts the transitions of states that nothing leads to
// (the start aside), and of the states that only those lead to: none of
// them is reached from the start, and the order must not wait for them.
// Answers how many were taken out.
uint32_t drop_unreached_sources(scratch &w, uint32_t n) {
  uint32_t *indegree = w.indegree.data();
  const uint32_t *first = w.first.data(), *to = w.to.data();
  std::vector<uint32_t> &stack = w.stack;
  stack.clear();
  for (uint32_t s = 1; s < n; ++s)
    if (indegree[s] == 0) stack.push_back(s);
  uint32_t dropped = 0;
  while (!stack.empty()) {
    uint32_t s = stack.back();
    stack.pop_back();
    ++dropped;
    for (uint32_t t = first[s]; t < first[s + 1]; ++t)
      if (--indegree[to[t]] == 0 && to[t] != 0) stack.push_back(to[t]);
  }
  return dropped;
}

// Counts only the transitions leaving states reached from the start, found
// by a walk: what is left when the input has a cycle, which the dropping
// above cannot see through.
void count_reached_indegrees(scratch &w, uint32_t n) {
  w.reached.assign(n, 0);
  w.indegree.assign(n, 0);
  std::vector<uint32_t> &stack = w.stack;
  stack.assign(1, 0);
  w.reached[0] = 1;
  while (!stack.empty()) {
    uint32_t s = stack.back();
    stack.pop_back();
    for (uint32_t t = w.first[s]; t < w.first[s + 1]; ++t) {
      uint32_t d = w.to[t];
      ++w.indegree[d];
      if (!w.reached[d]) {
        w.reached[d] = 1;
        stack.push_back(d);
      }
    }
  }
}

struct outcome {
  bool any;
  int64_t best;
  uint32_t placed;  // distinct states given a position
};

// Kahn's order from the start with the weights relaxed as each state is
// taken: every transition into a state leaves a state taken before it, so
// its weight is final when its turn comes. Unreached states keep the
// sentinel (the lowest value for a maximum, the highest otherwise). The
// start may come twice (a cycle through it): the order has room for n + 1.
template <bool Maximum>
outcome order_and_weigh(scratch &w, uint32_t n, int32_t sign) {
  constexpr int64_t sentinel = Maximum ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  w.weight.assign(n, sentinel);
  w.position.assign(n, NONE);
  w.order.resize(n + 1);
  const uint32_t *first = w.first.data(), *to = w.to.data();
  const int32_t *gain = w.gain.data(), *type = w.type.data();
  int64_t *weight = w.weight.data();
  uint32_t *indegree = w.indegree.data(), *position = w.position.data(), *order = w.order.data();
  weight[0] = 0;
  order[0] = 0;
  uint32_t size = 1;
  outcome r{false, 0, 0};
  for (uint32_t i = 0; i < size; ++i) {
    uint32_t s = order[i];
    r.placed += position[s] == NONE;
    position[s] = i;
    int64_t x0 = weight[s];
    if (type[s] != 0) {
      r.best = !r.any ? x0 : sign != 0 ? std::max(r.best, x0) : std::min(r.best, x0);
      r.any = true;
    }
    for (uint32_t t = first[s]; t < first[s + 1]; ++t) {
      uint32_t d = to[t];
      int64_t x = x0 + gain[t];
      weight[d] = Maximum ? std::max(weight[d], x) : std::min(weight[d], x);
      if (--indegree[d] == 0) order[size++] = d;
    }
  }
  w.order.resize(size);
  return r;
}

outcome order_and_weigh(scratch &w, uint32_t n, int32_t sign) {
  return sign == 1 ? order_and_weigh<true>(w, n, sign) : order_and_weigh<false>(w, n, sign);
}

// The transitions of best accepting paths, as (position of their state,
// transition index) in the order of the result, found walking back from
// the best final states. Without a cycle every transition goes forward in
// the order, so a state's successors are settled when it is visited and
// the walk itself lists them. A cycle through the start can point back:
// the list is then made afresh, forward, once every state is settled.
void keep_best_transitions(scratch &w, const outcome &r, uint32_t n, bool acyclic) {
  w.useful.assign(n, 0);
  const uint32_t *first = w.first.data(), *to = w.to.data(), *order = w.order.data();
  const int32_t *gain = w.gain.data(), *type = w.type.data();
  const int64_t *weight = w.weight.data();
  uint8_t *useful = w.useful.data();
  // Room for every transition the walk visits (the start's twice at most).
  w.kept.resize(n > 0 ? first[n] + first[1] : 0);
  kept_transition *kept = w.kept.data();
  size_t k = 0;
  for (size_t i = w.order.size(); i-- > 0;) {
    uint32_t s = order[i];
    bool u = r.any && type[s] != 0 && weight[s] == r.best;
    for (uint32_t t = first[s + 1]; t-- > first[s];) {
      bool on = useful[to[t]] & (weight[s] + gain[t] == weight[to[t]]);
      kept[k] = kept_transition{static_cast<uint32_t>(i), t};
      k += on;
      u |= on;
    }
    useful[s] = u;
  }
  if (acyclic) {
    w.kept.resize(k);
    std::reverse(w.kept.begin(), w.kept.end());
    return;
  }
  w.kept.clear();
  for (size_t i = 0; i < w.order.size(); ++i) {
    uint32_t s = order[i];
    if (!useful[s]) continue;
    for (uint32_t t = first[s]; t < first[s + 1]; ++t)
      if (useful[to[t]] && weight[s] + gain[t] == weight[to[t]])
        w.kept.push_back(kept_transition{static_cast<uint32_t>(i), t});
  }
}

// The state type a result position gets: the input's for a best final
// state, else 0.
int32_t result_type(const scratch &w, const outcome &r, uint32_t s) {
  return w.useful[s] && w.type[s] != 0 && w.weight[s] == r.best ? w.type[s] : 0;
}

// The result through its slots, whatever its layout.
void build_through_slots(FSOBJECT *result, scratch &w, const outcome &r, uint32_t bands, bool direct) {
  for (size_t i = 0; i < w.order.size(); ++i) result->addState(result);
  for (size_t i = 0; i < w.order.size(); ++i)
    if (int32_t type = result_type(w, r, w.order[i]); type != 0) result->setStateType(result, static_cast<uint32_t>(i), type);
  for (const kept_transition &k : w.kept) {
    uint32_t one = static_cast<uint32_t>(w.gain[k.transition]);
    const uint32_t *l = direct ? &one : &w.labels[static_cast<size_t>(k.transition) * bands];
    result->addTrans(result, k.from, l, w.position[w.to[k.transition]]);
  }
}

// The result written into its AT_L44 record: the state table sized at once
// (to the capacity that adding the states one by one would reach) and the
// nodes inserted into their lists without the slots' dispatch. What the
// layout's addTrans slot does besides is done here too: a repeated label
// clears the determinism flag, and added transitions make the shape flags
// unknown.
void build_at_l44(FSOBJECT *result, scratch &w, const outcome &r, uint32_t bands, bool direct) {
  AT_L44 *aut = static_cast<AT_L44 *>(result->fso_object);
  const uint32_t m = static_cast<uint32_t>(w.order.size());
  uint32_t capacity = aut->size;
  while (capacity <= m) capacity = capacity == 0 ? 10 : (capacity > UINT32_MAX / 2 ? UINT32_MAX : capacity * 2);
  if (!adjust_to_size_at_l44(aut, capacity)) return;
  for (uint32_t i = 0; i < m; ++i) aut->state[i] = state_at_l44{result_type(w, r, w.order[i]), 0};
  aut->nb_states = m;
  result->nb_states = m;
  props *p = aut->prop;
  for (const kept_transition &k : w.kept) {
    uint32_t t = k.transition;
    uint32_t label = direct ? static_cast<uint32_t>(w.gain[t]) : w.labels[static_cast<size_t>(t) * bands];
    if (p->det == PROP_TRUE && find_label_at_l44(aut, k.from, label) != 0) {
      p->det = PROP_FALSE;
      p->subsequential[0] = PROP_FALSE;
    }
    if (add_tr_at_l44_ordered(aut, k.from, label, w.position[w.to[t]]) == 0) return;
    result->nb_transitions = aut->nb_trans;
  }
  if (!w.kept.empty()) {
    if (p->acyclic == PROP_TRUE) p->acyclic = PROP_UNKNOWN;
    if (p->tree == PROP_TRUE) p->tree = PROP_UNKNOWN;
  }
}
}  // namespace

int32_t best_signed_weight_acyclic_fso_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, int32_t sign) {
  const uint32_t n = fso->nb_states, bands = fso->spaceDim(fso);
  scratch &w = work;
  const bool direct = fso->type == FSO_TYPE_AT_L44 && band == 0;
  read_transitions(w, fso, n, bands, band, direct);

  outcome r{false, 0, 0};
  w.order.clear();
  bool acyclic = true;
  if (n > 0) {
    uint32_t dropped = drop_unreached_sources(w, n);
    r = order_and_weigh(w, n, sign);
    // Every state dropped or placed once: no cycle anywhere.
    acyclic = r.placed + dropped == n && w.order.size() == r.placed;
    // A state neither dropped nor placed lies on a cycle or behind one; the
    // counts may then still hold transitions of states not reached: order
    // again with the counts of a walk from the start.
    if (r.placed + dropped != n) {
      count_reached_indegrees(w, n);
      r = order_and_weigh(w, n, sign);
    }
  }
  if (result != nullptr) {
    uint32_t common = std::min(result->spaceDim(result), bands);
    for (uint32_t b = 0; b < common; ++b) unify_alph_o_for_fso(result, fso->getAlph(fso, b), b);
    result->clear(result);
    for (uint32_t b = 0; b < common; ++b)
      if (result->setAlph != nullptr && result->getAlph(result, b) != fso->getAlph(fso, b))
        result->setAlph(result, b, fso->getAlph(fso, b));
    cp_props(result->props(result), fso->props(fso));
    keep_best_transitions(w, r, n, acyclic);
    if (result->type == FSO_TYPE_AT_L44)
      build_at_l44(result, w, r, bands, direct);
    else
      build_through_slots(result, w, r, bands, direct);
    result->props(result)->pruned = PROP_TRUE;
  }
  return r.any ? static_cast<int32_t>(r.best) : ABSENT;
}
