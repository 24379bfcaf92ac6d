// Anagram search: a breadth-first walk over (state, letters used) lists.
#include "grammar/fso_algorithms/anagram_fso.h"

#include <algorithm>
#include <vector>

#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/prune_fso.h"

namespace {
constexpr int32_t ABSENT = 100000000;
constexpr int32_t END = 100000001;
}  // namespace

int32_t anagram_fso_buff(FSOBJECT *result, FSOBJECT *words, const uint32_t *letters, uint32_t count,
                         int32_t mode, lset *lists, dl_tab *, dl_tab *, void *cursor) {
  result->clear(result);
  if (result->setAlph != nullptr && result->getAlph(result, 0) != words->getAlph(words, 0))
    result->setAlph(result, 0, words->getAlph(words, 0));
  clear_lset(lists);
  if (words->nb_states == 0) return 0;
  std::vector<int32_t> list = {0};
  if (count == 0) list.push_back(ABSENT);
  list.push_back(END);
  in_add_lset(lists, list.data());
  result->addState(result);
  uint32_t bands = words->spaceDim(words);
  std::vector<uint32_t> labels(bands + 1);
  std::vector<int32_t> used, target;
  bool found = false;
  auto enter = [&](uint32_t from, const std::vector<int32_t> &key) {
    uint32_t before = lists->nb_seqs, id = in_add_lset(lists, key.data());
    if (id == static_cast<uint32_t>(ABSENT)) return;
    if (lists->nb_seqs > before) result->addState(result);
    result->addTrans(result, from, labels.data(), id);
  };
  for (uint32_t i = 0; i < lists->nb_seqs; ++i) {
    const int32_t *seq = elt_lset(lists, i);
    uint32_t q = static_cast<uint32_t>(seq[0]);
    bool complete = seq[1] == ABSENT;
    used.clear();
    if (!complete)
      for (const int32_t *p = seq + 1; *p != END; ++p) used.push_back(*p);
    if (complete && words->stateType(words, q) != 0) {
      result->setStateType(result, i, words->stateType(words, q));
      found = true;
    }
    if (complete && mode != 2) continue;
    std::vector<std::pair<std::vector<uint32_t>, uint32_t>> moves;
    for (void *c = words->firstTransX(words, cursor, q); c; c = words->nextTransX(words, cursor)) {
      words->labelsX(words, labels.data(), cursor);
      moves.emplace_back(labels, words->arrStateX(words, cursor));
    }
    for (auto &[l, d] : moves) {
      labels = l;
      target.assign(1, static_cast<int32_t>(d));
      if (complete) {
        target.push_back(ABSENT);
      } else {
        uint32_t k = 0;
        while (k < count && (letters[k] != l[0] || std::find(used.begin(), used.end(), static_cast<int32_t>(k)) != used.end())) ++k;
        if (k < count && used.size() + 1 == count) {
          target.push_back(ABSENT);
        } else if (k < count) {
          target.insert(target.end(), used.begin(), used.end());
          target.push_back(static_cast<int32_t>(k));
        } else if (mode == 2) {
          target.insert(target.end(), used.begin(), used.end());
        } else {
          continue;
        }
      }
      target.push_back(END);
      enter(i, target);
    }
  }
  props *p = result->props(result);
  p->det = p->tree = p->minimal = p->pruned = PROP_UNKNOWN;
  p->epsilon_trans = PROP_FALSE;
  p->acyclic = PROP_TRUE;
  dl_tab *map = init_dl_tab(result->nb_states + 1);
  prune_fso_buff(nullptr, result, map, 1);
  free_dl_tab(map);
  return found ? 1 : 0;
}

FSOBJECT *anagram_fso(FSOBJECT *words, const uint32_t *letters, int32_t mode, uint32_t count) {
  FSOBJECT *result = init_fso_from_fso_model(words, 1);
  if (result == nullptr) return nullptr;
  lset *lists = init_lset(100, 100);
  dl_tab *a = init_dl_tab(100), *b = init_dl_tab(100);
  void *cursor = words->getTransX(words);
  anagram_fso_buff(result, words, letters, count, mode, lists, a, b, cursor);
  words->freeTransX(words, cursor);
  free_dl_tab(a);
  free_dl_tab(b);
  free_lset(lists);
  return result;
}
