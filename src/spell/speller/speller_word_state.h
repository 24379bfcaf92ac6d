// The word state (`speller_word_state`): the word being corrected, the flags
// the hypothesis builder sets for it, its three suggestion lists and the
// word engine it works with. The merge swaps the lists instead of copying.
//
// `status`: 0 word loaded; 1 a search ran; 2 a merge ran; 3 a search ran
// after a merge.
#pragma once

#include <cstdint>

struct d_string;
struct FSOBJECT;
struct speller_suggestions;
struct speller_word_engine;

struct speller_word_state {
  uint32_t ref_count;
  uint32_t owner_tag;
  uint32_t status;
  d_string *word;
  FSOBJECT *hypotheses;  // set by the hypothesis builder, or null
  int32_t ends_with_period;
  int32_t first_upper;
  int32_t all_upper_word;
  int32_t has_accented_upper;
  speller_suggestions *final_suggestions;
  speller_suggestions *phase_suggestions;
  speller_suggestions *spare_suggestions;
  speller_word_engine *word_engine;  // set by whoever hands the state out
};

speller_word_state *init_speller_word_state();
// Owner-tag convention; at the last reference releases the three lists,
// the word and the hypotheses.
void rm_speller_word_state(speller_word_state *state, uint32_t owner);
void free_speller_word_state(speller_word_state *state);
// `status` 0, the running and phase lists cleared, `word` ← a copy of word.
void update_with_word_word_state(speller_word_state *state, const char *word);
// The four flags 0, the phase list cleared; `status` 3 → 2 and 1 → 0. The
// old `status`.
uint32_t clear_phase_speller_word_state(speller_word_state *state);
// Records that a search ran: `status` 3 after a merge, else 1.
void search_ran_speller_word_state(speller_word_state *state);
// Clears the attached word engine's phase scratch, both lists and the word;
// `status` 0.
void clear_word_state(speller_word_state *state);
int32_t assert_struct_word_state(const speller_word_state *state);
