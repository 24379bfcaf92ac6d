// The history configuration of a fact-extraction object: a person part
// (derived first names and the person-history rules) and a generic part,
// and the concepts that feed each into the cross-sentence history.
#pragma once

#include <cstdint>
#include <cstdio>

struct classifier;
struct lei_fst_rules;

constexpr int32_t LEI_HISTORY_TYPE = 239837;
constexpr int32_t LEI_NH_HISTORY_TYPE = 29387938;
constexpr int32_t LEI_GEN_HISTORY_TYPE = 93287939;
constexpr int32_t LEI_CLASSIFIER_MARKER = 20398493;

struct lei_nh_history {
  uint32_t ref_count;
  uint32_t owner_tag;
  classifier *first_names;
  lei_fst_rules *rules;
};

struct lei_gen_history {
  uint32_t ref_count;
  uint32_t owner_tag;
};

struct lei_history {
  uint32_t ref_count;
  uint32_t owner_tag;
  lei_nh_history *person;
  lei_gen_history *generic;
};

lei_history *init_lei_history();
lei_nh_history *init_lei_nh_history();
lei_gen_history *init_lei_gen_history();
void rm_lei_history(lei_history *h, int32_t owner);
void rm_lei_nh_history(lei_nh_history *nh, int32_t owner);
void rm_lei_gen_history(lei_gen_history *g, int32_t owner);

// The layouts: 239837, 1, then 29387938 and the person part or 100000000;
// the person part 29387938, 1, then 20398493 and the classifier or
// 100000000, then 23387 and the rules or 100000000; the generic part
// 93287939, 1. The history configuration carries no generic part.
int32_t write_lei_history(FILE *stream, const lei_history *h);
int32_t write_lei_nh_history(FILE *stream, const lei_nh_history *nh);
int32_t write_lei_gen_history(FILE *stream);
// New records holding one reference to each part read, or none after
// "Incorrect file type" or "Unknown version" (level 0) or a part that does
// not read.
lei_history *read_lei_history(FILE *stream);
lei_nh_history *read_lei_nh_history(FILE *stream);
lei_gen_history *read_lei_gen_history(FILE *stream);

// 1 for "NHUM_PRO", "NHUM", "PERSON" and "MYNHUM" (exactly), else 0.
int32_t is_input_concept_lei_nh_history(const char *name);
// 1 for "COMP", else 0.
int32_t is_input_concept_lei_gen_history(const char *name);
