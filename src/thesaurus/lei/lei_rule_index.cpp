#include "thesaurus/lei/lei_rule_index.h"

#include <algorithm>

#include "fst/fsobject.h"

void *build_lei_rule_index(FSOBJECT *t) {
  auto *x = new lei_rule_index;
  const uint32_t states = nbStates_fsobject(t);
  x->begin.reserve(states + 1);
  x->final.resize(states);
  uint32_t labels[8] = {0};
  void *cursor = t->getTransX(t);
  for (uint32_t i = 0; i < states; ++i) {
    x->final[i] = t->stateType(t, i) != 0 ? 1 : 0;
    const auto first = static_cast<uint32_t>(x->entries.size());
    x->begin.push_back(first);
    for (void *c = t->firstTransX(t, cursor, i); c != nullptr; c = t->nextTransX(t, c)) {
      t->labelsX(t, labels, c);
      x->entries.push_back({labels[0], t->arrStateX(t, c), labels[1], labels[2], labels[3]});
    }
    // Stable: transitions of one label keep the state's list order.
    std::stable_sort(x->entries.begin() + first, x->entries.end(),
                     [](const lei_rule_entry &a, const lei_rule_entry &b) { return a.label < b.label; });
  }
  t->freeTransX(t, cursor);
  x->begin.push_back(static_cast<uint32_t>(x->entries.size()));
  return x;
}

void rm_lei_rule_index(void *index) { delete static_cast<lei_rule_index *>(index); }

void lei_rule_index::range(uint32_t state, uint32_t label, uint32_t *first, uint32_t *last) const {
  *first = *last = 0;
  if (state + 1 >= begin.size()) return;
  auto lo = entries.begin() + begin[state], hi = entries.begin() + begin[state + 1];
  // Most graph labels (the words) lie beyond every label a rule state reads.
  if (lo == hi || label < lo->label || label > (hi - 1)->label) return;
  auto p = std::equal_range(lo, hi, lei_rule_entry{label, 0, 0, 0, 0},
                            [](const lei_rule_entry &a, const lei_rule_entry &b) { return a.label < b.label; });
  *first = static_cast<uint32_t>(p.first - entries.begin());
  *last = static_cast<uint32_t>(p.second - entries.begin());
}
