// Byte trie `trie` with a dense transition table of 256 cells per state.
//
// State 0 is the root; new states are numbered 1, 2, ... The transition of
// state s on byte b is cell 256 × s + b of `transitions` (0: none; the root
// is never a target). Cell s of `values` holds the number of the path that
// ends at s, or 0. Paths are numbered 1, 2, ... in order of addition; adding
// a stored path again gives it the new number.
//
// Word sequences are walked 4 bytes per 32-bit word, lowest byte first.
// Only states reached after a whole word count as matches.
#pragma once

#include <cstdint>

struct dl_tab;

struct trie {
  dl_tab *transitions;
  uint32_t nb_states;  // states created; the last state's number
  dl_tab *values;
  uint32_t nb_paths;   // paths added
};

// Room for n + 1 states' rows and n values.
trie *init_trie(uint32_t n);
void add_path_trie(trie *t, const char *string);
// The value of the state the whole string leads to (0 when no path ends
// there); 100000000 when the walk leaves the trie.
uint32_t lookup_trie(const trie *t, const char *string);
// The value of the shortest stored path that is a prefix of the string (the
// string itself included), or 0.
uint32_t prefix_lookup_trie(const trie *t, const char *string);

void add_long_path_trie(trie *t, const uint32_t *words, uint32_t count);
uint32_t lookup_long_trie(const trie *t, const uint32_t *words, uint32_t count);

// The first longest match from the left: its value (100000000 when none),
// the index of its first word in *start and of its last word in *end (set
// only when a match is found).
uint32_t next_longest_match_long_trie(uint32_t *start, uint32_t *end, const trie *t,
                                      const uint32_t *words, uint32_t count);
// Greedy segmentation of the whole sequence into longest matches: segment k
// starts at starts[k] and its match ends at ends[k]. Returns the number of
// segments.
uint32_t longest_match_long_trie(dl_tab *starts, dl_tab *ends, const trie *t,
                                 const uint32_t *words, uint32_t count);
uint32_t longest_match_with_type_long_trie(dl_tab *starts, dl_tab *ends, dl_tab *values,
                                           const trie *t, const uint32_t *words,
                                           uint32_t count);

// Zeroes every transition and value, both counts 0; memory is kept.
void clear_trie(trie *t);
void rm_trie(trie *t, int32_t tag);
