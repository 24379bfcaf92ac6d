// The lines of one category while it is read, and the one boolean rule they
// combine into: a boolean line alone, else the term lines (all terms of a
// line together) and MIN lines as alternatives, the negative terms
// excluding. NEAR lines are kept but add nothing.
#pragma once

#include <cstdint>

struct d_string;
struct d_strings;
struct dl_tab;
struct dp_tab;
struct parse_mcatobj_result;

struct lineset_mcatobj {
  int32_t has_rule;
  d_string *rule;
  uint32_t nb_neg_terms;
  uint32_t neg_length;       // used bytes of neg_terms
  d_string *neg_terms;       // each term then a 0 byte
  uint32_t nb_term_lines;
  uint32_t nb_min_lines;
  d_string *min_terms;
  d_strings *min_args;
  dl_tab *min_counts;
  uint32_t nb_near_lines;
  d_string *near_terms;
  d_strings *near_args;
  dl_tab *near_counts;
  dl_tab *term_line_counts;
  dp_tab *term_line_terms;   // a d_string per term line
};

lineset_mcatobj *init_lineset_mcatobj();
void free_lineset_mcatobj(lineset_mcatobj *set);
void clear_lineset_mcatobj(lineset_mcatobj *set);
void add_lineset_mcatobj(lineset_mcatobj *set, const parse_mcatobj_result *line);
// 1 when a rule was written into out, 0 when the lines give none. The flag
// becomes 1 when the rule refers to another category (_tmac:"@...").
int32_t combine_lineset_mcatobj(d_string *out, const lineset_mcatobj *set, int32_t *reference);
