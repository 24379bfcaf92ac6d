// AT_L44: the editable one-band acceptor whose labels and state numbers are
// both 32-bit words. It serves where AT_L13's byte letters and three-byte
// states fall short: automata over STRING or INT alphabets, large
// dictionaries, lattices.
//
// Storage:
// - `state`: one record per state (type, first node of its list); the table
//   holds `size` records, of which 0 .. nb_states - 1 are in use.
// - Transition nodes (label, arrival, next) live in a node table of chunks of
//   AT_L44_CHUNK_NODES nodes, numbered from 1 (0 means none). A node's number
//   is its cursor and its old-interface handle, so the 32-bit handles reach
//   every node however large the automaton grows.
// - Lists are kept sorted by label (unsigned) by the ordered insert; equal
//   labels keep their order of arrival.
// - An object made with recycling on (init_with_fbmr_at_l44) puts the nodes
//   handed back by free_node_at_l44 on a free list and reuses them; other
//   objects never free a node singly: clearing forgets all of them at once.
//
// The alphabet, when there is one, is held with one reference when its
// owner tag is 0 and released by rm_at_l44 with the object's owner tag.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;    // fst/alph_o.h
struct props;     // fst/props.h
struct fbmr;      // foundation/plmr.h
struct plmr;      // foundation/plmr.h
struct lset;      // foundation/lset.h
struct dl_tab;    // foundation/tables.h
struct AT_L13;    // fst/layouts/at_l13.h

constexpr uint32_t AT_L44_CHUNK_BITS = 12;
constexpr uint32_t AT_L44_CHUNK_NODES = 1u << AT_L44_CHUNK_BITS;
constexpr int32_t AT_L44_FINAL = 5;  // the type of lists without numbers
// A file's capacity is believed up to this many states (or the file's own
// state count + 1 when larger); a larger one is read as this.
constexpr uint32_t AT_L44_READ_CAPACITY_LIMIT = 1u << 22;

struct state_at_l44 {
  int32_t type;    // 0 not final; any other value: final, and its value
  uint32_t first;  // first node of the list, 0 when none
};

struct node_at_l44 {
  uint32_t label;    // a label number of the alphabet (a raw number without one)
  uint32_t arrival;  // arrival state
  uint32_t next;     // next node of the list, 0 at the end
};

struct AT_L44 {
  int32_t ref_count;
  int32_t owner_tag;
  ALPH_O *alph;            // held with a reference while kept; may be null
  props *prop;             // one band, owned
  uint32_t nb_states;
  uint32_t nb_trans;       // nodes linked into the lists
  state_at_l44 *state;     // `size` records
  uint32_t size;           // capacity of the state table
  node_at_l44 **chunks;    // the node table
  uint32_t nb_chunks;      // chunks taken
  uint32_t chunk_room;     // room in `chunks`
  uint32_t nb_nodes;       // node numbers given out, counting the unused node 0
  uint32_t free_nodes;     // recycled nodes (a list through `next`), 0 when none
  int32_t recycle;         // 1: free_node_at_l44 keeps nodes for reuse
  fbmr *pool;              // the pool given at creation, owned; may be null
  int32_t unsorted;        // a label was changed since the lists were last sorted
  void *index;             // label index of one long list (at_l44.cpp), or null
};

inline node_at_l44 *node_at_l44_of(const AT_L44 *aut, uint32_t n) {
  return &aut->chunks[n >> AT_L44_CHUNK_BITS][n & (AT_L44_CHUNK_NODES - 1)];
}

// ---------------------------------------------------------------------------
// Creation and release

// An empty object with room for n states: no states, no alphabet, reference
// count 0, owner tag 0, new one-band props with the tree flag set. Null when
// the memory could not be had (memory hook).
AT_L44 *init_at_l44(uint32_t n);
// The same with node recycling on; the pool (may be null) belongs to the
// object from now on and is released with it.
AT_L44 *init_with_fbmr_at_l44(uint32_t n, fbmr *pool);
// Frees everything, the alphabet outright (its freeO, else its rmO), whatever
// the counts. Nothing for null.
void free_at_l44(AT_L44 *aut);
// Release for the tag: below 2 references (and the owner's tag) everything
// is freed, the alphabet released with the object's owner tag; else one
// reference dropped when the tag is the owner's.
void rm_at_l44(AT_L44 *aut, int32_t tag);
// Props cleared, every state record reset, every node forgotten, 0 states,
// 0 transitions; capacity and alphabet kept. 0.
int32_t clear_at_l44(AT_L44 *aut);
// Holds the alphabet (one reference when its owner tag is 0) after
// releasing the one held (its rmO with the object's owner tag). The same
// alphabet again changes nothing.
void set_alph_o_at_l44(AT_L44 *aut, ALPH_O *alph);
// When both the given and the held alphabet are STRING alphabets and
// differ, every label is recoded through its text into the given one
// (added when absent), which is then held in place of the old. Otherwise
// nothing. 0.
int32_t make_alph_agree_at_l44(AT_L44 *aut, ALPH_O *alph);

// ---------------------------------------------------------------------------
// States and transitions

// Appends a state (type 0, no list) and answers the new number of states.
// The table doubles first when the new count would reach the capacity (a
// capacity of 0 becomes 10). 0 with nothing added when the memory could not
// be had (memory hook).
uint32_t add_state_at_l44(AT_L44 *aut);
// Room for n states. Below the number of states: the two warning lines
// ("WARNING adjust_to_size_atl13 0.\n", "I can't make the size of the
// automaton smaller than the number of states + 1.\n") on the standard error
// stream and nothing changed; at or below the capacity: nothing. 1, or 0
// when the memory could not be had (memory hook; nothing changed).
int32_t adjust_to_size_at_l44(AT_L44 *aut, uint32_t n);
// A new node (label, arrival) linked into the state's list after every node
// whose label is lower or equal (unsigned); counted. Its number, or 0 when
// no node could be had (memory hook, or the node table is full: level 0).
uint32_t add_tr_at_l44_ordered(AT_L44 *aut, uint32_t state, uint32_t label, uint32_t arrival);
// The first node of the state's list with exactly that label, 0 when none.
// Long lists are looked up through an index of one state at a time.
uint32_t find_label_at_l44(AT_L44 *aut, uint32_t state, uint32_t label);
// The node after `node` in its list with that label, 0 when none.
uint32_t next_label_at_l44(AT_L44 *aut, uint32_t node, uint32_t label);
// Changes a node's label in place; the lists are no longer known sorted.
void set_label_at_l44(AT_L44 *aut, uint32_t node, uint32_t label);
// Unlinks the state's first node (previous 0) or the node after `previous`
// (the state may then be given as 100000000 when unknown); the node is
// counted out (and recycled when the object recycles). The node that
// followed it, 0 when none.
uint32_t unlink_node_at_l44(AT_L44 *aut, uint32_t state, uint32_t previous);
// Unlinks every node of the state's list; they are counted out (and
// recycled when the object recycles). The number of nodes removed.
uint32_t clear_list_at_l44(AT_L44 *aut, uint32_t state);
// The last node of the state's list, 0 when it is empty.
uint32_t last_node_at_l44(AT_L44 *aut, uint32_t state);
// Drops the label index (after lists were relinked by other means).
void forget_index_at_l44(AT_L44 *aut);
// Readies the object for look-ups from several threads at once: the
// longest sorted list (64 nodes or more) gets its label index now, and
// look-ups stop changing the index, so that they only read the object.
// Results are those of any look-up; the next change of the object ends
// it. 1.
int32_t share_at_l44(AT_L44 *aut);
// Sorts every list of two or more nodes by label (unsigned, ascending; equal
// labels may change places) and relinks it. 0.
int32_t order_transitions_at_l44(AT_L44 *aut);

// ---------------------------------------------------------------------------
// Paths

// Adds the labels (ended by 100000001) from the start state, following the
// first node of each label while one exists, and gives the last state the
// value. An empty sequence changes nothing. A path that exists already takes
// the value when its type is 0; with another non-zero type it conflicts: the
// message ("The automaton already contains a path labeled \"%s\", but the
// number associated to the terminal number (%u) is incompatible with the new
// one (%u).\n" with each label's text followed by "/", or "... labeled %u,
// ..." with the first label's number when there is no alphabet) ends the
// process (kx_end_process); when the hook returns the old type stays and 0
// is answered. 1 otherwise.
int32_t add_path_tree_at_l44(AT_L44 *aut, uint32_t start, const uint32_t *labels, int32_t value);
// The UCS-2 text (ended by a 0 unit), one label per code unit.
int32_t add_ustr_at_l44(AT_L44 *aut, uint32_t start, const uint16_t *text, int32_t value);
// The byte text cut at the separator, each piece numbered in the object's
// alphabet (added when absent). Two adjacent separators give an empty piece;
// a separator at the very end adds nothing. The text is left as it was. 0
// without an alphabet (reported), else as add_path_tree_at_l44.
int32_t add_path_string_at_l44(AT_L44 *aut, uint32_t start, const char *text, char separator,
                               int32_t value);
// Empties the object and builds the linear path 0 -> 1 -> ... of the text's
// pieces, each numbered in the alphabet (added when absent); runs of
// separators count as one, a separator at the very start gives an empty
// first piece. The last state gets type 5 (an empty text: state 0 alone,
// type 5). The buffer (at least as long as the text plus one) receives each
// piece in turn. 0, or -1 without an alphabet (reported).
int32_t line_to_at_l44(AT_L44 *aut, const char *text, char separator, char *buffer);
// The same linear path into the given object (emptied first) or into a new
// one of capacity 1000; here every separator ends a piece, so two adjacent
// ones give an empty piece. The object holds the alphabet by the rule of
// set_alph_o_at_l44. The object, or null when none could be made.
AT_L44 *string_to_at_l44(AT_L44 *aut, const char *text, char separator, ALPH_O *alph);

// ---------------------------------------------------------------------------
// Operations through the FSOBJECT view (at_l44_fso.h)

// Minimises in place (gmnm_fso): states that lose their class stay,
// unreachable. The flag is passed on.
void gmnm_at_l44(AT_L44 *aut, int32_t flag, plmr *region1, plmr *region2, lset *labels);
// The determinised source written into dest (emptied; it takes the source's
// alphabet when it has none) or into a new object sharing the source's
// alphabet; props copied from the source. The result, or null.
AT_L44 *det_at_l44(AT_L44 *dest, AT_L44 *src);
// The paths of minimal cost (the cost label n on band 0) as a new object
// sharing the alphabet; null when none could be made.
AT_L44 *best_paths_at_l44(AT_L44 *aut, uint32_t n);
void best_paths_at_l44_buff(AT_L44 *dest, AT_L44 *src, uint32_t n, dl_tab *costs, lset *pairs);
// Every path from state 0, one line each.
void lst_path_at_l44(FILE *stream, AT_L44 *aut);
// The same states, types and lists (labels = letters); no alphabet, fresh
// props. Null for a null source.
AT_L44 *at_l13_to_at_l44(const AT_L13 *source);
// The props' check; 1.
int32_t assert_specific_at_l44(const AT_L44 *aut);
// assert_specific_at_l44, then the common FSOBJECT check on a temporary
// wrapper; 1.
int32_t assert_struct_at_l44(AT_L44 *aut);

// ---------------------------------------------------------------------------
// Files and display. File: header (106, 649345), 8533 and the alphabet block
// or 0, the props block, the number of states, the number of transitions,
// the capacity, then per state its type, a (label, arrival) pair per node in
// list order and 100000001.

int32_t write_at_l44(FILE *stream, const AT_L44 *aut);
// Reads that file. A header of another type: "Incorrect object type\n" ends
// the process (kx_end_process) and null is answered. A file that ends
// early, an arrival beyond the states or an alphabet that cannot be read
// gives "Bad AT_L44 in file." (level 0) and null. Pairs are inserted in
// order, so lists come back sorted; the transition count is counted anew.
AT_L44 *read_at_l44(FILE *stream);
// Title, props (levels 0 and 3), counts (levels 0 to 2), states (0 and 1).
void display_at_l44(FILE *stream, const AT_L44 *aut, int32_t level);
void display_at_l44_std(const AT_L44 *aut, int32_t level);
