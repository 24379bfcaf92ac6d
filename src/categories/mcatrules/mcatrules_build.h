// The rule-set builder: a rule file of "[R]<id>:<rule>" lines compiled into
// a rule set, and the reordering of category lines after their macros.
#pragma once

#include <cstdint>

struct concepts;
struct d_strings;
struct mcatrules;

// The rule ids must be the lines' ordinals (empty lines not counted); a line
// that does not parse, or whose id is another, is logged to
// "parse_error_log" in the working directory and replaced by a rule that
// never matches. Null when the tokenizer file cannot be used or the macro
// references cannot be ordered. With check_only, "Rule Parsed.\n" goes to
// the standard error stream before the set is returned. The work files it
// makes beside rule_file are removed before it returns, on every path
// (unless set_keep_work_files_mcatrules says to keep them).
mcatrules *build_from_config_mcatrules(const char *rule_file, const char *tokenizer_path,
                                       const char *case_semantic_path, int32_t check_only,
                                       const char *default_fields, const char *ignore_fields,
                                       int32_t anchor_fields, int32_t weight_mode,
                                       const char *concepts_path, void *unused,
                                       int32_t pattern_sets, concepts *concepts_obj,
                                       const char *wildcard, int32_t concept_case,
                                       const d_strings *rule_names);

// 1: the builds that follow keep their work files beside the rule file,
// for a reader who wants to look at them (their content is checked against
// a reference); 0, the default, removes them. Process-wide.
void set_keep_work_files_mcatrules(int32_t keep);
// Writes the category lines of the input so that each follows the lines
// whose names it uses as macros; lines whose references never resolve are
// written last, in input order. The result of closing the output (0 on
// success), -1 when a file cannot be opened.
int32_t sort_rule_file_with_macro_mcatrules(const char *out_path, const char *in_path);
