// What one evaluation of a compiled rule set against one document is given:
// the caller's options (`mcatrules_context`) and the document
// (`mcat_input`). Both belong to the caller; the matching driver reads them
// and writes a few defaults of the rule set into the context.
#pragma once

#include <cstdint>

struct concepts_context;
struct d_string;
struct doc_xml;
struct hash_long;
struct hash_string;
struct mcatrules;
struct nxml_doc;

struct mcatrules_context {
  uint32_t ref_count;
  uint32_t owner;
  // 0 none, 1 boolean, 2 counts (threshold applied), 3 relevancy, 4 node
  // weights from the rule text.
  int32_t compute_weight;
  int32_t use_longest_match;
  uint32_t active_count;
  uint32_t active_capacity;
  int32_t *active_rules;           // rule ids in activation order
  hash_long *active_positions;     // rule id -> position
  unsigned char *active_secondary; // one flag per position
  int32_t match_positions;
  int32_t match_each_rule;
  int32_t matching_phrases;
  float text_type_factors[3];      // MIN_n, MINOC_n, MAXOC_n; 0.0 = none
  int32_t ignore_tags;
  hash_string *ignored_names;
  int32_t use_alternate_spellings;
  int32_t count_threshold_set;
  float count_threshold;
  int32_t keep_special_characters;
  int32_t anchor_field_instances;
  int32_t paragraph_markers_added;
  concepts_context *concepts;      // one counted reference, never released here
  hash_string *field_weight_names; // name -> index
  uint32_t field_weight_capacity;
  float *field_weights;
  uint32_t field_weight_count;
  int32_t compute_weight_set;
  int32_t output_qualifier_terms;
  int32_t rule_term_positions;
};

mcatrules_context *init_mcatrules_context();
void rm_mcatrules_context(mcatrules_context *context, int32_t owner);

void set_compute_weight_mcatrules_context(mcatrules_context *context, int32_t mode);
void set_use_longest_match_mcatrules_context(mcatrules_context *context, int32_t value);
void set_output_qualifier_terms_context(mcatrules_context *context, int32_t value);
void set_match_positions_mcatrules_context(mcatrules_context *context, int32_t value);
void set_matching_phrases_mcatrule_context(mcatrules_context *context, int32_t value);
void set_ignore_tags_mcatrules_context(mcatrules_context *context, int32_t value);
void set_anchor_individual_field_instances_mcatrules_context(mcatrules_context *context,
                                                             int32_t value);
void set_rule_term_positions_mcatrules_context(mcatrules_context *context, int32_t value);
// Sets match positions and match each rule alike.
void set_match_each_rule_mcatrules_context(mcatrules_context *context, int32_t value);
// Types 0 to 4 set the three factors to 0.0, 0.5, 2.0, 0.25, 2.5; any other
// type leaves them as they are.
void set_text_type_mcatrules_context(mcatrules_context *context, int32_t type);
void set_count_threshold_mcatrules_context(mcatrules_context *context, float threshold);

void clear_active_rules_mcatrules_context(mcatrules_context *context);
// A rule already active keeps its first secondary flag. 1.
int32_t add_active_rule_mcatrules_context(mcatrules_context *context, int32_t rule,
                                          int32_t secondary);
// Every rule is active while the set is empty.
int32_t is_rule_active_mcatrules_context(int32_t rule, const mcatrules_context *context);
// The rule's flag; 0 for a rule that is not active.
int32_t is_secondary_rule_mcatrules_context(int32_t rule, const mcatrules_context *context);
// Activates, as secondary, every rule an active rule refers to, and the
// rules those refer to in turn.
void activate_related_rules_mcatrules_context(mcatrules_context *context,
                                              const mcatrules *rules);

// 1 when the set took the name, else 0.
int32_t add_ignore_tag_mcatrules_context(mcatrules_context *context, const char *name);
int32_t is_ignore_tag_mcatrules_context(const mcatrules_context *context, const char *name);
void clear_ignore_tags_mcatrules_context(mcatrules_context *context);

// Marks the markers added; then adds the element name of every path of the
// rule set's paragraph pattern set (an AT_L13; another layout is reported
// and adds nothing) and, when there was one, switches ignore tags on.
void add_paragraph_markers_to_ignore_tag_mcatrules_context(mcatrules_context *context,
                                                           const mcatrules *rules);

// 0 when the name could not be inserted, else non-zero.
int32_t add_xml_field_weighting_mcatrules_context(mcatrules_context *context, const char *name,
                                                  float weight);

// The context takes one reference on the concepts context (whose record,
// like every record of the engine, begins with its reference count).
void set_concepts_context_mcatrules_context(mcatrules_context *context,
                                            concepts_context *concepts);
// Gives that reference back and detaches it; never frees it.
void rm_concepts_context_mcatrules_context(mcatrules_context *context);
concepts_context *get_concepts_context_mcatrules_context(const mcatrules_context *context);

struct mcat_input {
  uint32_t ref_count;
  uint32_t owner;
  int32_t xml;
  int32_t html;
  doc_xml *tree;
  nxml_doc *doc;
  d_string *text;
};

mcat_input *init_mcat_input();
void rm_mcat_input(mcat_input *input, int32_t owner);
// "txt", "text": plain; "xml": XML; "html": HTML; anything else plain. Only
// the first 3 or 4 characters count, without regard to case.
void set_type_mcat_input(mcat_input *input, const char *type);
void set_string_mcat_input(mcat_input *input, const char *text);
const char *detect_filename_format_mcat_input(const char *name);
