// Matching pattern sets against the words of a text and against the paths
// of a text automaton.
//
// Word matching writes the text's tokens (cut by the set's tokenizer) as a
// flat word string, "/w1/w2/.../wn/" ('/' inside a word written as " s";
// another separator byte when the set names one), runs the string matcher
// over it and turns the matches into word numbers and byte offsets of the
// text. The results go to three caller tables: word positions (2k first
// word, 2k+1 last word of match k), byte positions (2k start, 2k+1 end,
// inclusive) and values (k), appended after the count given. The scratch
// record keeps the flat string (word_text), each byte's word (char_word: a
// separator belongs to the word after it), each word's byte span
// (word_offsets, 2w and 2w+1) and the character positions of the matches
// (char_matches).
#pragma once

#include <cstdint>

struct FSOBJECT;
struct d_string;
struct dl_tab;
struct fpat;
struct fpat_engine;
struct sent_info;

// The words of the text against one set (not a multiple set). A set
// without tokenizer gives nothing. A dictionary-only set with a
// character-set tokenizer and a numbering forward transducer goes to
// match_s_word_string_fpat. With the break table on, the text is cut at
// every break byte first: each chunk is tokenized alone and each break byte
// is a word of its own. Only the matches this call adds are converted.
int32_t match_word_string_fpat_internal(dl_tab *word_positions, dl_tab *byte_positions,
                                        d_string *scratch, dl_tab *values, const char *text,
                                        int32_t match_type, fpat *f, fpat_engine *engine,
                                        int32_t count);
// Every sub-set of a multiple set in turn with the running count, else the
// set itself from 0. The number of matches.
int32_t match_word_string_fpat(dl_tab *word_positions, dl_tab *byte_positions, d_string *scratch,
                               dl_tab *values, const char *text, int32_t match_type, fpat *f,
                               fpat_engine *engine);
// The same over a copy of the text with A to Z lower-cased (offsets unchanged).
int32_t match_word_string_fpat_insensitive(dl_tab *word_positions, dl_tab *byte_positions,
                                           d_string *scratch, dl_tab *values, const char *text,
                                           int32_t match_type, fpat *f, fpat_engine *engine);
// Converts the character positions of `count` matches found over a flat
// word string into word and byte positions: first word = the word of the
// start byte; last word = the word of the byte before the end when the end
// byte is the separator ('/' for 0), else the word of the end byte. The count.
int32_t char_pos_to_word_pos_fpat(dl_tab *word_positions, dl_tab *byte_positions, int32_t count,
                                  const char *flat, char separator, const dl_tab *char_positions,
                                  const dl_tab *char_word, const dl_tab *word_offsets);

// match_string_fpat over "/w1/w2/.../wn/", the record's words joined, with
// the same matches and values, without that string being made: positions
// are counted in it, and word_starts (nb_words + 1 entries) is given the
// position of the '/' before each word, the last entry that of the final
// '/'. A walk of the words that could differ from one of the string answers
// -1 and the caller makes the string: a multiple set, anchors, a default
// label, layouts other than the direct-access ones, a start state that reads
// a byte other than '/' or that ends a pattern, no words, and a '/' or 0
// byte in a word the walk reads (a '/' the string would write otherwise).
// Words come from a NUL-ended text: a word holding a 0 byte may be passed
// over where the string would end at it.
int32_t match_words_fpat(dl_tab *positions, dl_tab *values, int32_t *word_starts, const sent_info *si,
                         fpat *f, int32_t match_type);

// Dictionary-only sets whose forward automaton is a numbering transducer
// and whose tokenizer is a character-set tokenizer; words are the maximal
// runs of the bytes the tokenizer puts in words. Both give nothing for
// other sets.
//
// Each whole word found in the dictionary: word positions (i, i), byte
// positions (start, one past the end), value the word's number.
int32_t match_fword_string_fpat_internal(dl_tab *word_positions, dl_tab *byte_positions,
                                         void *unused, dl_tab *values, const char *text,
                                         int32_t unused_type, fpat *f, void *unused_engine,
                                         int32_t count);
int32_t match_fword_string_fpat(dl_tab *word_positions, dl_tab *byte_positions, void *unused,
                                dl_tab *values, const char *text, int32_t unused_type, fpat *f,
                                void *unused_engine);
int32_t match_fword_string_fpat_insensitive(dl_tab *word_positions, dl_tab *byte_positions,
                                            void *unused, dl_tab *values, const char *text,
                                            int32_t unused_type, fpat *f, void *unused_engine);
// The longest run of words, joined by '/' in the dictionary, from each word
// on: word positions (first, one past the last), byte positions (start,
// one past the end), value its number; scanning goes on after it.
int32_t match_s_word_string_fpat(dl_tab *word_positions, dl_tab *byte_positions, d_string *scratch,
                                 dl_tab *values, const char *text, int32_t match_type, fpat *f,
                                 fpat_engine *engine, int32_t count);

// Every occurrence of a pattern along any path of a text automaton over the
// set's byte labels: pairs (2k the text state where it starts, 2k+1 where
// it ends), the same pair once per path that gives it. No values.
int32_t match_fso_fpat_internal(dl_tab *pairs, void *unused, FSOBJECT *text, fpat *f,
                                void *unused_engine, int32_t count);
int32_t match_fso_fpat(dl_tab *pairs, void *unused, FSOBJECT *text, fpat *f, void *unused_engine);
// The same over a copy of the text automaton with A to Z lower-cased.
int32_t match_fso_fpat_insensitive(dl_tab *pairs, void *unused, FSOBJECT *text, fpat *f,
                                   void *unused_engine);
