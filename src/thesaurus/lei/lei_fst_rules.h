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
  // Memory only: the transducer's transitions per state sorted by band-0
  // label, made with the rules, so that a search finds a label's
  // transitions without walking the state's list.
  void *index;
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

// ---------------------------------------------------------------- building
// The four-band expansion of a two-band source for the predicate: an output
// NAME-D (D decimal digits, possibly none) becomes NAME|D|predicate with
// marker 7 and weight 100; any other output stays with 0 and 0. New object
// (band 0 the source's alphabet, which gains the predicate name).
FSOBJECT *expand_fso_lei_build(FSOBJECT *source, const char *predicate);
// Loads, expands and writes behind the header (106, 543). Null when the
// source does not load; an output that cannot be opened is not written.
// Else the output path.
const char *expand_fso_to_lei_fso(const char *out_path, const char *in_path, const char *predicate);
// Compiled rules (reference count 0), bands 0 and 1 on `alph` or, without
// one, on the transducer's band-0 alphabet; predicate ids from the database
// (100000000 without one). The rules take a holding of the transducer: a
// caller that made it for them lets it go with the rules.
lei_fst_rules *fso_to_lei_fst_rules(FSOBJECT *transducer, ssem_db *db, ALPH_O *alph);
// NAME|n|PREDICATE: 1 with its parts (n 0 when empty); 0 when a '|' is
// missing or n is not decimal.
int32_t parse_lei_fs_label(d_string *name, uint32_t *number, d_string *predicate, const char *text);
// 0 for 100000000 or a label not below N; else the label's four entries, 1.
int32_t get_output_info_lei_fst_rules(uint32_t *concept_label, uint32_t *arg_number,
                                      uint32_t *predicate_label, uint32_t *predicate_id,
                                      uint32_t label, const lei_fst_rules *rules);
// The rules of a rule-source text (one rule a line: "PREDICATE:" then
// blank-separated elements "label" or "label=output", a label its own
// output when none is given), every predicate's rules expanded for it and
// united in one four-band automaton. Null with the faulty line's complaint
// in `error` (when given).
FSOBJECT *build_lei_rules_fso(const char *text, d_string *error);
// A four-band automaton with string, string, integer and integer alphabets.
bool is_rule_shape_lei_fst_rules(FSOBJECT *fso);

// ---------------------------------------------------------------- files
int32_t write_lei_fst_rules(FILE *stream, lei_fst_rules *rules);
// From the type field on. "Unknown file type" or "Unknown version" (level
// 0) and none; none too when the transducer is not of the rule shape, when
// N exceeds a table or a decoded label lies outside the alphabet.
lei_fst_rules *read_lei_fst_rules(FILE *stream);

// ---------------------------------------------------------------- matching
// The rules' matches in the graph (no items); their number. Every state
// where a rule's first label leaves is searched once, in ascending order.
uint32_t find_matches_fso_rules_lei(lei_fs_matches *matches, tei *graph, lei *object,
                                    lei_engine *engine);
// The depth-first search from one graph state: every final rule state
// reached is a match, appended in the order nodes leave the stack. Their
// number.
uint32_t find_matches_at_state_fso_rules_lei(lei_fs_matches *matches, uint32_t state, tei *graph,
                                             lei *object, lei_engine *engine);
// The matches as items: a fact item (weight 1000) per match, an argument
// item per decodable argument element, FACT_DEP from the fact to each
// argument and from the argument to the item it matched. A match without
// a decodable argument keeps predicate 100000000. 1.
int32_t apply_fso_rules_lei(tei *graph, lei *object, uint32_t member, lei_engine *engine);

// ---------------------------------------------------------------- one predicate
// The object takes the base's concepts; the declaration ("NAME(C1,C2)")
// becomes its database and the transducer, expanded for NAME, its fact
// rules (each replacing the object's own). 1.
int32_t build_from_fso_model_lei(lei *object, const char *declaration, FSOBJECT *transducer, lei *base);
// The same over a two-band copy of the model with its labels substituted
// (substitution text KEY=VALUE|...). 1.
int32_t build_from_model_lei(lei *object, FSOBJECT *model, const char *substitution,
                             const char *declaration, lei *base);

lei_fst_rules *init_lei_fst_rules();
void rm_lei_fst_rules(lei_fst_rules *rules, int32_t owner);

lei_fs_matches *init_lei_fs_matches();
void rm_lei_fs_matches(lei_fs_matches *matches, int32_t owner);
void clear_lei_fs_matches(lei_fs_matches *matches);
// The match's number; the count grows by one.
uint32_t add_match_lei_fs_matches(lei_fs_matches *matches);
