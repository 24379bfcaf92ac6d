// Loops automata for the compound search, built from a word automaton that
// holds the first-part list (words ending in a "#" transition) and, behind
// "!" from the initial state, the list of forms that may follow.
#include <vector>

#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "morphology/compound.h"

namespace {

struct edge {
  uint32_t label;
  uint32_t to;
};

// The states of a one-band automaton with their transitions, by index.
struct plain_copy {
  std::vector<int32_t> types;
  std::vector<std::vector<edge>> edges;
  int64_t bang_target = -1;  // index of the "!" target of state 0
};

bool read_plain(FSOBJECT *fso, plain_copy *out) {
  if (fso == nullptr || !fso_has_extended(fso) || fso->spaceDim(fso) != 1 ||
      fso->init_new_fso == nullptr)
    return false;
  fso_state_index index(fso);
  fso_cursor cursor(fso);
  out->types.resize(index.size());
  out->edges.resize(index.size());
  for (uint32_t i = 0; i < index.size(); ++i) {
    const uint32_t s = index.state(i);
    out->types[i] = fso->stateType(fso, s);
    for (const auto &t : fso_transitions_of(fso, cursor, s)) {
      const uint32_t to = index.index(t.to);
      if (to == 100000000u) return false;
      out->edges[i].push_back({t.labels[0], to});
    }
  }
  for (const auto &e : out->edges.empty() ? std::vector<edge>{} : out->edges[0])
    if (e.label == GCOMPOUND_BANG) out->bang_target = e.to;
  return true;
}

void unknown_shape(FSOBJECT *fso) {
  props *p = fso->props != nullptr ? fso->props(fso) : nullptr;
  if (p == nullptr) return;
  p->det = PROP_UNKNOWN;
  p->minimal = PROP_UNKNOWN;
  p->tree = PROP_UNKNOWN;
  p->acyclic = PROP_UNKNOWN;
  p->pruned = PROP_UNKNOWN;
  if (p->subsequential != nullptr) p->subsequential[0] = PROP_UNKNOWN;
}

// A new automaton of the input's layout with these states and transitions.
FSOBJECT *make_like(FSOBJECT *model, const std::vector<int32_t> &types,
                    const std::vector<std::vector<edge>> &edges) {
  FSOBJECT *out = model->init_new_fso(model);
  if (out == nullptr) return nullptr;
  for (size_t s = 0; s < types.size(); ++s) {
    out->addState(out);
    out->setStateType(out, static_cast<uint32_t>(s), types[s]);
  }
  for (size_t s = 0; s < edges.size(); ++s)
    for (const edge &e : edges[s]) {
      const uint32_t labels[1] = {e.label};
      out->addTrans(out, static_cast<uint32_t>(s), labels, e.to);
    }
  unknown_shape(out);
  return out;
}

bool is_vowel(uint32_t c) {
  switch (c) {
    case 'a': case 228: case 'e': case 'i': case 'o': case 246: case 'u': case 'y':
      return true;
    default:
      return false;
  }
}

}  // namespace

FSOBJECT *make_simplified_german_loops_fso(FSOBJECT *fso) {
  plain_copy a;
  if (!read_plain(fso, &a)) return nullptr;
  std::vector<std::vector<edge>> edges = a.edges;
  if (a.bang_target >= 0)
    for (auto &list : edges)
      for (edge &e : list)
        if (e.label == GCOMPOUND_BOUNDARY) e.to = static_cast<uint32_t>(a.bang_target);
  return make_like(fso, a.types, edges);
}

FSOBJECT *make_simplified_german_loops_fso_trans(FSOBJECT *fso) {
  if (fso == nullptr || !fso_has_extended(fso) || fso->init_new_fso == nullptr) return nullptr;
  fso_state_index index(fso);
  fso_cursor cursor(fso);
  std::vector<std::vector<fso_transition>> edges(index.size());
  int64_t bang = -1;
  for (uint32_t i = 0; i < index.size(); ++i) {
    for (auto &t : fso_transitions_of(fso, cursor, index.state(i))) {
      t.to = index.index(t.to);
      if (t.to == 100000000u) return nullptr;
      if (i == 0 && t.labels[0] == GCOMPOUND_BANG) bang = t.to;
      edges[i].push_back(std::move(t));
    }
  }
  FSOBJECT *out = fso->init_new_fso(fso);
  if (out == nullptr) return nullptr;
  for (uint32_t i = 0; i < index.size(); ++i) {
    out->addState(out);
    out->setStateType(out, i, fso->stateType(fso, index.state(i)));
  }
  for (uint32_t i = 0; i < index.size(); ++i)
    for (const auto &t : edges[i]) {
      if (t.labels[0] == GCOMPOUND_BANG) continue;
      const uint32_t to =
          t.labels[0] == GCOMPOUND_BOUNDARY && bang >= 0 ? static_cast<uint32_t>(bang) : t.to;
      out->addTrans(out, i, t.labels.data(), to);
    }
  unknown_shape(out);
  return out;
}

FSOBJECT *make_full_german_loops_fso(FSOBJECT *fso) {
  plain_copy a;
  if (!read_plain(fso, &a)) return nullptr;
  std::vector<bool> marked(a.types.size(), false);
  for (size_t s = 0; s < a.edges.size(); ++s)
    for (const edge &e : a.edges[s])
      if (e.label == GCOMPOUND_BOUNDARY) marked[s] = true;
  std::vector<std::vector<edge>> edges(a.types.size());
  for (size_t s = 0; s < a.edges.size(); ++s)
    for (const edge &e : a.edges[s]) {
      if (e.label == GCOMPOUND_BOUNDARY || e.label == GCOMPOUND_BANG) continue;
      edges[s].push_back(e);
      // A part may end here and the next begin without a boundary label.
      if (marked[e.to] && a.bang_target >= 0)
        edges[s].push_back({e.label, static_cast<uint32_t>(a.bang_target)});
    }
  return make_like(fso, a.types, edges);
}

FSOBJECT *make_german_loops_fso(FSOBJECT *fso) {
  plain_copy a;
  if (!read_plain(fso, &a)) return nullptr;
  const size_t n = a.types.size();
  std::vector<int64_t> fresh(n, -1);
  std::vector<bool> absorbed(n, false);
  std::vector<int32_t> types;
  // Targets: an old state (mapped at the end) or a new one.
  struct pending {
    uint32_t label;
    uint64_t to;
    bool old;
  };
  std::vector<std::vector<pending>> edges;
  auto new_state = [&](int32_t type) {
    types.push_back(type);
    edges.emplace_back();
    return static_cast<int64_t>(types.size() - 1);
  };
  auto copy_edges = [&](int64_t into, size_t from) {
    for (const edge &e : a.edges[from]) edges[into].push_back({e.label, e.to, true});
  };
  const int64_t S = a.bang_target;
  for (size_t q = 0; q < n; ++q) {
    if (absorbed[q]) continue;
    if (fresh[q] < 0) fresh[q] = new_state(a.types[q]);
    for (const edge &e : a.edges[q]) {
      edges[fresh[q]].push_back({e.label, e.to, true});
      if (e.label != GCOMPOUND_BOUNDARY) continue;
      const uint32_t g = e.to;
      if (fresh[g] >= 0) continue;
      fresh[g] = new_state(a.types[g]);
      absorbed[g] = true;
      if (S < 0) continue;
      if (a.edges[g].empty()) {
        copy_edges(fresh[g], static_cast<size_t>(S));
        continue;
      }
      const uint32_t k = a.edges[g][0].label, x = a.edges[g][0].to;
      if (fresh[x] >= 0) {
        types[fresh[g]] = a.types[x];
        types[fresh[x]] = 0;
      }
      absorbed[x] = true;
      for (const edge &s : a.edges[S]) {
        if (s.label != k) {
          edges[fresh[g]].push_back({s.label, s.to, true});
          continue;
        }
        const uint32_t v = s.to;
        std::vector<edge> vowels, others;
        for (const edge &t : a.edges[v]) (is_vowel(t.label) ? vowels : others).push_back(t);
        if (!vowels.empty()) {
          const int64_t extra = new_state(a.types[x]);
          edges[fresh[q]].push_back({GCOMPOUND_VOWEL_BOUNDARY, static_cast<uint64_t>(extra), false});
          for (const edge &t : vowels) edges[extra].push_back({t.label, t.to, true});
        }
        if (!others.empty()) {
          const int64_t second = new_state(a.types[v]);
          edges[fresh[g]].push_back({k, static_cast<uint64_t>(second), false});
          for (const edge &t : others) edges[second].push_back({t.label, t.to, true});
        }
      }
    }
  }
  // An absorbed state still reached by a copied transition keeps its own
  // transitions, so that no target is left without a state.
  for (size_t s = 0; s < edges.size(); ++s)
    for (size_t i = 0; i < edges[s].size(); ++i) {
      const bool old = edges[s][i].old;
      const uint64_t to = edges[s][i].to;
      if (!old || fresh[to] >= 0) continue;
      const int64_t made = new_state(a.types[to]);
      fresh[to] = made;
      copy_edges(made, to);
    }
  std::vector<std::vector<edge>> out(types.size());
  for (size_t s = 0; s < edges.size(); ++s)
    for (const pending &p : edges[s])
      out[s].push_back({p.label, static_cast<uint32_t>(p.old ? fresh[p.to] : p.to)});
  return make_like(fso, types, out);
}
