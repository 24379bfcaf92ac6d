// One line of a category file, `<number>:<name>:<body>`: its terms folded
// and mapped, then cut into the category number and name and either a
// boolean rule or a list of terms (term, MIN, NEAR and negative lines).
#pragma once

#include <cstdint>

struct case_mapping;
struct d_string;
struct mcat_concept_info;
struct uni_punc_mapping;

// The marker of a category decided by the weighted-term categorizer.
constexpr const char *MCATOBJ_THRESHOLD_MARKER = "(OR,\"zqxTHRESHOLDzqx\")";

struct parse_mcatobj_result {
  int32_t is_boolean;
  d_string *rule;       // the boolean rule, rewritten
  int32_t is_negative;
  int32_t is_min;
  d_string *min_arg;
  int32_t is_near;
  d_string *near_arg;
  int32_t number;
  d_string *name;
  int32_t has_threshold;
  uint32_t nb_terms;
  d_string *terms;      // each term with its field prefix and quotes, then a 0 byte
};

parse_mcatobj_result *init_parse_mcatobj_result();
void free_parse_mcatobj_result(parse_mcatobj_result *record);

// 1 when the line was read, 0 when it was rejected. The line is replaced by
// its normalised text in both cases: the quoted terms of every kind of line
// folded (punctuation mapped, case lowered) unless they begin with "[" or
// "@" or carry the "_C" or "_L" marker, as documents are folded. An empty
// term ("" after a comma, blanks allowed between) is dropped with a warning
// "Empty term dropped from category line: " and the line. Reading never
// goes past the line's end.
int32_t parse_mcatobj_line(parse_mcatobj_result *record, d_string *line, d_string *digits,
                           const case_mapping *case_map, mcat_concept_info *concepts,
                           d_string *concept_name, const uni_punc_mapping *punctuation);
