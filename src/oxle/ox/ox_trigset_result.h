// What one trigger-set walk records, and the tests the walk applies.
//
// The match result holds one program environment per rule that matched
// (action code, label, memory stack top first, argument words), ready for
// the rule actions, and the dynamic trigger set that the actions and the
// classifier pass extend while a chunk is matched.
//
// The constraint test decides whether a lattice item may be matched under
// the constraint stack of a walker node and computes the new node's stack.
// The ordering callbacks order the candidate items of the result flush.
#pragma once

#include <cstdint>

struct dl_tab;
struct dp_tab;
struct node_set;
struct ox;
struct ox_engine;
struct ox_trigset;
struct pli_prog_env;
struct ti;
struct ti_item;
struct trigset_node;

struct trigset_match_result {
  int32_t owner;
  int32_t ref_count;
  uint32_t nb_matches;   // since the last clear
  uint32_t nb_envs;      // allocated so far; never shrinks
  dp_tab *envs;          // pli_prog_env, reused from walk to walk
  int32_t dynamic_added; // set by whoever adds a path to the dynamic trigger set
  ox_trigset *dynamic_trigset;
  uint32_t node_limit;   // cells of nodes and matches a walk into this result may fill
};

trigset_match_result *init_trigset_match_result();
// No matches, the dynamic trigger set back to one state without
// transitions, the flag 0; the environments stay for reuse.
void clear_trigset_match_result(trigset_match_result *result);
// For the owner: decrements a count above 1, else frees everything.
void rm_trigset_match_result(trigset_match_result *result, int32_t owner);
// Cells of the node table and of the matches recorded (their memory
// stacks, arguments and new environments) after which a walk into the
// result stops (0 puts back the default of 64 M cells); 1.
int32_t set_node_limit_trigset_match_result(trigset_match_result *result, uint32_t cells);
// Match i, or null beyond the count.
pli_prog_env *get_match_trigset_match_result(const trigset_match_result *result, uint32_t i);

// Records one match: the action code, label and argument words, and the
// whole memory stack of the node, top first, followed through the
// prev_mem links while the node set still exists. 1.
int32_t add_match_ox_trigset_match_result(trigset_match_result *result, const node_set *set,
                                          uint32_t node_id, uint32_t action, uint32_t label,
                                          const uint32_t *args, uint32_t nb_args);
// The same with nb_top values (top first) above the node's memory stack:
// what a node holding them and linked to node_id would record.
int32_t add_match_on_top_ox_trigset_match_result(trigset_match_result *result, const node_set *set,
                                                 const uint32_t *top, uint32_t nb_top,
                                                 uint32_t node_id, uint32_t action, uint32_t label,
                                                 const uint32_t *args, uint32_t nb_args);

// 1 when the item satisfies every entry of the constraint stack of node
// node_id, else 0; in both cases the working node's constraint fields are
// set (sharing the parent's stack when no entry changed). A cell that is
// no constraint code: "unrecognized constraints in the stack" (level 0),
// the cell skipped. The rule object is not read.
int32_t applies_constraints(const ox *rules, const ti *lattice, const ti_item *item,
                            const node_set *set, trigset_node *working, uint32_t node_id,
                            ox_engine *engine);

// Candidate records of the result flush, five cells each: item id, weight,
// end - start + 1, start, end; `order` holds each record's first cell and is
// the only table the sort reorders.
struct ox_item_candidates {
  dl_tab *records;
  dl_tab *order;
};

// jeepsort callbacks over an ox_item_candidates: positive when the record
// at order[i] sorts after the one at order[j].
//   by length: longer first, then weight descending, start, end, id ascending
//   by weight: weight descending, then longer first, start, end, id
//   by weight, shortest: weight descending, then shorter first, start, end, id
int32_t compare_items_callback(uint32_t i, uint32_t j, void *candidates);
int32_t compare_items_by_weight_callback(uint32_t i, uint32_t j, void *candidates);
int32_t compare_items_by_weight_shortest_callback(uint32_t i, uint32_t j, void *candidates);
void exchange_items_callback(uint32_t i, uint32_t j, void *candidates);
// The same pair over a plain dl_tab of values, ascending.
int32_t compare_item_ids_callback(uint32_t i, uint32_t j, void *values);
void exchange_items_ids_callback(uint32_t i, uint32_t j, void *values);
