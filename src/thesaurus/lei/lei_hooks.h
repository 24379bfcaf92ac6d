// The places fact extraction's running side fills: the tagging-rule text
// ("GRAM"), the engine's tagging-rule match table and own result, and the
// graph's cross-sentence history. Each hook is empty until that side sets
// it; an empty hook leaves its part none (a "GRAM" key is then skipped like
// a file that does not load).
#pragma once

#include <cstdint>
#include <cstdio>

struct lei;
struct rule_matches_lei;
struct lei_result;
struct tei_history;

struct lei_hooks {
  // An object compiled from the tagging-rule text open on the stream (one
  // rule a line), or none.
  lei *(*build_from_gram)(FILE *stream);
  rule_matches_lei *(*init_rule_matches)();
  void (*rm_rule_matches)(rule_matches_lei *matches, int32_t owner);
  lei_result *(*init_result)();
  void (*rm_result)(lei_result *result, int32_t owner);
  tei_history *(*init_history)();
  void (*rm_history)(tei_history *history, int32_t owner);
};

// Process-wide; set before any object, engine or graph is made.
extern lei_hooks lei_hook_table;
