// Spellers whose every part has a memory image: a packed main automaton
// (TR_LT113, as the speller builder makes), its character map, a
// complete-word dictionary and two phases with callbacks.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/layouts/tr_lt113.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/whitespace_filter.h"
#include "spell/speller/word_check.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace image_test {

// Every check, suggestion list and cost of the words, as one text.
inline std::string answers(thread_speller *ts, const std::vector<std::string> &words) {
  thread_speller_engine *engine = init_thread_speller_engine();
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(10);
  df_tab *costs = init_df_tab(10);
  std::string out;
  for (const std::string &w : words) {
    std::string word = w;
    out += w + (is_word_correct_thread_speller(word.data(), ts, engine) != 0 ? " ok:" : " no:");
    const uint32_t n =
        suggest_correction_with_cost_thread_speller(text, offsets, costs, '|', w.c_str(), ts, engine);
    out += std::string(get_buff_d_string(text), text->length);
    for (uint32_t i = 0; i < n && i < costs->size; ++i) out += " " + std::to_string(costs->cells[i]);
    out += "\n";
  }
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
  rm_thread_speller_engine(engine, 0);
  return out;
}

// A relocated speller keeps the records that its parts' relocations take
// from the heap (automaton records, tokenizers, walk tables) until the
// process ends, as a mapped speller does: allocations made while one of
// these lives are left out of the leak check.
struct heap_parts_kept {
#if defined(__SANITIZE_ADDRESS__)
  heap_parts_kept() { __lsan_disable(); }
  ~heap_parts_kept() { __lsan_enable(); }
#endif
  heap_parts_kept(const heap_parts_kept &) = delete;
  heap_parts_kept &operator=(const heap_parts_kept &) = delete;
#if !defined(__SANITIZE_ADDRESS__)
  heap_parts_kept() = default;
#endif
};

// The words as (byte, byte) paths, minimised and packed.
inline FSOBJECT *packed_dictionary(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  TR_L143 *tr = init_tr_l143(1000);
  add_state_tr_l143(tr);
  std::vector<uint32_t> path{0};
  std::string previous;
  for (const std::string &w : words) {
    size_t common = 0;
    while (common < w.size() && common < previous.size() && w[common] == previous[common]) ++common;
    path.resize(common + 1);
    for (size_t i = common; i < w.size(); ++i) {
      const uint32_t next = add_state_tr_l143(tr) - 1;
      const auto c = static_cast<unsigned char>(w[i]);
      add_tr_trl143_ordered(tr, path.back(), c, c, next);
      path.push_back(next);
    }
    tr->state[path.back()].type = TR_L143_FINAL;
    previous = w;
  }
  gmnm_tr_l143(tr, 1, nullptr, nullptr, nullptr);
  prune_tr_l143(tr);
  FSOBJECT *fso = tr_lt113_to_fsobject(tr_l143_2_tr_lt113(tr));
  rm_tr_l143(tr, 0);
  return fso;
}

inline AT_DIR_13 *word_list(const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : words) add_path_tree_atl13(aut, 0, w.c_str(), 5);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  rm_at_l13(aut, 0);
  return dir;
}

// A speller of the words with an edit phase and a phase that splits words
// at a blank and rescores by pronunciation. Without the complete-word list
// a check walks the main automaton from its first-letter arrivals.
// f() with the heap parts it relocates kept.
template <class F>
auto kept(F f) {
  [[maybe_unused]] heap_parts_kept keep;
  return f();
}

inline speller *image_speller(const std::vector<std::string> &words, bool with_word_list = false) {
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(packed_dictionary(words),
                                         spell_test::identity_map(spell_test::example_letters()),
                                         nullptr, with_word_list ? word_list(words) : nullptr));
  speller_phase *edits = init_speller_phase();
  edits->do_identity = edits->do_replacement = edits->do_deletion = edits->do_insertion = 1;
  edits->replace_cost = edits->delete_cost = edits->insert_cost = 1.0f;
  edits->transpose_cost = 0.5f;
  edits->do_transposition = 1;
  edits->threshold = 1.0f;
  set_phase_speller(sp, edits, 0);
  speller_phase *split = init_speller_phase();
  split->do_identity = split->do_whitespaceinsertion = 1;
  split->whitespace_cost = 0.25f;
  split->threshold = 2.0f;
  split->maxstates = 5000;
  split->phase_scale = 1;
  split->scale_fn = phonetic_scale;
  split->filter_fn = filter_whitespace;
  set_phase_speller(sp, split, 1);
  return sp;
}

inline const std::vector<std::string> &image_words() {
  static const std::vector<std::string> words = {
      "cart", "cat", "catalogue", "dog", "house", "mouse", "the", "there", "these", "to",
      "together", "weather", "whether", "horse"};
  return words;
}

}  // namespace image_test
