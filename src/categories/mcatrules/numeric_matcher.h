// The numeric matcher: the KXNUMGT / KXNUMLT comparisons of a field, tested
// against the number that starts the field's text.
#pragma once

#include <cstdint>
#include <cstdio>

struct case_semantic;
struct d_string;
struct dl_tab;
struct tokenizer_o;

constexpr int32_t MCAT_NUMERIC_MATCHER_TYPE = 456507;

struct mcat_numeric_matcher {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t entry_count;
  int32_t *kinds;       // 1 greater than, 2 less than
  float *thresholds;
  int32_t *action_sets;
};

mcat_numeric_matcher *init_mcat_numeric_matcher();
// Never null; the tokenizer and case semantic are not used.
mcat_numeric_matcher *build_mcat_numeric_matcher(const char *term_file, tokenizer_o *tk,
                                                 case_semantic *cs, uint32_t *count,
                                                 dl_tab *starts, uint32_t *pool_size,
                                                 dl_tab *pool, uint32_t term_count);
// Words (0, 0), byte span and the decimal action set (NUL-ended, from the
// start of strings) of every comparison that holds; the number of matches.
int32_t match_string_mcat_numeric_matcher(dl_tab *words, dl_tab *offsets, d_string *strings,
                                          const char *text, const mcat_numeric_matcher *m,
                                          void *engine);
void write_mcat_numeric_matcher(FILE *stream, const mcat_numeric_matcher *m);
// "Incorrect file type (%u)\n" or "Unknown MCAT_NUMERIC_MATCHER version
// (%u)\n" (level 0) and null; null for a cut stream or a kind other than 1
// or 2.
mcat_numeric_matcher *read_mcat_numeric_matcher(FILE *stream);
void rm_mcat_numeric_matcher(mcat_numeric_matcher *m, int32_t tag);
