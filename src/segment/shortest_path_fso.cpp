#include "segment/shortest_path_fso.h"

#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "segment/segment_common.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
constexpr uint64_t kUnreached = UINT64_MAX;

// A min-heap of (distance, state) with the sift rules of long_info_heap
// (children of b are 2b and 2b + 1, position 0 has the single child 1), so
// that equal keys leave in the same order; a position index replaces the
// linear scan of decrease-key.
struct DistanceHeap {
  std::vector<uint64_t> key;
  std::vector<uint32_t> state;
  std::vector<uint32_t> where;  // state -> position
  uint32_t n = 0;

  void swap_at(uint32_t a, uint32_t b) {
    std::swap(key[a], key[b]);
    std::swap(state[a], state[b]);
    where[state[a]] = a;
    where[state[b]] = b;
  }
  void up(uint32_t c) {
    while (c > 0) {
      uint32_t parent = c / 2;
      if (!(key[parent] > key[c])) break;
      swap_at(parent, c);
      c = parent;
    }
  }
  void down(uint32_t b) {
    while (b < n) {
      uint32_t left = 2 * b, right = 2 * b + 1, best = b;
      if (left != b && left < n) best = left;
      if (right < n && (best == b || key[right] < key[best])) best = right;
      if (best == b || !(key[best] < key[b])) break;
      swap_at(best, b);
      b = best;
    }
  }
  void push(uint64_t k, uint32_t s) {
    key[n] = k;
    state[n] = s;
    where[s] = n;
    up(n++);
  }
  uint32_t pop(uint64_t *k) {
    *k = key[0];
    uint32_t s = state[0];
    where[s] = UINT32_MAX;
    if (--n > 0) {
      key[0] = key[n];
      state[0] = state[n];
      where[state[0]] = 0;
      down(0);
    }
    return s;
  }
  void lower(uint32_t s, uint64_t k) {
    uint32_t at = where[s];
    if (at == UINT32_MAX) return;
    key[at] = k;
    down(at);
    up(at);
  }
};

}  // namespace

uint32_t shortest_path_fsobject(dl_tab *path, dl_tab *labels, uint32_t band, FSOBJECT *fso) {
  if (fso == nullptr) return 0;
  const uint32_t n = fso->nb_states;
  if (n == 0) return 0;
  const uint32_t bands = fso->spaceDim(fso);
  // The tables are kept per thread: segmenters search region after region,
  // and a warm search allocates nothing.
  thread_local std::vector<uint32_t> buffer, states;
  thread_local std::vector<uint64_t> distance;
  thread_local std::vector<uint32_t> predecessor;
  thread_local DistanceHeap heap;
  buffer.assign(bands < 10 ? 10 : bands, 0);
  distance.assign(n, kUnreached);
  predecessor.assign(n, kAbsent);
  distance[0] = 0;
  heap.n = 0;
  heap.key.resize(n);
  heap.state.resize(n);
  heap.where.resize(n);
  for (uint32_t i = 0; i < n; ++i) heap.push(distance[i], i);

  walk_cursor walk(fso);
  void *cursor = walk.get();
  uint32_t reached = kAbsent;
  while (heap.n > 0) {
    uint64_t d;
    uint32_t u = heap.pop(&d);
    distance[u] = d;
    if (fso->stateType(fso, u) != 0) {
      reached = u;
      break;
    }
    if (d == kUnreached) continue;  // nothing reached can follow from here
    for (void *t = fso->firstTransX(fso, cursor, u); t != nullptr; t = fso->nextTransX(fso, cursor)) {
      uint32_t v = fso->arrStateX(fso, cursor);
      if (v >= n) continue;
      uint64_t w = band == kAbsent ? 1 : fso->labelX(fso, cursor, band);
      uint64_t alt = distance[u] + w;
      if (alt < distance[v]) {
        heap.lower(v, alt);
        distance[v] = alt;
        predecessor[v] = u;
      }
    }
  }
  if (reached == kAbsent || predecessor[reached] == kAbsent) return 0;
  states.clear();
  for (uint32_t s = reached; s != 0; s = predecessor[s]) states.push_back(s);
  const uint32_t m = static_cast<uint32_t>(states.size());
  for (uint32_t k = 0; k < m; ++k) set_at_dl_tab(path, k, static_cast<int32_t>(states[m - 1 - k]));
  if (labels != nullptr) {
    uint32_t at = 0;
    for (uint32_t k = 0; k + 1 < m; ++k) {
      uint32_t from = states[m - 1 - k], to = states[m - 2 - k];
      for (void *t = fso->firstTransX(fso, cursor, from); t != nullptr; t = fso->nextTransX(fso, cursor)) {
        if (fso->arrStateX(fso, cursor) != to) continue;
        fso->labelsX(fso, buffer.data(), cursor);
        for (uint32_t b = 0; b < bands; ++b) set_at_dl_tab(labels, at++, static_cast<int32_t>(buffer[b]));
        break;
      }
    }
  }
  return m;
}
