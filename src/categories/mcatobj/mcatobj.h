// The category object: categories (names, external ids, metadata) around a
// compiled rule set with one rule per category, optional weighting and
// cutoff tables, a thesaurus part and the mappings matching uses. Matching
// a document runs the rule set and turns matched rules into ranked
// categories in a category result.
#pragma once

#include <cstdint>
#include <cstdio>

struct case_mapping;
struct d_string;
struct d_strings;
struct df_tab;
struct dl_tab;
struct mcatobj_context;
struct mcatobj_engine;
struct mcatobj_input;
struct mcatobj_result;
struct mcatobj_thsrs;
struct mcatrules;
struct nxml_doc;
struct static_d_strings;
struct static_hash_string;
struct uni_punc_mapping;

constexpr int32_t MCATOBJ_TYPE = 34389;

struct mcatobj {
  int32_t ref_count;
  int32_t owner;
  uint32_t nb_cats;
  int32_t *external_catids;         // nb_cats
  uint32_t *name_offsets;           // nb_cats, into name_buffer
  uint32_t names_len;
  char *name_buffer;                // NUL-terminated names
  static_hash_string *name_index;   // name -> category
  int32_t keep_expansions;
  d_strings *rule_texts;            // per category, with keep_expansions
  d_strings *expansions;
  unsigned char *has_custom_expansion;  // nb_rules bytes, or none
  d_strings *custom_expansions;
  uint32_t nb_rules;
  uint32_t *rule_categories;        // nb_rules
  mcatrules *rule_set;
  mcatobj_thsrs *thesaurus_part;
  case_mapping *case_map;
  int32_t weight_model;
  uint32_t bias;
  df_tab *bias_factors;
  df_tab *rule_weight_factors;
  int32_t cutoff_model;
  float default_cutoff;
  df_tab *cutoffs;                  // 0.0: the category has no cutoff of its own
  uni_punc_mapping *punc_map;
  static_d_strings *descriptions;
  static_d_strings *unique_ids;
  static_d_strings *comments;
  static_d_strings *related_links;
  static_d_strings *authors;
  static_d_strings *creation_dates;
  static_d_strings *modification_dates;
  static_d_strings *rule_statuses;
  static_hash_string *term_normalization_factors;
  int32_t *threshold_flags;         // nb_rules, or none
  int32_t *excluded;                // nb_rules, or none
  uint32_t encoding;
};

mcatobj *init_mcatobj();
void rm_mcatobj(mcatobj *object, int32_t owner);
void inc_refcount_mcatobj(mcatobj *object);

// The number of categories found; 0 and the result untouched without an
// object. Weights and above-cutoff flags are written only when the
// compute-weight mode is not 0; with a weight model and weights the
// categories are ranked by weight and, with the relevancy cutoff in use,
// those below their cutoff left out.
uint32_t match_mcatobj(mcatobj_result *result, mcatobj_input *input, const mcatobj *object,
                       mcatobj_context *context, mcatobj_engine *engine);
// The same over a plain text through the position matcher; no metadata.
uint32_t matchpos_mcatobj(mcatobj_result *result, const char *text, const mcatobj *object,
                          mcatobj_context *context, mcatobj_engine *engine);
uint32_t matchpos_mcatobj_ignore_mcat(mcatobj_result *result, const char *text,
                                      const mcatobj *object, mcatobj_context *context,
                                      mcatobj_engine *engine);
uint32_t matchpos_mcatobj_real(mcatobj_result *result, const char *text, const mcatobj *object,
                               mcatobj_context *context, mcatobj_engine *engine, int32_t ignore);
// One document against several objects, ranked by weight over all.
uint32_t match_multiple_mcatobj(mcatobj_result *result, nxml_doc *document,
                                int32_t compute_weight, uint32_t count, mcatobj *const *objects,
                                mcatobj_engine *engine);
// The categories the thesaurus part gives for a text that is one whole
// thesaurus term: their spans into positions, their names (each
// NUL-terminated) into names. The number of categories.
uint32_t match_thesaurus_mcatobj(dl_tab *positions, d_string *names, const char *text,
                                 const mcatobj *object, mcatobj_engine *engine);

uint32_t get_nb_cats_mcatobj(const mcatobj *object);
// Outside 0 to nb_cats - 1 these answer 0 with an empty out string.
int32_t get_catname_mcatobj(d_string *out, uint32_t category, const mcatobj *object);
int32_t get_rule_mcatobj(d_string *out, uint32_t category, const mcatobj *object);
int32_t get_expansion_mcatobj(d_string *out, uint32_t category, const mcatobj *object);
uint32_t get_all_rulenames_mcatobj(d_strings *out, const mcatobj *object);
// The resolved expansion of one category: 1 when the name is a category
// (also after resolving references), 0 and an empty out string otherwise.
int32_t get_rule_expansion_str_mcatobj(d_string *out, const char *name, const mcatobj *object,
                                       mcatobj_engine *engine);
// The same over the active categories of the context.
int32_t get_rules_expansion_str_mcatobj(d_string *out, const mcatobj *object,
                                        const mcatobj_context *context, mcatobj_engine *engine);
void display_mcatobj(FILE *stream, const mcatobj *object);
void set_longest_match_config_file_mcatobj(mcatobj *object, const char *path);
int32_t get_anchor_individual_field_instances_mcatobj(const mcatobj *object);
void set_term_normalization_factors_mcatobj(mcatobj *object, static_hash_string *factors);
uint32_t set_encoding_mcatobj(mcatobj *object, const char *name);
uint32_t get_encoding_mcatobj(const mcatobj *object);

// Descending order of a float key (the first of a record).
int compare_by_first(const void *a, const void *b);
// Descending order of the third float of a (object, rule, weight) triple.
int compare_mcat(const void *a, const void *b);
