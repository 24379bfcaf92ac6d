// The suggestion search: for one word and one cost phase, the word's
// hypothesis automaton H and a dictionary automaton D are walked side by
// side, best first, each step one weighted edit (identity, replacement,
// insertion, deletion, transposition, blank insertion, phonetic
// identities); every explored pair becomes a state of a solution trie whose
// paths spell the dictionary words, and the trie's final states become the
// phase's suggestions.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct AT_LT12;
struct speller;
struct speller_phase;
struct speller_suggestions;
struct speller_word_state;
struct editd_float_engine;

// Cost ceiling of every candidate, and the compound link's cost.
constexpr float SPELL_COST_CEILING = 4.0f;
constexpr float SPELL_COMPOUND_COST = 0.2f;
constexpr uint32_t SPELL_MAX_SOLUTIONS = 50000;

// Number of suggestions in the word state's phase list; *trie_states gets
// the trie's size when the search ended.
uint32_t suggestions_sp(speller_word_state *state, FSOBJECT *dictionary, FSOBJECT *hypotheses,
                        uint32_t phase, speller *sp, int32_t *trie_states,
                        editd_float_engine *engine);
// The compound-aware form: '#' in the dictionary links the parts of a
// compound at SPELL_COMPOUND_COST.
uint32_t suggestions_germanic_sp(speller_word_state *state, FSOBJECT *dictionary,
                                 FSOBJECT *hypotheses, uint32_t phase, speller *sp,
                                 int32_t *trie_states, editd_float_engine *engine);
// 1 when the cost is within the ceiling and the phase's window of the best.
struct speller_search_scratch;
// Frees what the searches kept in a word engine (and the holds on the
// automata their cursors were made on).
void free_search_scratch_sp(speller_search_scratch *scratch);
int32_t check_cost(const speller_phase *phase, float cost, float ceiling, float best);
// The trie's paths into the list, filtered, rescored, ordered and
// case-restored; the list's count.
uint32_t collect_solutions_sp(speller_suggestions *list, const speller_phase *phase,
                              speller_word_state *state, AT_LT12 *trie, speller *sp,
                              editd_float_engine *engine);

// Process-wide trace of the plain search (0 at start).
extern int32_t trace_suggestion_sp;
