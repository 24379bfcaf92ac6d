// The suggestion flow: a word is corrected by running the speller's cost
// phases in order. For each phase the word becomes a small weighted
// automaton of its case hypotheses (as typed, lowered, capitalised, accent
// variants), is rewritten phonetically when the phase asks, and is searched
// against the speller's automaton; each phase's suggestions are merged into
// the word's list, which is finally cut to the context's `max_suggestions`
// and `global_threshold` and written into the caller's buffers.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct df_tab;
struct heap;
struct FSOBJECT;
struct speller;
struct speller_phase;
struct speller_word_state;
struct editd_float_engine;

// Process-wide trace of each phase's suggestions (0 at start).
extern int32_t show_phase;

// Stops after the first phases that found something, unless a later phase
// is mandatory. The speller's own word state: when it is busy, 0 and an
// empty output.
uint32_t suggest_correction_speller(d_string *text, dl_tab *offsets, char separator,
                                    const char *word, speller *sp, FSOBJECT *automaton,
                                    editd_float_engine *engine);
// Every phase runs; the costs go to the float table.
uint32_t suggest_correction_with_cost_speller(d_string *text, dl_tab *offsets, df_tab *costs,
                                              char separator, const char *word, speller *sp,
                                              FSOBJECT *automaton, editd_float_engine *engine);
// The same with a caller's word state (and its word engine).
uint32_t internal_suggest_correction_with_cost_speller(d_string *text, dl_tab *offsets,
                                                       df_tab *costs, char separator,
                                                       const char *word, speller *sp,
                                                       FSOBJECT *automaton,
                                                       speller_word_state *state,
                                                       editd_float_engine *engine);
// One phase: hypotheses, phonetics, search; no merge, no output.
uint32_t phase_suggestion(speller_word_state *state, const char *word, uint32_t phase,
                          speller *sp, FSOBJECT *automaton, int32_t *out,
                          editd_float_engine *engine);
void speller_input_preparation(speller_word_state *state, const char *word,
                               const speller_phase *phase, speller *sp);
void make_case_hypothesis(speller_word_state *state, const char *word, speller *sp,
                          const speller_phase *phase);
// Pushes one search record.
void add_state_heap(heap *h, int32_t id, uint32_t position, uint32_t state, uint8_t flag,
                    float cost);
