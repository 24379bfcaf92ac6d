// AT_L13 minimisation, union and pruning: the operations the dictionary
// builders run on the automata they fill.
#pragma once

#include <cstdint>

struct AT_L13;
struct plmr;
struct slp;
struct dl_tab;

// Minimises a deterministic AT_L13 with sorted lists in place: states merge
// when they have the same type and the same letters leading to merged
// states. Mode 1 compacts: the classes become states 0 .. classes - 1
// (state 0's class is state 0 and the class numbered 0 takes its number),
// each taking its head's type and cells. Any other mode redirects: every
// cell of every state leads to its destination's representative (0 for
// state 0's class, else the class's head); the states keep their numbers,
// the others stay unreachable, and accessibility becomes unknown. Either
// way the transition count is recounted, the props say minimal and tree
// unknown. The workspace belongs to the call (two threads may minimise at
// once); the regions are cleared when given.
void gmnm_atl13(AT_L13 *aut, int32_t mode, plmr *region, plmr *list_region);

// The steps of gmnm_atl13 on the workspace of one minimisation (made by
// initForMnmAtl13, released by detMemMnm, which also clears the region).
struct mnm_atl13_work;
mnm_atl13_work *initForMnmAtl13(AT_L13 *aut, plmr *region);
// Blocks by state type, numbered in order of first appearance from state 0,
// each listing its states highest first (the first is the head). The count.
uint32_t makeInitialPartition_l13(mnm_atl13_work *work, AT_L13 *aut, plmr *region,
                                  plmr *list_region);
// Splits one block against its head, cell by cell: a member exhausted at a
// cell of the head, bearing another letter, or reaching another block moves
// to a new block keyed by that difference; *blocks grows. 1 when a state
// moved.
int32_t splitPartition(mnm_atl13_work *work, uint32_t block, uint32_t *blocks, AT_L13 *aut,
                       plmr *region);
// One pass of splits over every block, new ones included. 1 when a state moved.
int32_t dividePartitions(mnm_atl13_work *work, AT_L13 *aut, uint32_t *blocks, plmr *region);
// The compacting renumbering of mode 1, and the redirecting one.
void reNumberStates_l13_reduc(mnm_atl13_work *work, AT_L13 *aut, uint32_t blocks);
void reNumberStates_l13(mnm_atl13_work *work, AT_L13 *aut);
void detMemMnm(mnm_atl13_work *work, plmr *region);
// "----------N partitions--------" and each block's states in list order,
// on the standard error stream.
void print_partitions(const mnm_atl13_work *work, uint32_t blocks);

// The union of two AT_L13 with sorted lists by pairs of states, written into
// the result (emptied first): pair (0,0) is state 0, each new pair (state of
// the first or 100000001, state of the second or 100000001) the next state.
// A word of both takes the first's type. An input with unsorted lists is
// reported ("<aut1> should have lexicographically ordered transitions\n" or
// "<aut2> …", level 0) and nothing is built: 0. 1 on success.
int32_t union_l13_buff(AT_L13 *result, AT_L13 *aut1, AT_L13 *aut2, slp *pairs);
// A new AT_L13 holding the union, or null when it could not be built.
AT_L13 *union_l13(AT_L13 *aut1, AT_L13 *aut2);

// Pruning in place through the generic pruning (mode 1); the pruned flag
// becomes 1. The _buff form fills the caller's state map. The generic
// operation's answer.
int32_t prune_at_l13(AT_L13 *aut);
int32_t prune_at_l13_buff(AT_L13 *aut, dl_tab *map);
// A new AT_L13 with only the co-accessible states (renumbered in order);
// pruned and co-accessible flags 1. Null when no copy could be made.
AT_L13 *reduc_coacc_at_l13(AT_L13 *aut);
// Into the buffer when one is given (flags as above), else in place
// (co-accessible flag 1). The generic operation's answer.
int32_t reduc_coacc_at_l13_buff(AT_L13 *buffer, AT_L13 *aut, dl_tab *map);
// The local co-accessibility check; when 1 the co-accessible flag becomes 1.
int32_t check_coacc_at_l13(AT_L13 *aut);
// Removes in place the states state 0 does not reach: the reachable states
// are renumbered in their order, cells into removed states dropped, the
// state count set to the number kept. The number kept.
uint32_t prune_atl13_2(AT_L13 *aut);
