// Building the term matcher of one field: its terms sorted into classes,
// every class with terms compiled into its sub-matcher, action sets
// numbered in class order.
#pragma once

#include <cstdint>
#include <cstdio>

struct case_semantic;
struct clmatcher;
struct concepts;
struct dl_tab;
struct mcat_matcher;
struct tokenizer_o;

int32_t normalizes_entries_clmatcher_mcat_matcher(const char *out_path, const char *in_path,
                                                  tokenizer_o *tk);
// A classifier matcher of a class 1 or 2 work file (case folding with the
// case semantic when one is given); null when none could be built.
clmatcher *build_clmatcher_mcat_matcher(const char *class_file, tokenizer_o *tk,
                                        case_semantic *cs, uint32_t *count, dl_tab *starts,
                                        uint32_t *pool_size, dl_tab *pool);
// The term matcher of a field's term file, or null when no class yields a
// sub-matcher; the field's field-exist and field-absent sets go to their
// out values (100000000 when none).
mcat_matcher *build_mcat_matcher(const char *term_file, uint32_t *count, dl_tab *starts,
                                 uint32_t *pool_size, dl_tab *pool, int32_t *exist_set,
                                 int32_t *absent_set, int32_t *concept_entries, FILE *concept_side,
                                 int32_t field_id, tokenizer_o *tk, case_semantic *cs,
                                 const char *concepts_path, int32_t pattern_sets,
                                 concepts *concepts_obj, const char *wildcard,
                                 int32_t concept_case);
