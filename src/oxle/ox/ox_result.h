// What matching found in one text: facts (a predicate with its arguments)
// and concepts (a label over a span of words), with word spans (the end one
// past the last word) and byte spans (both ends inclusive), their texts, the
// info strings, roots and export labels of concepts.
//
// Every table is indexed by an entry's own number; the order tables give the
// entry shown at each display position, which the getters take as index.
// The chunk matcher fills a scratch result per chunk against that chunk's
// lattice and merges it into the caller's, shifting positions to the whole
// text.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct d2_strings;
struct dl_tab;
struct dl2_tab;
struct ox;
struct ti;

struct ox_result {
  int32_t owner;
  int32_t ref_count;
  uint32_t nb_facts;
  dl_tab *fact_order;
  dl_tab *fact_predicate;
  dl_tab *fact_nb_args;
  dl_tab *fact_word_start;
  dl_tab *fact_word_end;
  dl_tab *fact_char_start;
  dl_tab *fact_char_end;
  d_strings *fact_strings;
  d_strings *fact_contexts;
  dl2_tab *arg_word_start;
  dl2_tab *arg_word_end;
  dl2_tab *arg_char_start;
  dl2_tab *arg_char_end;
  dl2_tab *arg_label;
  d2_strings *arg_strings;
  uint32_t nb_concepts;
  dl_tab *concept_order;
  dl_tab *concept_label;
  dl_tab *concept_word_start;
  dl_tab *concept_word_end;
  dl_tab *concept_char_start;
  dl_tab *concept_char_end;
  d_strings *concept_strings;
  d_strings *concept_infos;
  dl_tab *concept_root_index;  // 100000000: no root
  d_strings *root_strings;
  dl_tab *concept_export_index;  // 100000000: no export label
  d_strings *export_strings;
  d_string *scratch;
  int32_t nb_words;
  // A second scratch (a fact's context, a concept's info text), so that
  // filling a result allocates only when its tables grow.
  d_string *scratch2;
};

// ---------------------------------------------------------------------------
// Life cycle and filling

ox_result *init_ox_result();
// Counts and word count 0; the root and export strings emptied (so that a
// result reused document after document does not grow). 1.
uint32_t clear_ox_result(ox_result *result);
void rm_ox_result(ox_result *result, int32_t owner);

// A fact over words [first, end) of the lattice; its context by the word
// concordance (100000000: the sentences it lies in), else the character
// concordance, else the match. The fact's number.
uint32_t add_fact_ox_result(ox_result *result, uint32_t predicate, uint32_t first, uint32_t end,
                            uint32_t word_concordance, uint32_t char_concordance, const ti *lattice);
// An argument over words [first, end) appended to fact f. 1.
uint32_t add_fact_arg_ox_result(ox_result *result, uint32_t fact, uint32_t label, uint32_t first,
                                uint32_t end, const ox *rules, const ti *lattice);
uint32_t add_concept_ox_result(ox_result *result, uint32_t label, uint32_t first, uint32_t end,
                               uint32_t info, const ti *lattice);
uint32_t add_concept_ox_result_with_export_labels(ox_result *result, uint32_t label,
                                                  uint32_t first, uint32_t end, uint32_t info,
                                                  const char *export_label, const ti *lattice);
// Root and export label may be null (none). The concept's number.
uint32_t add_concept_with_root_ox_result(ox_result *result, uint32_t label, uint32_t first,
                                         uint32_t end, uint32_t info, const char *root,
                                         const char *export_label, const ti *lattice);
// The chunk result appended in display order, word positions shifted by
// the destination's word count and byte positions by offset; the word
// counts summed. The chunk text and rule object are not used. 1.
uint32_t append_ox_result(ox_result *destination, const char *chunk_text, uint32_t offset,
                          const ox_result *source, const ox *rules);
// Entries from ready values (no lattice); the new number.
uint32_t append_fact_ox_result(ox_result *result, uint32_t predicate, uint32_t first, uint32_t end,
                               uint32_t char_start, uint32_t char_end, const char *text,
                               const char *context);
uint32_t append_fact_arg_ox_result(ox_result *result, uint32_t fact, uint32_t label,
                                   uint32_t first, uint32_t end, uint32_t char_start,
                                   uint32_t char_end, const char *text);
uint32_t append_concept_ox_result(ox_result *result, uint32_t label, uint32_t first, uint32_t end,
                                  uint32_t char_start, uint32_t char_end, const char *text,
                                  const char *info, const char *root, const char *export_label);
// The concepts' display order by byte start, then byte end; the facts' only
// when there are no concepts.
uint32_t sort_by_offset_ox_result(ox_result *result);

// ---------------------------------------------------------------------------
// Getters: i is a display position; out of range answers 0 (100000000 for
// the argument count) and writes nothing.

uint32_t get_nb_facts_ox_result(const ox_result *result);
uint32_t get_nb_concepts_ox_result(const ox_result *result);
uint32_t get_fact_predicate_ox_result(d_string *out, uint32_t i, const ox_result *result,
                                      const ox *rules);
uint32_t get_fact_pos_ox_result(uint32_t *char_start, uint32_t *char_end, uint32_t *first,
                                uint32_t *end, uint32_t i, const ox_result *result);
uint32_t get_fact_matching_string_ox_result(d_string *out, uint32_t i, const ox_result *result);
uint32_t get_fact_matching_string_with_concordance_ox_result(d_string *out, uint32_t i,
                                                             const ox_result *result);
uint32_t get_fact_nb_args_ox_result(uint32_t i, const ox_result *result);
uint32_t get_fact_arg_ox_result(d_string *label, d_string *text, uint32_t i, uint32_t j,
                                const ox_result *result, const ox *rules);
uint32_t get_concept_ox_result(d_string *out, uint32_t i, const ox_result *result, const ox *rules);
uint32_t get_concept_pos_ox_result(uint32_t *char_start, uint32_t *char_end, uint32_t *first,
                                   uint32_t *end, uint32_t i, const ox_result *result,
                                   const ox *rules);
uint32_t get_concept_matching_string_ox_result(d_string *out, uint32_t i, const ox_result *result,
                                               const ox *rules);
// 0 also when the concept has no root (out left as it was).
uint32_t get_concept_match_root_ox_result(d_string *out, uint32_t i, const ox_result *result,
                                          const ox *rules);
// out emptied first; 0 when out of range or without export label.
uint32_t get_concept_export_ox_result(d_string *out, uint32_t i, const ox_result *result,
                                      const ox *rules);
uint32_t get_concept_info_string_ox_result(d_string *out, uint32_t i, const ox_result *result,
                                           const ox *rules);

// ---------------------------------------------------------------------------
// Displays (docs/oxletool.md shows the forms). The option "-lrt" prints one
// "name:label:text:start-end" line per concept instead of the concept block.

void display_ox_result_impl(FILE *stream, const ox_result *result, const char *name,
                            uint32_t offset, const ox *rules, const char *option,
                            int32_t with_context, int32_t with_info, int32_t with_canonical);
void display_ox_result(FILE *stream, const ox_result *result, const char *name, const ox *rules,
                       const char *option, int32_t with_context);
void display_ox_result_with_info(FILE *stream, const ox_result *result, const char *name,
                                 const ox *rules, const char *option, int32_t with_context);
void display_ox_result_std(const ox_result *result, const char *name, const ox *rules,
                           const char *option, int32_t with_context);
void display_ox_result_std_with_info(const ox_result *result, const char *name, const ox *rules,
                                     const char *option, int32_t with_context);
void display_ox_result_std_with_coref(const ox_result *result, const char *name, const ox *rules,
                                      const char *option, int32_t with_context);
void display_ox_result_std_with_offset(const ox_result *result, const char *name, uint32_t offset,
                                       const ox *rules, const char *option, int32_t with_context);
void display_ox_result_std_with_offset_with_info(const ox_result *result, const char *name,
                                                 uint32_t offset, const ox *rules,
                                                 const char *option, int32_t with_context);
void display_ox_result_with_root(FILE *stream, const ox_result *result, const char *name,
                                 const ox *rules);
void display_ox_result_std_with_root(const ox_result *result, const char *name, const ox *rules);
// The fact block, then one "-lrt" line per concept, into out (emptied first).
void to_lrt_string_ox_result(d_string *out, const ox_result *result, const char *name,
                             const ox *rules);
