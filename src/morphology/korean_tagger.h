// The Korean tagger (kind 2 of the tagger object): tags a UTF-8 text token
// by token. Listed multi-word expressions can dictate root and tag of the
// words inside them; otherwise the dictionary candidate with the longest
// root wins, and tokens it does not know get a class name. Noun phrases are
// found by fixed tag-string patterns once word sequences listed as no noun
// phrase are masked.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct d_strings;
struct mdic;
struct mdic_o;
struct tagger_result_o;
struct tokenizer_o;

constexpr int32_t KOREAN_TAGGER_KIND = 2;

struct korean_tagger {
  int32_t kind;                  // 2
  mdic *dictionary;              // its mdic_o gives the candidates
  tokenizer_o *tokenizer;
  FSOBJECT *expressions;         // expression -> information number + 1
  d_strings *expression_infos;   // information i of expression number i + 1
  FSOBJECT *np_patterns;         // fixed tag strings, or null
  FSOBJECT *not_np;              // fixed word strings, or null
};

korean_tagger *init_korean_tagger();
// Releases every part with owner tag 0, then the record.
void free_korean_tagger(korean_tagger *tagger);

// Loads the dictionary and the word tokenizer and compiles the lists given
// (each may be null); the working files go into work_dir. Null when a part
// cannot be had (its loader has reported).
korean_tagger *build_korean_tagger(const char *dictionary, const char *tokenizer,
                                   const char *expressions, const char *np_patterns,
                                   const char *not_np, const char *work_dir);
// "expression,information" lines, sorted and de-duplicated into
// "<work>/<base>.sort", then "expression,n" into ".word" and the
// informations, one a line, into ".info". A line without a comma reports
// "err:039854035", an expression equal to the previous line's
// "e: 093240928" (both level 0); either line is skipped. 1, or 0 when a file
// cannot be had.
int32_t transform_dictionary_info_korean_tagger(const char *expressions, const char *work_dir);

// The body after the tagger object's kind: version 2 (1 and 2 read), word
// tokenizer, dictionary, expression automaton and informations, then the
// noun-phrase patterns and (version 2) the masked sequences, each an int32
// flag and the automaton. A part that cannot be read gives "Bad
// korean_tagger in file.", another version "Unknown version (%u)\n" (level
// 0): null, nothing kept.
korean_tagger *fread_korean_tagger(FILE *stream);
int32_t fwrite_korean_tagger(const korean_tagger *tagger, FILE *stream);

mdic *get_mdic_korean_tagger(const korean_tagger *tagger);
mdic_o *get_mdic_o_korean_tagger(const korean_tagger *tagger);

// Entries appended to the result (whatever its kind); the entry count.
int32_t tag_string_korean_tagger(tagger_result_o *result, const char *text,
                                 const korean_tagger *tagger);
// Tags the text, then appends the noun phrases; their number.
int32_t extract_np_string_korean_tagger(tagger_result_o *result, const char *text,
                                        const korean_tagger *tagger);
