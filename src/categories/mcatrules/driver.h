// Matching a compiled rule set against one document: the fields walked in a
// fixed order, each cut into segments whose term matches become match
// records, every rule that received a record evaluated level by level,
// weighed and reported with its spans.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct case_mapping;
struct d_string;
struct dl_tab;
struct hash_string;
struct ltk_engine;
struct mcat_engine;
struct mcat_input;
struct mcat_internal;
struct mcat_matcher;
struct mcat_result;
struct mcatrules;
struct mcatrules_context;
struct static_hash_string;
struct uni_punc_mapping;

// A text longer than this is always cut into sentences first.
constexpr uint64_t MCAT_SEGMENT_LIMIT = 1000000;

// The engine's working state of one document, reused from call to call.
struct mcat_driver_scratch {
  ltk_engine *ltk;
  d_string *field_text;
  d_string *rewritten;       // the field text after the XML character rewrite
  d_string *segment;         // the pending segment and its source bytes
  d_string *source;
  d_string *name;            // element name of the field slot
  d_string *global_text;     // the whole document, for global concepts
  d_string *key;             // a limited term's matched-text key
  dl_tab *rewrite_map;       // rewritten byte -> field byte
  dl_tab *field_map;         // field byte -> document position
  dl_tab *tree_map;          // tree input: gathered field byte -> document position
  dl_tab *global_map;        // whole-document byte -> document position
  dl_tab *xml_word_spans;    // what the XML gatherers give per word
  dl_tab *reverse;           // document position -> segment byte
  dl_tab *words, *offsets;   // term matches of one segment
  d_string *strings;
  dl_tab *concept_words, *concept_offsets;  // global concept matches
  d_string *concept_strings;
  hash_string *limit_keys;   // matched-text keys of limited terms, per document
  // Term limits of the current field slot: per tracked term its distinct
  // keys and the positions of its held records in `held`.
  struct limited_term {
    int32_t term;
    int32_t distinct;
    std::vector<uint32_t> held;
  };
  std::vector<limited_term> limited;
  uint32_t limited_count;
  std::vector<int32_t> held;  // nine cells per held record
  // One element name to gather and where its matches are filed.
  struct field_slot {
    const char *name;        // null: the plain text's one slot
    bool named;              // a named field (fires field-existence sets)
    int32_t field_id;        // the term matcher's field id
    uint32_t instance;
  };
  std::vector<field_slot> slots;
  std::string paragraph;     // a paragraph cut into sentences
  struct weight_triple {
    float cells[3];          // rule, weight, entry
  };
  std::vector<weight_triple> triples;  // per kept rule, in order
  std::string phrase;
};

mcat_driver_scratch *init_mcat_driver_scratch();
void rm_mcat_driver_scratch(mcat_driver_scratch *s);

// The number of entries recorded: the weighted-term categorizer's entries
// and the rules kept. The context receives the rule set's ignore tags,
// anchoring option and paragraph markers, and in weight mode 3 match
// positions and match each rule, for good.
uint32_t match_mcatrules_2(mcat_result *result, mcat_input *input, const mcatrules *rules,
                           mcatrules_context *context, mcat_engine *engine,
                           const case_mapping *case_map, int32_t ignore,
                           const uni_punc_mapping *punctuation,
                           const static_hash_string *factors);

// Fires the field-exist set of the field instance (present) or its
// field-absent set: one record per term of the set. 1.
int32_t add_actions_for_field_mcatrules(mcat_internal *list, uint32_t field_instance,
                                        int32_t present, const mcatrules *rules,
                                        const mcatrules_context *context, mcat_engine *engine);
// Weight triples by decreasing weight.
int compare_by_weight(const float *a, const float *b);
// Whether the rule needs the positions of its matches.
int32_t rule_has_matches_mcatrules(const mcatrules *rules, int32_t rule);

// What every segment of one document shares.
struct mcat_document_pass {
  mcat_internal *actions;
  const mcatrules *rules;
  mcatrules_context *context;
  mcat_engine *engine;
  const mcat_input *input;
  const case_mapping *case_map;
  int32_t ignore;
  const uni_punc_mapping *punctuation;
  const static_hash_string *factors;
  int32_t global_done;       // the global concept pass ran
  uint32_t global_count;     // its matches
};

// One segment of a field: its text, its bytes before the XML character
// rewrite, where it lies in the field and which field slot it belongs to.
struct mcat_segment {
  const char *text;
  const char *source;
  int32_t first;             // the field's first / last segment
  int32_t last;
  uint32_t start;            // byte offset in the field text
  int32_t sentence;
  int32_t paragraph;
  uint32_t field_instance;
  int32_t field_weight_index;  // 100000000: none
};

// Matches the segment with the field's term matcher and adds the records of
// every rule term its matches fire, then places the global concept matches
// that fall inside it (from the cursor on: match index, string offset).
// The new field word count, also left in *field_words.
uint32_t add_cm_actions_from_text_mcatrules(const mcat_document_pass *pass,
                                            const mcat_segment *segment,
                                            const mcat_matcher *matcher, uint32_t *field_words,
                                            uint32_t word_base, uint32_t concept_cursor[2]);
// Drops the term-limit state of the field slot (held records are lost).
void reset_term_limits_mcatrules(mcat_engine *engine);
