// AT_L13 read as a set of words: word counts and ranks (a perfect hash of
// the word list for a minimal acyclic automaton), listings, membership and
// the longest prefix. Word order as in at_l13_path.h. Nothing here reports
// an error; the automaton is only read.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;

// One count per state: 1 when final, plus the counts of the destinations of
// its cells (one term per cell). Requires an acyclic automaton; a cycle is
// refused (answer 0, counts of the cycle's states left 0) instead of waiting
// for ever. 1 on success.
int32_t state_card_atl13(int32_t *counts, const AT_L13 *aut);
// The number of words (count of state 0; 0 without states).
int32_t card_atl13(const AT_L13 *aut);
// Writes the word of rank n (0-based, below card_atl13), NUL-terminated.
// The buffer must hold the longest word + 1 bytes.
void nb_to_word_atl13(char *buffer, int32_t n, const AT_L13 *aut, const int32_t *counts);
// The words of ranks from to `to` (both included), one "%s\n" line each,
// stopping after the last word.
void lst_words_from_to(FILE *stream, const AT_L13 *aut, int32_t from, int32_t to);
// Every word, one line each; the band-0 epsilon byte is left out.
void lst_words_at_l13(FILE *stream, const AT_L13 *aut);
// The words below the longest matched part of the prefix (ended by its end
// or a newline): "%s%s\n" (matched part, rest). Nothing when not even the
// first byte matches. Prefixes of any length are handled.
void lst_words_with_pref_atl13(FILE *stream, const AT_L13 *aut, const char *prefix);
// Follows the text from state 0 while transitions exist, up to its end or a
// newline: the type of the state reached (0 when not final), with the bytes
// followed and that state written out.
int32_t longest_prefix_atl13(const char *text, const AT_L13 *aut, uint32_t *length,
                             uint32_t *state);
// The type of the string's final state, or 100000000 when it is not a word.
// The string is only read. The _len form reads `length` bytes (zero bytes
// included).
uint32_t isin_at_l13(const char *string, const AT_L13 *aut);
uint32_t isin_len_at_l13(const char *string, uint32_t length, const AT_L13 *aut);
// A process-wide trace flag that membership does not read.
void set_trace_isin_at_l13(int32_t flag);
