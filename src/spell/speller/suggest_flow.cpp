// The suggestion flow across phases and case hypotheses.
#include "spell/speller/suggest_flow.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_lt12.h"
#include "spell/speller/phonetic.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/suggestion_list.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggest.h"

int32_t show_phase = 0;

namespace {

uint32_t float_bits(float f) {
  uint32_t b;
  memcpy(&b, &f, sizeof b);
  return b;
}

void arc(FSOBJECT *h, uint32_t from, unsigned char byte, float cost, uint32_t to) {
  const uint32_t labels[3] = {byte, 0, float_bits(cost)};
  h->addTrans(h, from, labels, to);
}

uint32_t new_state(FSOBJECT *h) { return h->addState(h) - 1; }

// The lower-case forms of a byte: the alphabet's string, or the byte itself
// when it has none.
template <class F>
void each_lower(const accentuated_char *a, unsigned char c, F f) {
  const char *l = a->lower_strings != nullptr ? a->lower_strings[c] : nullptr;
  if (l == nullptr || *l == 0) {
    f(c);
    return;
  }
  for (; *l != 0; ++l) f(static_cast<unsigned char>(*l));
}

bool all_upper_plain(const unsigned char *w, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!isalpha(w[i]) || islower(w[i])) return false;
  return n > 0;
}

bool all_lower_plain(const unsigned char *w, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!isalpha(w[i]) || isupper(w[i])) return false;
  return true;
}

// The lowered path (first byte at `cost`) and, for two bytes or more, the
// capitalised one from state 1; lower(c, f) calls f for each lower form.
// The path's states are kept in the word engine's depth table, which the
// phonetic rewriting fills only later: no allocation once it has grown.
template <class Lower>
void lowered_paths(FSOBJECT *h, dl_tab *states, const unsigned char *w, uint32_t n, float cost,
                   Lower lower) {
  dl_tab_adjust_size(states, n + 1);
  int32_t *s = states->cells;
  s[0] = 0;
  for (uint32_t k = 1; k < n; ++k) s[k] = static_cast<int32_t>(new_state(h));
  s[n] = static_cast<int32_t>(n);
  lower(w[0], [&](unsigned char l) { arc(h, 0, l, cost, s[1]); });
  for (uint32_t k = 1; k < n; ++k) lower(w[k], [&](unsigned char l) { arc(h, s[k], l, 0, s[k + 1]); });
  if (n >= 2) lower(w[1], [&](unsigned char l) { arc(h, 1, l, cost, s[2]); });
}

void run_phase(speller_word_state *state, const char *word, uint32_t i, speller *sp,
               FSOBJECT *automaton, editd_float_engine *engine) {
  int32_t out = 0;
  phase_suggestion(state, word, i, sp, automaton, &out, engine);
  speller_phase *phase = sp->context->phases[i];
  if (show_phase != 0) {
    printf("Suggestions for phase %d (unordered):\n", static_cast<int>(i));
    display_speller_suggestions_std(state->phase_suggestions);
  }
  merge_phase_suggestion(state, phase);
  clear_phase_speller_word_state(state);
}

// Room for the largest bound of the phases; a phase without a bound is
// bounded by the trie, which numbers at most AT_LT12_MAX_STATES states.
uint32_t heap_records(const speller_context *c) {
  uint32_t most = maxstates_phase_speller_context(c);
  for (uint32_t i = 0; i < c->nb_phases; ++i)
    if (c->phases[i]->maxstates == 0) most = AT_LT12_MAX_STATES;
  return std::max(std::min(most, AT_LT12_MAX_STATES), SPELL_HEAP_RECORDS);
}

bool phases_complete(const speller *sp) {
  const speller_context *c = sp->context;
  if (c == nullptr) return false;
  for (uint32_t i = 0; i < c->nb_phases; ++i)
    if (c->phases[i] == nullptr) return false;
  return true;
}

void empty_output(d_string *text, dl_tab *offsets) {
  clear_d_string(text);
  if (offsets != nullptr) set_at_dl_tab(offsets, 0, 0);
}

uint32_t write_output(d_string *text, dl_tab *offsets, df_tab *costs, char separator,
                      speller_word_state *state, const speller *sp) {
  return format_speller_suggestions(text, offsets, costs, separator, state->final_suggestions,
                                    sp->context->max_suggestions, sp->context->global_threshold);
}

uint32_t all_phases(d_string *text, dl_tab *offsets, df_tab *costs, char separator,
                    const char *word, speller *sp, FSOBJECT *automaton, speller_word_state *state,
                    editd_float_engine *engine) {
  update_with_word_word_state(state, word);
  if (!phases_complete(sp) || state->word_engine == nullptr) {
    empty_output(text, offsets);
    return 0;
  }
  ensure_heap_speller_word_engine(state->word_engine, heap_records(sp->context));
  for (uint32_t i = 0; i < sp->context->nb_phases; ++i)
    run_phase(state, word, i, sp, automaton, engine);
  return write_output(text, offsets, costs, separator, state, sp);
}

}  // namespace

void add_state_heap(heap *h, int32_t id, uint32_t position, uint32_t state, uint8_t flag,
                    float cost) {
  const spell_state r{id, static_cast<uint16_t>(position), static_cast<int32_t>(state), cost, flag};
  insert_heap(h, &r);
}

void make_case_hypothesis(speller_word_state *state, const char *word, speller *sp,
                          const speller_phase *phase) {
  FSOBJECT *h = state->word_engine->fso_input;
  const accentuated_char *a = sp->alphabet;
  const auto *w = reinterpret_cast<const unsigned char *>(word);
  const uint32_t n = static_cast<uint32_t>(strlen(word));
  state->ends_with_period = 0;
  state->first_upper = 0;
  state->all_upper_word = 0;
  h->clear(h);
  new_state(h);
  for (uint32_t k = 0; k < n; ++k) {
    new_state(h);
    arc(h, k, w[k], 0, k + 1);
  }
  if (n > 0 && w[n - 1] == '.') {
    h->setStateType(h, n - 1, 5);
    state->ends_with_period = 1;
  }
  h->setStateType(h, n, 5);
  if (a != nullptr) {
    auto lower = [a](unsigned char c, auto f) { each_lower(a, c, f); };
    if (n >= 1 && all_upper_acc_char(word, a)) {
      state->all_upper_word = 1;
      if (has_accentuated_upper(word, a)) state->has_accented_upper = 1;
      lowered_paths(h, state->word_engine->dl, w, n, phase->upper_to_lower_cost, lower);
    } else if (n >= 1 && isupper_acc_char(w[0], a)) {
      state->first_upper = 1;
      if (has_accentuated_upper(word, a)) state->has_accented_upper = 1;
      each_lower(a, w[0], [&](unsigned char l) { arc(h, 0, l, 0, 1); });
    }
  } else {
    auto lower = [](unsigned char c, auto f) { f(static_cast<unsigned char>(tolower(c))); };
    if (all_upper_plain(w, n)) {
      state->all_upper_word = 1;
      lowered_paths(h, state->word_engine->dl, w, n, phase->upper_to_lower_cost, lower);
    } else if (n >= 1 && isupper(w[0])) {
      state->first_upper = 1;
      arc(h, 0, static_cast<unsigned char>(tolower(w[0])), 0, 1);
    }
  }
  const bool lower_word = a != nullptr ? all_lower_acc_char(word, a) != 0 : all_lower_plain(w, n);
  if (lower_word) {
    for (uint32_t k = 0; k < n; ++k) {
      const float weight = k == 0 ? phase->first_letter_to_upper_weight : 0.0f;
      if (a != nullptr) {
        const unsigned char u = a->upper_no_accents[w[k]];
        if (u != 0)
          each_lower(a, u, [&](unsigned char l) {
            if (l != w[k]) arc(h, k, l, phase->accent_variant_cost, k + 1);
          });
        const unsigned char v = a->upper_keep_accents[w[k]];
        if (v != 0 && v != w[k]) arc(h, k, v, weight, k + 1);
      } else {
        const unsigned char v = static_cast<unsigned char>(toupper(w[k]));
        if (v != w[k]) arc(h, k, v, weight, k + 1);
      }
    }
  }
  if (state->hypotheses != h) {
    if (state->hypotheses != nullptr) state->hypotheses->rmO(state->hypotheses, 0);
    state->hypotheses = h;
    if (h->owner_tag == 0) ++h->ref_count;
  }
}

void speller_input_preparation(speller_word_state *state, const char *word,
                               const speller_phase *phase, speller *sp) {
  make_case_hypothesis(state, word, sp, phase);
  if (phase->do_phonetics != 0) apply_phonetic_core(state, sp->core);
}

uint32_t phase_suggestion(speller_word_state *state, const char *word, uint32_t phase,
                          speller *sp, FSOBJECT *automaton, int32_t *out,
                          editd_float_engine *engine) {
  const speller_phase *p = sp->context->phases[phase];
  speller_input_preparation(state, word, p, sp);
  if (sp->germanic_compounding != 0)
    return suggestions_germanic_sp(state, automaton, nullptr, phase, sp, out, engine);
  return suggestions_sp(state, automaton, nullptr, phase, sp, out, engine);
}

uint32_t suggest_correction_speller(d_string *text, dl_tab *offsets, char separator,
                                    const char *word, speller *sp, FSOBJECT *automaton,
                                    editd_float_engine *engine) {
  speller_word_state *state = get_speller_word_state(sp);
  if (state == nullptr) {
    empty_output(text, offsets);
    return 0;
  }
  update_with_word_word_state(state, word);
  uint32_t n = 0;
  if (phases_complete(sp) && state->word_engine != nullptr) {
    const speller_context *c = sp->context;
    for (uint32_t i = 0; i < c->nb_phases; ++i) {
      if (i > 0 && state->final_suggestions->nsolutions > 0 && c->phases[i]->mandatory == 0)
        break;
      run_phase(state, word, i, sp, automaton, engine);
    }
    n = write_output(text, offsets, nullptr, separator, state, sp);
  } else {
    empty_output(text, offsets);
  }
  release_speller_word_state(sp);
  return n;
}

uint32_t suggest_correction_with_cost_speller(d_string *text, dl_tab *offsets, df_tab *costs,
                                              char separator, const char *word, speller *sp,
                                              FSOBJECT *automaton, editd_float_engine *engine) {
  speller_word_state *state = get_speller_word_state(sp);
  if (state == nullptr) {
    empty_output(text, offsets);
    return 0;
  }
  const uint32_t n =
      all_phases(text, offsets, costs, separator, word, sp, automaton, state, engine);
  release_speller_word_state(sp);
  return n;
}

uint32_t internal_suggest_correction_with_cost_speller(d_string *text, dl_tab *offsets,
                                                       df_tab *costs, char separator,
                                                       const char *word, speller *sp,
                                                       FSOBJECT *automaton,
                                                       speller_word_state *state,
                                                       editd_float_engine *engine) {
  return all_phases(text, offsets, costs, separator, word, sp, automaton, state, engine);
}
