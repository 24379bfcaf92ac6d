// What the token-by-token language taggers share (the Korean and Arabic
// taggers, and the class names of the kr tagger): the class names of tokens
// the dictionary does not know, the sorted and numbered list files of the
// builders, the expression overrides, the token loop, and the optional parts
// of their file bodies.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct dl_tab;
struct hash_string;
struct mdic;
struct mdic_o;
struct tagger_result_o;
struct tokenizer_o;

// 4 "NUMBER", 5 "PUNC", 6 "NEWLINE", 7 "FILE", 8 "URL", 9 "DATE", 10 "TIME";
// any other type "DEFAULT" when a byte of the word is 0x80 or above, else
// "ASCII".
const char *class_name_korean_tagger(int32_t type, const char *word);

// Sorted, de-duplicated non-empty lines of the list into "<work>/<base>.sort",
// each written "line,n" (n from 0) into ".word"; the automaton mapping each
// line to n + 1, or null (reported) when a file cannot be had.
FSOBJECT *build_list_fso_korean_tagger(const char *list, const char *work_dir);
// An automaton with one state and no word: what a body holds in place of a
// part that was never built.
FSOBJECT *empty_fso_korean_tagger();

// Clears the table and fills it from the expression matches (start, end
// inclusive pairs and information numbers): each blank-separated word of a
// match gets, under "%d.%d" (its start, its exclusive end), the item of the
// same rank in information number - 1, unless that item begins with '/'.
// "e:02394305309" (level 0) when a match's word and item counts differ.
void fill_overrides_korean_tagger(hash_string *overrides, d_strings *items, const char *text,
                                  const dl_tab *positions, const dl_tab *numbers, int32_t count,
                                  const d_strings *infos);
// The override table of the text (ten slots per match), built from the
// expression automaton's matches; an empty table without the automaton.
hash_string *overrides_korean_tagger(const char *text, FSOBJECT *expressions,
                                     const d_strings *infos);

// Picks one of n dictionary candidates for the word; its index.
using candidate_chooser = int32_t (*)(const d_strings *roots, const d_strings *infos, int32_t n,
                                      const char *word);
// Appends one entry per token of the text: an override's root and tag, else
// the chosen candidate's root and its information up to the first '.', else
// the token's class name with the word as root. The result's entry count.
int32_t tag_tokens_korean_tagger(tagger_result_o *result, const char *text, tokenizer_o *tk,
                                 const mdic_o *dictionary, const hash_string *overrides,
                                 candidate_chooser choose);

// Appends the noun phrase of entries first .. last: the source bytes from
// start to end inclusive (empty when they do not lie in the text) and the
// entries' roots joined by "#".
void add_np_span_korean_tagger(tagger_result_o *result, const char *source, int32_t start,
                               int32_t end, int32_t first, int32_t last);

// int32 1 and the automaton, or int32 0 for none.
void write_optional_fso_korean_tagger(FILE *stream, FSOBJECT *fso);
// The flag and the automaton. 1 with *out set (null for a flag of 0), or 0
// for a flag other than 0 and 1 or an automaton that cannot be read.
int32_t read_optional_fso_korean_tagger(FILE *stream, FSOBJECT **out);

// The parts the Korean and Arabic bodies share, in their order: word
// tokenizer, dictionary, expression automaton and informations. Reading
// gives 1, or 0 with the parts read so far set (the caller releases them).
// Writing puts an empty automaton and an empty table in place of a missing
// expression part, so that the body stays readable.
int32_t read_token_parts_korean_tagger(FILE *stream, tokenizer_o **tokenizer, mdic **dictionary,
                                       FSOBJECT **expressions, d_strings **infos);
void write_token_parts_korean_tagger(FILE *stream, tokenizer_o *tokenizer, const mdic *dictionary,
                                     FSOBJECT *expressions, const d_strings *infos);
