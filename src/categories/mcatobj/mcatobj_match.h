// The four companions of matching with a category object, each wrapping its
// rule-set counterpart: the options (`mcatobj_context`), one caller's scratch
// (`mcatobj_engine`), one document (`mcatobj_input`) and the categories found
// (`mcatobj_result`), reported in ranked order.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct doc_xml;
struct mcat_engine;
struct mcat_input;
struct mcat_result;
struct mcatobj;
struct mcatrules_context;
struct nxml_doc;
struct nxml_engine;

struct mcatobj_context {
  uint32_t ref_count;
  uint32_t owner;
  mcatrules_context *rule_context;
  d_strings *active_names;       // in the rule context's order of activation
  uint32_t use_relevancy_cutoff;
  float default_relevancy_cutoff;  // 0.0: none
};

struct mcatobj_input {
  uint32_t ref_count;
  uint32_t owner;
  mcat_input *rule_input;
};

struct mcatobj_engine {
  uint32_t ref_count;
  uint32_t owner;
  mcat_engine *rule_engine;
  mcatobj_context *context;
  mcatobj_input *input;
  d_string *scratch;  // a category name while active names are rewritten
};

// One text kind of the category metadata: an offset per result position
// (100000000 when absent) into a buffer of NUL-terminated texts.
struct mcatobj_texts {
  uint32_t capacity;
  int32_t *offsets;
  d_string *buffer;
};

constexpr int MCATOBJ_METADATA_KINDS = 8;

struct mcatobj_result {
  uint32_t ref_count;
  uint32_t owner;
  uint32_t nb_results;
  uint32_t capacity;        // cells of the per-position tables
  int32_t *catids;
  int32_t *name_offsets;
  d_string *name_buffer;
  // Description, UniqueCategoryID, Comments, RelatedLinks, Author,
  // CreationDate, ModificationDate, RuleStatus.
  mcatobj_texts metadata[MCATOBJ_METADATA_KINDS];
  int32_t *order;
  float *weights;           // 0.0 where a match wrote none
  int32_t *above_cutoff;    // 1 where a match wrote none
  int32_t *rule_positions;  // 100000000 where a match wrote none
  mcat_result *rule_result;
};

// --- Context ----------------------------------------------------------------

mcatobj_context *init_mcatobj_context();
void rm_mcatobj_context(mcatobj_context *context, int32_t owner);
int32_t set_compute_weight_mcatobj_context(mcatobj_context *context, int32_t mode);
// 1 when the name is a category of the object (its rule is then active);
// either way the active names are rewritten from the rule context.
int32_t add_active_rule_mcatobj_context(mcatobj_context *context, const char *name,
                                        const mcatobj *object, mcatobj_engine *engine);
void clear_mcatobj_context(mcatobj_context *context);
int32_t set_match_each_rule_mcatobj_context(mcatobj_context *context, int32_t value);
int32_t set_matching_phrases_mcatobj_context(mcatobj_context *context, int32_t value);
int32_t set_text_type_mcatobj_context(mcatobj_context *context, int32_t value);
int32_t set_anchor_individual_field_instances_mcatobj_context(mcatobj_context *context,
                                                              int32_t value);
int32_t set_count_threshold_mcatobj_context(mcatobj_context *context, float threshold);
void set_use_alternate_spellings_mcatobj_context(mcatobj_context *context, int32_t value);
// Both set the one keep-special-characters setting of the rule context.
void set_keep_apos_mcatobj_context(mcatobj_context *context, int32_t value);
void set_keep_special_char_mcatobj_context(mcatobj_context *context, int32_t value);
void set_default_relevancy_cutoff_mcatobj_context(mcatobj_context *context, float cutoff);
void use_relevancy_cutoff_mcatobj_context(mcatobj_context *context, int32_t value);
mcatrules_context *get_mcat_context_mcatobj_context(const mcatobj_context *context);
int32_t add_xml_field_weighting_mcatobj_context(mcatobj_context *context, const char *field,
                                                float weight);
int32_t add_ignore_tag_mcatobj_context(mcatobj_context *context, const char *tag);
// Lines "<field>:<weight>"; 0 for no path, an unopenable file, a line
// without a weight or a field the rule context refuses (the lines before
// it are kept), else 1.
int32_t parse_xml_field_weight_file_mcatobj_context(mcatobj_context *context, const char *path);
// Matching options, weight mode with its set mark, and the cutoff settings
// of the source.
void restore_mcatobj_context(mcatobj_context *context, const mcatobj_context *source);

// --- Engine -----------------------------------------------------------------

mcatobj_engine *init_mcatobj_engine();
void rm_mcatobj_engine(mcatobj_engine *engine, int32_t owner);
nxml_engine *get_nxml_engine_mcatobj_engine(const mcatobj_engine *engine);
mcat_input *get_input_mcatobj_engine(const mcatobj_engine *engine);
mcatobj_input *get_default_input_mcatobj_engine(const mcatobj_engine *engine);

// --- Input ------------------------------------------------------------------

mcatobj_input *init_mcatobj_input();
void rm_mcatobj_input(mcatobj_input *input, int32_t owner);
void set_type_mcatobj_input(mcatobj_input *input, const char *type);
void set_string_mcatobj_input(mcatobj_input *input, const char *text);
int32_t is_xml_mcatobj_input(const mcatobj_input *input);
doc_xml *get_xml_data_mcatobj_input(const mcatobj_input *input);
nxml_doc *get_nxml_data_mcatobj_input(const mcatobj_input *input);

// --- Result -----------------------------------------------------------------
// An index is a rank, 0 to nb_results - 1; outside it the getters answer
// the values named, null for the texts.

mcatobj_result *init_mcatobj_result();
void rm_mcatobj_result(mcatobj_result *result, int32_t owner);
void clear_mcatobj_result(mcatobj_result *result);
int32_t get_external_catid_mcatobj_result(uint32_t index, const mcatobj_result *result);  // 100000000
const char *get_external_stringid_mcatobj_result(uint32_t index, const mcatobj_result *result);
// The metadata texts; null also for an absent or empty text.
const char *get_external_metadata_mcatobj_result(uint32_t index, const mcatobj_result *result);
const char *get_external_uniqueid_metadata_mcatobj_result(uint32_t index,
                                                          const mcatobj_result *result);
const char *get_external_comments_metadata_mcatobj_result(uint32_t index,
                                                          const mcatobj_result *result);
const char *get_external_related_links_metadata_mcatobj_result(uint32_t index,
                                                               const mcatobj_result *result);
const char *get_external_author_metadata_mcatobj_result(uint32_t index,
                                                        const mcatobj_result *result);
const char *get_external_creation_date_metadata_mcatobj_result(uint32_t index,
                                                               const mcatobj_result *result);
const char *get_external_modification_date_metadata_mcatobj_result(uint32_t index,
                                                                   const mcatobj_result *result);
const char *get_external_rule_status_metadata_mcatobj_result(uint32_t index,
                                                             const mcatobj_result *result);
float get_external_relevancy_mcatobj_result(uint32_t index, const mcatobj_result *result);  // 0.0
void get_external_relevancy_mcatobj_result2(float *out, uint32_t index,
                                            const mcatobj_result *result);
int32_t get_is_above_relevancy_cutoff_mcatobj_result(uint32_t index,
                                                     const mcatobj_result *result);  // 1
int32_t get_nb_matches_in_rule_mcatobj_result(const mcatobj_result *result, uint32_t index);  // 0
void get_rule_matchpos_mcatobj_result(int32_t *start, int32_t *end, uint32_t index,
                                      uint32_t match, const mcatobj_result *result);  // 0, 0
int32_t get_nb_matching_rule_terms_mcatobj_result(const mcatobj_result *result,
                                                  uint32_t index);  // 0
int32_t get_matching_rule_term_pos_mcatobj_result(const mcatobj_result *result, uint32_t index,
                                                  uint32_t term);  // -1
// Pass-throughs to the rule result, by its own positions.
int32_t get_internal_id_mcatobj_result(const mcatobj_result *result, uint32_t position);
float get_rule_weight_mcatobj_result(const mcatobj_result *result, uint32_t position);
void get_matchpos_mcatobj_result(int32_t *start, int32_t *end, uint32_t match,
                                 const mcatobj_result *result);
uint32_t get_nb_rules_mcatobj_result(const mcatobj_result *result);
uint32_t nb_matched_phrases_mcatobj_result(const mcatobj_result *result);
const char *get_matched_phrases_mcatobj_result(const mcatobj_result *result);
mcat_result *get_mcat_result_mcatobj_result(const mcatobj_result *result);

// Room for n result positions; 0 when memory could not be had.
int32_t reserve_mcatobj_result(mcatobj_result *result, uint32_t n);
