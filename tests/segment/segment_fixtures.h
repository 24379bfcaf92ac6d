// Small dictionaries and graphs for the segmenter suites, built in memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/d_ustring.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"

namespace seg_test {

// A one-band integer-label automaton of the words, each ending in a state
// of the given type (UCS-2 units as labels).
inline FSOBJECT *word_automaton(const std::vector<std::pair<std::u16string, int>> &words) {
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  for (const auto &[word, type] : words)
    add_ustr_at_l44(aut, 0, reinterpret_cast<const uint16_t *>(word.c_str()), type);
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  return fso;
}

// A dictionary whose word i (from 0) has type i + 2 and information string
// infos[i] (an empty string when none is given).
inline c_mdic *dictionary(const std::vector<std::u16string> &words, std::vector<std::u16string> infos = {}) {
  std::vector<std::pair<std::u16string, int>> typed;
  for (size_t i = 0; i < words.size(); ++i) typed.push_back({words[i], static_cast<int>(i) + 2});
  infos.resize(words.size());
  std::vector<const uint16_t *> raw;
  for (const auto &s : infos) raw.push_back(reinterpret_cast<const uint16_t *>(s.c_str()));
  FSOBJECT *fso = word_automaton(typed);
  c_mdic *dic = build_c_mdic(fso, raw.data(), static_cast<int32_t>(raw.size()));
  return dic;
}

inline const uint16_t *u(const std::u16string &s) { return reinterpret_cast<const uint16_t *>(s.c_str()); }

inline std::u16string str(const d_ustring *s) {
  return std::u16string(reinterpret_cast<const char16_t *>(s->units), s->length);
}

}  // namespace seg_test

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tokenize/classifier.h"
#include "tokenize/u_classifier.h"

namespace seg_test {

// A string classifier over UTF-8 lines "word,information".
inline u_classifier *string_classifier(const std::string &lines) {
  char path[] = "/tmp/seg_clsXXXXXX";
  int fd = mkstemp(path);
  FILE *f = fdopen(fd, "w");
  fputs(lines.c_str(), f);
  fclose(f);
  u_classifier *front = init_u_classifier();
  front->cl = build_classifier_with_strings(path, 0, ',', 0);
  unlink(path);
  front->ref_count = 0;
  return front;
}

}  // namespace seg_test
