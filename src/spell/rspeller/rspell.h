// Ranked spelling: every token of a short text gets candidate corrections
// from the predefined corrections, the variants, the speller's suggestions
// (weighted by edit cost and re-ranked by word frequencies), joins of two
// adjacent tokens, multi-word contexts and multi-word predefined
// corrections; the candidates then become non-overlapping output words,
// best weight first, ordered by position.
#pragma once

#include <cstdint>

struct rspeller;
struct rspeller_context;
struct rspeller_engine;
struct rspeller_result;
struct dl_tab;
struct d2_strings;

// Spell mode: only misspelled words are corrected. 1.
int32_t spell_string_rspeller(rspeller_result *result, const char *text, const rspeller *rs,
                              const rspeller_context *context, rspeller_engine *engine);
// Suggest mode: every word gets candidates. 1.
int32_t suggest_correct_string_rspeller(rspeller_result *result, const char *text,
                                        const rspeller *rs, const rspeller_context *context,
                                        rspeller_engine *engine);
int32_t spell_string_rspeller_impl(rspeller_result *result, const char *text, const rspeller *rs,
                                   const rspeller_context *context, rspeller_engine *engine,
                                   int32_t suggest);
// 100 minus the cost in hundredths (rounded a hair up), 0 from a cost of 1.
int32_t weight_rspeller(float cost);
// Each suggestion within 0.15 of an earlier one whose mixed frequency is
// higher by at least 1 takes that one's cost less 0.01.
void rerank_costs_rspeller(float *costs, const int32_t *mixes, uint32_t n);
// The user frequency alone, the simple one alone, else 0.45 and 0.55 of them.
int32_t mix_frequencies_rspeller(int32_t simple, int32_t user);
// The contexts of an alternative at token g that fit the words around it:
// spans (first, last token), frequencies and the words of each as a row.
int32_t get_contexts_rspeller(dl_tab *spans, dl_tab *freqs, d2_strings *words,
                              const char *candidate, int32_t g, const rspeller *rs,
                              const rspeller_result *result, rspeller_engine *engine);
// The weighted edit distance from a to b under the speller's phases; -1
// when no path leads from a to b, 0 when the one-entry dictionary of b
// cannot be made.
float get_edit_distance_rspeller(const char *a, const char *b, const rspeller *rs,
                                 const rspeller_context *context, rspeller_engine *engine);
