// The trigger-set walker: an Earley-style chart walk of one trigger set over
// the text-item lattice of a chunk. A node is a lattice position, a list of
// items (trigger-set state, origin node) and three persistent stacks
// (operators, memory, constraints): each node stores only its own top
// segment and a link to the node holding the rest, so creating a node never
// copies its parent's stacks. Operator labels change a node's mode and
// stacks, lattice labels consume lattice items; label 7 records a match.
//
// Nodes are appended to one table of 32-bit cells and never change once
// stored; a node's id is the index of its first cell. Ids are valid within
// one walk only, which is why a recorded match copies its memory stack.
#pragma once

#include <cstdint>

#include "foundation/binio.h"
#include "foundation/tables.h"

struct dt_engine;
struct ox;
struct ox_context;
struct ox_engine;
struct ox_trigset;
struct ti;
struct trigset_match_result;

// Header cells of a stored node, then op_size operator cells, mem_size
// memory cells and con_size constraint cells, each bottom first.
enum : uint32_t {
  NODE_LAST_ITEM = 0,
  NODE_GRAPH_STATE = 1,
  NODE_X2 = 2,
  NODE_TYPE = 3,
  NODE_PREV_OP = 4,
  NODE_OP_SIZE = 5,
  NODE_PREV_MEM = 6,
  NODE_MEM_SIZE = 7,
  NODE_PREV_CON = 8,
  NODE_CON_SIZE = 9,
  NODE_CONS_SIZE = 10,
  NODE_REG1 = 11,
  NODE_REG2 = 12,
  NODE_REG3 = 13,
  NODE_HEADER_CELLS = 14,
};

// Walker modes: the top of a node's operator stack.
enum : uint32_t {
  WALK_DEFAULT = 0,
  WALK_IN_MATCH = 1,
  WALK_IN_MATCH_PUSH = 2,
  WALK_IN_AND = 3,
  WALK_ALIGNED_MATCH_1 = 4,
  WALK_ALIGNED = 5,
  WALK_ALIGNED_MATCH_2 = 6,
  WALK_IN_SENT = 7,
  WALK_IN_ORD = 8,
  WALK_IN_DIST = 9,
  WALK_IN_ORDDIST = 10,
  WALK_IN_PARA = 11,
};

// Separates captures on a memory stack.
constexpr uint32_t WALK_CAPTURE_MARK = 100000100;

// Cells of the constraint stack.
enum : uint32_t {
  CON_SENT = 80089010,
  CON_SENT_AT = 80089011,
  CON_ORD = 80089012,
  CON_ORD_AT = 80089013,
  CON_DIST = 80089014,
  CON_DIST_AT = 80089015,
  CON_GROUP = 80089016,
  CON_PARA = 80089017,
  CON_PARA_AT = 80089018,
};

// The node table a walk may fill before it stops (cells of 4 bytes).
constexpr uint32_t WALK_DEFAULT_NODE_LIMIT = 64u * 1024u * 1024u;

// The words a group may span, from the start of its first item to the end
// of its last: an item that would take the group further is not taken (the
// first item always is). Without the bound a rule such as (:N | :PN)+ over
// a run of n proper nouns makes n * n / 2 nodes and matches, each match
// copying its run; with it a walk costs time and memory linear in the
// chunk's length. Register 1 holds the word where a group's first item
// starts, in every item mode (in a plain group as in an alignment).
constexpr uint32_t WALK_GROUP_SPAN = 12;

struct node_set {
  uint32_t nb_nodes;
  dl_tab *nodes;         // the node table
  dl_tab *node_lengths;  // at each node's id, its length in cells (with the trace only)
  uint32_t next_cell;    // the id of the next node
  dl_tab *x2_table;      // per node: its item pairs, then 100000000
  uint32_t x2_fill;
  uint32_t trace;
};

// The node being built before it is stored.
struct trigset_node {
  int32_t header[NODE_HEADER_CELLS];
  dl_tab *items;  // (state, origin) pairs
  uint32_t nb_items;
  dl_tab *ops;
  uint32_t nb_ops;
  dl_tab *mem;
  uint32_t nb_mem;
  dl_tab *con;
  uint32_t nb_con;
};

trigset_node *init_trigset_node();
void free_trigset_node(trigset_node *node);
// The same on the caller's record, its four tables lent by the pool and
// given back (what a walk uses, so that a warm engine allocates nothing).
void open_trigset_node(trigset_node *node, dt_engine *pool);
void close_trigset_node(trigset_node *node, dt_engine *pool);
// Header cells 0, the three links 100000000, every count 0.
void reset_trigset_node(trigset_node *node);

// The three tables from the engine's pool, the two node tables grown to
// 100000 cells; free_node_set gives them back.
node_set *init_node_set(ox_engine *engine);
void free_node_set(node_set *set, ox_engine *engine);
// The same on the caller's record.
void open_node_set(node_set *set, ox_engine *engine);
void close_node_set(node_set *set, ox_engine *engine);
// Stores the working node; its id. With the set's trace flag the whole node
// table is printed after the store.
uint32_t store_trigset_node(node_set *set, const trigset_node *node);
// Room for one more node of `length` cells holding nb_items items: its id,
// *cells at its first cell (NODE_X2 written) and *items at its item pairs
// (the end mark after them written); the caller writes the rest. ABSENT
// when a table could not grow. No trace is printed.
// Inline: the walker writes most of its nodes through it.
inline uint32_t append_node_cells(node_set *set, uint32_t length, uint32_t nb_items,
                                  int32_t **cells, int32_t **items) {
  const uint32_t id = set->next_cell;
  const uint32_t next = id + length;
  const uint32_t fill = set->x2_fill + 2 * nb_items + 1;
  // Only the trace reads the lengths: without it they are not kept (a
  // table as long as the node table).
  const bool lengths = set->trace != 0;
  if (next > set->nodes->size || (lengths && next > set->node_lengths->size) ||
      fill > set->x2_table->size) {
    if (next > set->nodes->size) dl_tab_adjust_size(set->nodes, 2 * next);
    if (lengths && next > set->node_lengths->size) dl_tab_adjust_size(set->node_lengths, 2 * next);
    if (fill > set->x2_table->size) dl_tab_adjust_size(set->x2_table, 2 * fill + 2);
    if (next > set->nodes->size || (lengths && next > set->node_lengths->size) ||
        fill > set->x2_table->size)
      return KX_ABSENT;  // the memory hook has spoken
  }
  *cells = set->nodes->cells + id;
  (*cells)[NODE_X2] = static_cast<int32_t>(set->x2_fill);
  if (lengths) set->node_lengths->cells[id] = static_cast<int32_t>(length);
  *items = set->x2_table->cells + set->x2_fill;
  (*items)[2 * nb_items] = static_cast<int32_t>(KX_ABSENT);
  set->x2_fill = fill;
  set->next_cell = next;
  ++set->nb_nodes;
  return id;
}
// Header or segment cell k of a stored node.
inline uint32_t node_cell(const node_set *set, uint32_t id, uint32_t k) {
  return static_cast<uint32_t>(get_at_dl_tab(set->nodes, id + k));
}

// The prediction closure of trigger-set state `state` with origin `origin`
// and first start map `start_map`, into the working node: every start state
// of a sub-rule the state's 17 transition lists (looked up in the start
// map; the first pass keeps repeats), and of those the start states
// reference in turn (each new one once, a state's own 18 transition
// replacing the map for what follows), as items with that origin. The
// engine's prediction set and list are its scratch; a dynamic trigger set
// predicts nothing. The number of items added. Errors at level 0, after
// which the closure goes on without the look-up: "[3243] Incorrect OX in
// match_ox" (the state has no 17 transition), "[3244] Missing rec" and
// "[3246] Missing rec" (a sub-rule missing from the start map, first pass
// and later), "[3245] Incorrect OX in match_ox" (a listed state that
// predicts without a 17 transition).
uint32_t applies_predictor(const ox_trigset *trigset, uint32_t state, uint32_t origin,
                           uint32_t start_map, trigset_node *working, ox_engine *engine);
// The completion of a sub-rule whose 19 transition arrives in `state` (the
// label of that state's first transition names the sub-rule), for an item
// whose origin is stored node `origin`: each item of the origin node whose
// state's 17 transition leads to a state with a transition labelled by the
// sub-rule gives the working node that transition's arrival, with the
// item's own origin. The number of items added; 0 with "[1347] Incorrect
// internal" (level 0) when `state` has no transition, or when `origin` is
// no stored node.
uint32_t applies_completer(const ox_trigset *trigset, const node_set *set, uint32_t origin,
                           uint32_t state, trigset_node *working);
// The constraint stack of stored node `node` as a closing constraint group
// leaves it, as the working node's constraint fields: in the segment that
// holds its top (the node's own, else the one its link names) the topmost
// sentence, order or distance entry goes with every cell above it (the
// whole segment when it holds none). 1; 0 with "pop an empty constraint
// stack" (level 0), the working node unchanged, when the node has no
// constraint.
int32_t pop_con_stack_trigset_node(const node_set *set, uint32_t node, trigset_node *working);
// The operator stack of stored node `node` with its top replaced by `mode`,
// as the working node's (its type `mode`, its link the node's). 1; 0 with
// "Incorrect op stack size" (level 0), the working node unchanged, when the
// node holds no operator cell.
int32_t replace_op_stack_trigset_node(const node_set *set, uint32_t node, trigset_node *working,
                                      uint32_t mode);

// Matches the trigger set over the lattice into the match result (which the
// caller cleared); 1. The rule object gives the trace flag, the engine the
// pools and the prediction scratch; the context is not used. A walk whose
// node table and recorded matches would pass the match result's node limit
// (in cells) stops with the warning "Trigger-set walk stopped at %llu
// cells" and keeps the matches recorded so far. Without the trace, a
// capture that closes into its rule's action is taken without storing the
// two nodes that only lead to the match (the limit still counts their
// cells), so the engine's node count holds fewer nodes than the trace shows.
int32_t match_trigset_ox(trigset_match_result *result, ti *lattice, const ox *rules,
                         ox_trigset *trigset, ox_context *context, ox_engine *engine);

// Diagnostic prints on the standard output.
void display_node_in_node_set_std(const node_set *set, uint32_t id);
void display_trigset_node_std(const trigset_node *node);
// The name of a mode, or null above 11.
const char *mode_name_trigset_node(uint32_t mode);
