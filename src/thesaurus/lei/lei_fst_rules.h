// Fact rules `lei_fst_rules`: a four-band rule transducer over item labels
// (band 0 the label to match, band 1 the output text, band 2 the argument
// marker 7, band 3 the argument weight 100), a start-pattern set that finds
// where a rule may begin, and per output label the concept, argument
// number, predicate label and predicate id it decodes to. Applied to the
// item graph they add fact and argument items joined by FACT_DEP relations.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct ALPH_O;
struct d_string;
struct dl_tab;
struct dl2_tab;
struct fpat;
struct ssem_db;
struct tei;
struct lei;
struct lei_engine;

constexpr int32_t LEI_FST_RULES_TYPE = 23387;
constexpr int32_t LEI_FST_RULES_VERSION = 1;
constexpr int32_t LEI_FPAT_MARKER = 23984738;
constexpr int32_t LEI_FSO_MARKER = 543;
constexpr uint32_t LEI_NONE = 100000000;
constexpr uint32_t LEI_ARG_MARK = 7;
constexpr uint32_t LEI_ARG_WEIGHT = 100;
constexpr int32_t LEI_FACT_WEIGHT = 1000;
constexpr uint32_t LEI_MATCH_COLUMNS = 5;

struct lei_fst_rules {
  int32_t ref_count;
  int32_t owner_tag;
  fpat *patterns;
  FSOBJECT *fso;
  uint32_t nb_outputs;
  dl_tab *concept_label;
  dl_tab *arg_number;
  dl_tab *predicate_label;
  dl_tab *predicate_id;
};

// The fact-rule matches of one sentence: per match five columns per element
// (graph state reached, item id, output label, argument marker, argument
// weight), the element count, and the start and end states.
struct lei_fs_matches {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_matches;
  dl2_tab *elements;
  dl_tab *nb_elements;
  dl_tab *start;
  dl_tab *end;
};

lei_fst_rules *init_lei_fst_rules();
void rm_lei_fst_rules(lei_fst_rules *rules, int32_t owner);

lei_fs_matches *init_lei_fs_matches();
void rm_lei_fs_matches(lei_fs_matches *matches, int32_t owner);
void clear_lei_fs_matches(lei_fs_matches *matches);
// The match's number; the count grows by one.
uint32_t add_match_lei_fs_matches(lei_fs_matches *matches);
