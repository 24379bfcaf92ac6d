// Cross-sentence histories of an item graph: person mentions with their
// first and last names, fused so that each mention gets a heavier
// compatible mention as representative (a full name for a bare first or
// last name, the nearest full mention for a pronoun); fact arguments that
// coincide with a mention then take the representative's text.
//
// The generic history has the same operations and records nothing.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct dl_tab;
struct dl2_tab;
struct lei;
struct lei_context;
struct lei_engine;
struct lei_result;

constexpr uint32_t TEI_HISTORY_WINDOW = 10;

struct tei_nh_history {
  uint32_t ref_count;
  uint32_t owner_tag;
  int32_t window;
  uint32_t nb_mentions;
  d_strings *text;
  dl_tab *start;
  dl_tab *end;
  dl_tab *weight;
  dl_tab *representative;  // 100000000 for none
  d_string *pronoun;       // one byte a mention, 1 for a pronoun
  dl_tab *first_name;      // label, 100000000 for none
  d_strings *first_name_text;
  dl_tab *nb_derived;
  dl2_tab *derived;
  dl_tab *last_name;       // label, 100000000 for none
};

struct tei_gen_history {
  uint32_t ref_count;
  uint32_t owner_tag;
  int32_t window;
  uint32_t nb_mentions;
  d_strings *text;
  dl_tab *start;
  dl_tab *end;
  dl_tab *weight;
  dl_tab *representative;
};

struct tei_history {
  uint32_t ref_count;
  uint32_t owner_tag;
  tei_nh_history *person;
  tei_gen_history *generic;  // the graph's history makes none
};

// ---------------------------------------------------------------- history
tei_history *init_tei_history();
void rm_tei_history(tei_history *h, int32_t owner);
int32_t clear_tei_history(tei_history *h);
int32_t fusion_tei_history(tei_history *h, const lei *object, lei_engine *engine);
void fusion_on_results_tei_history(lei_result *result, tei_history *h, const lei *object,
                                   const lei_context *context, lei_engine *engine);
// Only for "NHUM": the person history's answer; else 0.
int32_t normalize_match_tei_history(d_string *out, uint32_t start, uint32_t end, const char *name,
                                    const tei_history *h);
// Four comma-separated fields: two texts and two decimal numbers; 0 as soon
// as a separator is missing (the fields before it are set), else 1.
int32_t parse_test_history(d_string *a, d_string *b, const char *line, int32_t *start, int32_t *end);

// ---------------------------------------------------------------- persons
tei_nh_history *init_tei_nh_history();
void rm_tei_nh_history(tei_nh_history *nh, int32_t owner);
void clear_tei_nh_history(tei_nh_history *nh);
// Appends a mention (a pronoun, or one with the names given, labelled in
// the object's alphabet); its number.
uint32_t add_elt_tei_nh_history(tei_nh_history *nh, uint32_t start, uint32_t end, const char *text,
                                int32_t pronoun, const char *first_name, const char *last_name,
                                const lei *object);
void compute_derived_first_names_tei_nh_history(tei_nh_history *nh, const lei *object, lei_engine *engine);
void compute_weight_tei_nh_history(tei_nh_history *nh, uint32_t i);
void compute_weights_tei_nh_history(tei_nh_history *nh);
int32_t are_unifyable_tei_nh_history(uint32_t i, uint32_t j, const tei_nh_history *nh);
uint32_t get_last_full_elt_tei_nh_history(uint32_t i, const tei_nh_history *nh);
uint32_t get_last_full_elt_frompos_tei_nh_history(uint32_t word, const tei_nh_history *nh);
int32_t fusion_tei_nh_history(tei_nh_history *nh, const lei *object, lei_engine *engine);
int32_t normalize_match_tei_nh_history(d_string *out, uint32_t start, uint32_t end, const tei_nh_history *nh);
void fusion_on_result_tei_nh_history(lei_result *result, const tei_nh_history *nh, const lei *object,
                                     const lei_context *context, lei_engine *engine);

// ---------------------------------------------------------------- generic
tei_gen_history *init_tei_gen_history();
void rm_tei_gen_history(tei_gen_history *g, int32_t owner);
void clear_tei_gen_history(tei_gen_history *g);
int32_t add_concept_tei_gen_history(tei_gen_history *g, const char *name, uint32_t start, uint32_t end,
                                    const char *text, const lei *object, const lei_context *context,
                                    lei_engine *engine);
void compute_weight_tei_gen_history(tei_gen_history *g, uint32_t i);
void compute_weights_tei_gen_history(tei_gen_history *g);
int32_t are_unifyable_tei_gen_history(uint32_t i, uint32_t j, const tei_gen_history *g);
uint32_t get_last_full_elt_tei_gen_history(uint32_t i, const tei_gen_history *g);
uint32_t get_last_full_elt_frompos_tei_gen_history(uint32_t word, const tei_gen_history *g);
int32_t fusion_tei_gen_history(tei_gen_history *g, const lei *object, lei_engine *engine);
int32_t normalize_match_tei_gen_history(d_string *out, uint32_t start, uint32_t end, const tei_gen_history *g);
void fusion_on_result_tei_gen_history(lei_result *result, const tei_gen_history *g, const lei *object,
                                      const lei_context *context, lei_engine *engine);
