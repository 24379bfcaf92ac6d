#include "grammar/fso_algorithms/word_wildcards.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/inter_match_fso.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/npath_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/at_l44_fso.h"

namespace {

constexpr uint32_t PATH_ROOM = 1000;
const uint32_t kBands[] = {0, 0, FSO_END};  // band 0 of the words, matched on band 0

void set_wildcard_default(FSOBJECT *fso) {
  props *p = fso->props(fso);
  if (p == nullptr || p->defaults == nullptr) return;
  p->default_band = 0;
  p->defaults[0] = WILDCARD_LABEL;
}

// The pattern's positions: position i reads pattern step i ('?' any one
// symbol, any other byte itself) and may loop on any symbol first when a
// '*' stands before the step; the last position accepts.
struct Position {
  bool loop;
  uint32_t label;  // WILDCARD_LABEL for '?'; FSO_ABSENT at the last position
};

std::vector<Position> positions_of(const char *pattern) {
  std::vector<Position> out(1, Position{false, FSO_ABSENT});
  for (const char *c = pattern; *c != 0; ++c) {
    if (*c == '*') {
      out.back().loop = true;
      continue;
    }
    out.back().label = *c == '?' ? WILDCARD_LABEL : static_cast<unsigned char>(*c);
    out.push_back(Position{false, FSO_ABSENT});
  }
  return out;
}

// More subsets than this (patterns such as *a followed by many '?') are
// refused rather than built.
constexpr size_t MAX_SUBSETS = 20000;

// The pattern as a deterministic automaton whose default label stands for
// every symbol a state does not name: a subset of positions reads a named
// symbol into the positions that name it or any symbol, plus the looping
// ones, and the default into those that take any symbol. Built by subsets
// here, since a default transition only ever covers symbols its state lacks
// while a '*' must also cover the symbol the pattern names next (a*b finds
// abxb). False when the pattern needs too many subsets.
bool pattern_automaton(FSOBJECT *aut, const char *pattern) {
  const std::vector<Position> pos = positions_of(pattern);
  const auto last = static_cast<uint32_t>(pos.size() - 1);
  aut->clear(aut);
  std::map<std::vector<uint32_t>, uint32_t> ids;
  std::vector<std::vector<uint32_t>> subsets;
  auto id_of = [&](std::vector<uint32_t> set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    auto [it, added] = ids.emplace(set, static_cast<uint32_t>(subsets.size()));
    if (added) {
      subsets.push_back(set);
      aut->addState(aut);
      if (std::binary_search(set.begin(), set.end(), last))
        aut->setStateType(aut, it->second, 5);
    }
    return it->second;
  };
  id_of({0});
  for (size_t k = 0; k < subsets.size(); ++k) {
    if (subsets.size() > MAX_SUBSETS) return false;
    const std::vector<uint32_t> set = subsets[k];
    std::vector<uint32_t> named;
    std::vector<uint32_t> any;
    for (uint32_t q : set) {
      if (pos[q].loop) any.push_back(q);
      if (pos[q].label == WILDCARD_LABEL) any.push_back(q + 1);
      if (pos[q].label != WILDCARD_LABEL && pos[q].label != FSO_ABSENT) named.push_back(pos[q].label);
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (uint32_t label : named) {
      std::vector<uint32_t> to = any;
      for (uint32_t q : set)
        if (pos[q].label == label) to.push_back(q + 1);
      const uint32_t target = id_of(to);
      const uint32_t labels[2] = {label, FSO_END};
      aut->addTrans(aut, static_cast<uint32_t>(k), labels, target);
    }
    if (!any.empty()) {
      const uint32_t target = id_of(any);
      const uint32_t labels[2] = {WILDCARD_LABEL, FSO_END};
      aut->addTrans(aut, static_cast<uint32_t>(k), labels, target);
    }
  }
  props *p = aut->props(aut);
  if (p != nullptr) {
    p->det = PROP_TRUE;
    p->tree = PROP_UNKNOWN;
    p->acyclic = PROP_UNKNOWN;
    p->minimal = PROP_UNKNOWN;
  }
  set_wildcard_default(aut);
  return true;
}

}  // namespace

uint32_t star_word_fsobject_buff(d_string *out, const char *pattern, FSOBJECT *words,
                                 FSOBJECT *pattern_scratch, FSOBJECT *result_scratch, slp *pairs) {
  clear_d_string(out);
  if (!pattern_automaton(pattern_scratch, pattern)) {
    pup_exeption(KX_LEVEL_ERROR, "star_word_fsobject: the pattern needs too many states\n");
    return 0;
  }
  const uint32_t found = inter_match_1_fso_with_defaults(result_scratch, words, pattern_scratch,
                                                          0, 0, kBands, pairs, nullptr);
  if (found == FSO_ABSENT || result_scratch->nb_states == 0) return 0;
  prune_fso(result_scratch, 1);
  if (result_scratch->nb_states == 0) return 0;
  npath_fso *path = init_npath_fso(PATH_ROOM, result_scratch);
  d_string *text = init_d_string(100);
  d_string *work = init_d_string(100);
  uint32_t count = 0;
  for (uint32_t t = first_npath_fso(path, result_scratch, 0); t != FSO_ABSENT;
       t = next_npath_fso(path, result_scratch)) {
    dsprint_npath_fso(text, work, path, result_scratch, nullptr, nullptr);
    d_string_add_char(out, '\n');
    memcat_d_string(out, text->buffer, text->length);
    ++count;
  }
  free_d_string(work);
  free_d_string(text);
  rm_npath_fso(path, 0);
  return count;
}

uint32_t star_word_fsobject(d_string *out, const char *pattern, FSOBJECT *words) {
  FSOBJECT *pattern_scratch = init_fso_from_fso_model(words, 1);
  FSOBJECT *result_scratch = init_fso_from_fso_model(words, 1);
  slp *pairs = init_slp(1000);
  uint32_t count = 0;
  if (pattern_scratch != nullptr && result_scratch != nullptr && pairs != nullptr)
    count = star_word_fsobject_buff(out, pattern, words, pattern_scratch, result_scratch, pairs);
  else
    clear_d_string(out);
  free_slp(pairs);
  rm_fsobject(result_scratch);
  rm_fsobject(pattern_scratch);
  return count;
}

uint32_t word_prefix_fsobject(d_string *out, dl_tab *values, const char *prefix,
                              FSOBJECT *words) {
  clear_d_string(out);
  if (words->nb_states == 0) return 0;
  void *cursor = words->getTransX(words);
  uint32_t state = 0;
  bool inside = true;
  for (const char *c = prefix; *c != 0 && inside; ++c) {
    inside = words->firstTransLetX(words, cursor, state, static_cast<unsigned char>(*c), 0) !=
             nullptr;
    if (inside) state = words->arrStateX(words, cursor);
  }
  words->freeTransX(words, cursor);
  if (!inside) return 0;
  const size_t n = strlen(prefix);
  uint32_t count = 0;
  if (const int32_t type = words->stateType(words, state); type != 0) {
    memcat_d_string(out, prefix, n + 1);
    set_at_dl_tab(values, count++, type);
  }
  npath_fso *path = init_npath_fso(PATH_ROOM, words);
  d_string *text = init_d_string(100);
  d_string *work = init_d_string(100);
  for (uint32_t t = first_npath_fso(path, words, state); t != FSO_ABSENT;
       t = next_npath_fso(path, words)) {
    dsprint_npath_fso(text, work, path, words, ":", "/");
    memcat_d_string(out, prefix, n);
    memcat_d_string(out, text->buffer, text->length + 1);
    set_at_dl_tab(values, count++, static_cast<int32_t>(t));
  }
  free_d_string(work);
  free_d_string(text);
  rm_npath_fso(path, 0);
  return count;
}

namespace {

std::vector<uint32_t> unit_labels(const uint16_t *word) {
  std::vector<uint32_t> labels;
  for (const uint16_t *u = word; *u != 0; ++u) labels.push_back(*u);
  labels.push_back(FSO_END);
  return labels;
}

}  // namespace

uint32_t isin_ustr_fso(FSOBJECT *fso, const uint16_t *word) {
  return isin_num_fso(fso, unit_labels(word).data());
}

void add_ustr_tree_fso(FSOBJECT *fso, uint32_t state, const uint16_t *word, int32_t value) {
  add_path_tree_fso(fso, state, unit_labels(word).data(), value);
}

FSOBJECT *dicnum_unicode_fso(FILE *file, uint16_t separator, uint32_t block_size, int32_t kind) {
  AT_L44 *aut = dicnum_unicode_at_l44(file, separator, block_size, kind);
  return aut == nullptr ? nullptr : at_l44_to_fsobject(aut);
}
