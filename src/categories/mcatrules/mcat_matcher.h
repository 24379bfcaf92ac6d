// The term matcher of one field: its tokenizer and up to nine sub-matchers,
// one per kind of rule term; each reports action-set numbers.
#pragma once

#include <cstdint>
#include <cstdio>

struct clmatcher;
struct fpat;
struct mcat_concept_matcher;
struct mcat_numeric_matcher;
struct mcat_token_pool;
struct tokenizer_o;

constexpr int32_t MCAT_MATCHER_TYPE = 938782;
constexpr int32_t MCAT_CHINESE_TOKENIZER_KIND = 544590807;

struct mcat_matcher {
  uint32_t ref_count;
  uint32_t owner;
  tokenizer_o *tokenizer;
  clmatcher *plain;             // class 1
  clmatcher *plain_case;        // class 2
  fpat *wildcard;               // class 3
  fpat *wildcard_case;          // class 5
  fpat *question;               // class 8
  fpat *question_case;          // class 9
  mcat_concept_matcher *concept_terms;  // class 4
  mcat_numeric_matcher *numeric;        // class 10
  fpat *literal;                // class 11
  mcat_token_pool *tokens;      // token records of tokenizer kept between calls
};

mcat_matcher *init_mcat_matcher();
void rm_mcat_matcher(mcat_matcher *m, int32_t tag);
// Layouts 4 to 7 by the write date.
void write_mcat_matcher(FILE *stream, const mcat_matcher *m);
void write_mcat_matcher_ignore_concepts(FILE *stream, const mcat_matcher *m);
// Layouts 1 to 7. "Incorrect object type (%u)\n" / "Unknown version (%u)\n"
// (level 0) and null; null also for a cut stream, a presence word that is
// neither the sub-matcher's type nor 100000000, or a sub-matcher that does
// not read.
mcat_matcher *read_mcat_matcher(FILE *stream);
mcat_matcher *read_from_clmatcher_mcat(FILE *stream);
