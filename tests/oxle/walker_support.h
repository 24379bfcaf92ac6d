// Helpers of the walker, match-result and action suites: an engine with the
// members those parts use, and a lattice of words over a rule alphabet.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/hash_string_alph_o.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_trigset_result.h"
#include "oxle/ti/ti.h"

namespace oxle_test {

constexpr uint32_t ABSENT = 100000000;

// The engine members the walker and the actions use.
struct Engine {
  ox_engine e{};
  Engine() {
    e.pools = init_dt_engine();
    e.match_result = init_trigset_match_result();
    e.dynamic_match_result = init_trigset_match_result();
    clear_trigset_match_result(e.match_result);
    clear_trigset_match_result(e.dynamic_match_result);
    e.prediction_set = init_hash_long(100);
    e.prediction_list = init_dl_tab(100);
    e.export_refs = init_hash_long(100);
  }
  ~Engine() {
    rm_trigset_match_result(e.match_result, 0);
    rm_trigset_match_result(e.dynamic_match_result, 0);
    free_hash_long(e.prediction_set);
    free_dl_tab(e.prediction_list);
    free_hash_long(e.export_refs);
    rm_dt_engine(e.pools, 0);
  }
  Engine(const Engine &) = delete;
  ox_engine *operator->() { return &e; }
  ox_engine *get() { return &e; }
};

// A rule alphabet as a rule object holds it: "#0" to "#42" for the
// operator codes, then the names given.
inline ALPH_O *rule_alphabet(const std::vector<std::string> &names) {
  hash_string *table = init_hash_string(10, 0);
  set_id_mapping_hash_string(table);
  ALPH_O *a = hash_string_to_alph_o(table);
  add_count_alph_o(a);
  for (int i = 0; i < 43; ++i) inAddString_alph_o(a, ("#" + std::to_string(i)).c_str());
  for (const std::string &s : names) inAddString_alph_o(a, s.c_str());
  return a;
}

// A lattice of words separated by single blanks, one state per position and
// a word item per word, with the sentence and paragraph number of each
// word (0 when not given).
struct Words {
  ALPH_O *rules;
  ti *l = init_ti();
  explicit Words(const std::vector<std::string> &labels = {}) : rules(rule_alphabet(labels)) {
    sync_alph_ti(l, rules);
  }
  // Over the alphabet of a rule object (one more reference).
  explicit Words(ALPH_O *shared) : rules(shared) {
    add_count_alph_o(rules);
    sync_alph_ti(l, rules);
  }
  ~Words() {
    rm_ti(l, nullptr, 0);
    rm_alph_o(rules, 0);
  }
  Words(const Words &) = delete;
  void set(const std::vector<std::string> &words, const std::vector<uint32_t> &sentences = {},
           const std::vector<uint32_t> &paragraphs = {}) {
    clear_ti(l);
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const std::string &w : words) {
      if (!text.empty()) text += ' ';
      spans.emplace_back(text.size(), text.size() + w.size() - 1);
      text += w;
    }
    set_input_string_ti(l, text.c_str());
    sync_alph_ti(l, rules);
    const auto n = static_cast<uint32_t>(words.size());
    for (uint32_t j = 0; j <= n; ++j) {
      set_at_dl_tab(l->no_break, j, 0);
      set_at_dl_tab(l->position_counts, j, 0);
      add_primary_state_ti_graph(l, j);
    }
    l->nb_words = n;
    for (uint32_t j = 0; j < n; ++j) {
      set_at_d_strings(l->words, j, words[j].c_str());
      set_at_dl_tab(l->word_start, j, static_cast<int32_t>(spans[j].first));
      set_at_dl_tab(l->word_end, j, static_cast<int32_t>(spans[j].second));
      set_at_dl_tab(l->word_sentence, j, j < sentences.size() ? sentences[j] : 0);
      set_at_dl_tab(l->word_paragraph, j, j < paragraphs.size() ? paragraphs[j] : 0);
      set_at_dl_tab(l->word_labels, j, static_cast<int32_t>(label(words[j])));
      item(words[j], j, j + 1);
    }
  }
  uint32_t label(const std::string &s) { return get_label_with_presence_ti(l, s.c_str()); }
  uint32_t item(const std::string &name, uint32_t start, uint32_t end, uint32_t priority = 0,
                int32_t kind = TI_KIND_PLAIN) {
    ti_item *it = get_ti_item(l);
    it->label = label(name);
    it->start = start;
    it->end = end;
    it->priority = priority;
    it->kind = kind;
    return add_item_ti(l, it) ? it->id : ABSENT;
  }
};

}  // namespace oxle_test
