// The word state: the word, its flags, its three suggestion lists.
#include "spell/speller/speller_word_state.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/suggestion_list.h"

namespace {

speller_suggestions *held_list() {
  speller_suggestions *list = init_speller_suggestions();
  if (list != nullptr) ++list->ref_count;
  return list;
}

}  // namespace

speller_word_state *init_speller_word_state() {
  auto *state = static_cast<speller_word_state *>(kx_alloc0(sizeof(speller_word_state)));
  if (state == nullptr) return nullptr;
  state->word = init_d_string(100);
  state->final_suggestions = held_list();
  state->phase_suggestions = held_list();
  state->spare_suggestions = held_list();
  return state;
}

void rm_speller_word_state(speller_word_state *state, uint32_t owner) {
  if (state == nullptr) return;
  if (state->ref_count > 1) {
    if (state->owner_tag == owner) --state->ref_count;
    return;
  }
  rm_speller_suggestions(state->final_suggestions, 0);
  rm_speller_suggestions(state->phase_suggestions, 0);
  rm_speller_suggestions(state->spare_suggestions, 0);
  free_d_string(state->word);
  if (state->hypotheses != nullptr) rm_fsobject(state->hypotheses);
  kx_free(state);
}

void free_speller_word_state(speller_word_state *state) {
  if (state == nullptr) return;
  free_speller_suggestions(state->final_suggestions);
  free_speller_suggestions(state->phase_suggestions);
  free_speller_suggestions(state->spare_suggestions);
  free_d_string(state->word);
  kx_free(state);
}

void update_with_word_word_state(speller_word_state *state, const char *word) {
  state->status = 0;
  clear_speller_suggestions(state->final_suggestions);
  clear_speller_suggestions(state->phase_suggestions);
  strcpy_d_string(state->word, word);
}

uint32_t clear_phase_speller_word_state(speller_word_state *state) {
  const uint32_t old = state->status;
  state->ends_with_period = 0;
  state->first_upper = 0;
  state->all_upper_word = 0;
  state->has_accented_upper = 0;
  clear_speller_suggestions(state->phase_suggestions);
  if (old == 3) state->status = 2;
  else if (old == 1) state->status = 0;
  return old;
}

void search_ran_speller_word_state(speller_word_state *state) {
  state->status = state->status == 2 ? 3 : 1;
}

void clear_word_state(speller_word_state *state) {
  if (state->word_engine != nullptr) clear_phase_speller_word_engine(state->word_engine);
  clear_speller_suggestions(state->phase_suggestions);
  clear_speller_suggestions(state->final_suggestions);
  clear_d_string(state->word);
  state->status = 0;
}

int32_t assert_struct_word_state(const speller_word_state *state) {
  assert_struct_speller_suggestions(state->final_suggestions);
  assert_struct_speller_suggestions(state->phase_suggestions);
  assert_struct_speller_suggestions(state->spare_suggestions);
  return 1;
}
