// The Arabic tagger (kind 1 of the tagger object): the Korean tagger's
// token-by-token scheme with expression overrides, choosing among the
// dictionary's candidates the root closest to the written word by a
// weighted edit distance. It finds no noun phrases.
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

constexpr int32_t ARABIC_TAGGER_KIND = 1;

struct arabic_tagger {
  int32_t kind;                 // 1
  mdic *dictionary;             // its mdic_o gives the candidates
  tokenizer_o *tokenizer;
  FSOBJECT *expressions;        // expression -> information number + 1
  d_strings *expression_infos;  // information i of expression number i + 1
};

arabic_tagger *init_arabic_tagger();
// Releases every part with owner tag 0, then the record.
void free_arabic_tagger(arabic_tagger *tagger);
// The dictionary, the word tokenizer and the (required) expression list,
// whose working files go into work_dir. Null when a part cannot be had.
arabic_tagger *build_arabic_tagger(const char *dictionary, const char *tokenizer,
                                   const char *expressions, const char *work_dir);
// The expression list's working files, as the Korean tagger writes them.
int32_t transform_dictionary_info_arabic_tagger(const char *expressions, const char *work_dir);

// The body after the tagger object's kind (no version): word tokenizer,
// dictionary, expression automaton, informations. A part that cannot be
// read gives "Bad arabic_tagger in file." (level 0) and null.
arabic_tagger *fread_arabic_tagger(FILE *stream);
int32_t fwrite_arabic_tagger(const arabic_tagger *tagger, FILE *stream);

mdic *get_mdic_arabic_tagger(const arabic_tagger *tagger);
mdic_o *get_mdic_o_arabic_tagger(const arabic_tagger *tagger);

// The override table of the expression matches (cleared first), as the
// Korean tagger fills it.
void process_rule_arabic_tagger(hash_string *overrides, d_strings *items, const char *text,
                                const dl_tab *positions, const dl_tab *numbers, int32_t count,
                                const d_strings *infos);
// Entries appended to the result; the entry count. Among the candidates the
// smallest edit distance from root to word wins (a root letter left over
// costs 3, a word letter 1, a replaced letter 4; truncated to an integer);
// on equal distances a strictly longer root replaces the earlier one.
int32_t tag_string_arabic_tagger(tagger_result_o *result, const char *text,
                                 const arabic_tagger *tagger);
