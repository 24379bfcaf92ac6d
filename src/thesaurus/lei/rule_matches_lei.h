// The tagging-rule match table of an engine: the matches of one pass over a
// sentence's graph and the keys of the matches applied since the table was
// last reset. A key is (rule, item of the match's first element).
#pragma once

#include <cstdint>

struct dl_tab;
struct dl2_tab;
struct lset;

struct rule_matches_lei {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_matches;
  dl_tab *rule;      // per match, from 0
  dl_tab *nb_items;  // per match: the rule's element count
  dl2_tab *items;    // match x element: the item id, 100000000 for none
  lset *applied;     // keys of the matches applied
  dl_tab *key;       // key under construction, ended by 100000001
};

rule_matches_lei *init_rule_matches_lei();
// Owner-tag release: a count above 1 is lowered, the last frees.
void rm_rule_matches_lei(rule_matches_lei *matches, int32_t owner);
// No matches; the applied keys stay.
void clear_rule_matches_lei(rule_matches_lei *matches);
// No applied keys either: what an application of the rules to a new
// sentence starts from, item ids being the sentence's own.
void reset_rule_matches_lei(rule_matches_lei *matches);

// Appends a match of the rule with count items and starts its key; the
// match's number.
uint32_t add_match_rule_matches_lei(rule_matches_lei *matches, uint32_t rule, uint32_t count);
// Item k of match m; the key takes the item after the rule.
void set_item_rule_matches_lei(rule_matches_lei *matches, uint32_t m, uint32_t k, uint32_t item);
// The key under construction joins the applied keys; when it is one of
// them already, the last match is taken back instead. 1.
int32_t disable_if_already_matched_rule_matches_lei(rule_matches_lei *matches);

// 1 with the match's item count and rule; 0 for no such match.
int32_t get_info_rule_matches_lei(uint32_t *count, uint32_t *rule, uint32_t m,
                                  const rule_matches_lei *matches);
// Item k of match m; 100000000 for no such match or element.
uint32_t get_item_match_rule_matches_lei(uint32_t m, uint32_t k, const rule_matches_lei *matches);
