// Rule macros: rules used as terms of other rules. The parser records the
// references; the build orders the rules by level, makes the action set
// each used rule fires, and extends the positional flags to used rules.
#pragma once

#include <cstdint>

struct dl_tab;
struct dl2_tab;
struct mcatrules;

struct mcat_rule_macros {
  int32_t ref_count;
  int32_t owner;
  uint32_t nb_refs;
  dl_tab *refs;        // reference k at 2k (using rule) and 2k + 1 (used rule)
  dl_tab *counts;      // per using rule
  dl2_tab *lists;      // row r: the rules r uses, in order of addition
};

mcat_rule_macros *init_mcat_rule_macros();
void rm_mcat_rule_macros(mcat_rule_macros *m, int32_t tag);
void clear_mcat_rule_macros(mcat_rule_macros *m);
void add_mcat_rule_macros(mcat_rule_macros *m, int32_t using_rule, int32_t used_rule);
// The macro level count, or 100000000 after "Cyclic rules: %d rules pair(s)
// involved in cycles\n" or "Rule %d refers to rule %d, which does not
// exist\n" (level 0).
uint32_t compute_levels_mcat_rule_macros(dl_tab *levels, uint32_t n, const mcat_rule_macros *m);
int32_t build_macros_mcatrules(const char *term_file, uint32_t *count, dl_tab *starts,
                               uint32_t *pool_size, dl_tab *pool, dl_tab *macro_sets, uint32_t n);
void cp_rules_in_rules_mcatrules(mcatrules *rules, uint32_t n, const mcat_rule_macros *m);
void compute_need_matches_mcatrules_macros(mcatrules *rules, const mcat_rule_macros *m);
int32_t set_macro_sources_need_matches(mcatrules *rules, int32_t rule);
