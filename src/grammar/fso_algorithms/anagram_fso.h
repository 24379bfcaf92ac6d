// Anagrams of a word automaton: the sub-automaton of the words made of the
// given letters, exactly (each letter once) or, in mode 2, the words that
// contain them all at any positions.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct lset;
struct dl_tab;

// Fills the result (cleared, band 0 on the word automaton's alphabet) with
// states standing for (word state, letters used); letters are band-0 label
// values, repeated letters spent once each. The result is pruned in place.
// 1 when at least one anagram exists.
int32_t anagram_fso_buff(FSOBJECT *result, FSOBJECT *words, const uint32_t *letters, uint32_t count,
                         int32_t mode, lset *lists, dl_tab *scratch1, dl_tab *scratch2, void *cursor);
// A new automaton of the word automaton's model with its own scratch.
FSOBJECT *anagram_fso(FSOBJECT *words, const uint32_t *letters, int32_t mode, uint32_t count);
