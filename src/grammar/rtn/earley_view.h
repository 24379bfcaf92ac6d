// The network automaton read once into flat tables, for the passes that
// look up transitions by label many times per parse (Earley, flattening).
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_walk.h"

struct earley_view {
  const rtn *net = nullptr;
  FSOBJECT *fso = nullptr;
  uint32_t states = 0, transitions = 0;
  std::vector<uint32_t> begin;           // per state, first index into label/target
  std::vector<uint32_t> label, target;   // in list order
  std::vector<uint32_t> by_label;        // per state's range, indexes sorted by label (stable)
  std::vector<uint32_t> wildcard;        // per state, target of its last "?" transition
  std::vector<uint8_t> final_state;
  std::unordered_map<uint32_t, uint32_t> entry;  // network -> first entry state
  std::vector<uint32_t> calls;           // per state's range: indexes of calls of networks
  std::vector<uint32_t> calls_begin;

  bool fits(const rtn *n) const {
    return net == n && fso == n->fso && states == n->fso->nb_states &&
           transitions == n->fso->nb_transitions;
  }

  void load(const rtn *n) {
    using namespace rtn_detail;
    net = n;
    fso = n->fso;
    states = fso->nb_states;
    transitions = fso->nb_transitions;
    begin.assign(states + 1, 0);
    label.clear();
    target.clear();
    final_state.assign(states, 0);
    wildcard.assign(states, ABSENT);
    entry.clear();
    cursor c(fso);
    for (uint32_t s = 0; s < states; ++s) {
      begin[s] = static_cast<uint32_t>(label.size());
      final_state[s] = fso->stateType(fso, s) != 0;
      c.each(s, [&](uint32_t l, uint32_t t) {
        label.push_back(l);
        target.push_back(t);
        if (l == static_cast<uint32_t>(n->wildcard)) wildcard[s] = t;
        if (s == 0 && !entry.count(l)) entry[l] = t;
        return true;
      });
    }
    begin[states] = static_cast<uint32_t>(label.size());
    by_label.resize(label.size());
    calls.clear();
    calls_begin.assign(states + 1, 0);
    for (uint32_t s = 0; s < states; ++s) {
      calls_begin[s] = static_cast<uint32_t>(calls.size());
      for (uint32_t i = begin[s]; i < begin[s + 1]; ++i) {
        by_label[i] = i;
        if (!is_terminal_rtn(n, label[i]) && entry.count(label[i])) calls.push_back(i);
      }
      std::stable_sort(by_label.begin() + begin[s], by_label.begin() + begin[s + 1],
                       [&](uint32_t a, uint32_t b) { return label[a] < label[b]; });
    }
    calls_begin[states] = static_cast<uint32_t>(calls.size());
  }

  // Index range of the state's transitions labelled l (list order).
  std::pair<const uint32_t *, const uint32_t *> with_label(uint32_t s, uint32_t l) const {
    const uint32_t *lo = by_label.data() + begin[s], *hi = by_label.data() + begin[s + 1];
    auto first = std::lower_bound(lo, hi, l, [&](uint32_t i, uint32_t v) { return label[i] < v; });
    auto last = std::upper_bound(first, hi, l, [&](uint32_t v, uint32_t i) { return v < label[i]; });
    return {first, last};
  }

  uint32_t entry_of(uint32_t network) const {
    auto it = entry.find(network);
    return it == entry.end() ? rtn_detail::ABSENT : it->second;
  }
};
