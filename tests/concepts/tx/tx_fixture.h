// Small pattern data and automata for the matching suites, built directly
// through the engine's records (no configuration text involved).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "concepts/tx/tx_data.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/alph_kind_rows.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/treg/treg.h"
#include "tokenize/fpat.h"

namespace tx_test {

template <class T>
T *cells(size_t n) {
  return static_cast<T *>(kx_alloc0(n == 0 ? 1 : n * sizeof(T)));
}

// Pattern data with the given full names (kind per pattern), a name index
// and no resources; the caller adds what its case needs.
inline tx_data *make_data(const std::vector<std::pair<std::string, int32_t>> &patterns) {
  tx_data *d = init_tx_data();
  const uint32_t n = static_cast<uint32_t>(patterns.size());
  d->nb_patterns = n;
  d->kinds = cells<int32_t>(n);
  d->name_offsets = cells<int32_t>(n);
  d->pattern_labels = cells<int32_t>(n);
  d->rtns = cells<rtn *>(n);
  d->compiled = cells<uint8_t>(n);
  d->label_types_len = cells<uint32_t>(n);
  d->label_types = cells<uint8_t *>(n);
  d->label_pairs_count = cells<uint32_t>(n);
  d->label_pairs = cells<int32_t *>(n);
  d->normalizers = cells<normalizer *>(n);
  std::string names;
  d->name_to_id = init_hash_string(16, 0);
  for (uint32_t i = 0; i < n; ++i) {
    d->kinds[i] = patterns[i].second;
    const std::string &full = patterns[i].first;
    const size_t slash = full.rfind('/');
    d->name_offsets[i] = static_cast<int32_t>(names.size() + (slash == std::string::npos ? 0 : slash + 1));
    add_elt_hash_string(d->name_to_id, full.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
                        static_cast<int32_t>(i));
    d->pattern_labels[i] = 100000000;
    names += full;
    names.push_back('\0');
  }
  d->names_len = static_cast<uint32_t>(names.size());
  d->names = cells<char>(names.size());
  std::memcpy(d->names, names.data(), names.size());
  return d;
}

// An empty one-band acceptor over a new string alphabet.
inline FSOBJECT *make_acceptor(ALPH_O *alph = nullptr) {
  FSOBJECT *f = init_shape_at_l44(16, 1, nullptr);
  ALPH_O *a = alph != nullptr ? alph : create_string_alph();
  f->setAlph(f, 0, a);
  // The acceptor holds the new alphabet; a creation reference beyond its
  // holding is dropped.
  if (alph == nullptr && a->ref_count > 1) a->rmO(a, 0);
  return f;
}

inline uint32_t label(FSOBJECT *f, const char *text) {
  ALPH_O *a = f->getAlph(f, 0);
  return a->inAddString(a, text);
}

inline void add(FSOBJECT *f, uint32_t from, const char *text, uint32_t to) {
  while (nbStates_fsobject(f) <= std::max(from, to)) f->addState(f);
  const uint32_t labels[1] = {label(f, text)};
  f->addTrans(f, from, labels, to);
}

// Gives the data `levels` levels, the first read by `level` (held by the
// data from now on), whose final type 1 names `pattern`.
inline void set_first_level(tx_data *d, uint32_t levels, FSOBJECT *level, int32_t pattern) {
  d->nb_levels = levels;
  d->level_fso = cells<FSOBJECT *>(levels);
  d->level_fso[0] = level;
  d->level_index_count = cells<uint32_t>(levels);
  d->level_index = cells<int32_t *>(levels);
  d->level_lists_len = cells<uint32_t>(levels);
  d->level_lists = cells<int32_t *>(levels);
  d->level_index_count[0] = 2;
  d->level_index[0] = cells<int32_t>(2);
  d->level_lists_len[0] = 2;
  d->level_lists[0] = cells<int32_t>(2);
  d->level_lists[0][0] = pattern;
  d->level_lists[0][1] = 100000001;
}

// A regular-expression set of one expression: its automaton's final states
// carry line number 1, its own table holds the line's information.
inline fpat *regex_set(const char *expression, const char *info) {
  FSOBJECT *aut = regex_to_fso_treg(expression, nullptr, nullptr, nullptr);
  if (aut == nullptr) return nullptr;
  for (uint32_t s = 0; s < nbStates_fsobject(aut); ++s)
    if (aut->stateType(aut, s) != 0) aut->setStateType(aut, s, 1);
  fpat *f = init_fpat();
  f->forward_fso = aut;
  f->dictionary_only = 1;  // the automaton carries its own information
  f->info = init_fpat_info();
  f->info->huffman = 0;
  f->info->text_count = 2;
  f->info->text_offsets = cells<int32_t>(2);
  const size_t len = std::strlen(info) + 1;
  f->info->pool = cells<char>(len);
  std::memcpy(f->info->pool, info, len);
  f->info->pool_len = static_cast<uint32_t>(len);
  f->info->text_offsets[1] = static_cast<int32_t>(len - 1);
  return f;
}

}  // namespace tx_test
