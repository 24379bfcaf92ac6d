// The concept-term matcher: concept names in square brackets mapped to the
// action sets of the rule terms that name them. Concept extraction itself
// comes through the category service table.
#pragma once

#include <cstdint>
#include <cstdio>

struct case_semantic;
struct concepts;
struct d_string;
struct dl_tab;
struct hash_string;
struct mcat_token_pool;
struct tokenizer_o;

constexpr int32_t MCAT_CONCEPT_MATCHER_TYPE = 982783;

struct mcat_concept_matcher {
  uint32_t ref_count;
  uint32_t owner;
  tokenizer_o *tokenizer;   // the global matcher's; none for a field's
  concepts *concepts_obj;
  hash_string *names;       // concept name -> entry
  uint32_t entry_count;
  int32_t *entry_values;    // set number + 1; 0 = no match here
  int32_t case_sensitive;
  mcat_token_pool *tokens;  // token records of tokenizer kept between calls
};

mcat_concept_matcher *init_mcat_concept_matcher();
void rm_mcat_concept_matcher(mcat_concept_matcher *m, int32_t tag);
// Null when the set file cannot be opened.
mcat_concept_matcher *build_mcat_concept_matcher(const char *term_file, tokenizer_o *tk,
                                                 case_semantic *cs, uint32_t *count,
                                                 dl_tab *starts, uint32_t *pool_size,
                                                 dl_tab *pool, uint32_t term_count,
                                                 int32_t case_flag, FILE *side, int32_t field_id);
mcat_concept_matcher *build_global_mcat_concept_matcher(dl_tab *cpool, dl_tab *cstarts,
                                                        uint32_t *cpool_size, uint32_t *ccount,
                                                        const char *concept_file,
                                                        tokenizer_o *tk, case_semantic *cs,
                                                        uint32_t term_count,
                                                        int32_t highest_field, int32_t case_flag);
// 1 for a line "[name(:qualifier)](...),n", else 0.
int32_t parse_entry_mcat_concept_matcher(d_string *name, d_string *qualifier, int32_t *number,
                                         const char *line);
int32_t match_string_mcat_concept_matcher(dl_tab *positions, d_string *strings, const char *text,
                                          const mcat_concept_matcher *m, void *engine,
                                          int32_t ignore, void *context);
void write_mcat_concept_matcher_real(FILE *stream, const mcat_concept_matcher *m, int32_t ignore);
void write_mcat_concept_matcher(FILE *stream, const mcat_concept_matcher *m);
void write_mcat_concept_matcher_ignore_concepts(FILE *stream, const mcat_concept_matcher *m);
// "Incorrect file type" / "Unknown version" (level 0) and null; null for a
// cut stream, and for a stored concepts object while no concept service is
// installed.
mcat_concept_matcher *read_mcat_concept_matcher(FILE *stream);
