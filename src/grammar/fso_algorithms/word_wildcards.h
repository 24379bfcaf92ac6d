// Services over word automata (objects whose paths spell words): the words
// matching a pattern with wildcards, the completions of a prefix, UCS-2
// words as paths of 16-bit labels, and numbered Unicode dictionaries.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_string;
struct dl_tab;
struct slp;

// The label '*' and '?' stand for in a pattern automaton: the band's
// default label, meaning any symbol.
constexpr uint32_t WILDCARD_LABEL = 63;

// The words of the automaton that match the pattern, each appended to the
// emptied output after a newline byte; their number. '*' matches any run of
// symbols (the empty one included), '?' exactly one, every other byte
// itself. The pattern automaton is made deterministic over its default
// label before the intersection, so that a '*' also covers symbols the
// pattern names next (a*b finds abxb). A pattern that would need more than
// 20,000 states gives 0 words and "star_word_fsobject: the pattern needs
// too many states\n" (level 0). Scratch is made and freed here.
uint32_t star_word_fsobject(d_string *out, const char *pattern, FSOBJECT *words);
// The same on the caller's scratch: the pattern scratch and the result
// scratch are emptied objects of the word automaton's model (the pattern
// scratch with room for the pattern's states), the pair set a pair set.
uint32_t star_word_fsobject_buff(d_string *out, const char *pattern, FSOBJECT *words,
                                 FSOBJECT *pattern_scratch, FSOBJECT *result_scratch, slp *pairs);
// The prefix itself (when it is a word) and every word that continues it,
// each NUL-terminated one after the other in the emptied output, entry k of
// the value table the value of word k; their number. 0, nothing written,
// when the prefix leaves the automaton.
uint32_t word_prefix_fsobject(d_string *out, dl_tab *values, const char *prefix, FSOBJECT *words);
// The value of the UCS-2 word (16-bit units ended by 0, each a label), or
// 100000000 when it is not a word; the empty word asks about state 0.
uint32_t isin_ustr_fso(FSOBJECT *fso, const uint16_t *word);
// Adds the units as a tree branch from the state, the last state given the
// value.
void add_ustr_tree_fso(FSOBJECT *fso, uint32_t state, const uint16_t *word, int32_t value);
// The numbered Unicode dictionary of the word file as an automaton; null
// when none could be made.
FSOBJECT *dicnum_unicode_fso(FILE *file, uint16_t separator, uint32_t block_size, int32_t kind);
