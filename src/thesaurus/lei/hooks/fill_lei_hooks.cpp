// Fills the fact-extraction hooks with the running side: the tagging-rule
// text, the engine's tagging-rule match table and its own result, and the
// graph's cross-sentence history. This source is compiled into every
// program that links fact extraction (see the folder's CMakeLists.txt), so
// the hooks are set before main runs whatever the program calls first.
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/rule_matches_lei.h"
#include "thesaurus/lei/tei_history.h"

namespace {

struct fill_lei_hooks {
  fill_lei_hooks() {
    lei_hook_table.build_from_gram = build_lei_from_gram_stream;
    lei_hook_table.init_rule_matches = init_rule_matches_lei;
    lei_hook_table.rm_rule_matches = rm_rule_matches_lei;
    lei_hook_table.init_result = init_lei_result;
    lei_hook_table.rm_result = rm_lei_result;
    lei_hook_table.init_history = init_tei_history;
    lei_hook_table.rm_history = rm_tei_history;
  }
};
const fill_lei_hooks g_fill;

}  // namespace
