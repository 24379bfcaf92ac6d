// The matching workspace of one thread: the text-item lattice, the scratch
// pools, the tagger, classifier and concepts engines, and the two trigger-set
// match results (the main one, whose dynamic trigger set collects the paths
// that the classifier pass and the rule actions add, and the one the dynamic
// trigger set is walked into).
#pragma once

#include <cstdint>

struct dl_tab;
struct dt_engine;
struct hash_long;
struct ti;
struct trigset_match_result;

struct ox_engine {
  int32_t owner;
  int32_t ref_count;
  dt_engine *pools;
  void *htagger_engine;
  void *u_htagger_engine;
  struct ti *ti;
  void *classifier_results;
  void *classifier_engine;
  void *concepts_result;
  void *concepts_engine;
  trigset_match_result *match_result;
  trigset_match_result *dynamic_match_result;
  hash_long *prediction_set;   // the walker's predicted states (duplicates)
  dl_tab *prediction_list;     // the walker's list of predicted states
  dl_tab *candidates;          // candidate records while results are flushed
  dl_tab *candidate_order;     // their order
  hash_long *export_refs;      // item id -> item whose text is its export label
};
