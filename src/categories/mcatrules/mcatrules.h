// The compiled rule set: the rule code of every rule, the tables tying terms
// to rules, weights, macro order, one term matcher per field, the optional
// global concept matcher, the sentence and paragraph tokenizers and a few
// defaults; stored on its own or inside a category object.
#pragma once

#include <cstdint>
#include <cstdio>

struct hash_long;
struct mcat_concept_matcher;
struct mcat_field_manager;
struct mcat_matcher;
struct sentence_tkzo;
struct tokenizer_o;
struct wcat;

constexpr int32_t MCATRULES_TYPE = 0x3AD8C11F;  // 987283743

struct mcatrules {
  uint32_t ref_count;
  uint32_t owner;
  mcat_field_manager *field_manager;
  int32_t *field_exist_sets;      // n + 10 cells
  int32_t *field_absent_sets;     // n + 10 cells
  uint32_t action_set_count;
  int32_t *action_set_starts;
  uint32_t action_pool_size;
  int32_t *action_pool;
  uint32_t term_count;
  int32_t *term_enabled;
  int32_t *term_rules;
  int32_t *term_ordinals;         // or none
  int32_t *term_zero_marks;       // or none
  uint32_t rule_count;
  int32_t *rule_code_starts;
  uint32_t code_pool_size;
  int32_t *code_pool;
  int32_t *rule_code_lengths;
  unsigned char *rule_positional;
  unsigned char *rule_all_or;
  uint32_t weight_count;
  float *weights;
  int32_t *weight_types;
  int32_t *rule_first_weights;
  uint32_t macro_level_count;
  int32_t *rule_levels;
  int32_t *rule_macro_sets;
  int32_t *rule_ref_starts;
  uint32_t ref_pool_size;
  int32_t *ref_pool;
  int32_t *term_values;
  unsigned char *term_position_flags;
  unsigned char *term_output_flags;
  int32_t *term_output_offsets;
  uint32_t output_pool_size;
  char *output_pool;
  int32_t *rule_values;
  uint32_t matcher_count;         // n
  mcat_matcher **matchers;
  mcat_concept_matcher *global_concepts;
  uint32_t concept_pool_size;
  int32_t *concept_pool;
  uint32_t concept_set_count;
  int32_t *concept_set_starts;
  hash_long *term_limits;
  int32_t term_limit_count;
  unsigned char sentence_flag;
  sentence_tkzo *sentence_tokenizer;
  unsigned char paragraph_flag;
  sentence_tkzo *paragraph_tokenizer;
  float default_cutoff;
  int32_t wcat_flag;
  wcat *wcat_obj;
  int32_t default_weight_mode;
};

mcatrules *init_mcatrules();
void rm_mcatrules(mcatrules *rules, int32_t tag);
// The layout the write date selects (5 to 16).
int32_t mcatrules_layout_for_date(int32_t date);
void write_mcatrules(FILE *stream, const mcatrules *rules);
void write_mcatrules_ignore_concepts(FILE *stream, const mcatrules *rules);
// Layouts 1 to 16. Null, without a message of its own, for another type or
// version, a cut stream, a nested object that does not read, or any count,
// offset, code cell or set member that does not fit the record.
mcatrules *read_mcatrules(FILE *stream);
mcatrules *load_mcatrules(const char *path);
mcat_matcher *get_matcher_mcatrules(const mcatrules *rules, int32_t field_id);
// 1 when every table of the record agrees with the others (what the reader
// checks after reading).
int32_t check_mcatrules(const mcatrules *rules);
