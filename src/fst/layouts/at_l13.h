// AT_L13: the editable byte acceptor. Letters are bytes, states are
// numbered with at most 3 bytes (destinations take the low 24 bits of a
// cell), and each state keeps its outgoing transitions in a singly linked
// list of cells sorted by letter.
//
// Storage:
// - `state`: one record per state (type, head of the list); the table holds
//   `size` records, of which states 0 to nb_states - 1 are in use. Records
//   beyond nb_states are set when their state is added.
// - Cells live in the cell table: chunks of AT_L13_CHUNK_CELLS cells taken
//   from the region `pool`, numbered from 1 in order of creation (0 means
//   "none"). A cell's number is also its handle in the old FSOBJECT
//   interface. Cells never move and are never freed singly: a deleted cell
//   stays in the table until the automaton is cleared or freed.
// - The list of a state runs from `first` through each cell's `next`.
// - The last ordered insertion is remembered (`hint_*`), so that a run of
//   insertions into one state need not walk its list from the head each
//   time: it walks on from the cell placed last, and once a run meets a long
//   sorted list it indexes the last cell of each letter (`last_of_letter`)
//   and links each new cell without a walk. The hint holds only while that
//   cell is still the last one taken and no cell has been unlinked since (the
//   transition count is unchanged); code that relinks lists in other ways
//   calls forget_hint_at_l13.
//
// Limits: at most 16,777,215 states; at most 4,294,967,294 cells.
#pragma once

#include <cstdint>
#include <cstdio>

struct props;  // fst/props.h
struct plmr;   // foundation/plmr.h

constexpr uint32_t AT_L13_MAX_STATES = 16777215;
constexpr uint32_t MAX_AT_L13_STATES = 1000000000;
constexpr uint32_t AT_L13_POOL_BLOCK = 160000;
constexpr uint32_t AT_L13_CHUNK_BITS = 14;
constexpr uint32_t AT_L13_CHUNK_CELLS = 1u << AT_L13_CHUNK_BITS;
constexpr int32_t AT_L13_FINAL = 5;  // the type the layout's own builders give final states

struct state_at_l13 {
  int32_t type;    // 0 not final; any other value: final, and its value
  uint32_t first;  // first cell of the list, 0 when none
};

struct cell_at_l13 {
  uint32_t value;  // letter << 24 | destination
  uint32_t next;   // next cell of the list, 0 at the end
};

struct AT_L13 {
  int32_t ref_count;
  int32_t owner_tag;
  props *prop;            // one band, owned
  uint32_t nb_states;
  uint32_t nb_trans;      // cells reachable from the heads
  state_at_l13 *state;    // `size` records
  uint32_t size;          // capacity of the state table
  plmr *pool;             // the region the cell chunks come from
  cell_at_l13 **chunks;   // the cell table
  uint32_t nb_chunks;     // chunks taken
  uint32_t chunk_room;    // room in `chunks`
  uint32_t nb_cells;      // cell numbers given out, counting the unused cell 0
  uint32_t hint_state;    // state of the last ordered insertion
  uint32_t hint_cell;     // the cell it placed, 0 when none
  uint32_t hint_trans;    // the transition count just after it
  uint32_t *last_of_letter;  // 256 cells of hint_state, 0 for none; null until needed
  bool hint_indexed;      // last_of_letter describes hint_state's (sorted) list
};

// Forgets the last ordered insertion: to be called by whatever relinks cells,
// moves state records or changes letters other than through
// add_tr_atl13_ordered.
inline void forget_hint_at_l13(AT_L13 *aut) {
  aut->hint_cell = 0;
  aut->hint_indexed = false;
}

// ---------------------------------------------------------------------------
// Cells

inline cell_at_l13 *cell_at_l13_of(const AT_L13 *aut, uint32_t n) {
  return &aut->chunks[n >> AT_L13_CHUNK_BITS][n & (AT_L13_CHUNK_CELLS - 1)];
}
// Letter (high byte) and destination (low 24 bits) of a cell value.
inline uint32_t cel_g_13(uint32_t value) { return value >> 24; }
inline uint32_t cel_d_13(uint32_t value) { return value & 0xFFFFFF; }
inline uint32_t set_cel_g_13(uint32_t value, uint32_t letter) {
  return (letter & 0xFF) << 24 | (value & 0xFFFFFF);
}
inline uint32_t set_cel_d_13(uint32_t value, uint32_t destination) {
  return (value & 0xFF000000u) | (destination & 0xFFFFFF);
}
// Reverses the list that starts at *head in place.
void reverse_cell_at_l13(AT_L13 *aut, uint32_t *head);
// A new cell holding the value (not linked, not counted), or 0 when the
// memory could not be had (memory hook) or the table is full (level 0).
uint32_t new_cell_at_l13(AT_L13 *aut, uint32_t value);

// ---------------------------------------------------------------------------
// Creation, emptying, release

// An empty automaton with room for n states: no states, reference count 0,
// owner tag 0, new props (one band; deterministic, pruned, tree, acyclic,
// minimal and band-0 subsequential set to 1), a new pool. n of 16,777,216 or
// more is refused ("Number of states %d is greater than 16777216 which is
// the maximum of AT_L13. Please use AT_L44\n", level 0): null.
AT_L13 *init_at_l13(uint32_t n);
// No states and no cells; capacity and the pool's blocks are kept; the six
// props flags above are set again. 0.
int32_t clear_at_l13(AT_L13 *aut);
// Only the props part of clear_at_l13.
void clear_props_at_l13(AT_L13 *aut);
// For the owner's tag: frees everything below 2 references, else drops one.
// Other tags: nothing.
void rm_at_l13(AT_L13 *aut, int32_t tag);
// Frees everything whatever the counts.
void free_at_l13(AT_L13 *aut);

// ---------------------------------------------------------------------------
// States

// Appends a state (type 0, no transitions) and answers the new number of
// states (the new state is that minus 1). The table grows before its last
// record is used: to 10 records from 0, else doubling. At 16,777,215 states
// "Reached the maximum number of states in AT_L13 (3 bytes). Please use
// AT_L44." is reported (level 0); that, or memory the hook could not give,
// answers 0 with nothing added.
uint32_t add_state_atl13(AT_L13 *aut);
// Room for n states. Below nb_states: a warning and nothing; at or below the
// capacity: nothing. 1, or 0 when the memory could not be had (the memory
// hook has been told; nothing changed).
int32_t adjust_to_size_atl13(AT_L13 *aut, uint32_t n);
// Sets nb_states to n (at most the capacity), giving states beyond the old
// count type 0 and no transitions. 1, or 0 when n exceeds the capacity.
int32_t set_nb_states_at_l13(AT_L13 *aut, uint32_t n);

// ---------------------------------------------------------------------------
// Transitions

// Inserts letter << 24 | (destination & 0xFFFFFF) into the state's list
// after every cell with a smaller or equal letter; counts it. The new cell,
// or 0 when no cell could be had.
uint32_t add_tr_atl13_ordered(AT_L13 *aut, uint32_t state, uint32_t letter, uint32_t destination);
// 1 when every list is sorted by non-decreasing letter; else 0 with the
// first unsorted state written out.
int32_t is_trans_ordered_l13(const AT_L13 *aut, uint32_t *state);
int32_t is_trans_of_state_ordered_at_l13(const AT_L13 *aut, uint32_t state);
// 1 when the props do not claim ordered transitions, or every list is
// sorted; else prints "The transitions should be ordered and it is not the
// case at the state number %d.\n" on the standard error stream and answers 0.
int32_t check_prop_at_l13(const AT_L13 *aut);

// ---------------------------------------------------------------------------
// Words

// Adds the byte string as a path from the state: existing cells are
// followed (the first with the letter), the rest becomes a new branch, and
// the last state takes the type. A word that already ends at a final state
// of another type is reported ("The automaton contains a path labeled
// \"%s\", associated with a terminal state of type %d, which is incompatible
// with the new one (%d).\n", level 0) and keeps the old type. The props
// minimal flag becomes 0 in every case. 1, or 0 after a report.
int32_t add_path_tree_atl13(AT_L13 *aut, uint32_t state, const char *string, int32_t type);
// The same over `length` bytes (zero bytes included).
int32_t add_path_tree_len_atl13(AT_L13 *aut, uint32_t state, const char *string,
                                uint32_t length, int32_t type);

// ---------------------------------------------------------------------------
// Files. Block: header (106, 24), the props block, nb_states, the
// transition count, the capacity, then per state its type, its cells in
// list order (letter << 24 | destination) and 100000001.

int32_t write_at_l13(FILE *stream, const AT_L13 *aut);
// Reads a block. A header type other than 24 ("Incorrect object type\n") or
// a state count above 16,777,216 ("nb_states doesn't fit on three bytes,
// please use AT_L44 instead.") ends the process in a command-line tool
// (level 0 through the error hook) and answers null. A capacity above
// 16,777,215 is read as 16,777,215. A block that ends early, a state count
// above the capacity, a destination beyond the states or a transition count
// that differs from the cells read gives "Bad AT_L13 in file." (level 0)
// and null.
AT_L13 *read_at_l13(FILE *stream);
// The header (106, 24), then the block (so the header appears twice).
// "%s: cannot open file\n" (level 0) when the path cannot be opened. 1 on
// success.
int32_t save_at_l13(const char *path, const AT_L13 *aut);
// Reads what save_at_l13 wrote; "%s: incorrect file type\n" for another
// header type. Null on any failure; the file is always closed.
AT_L13 *load_at_l13(const char *path);

// ---------------------------------------------------------------------------
// Displays

// "AUTOMATON OF TYPE AT_L13.\n\n"; modes 0 and 3 the props; modes up to 2
// the counts; modes 0 and 1 the states with their cells.
void display_at_l13(FILE *stream, const AT_L13 *aut, int32_t mode);
void display_at_l13_std(const AT_L13 *aut, int32_t mode);
// "[%d,%d]:" then "-%c->%d," per cell, then "\n".
void display_state_at_l13(FILE *stream, const AT_L13 *aut, uint32_t state);
// Per state "%d %d", then "%c%d" per cell, then "\n".
void print_string_at_l13(FILE *stream, const AT_L13 *aut);
// Source text of a function of that name recreating the state table
// (capacity, state count, one statement per state type; no transitions).
void pup_2_c_at_l13(FILE *stream, const AT_L13 *aut, const char *name);
void atl13__struc_rec_2_c();

// ---------------------------------------------------------------------------
// Size and checks

// Bytes used: the pool, the props, the state table, the cell table, the
// letter index of a run of insertions when one was made, and the
// record.
uint64_t mem_at_l13(const AT_L13 *aut);
// The props' and the pool's own checks; 1.
int32_t assert_specific_at_l13(const AT_L13 *aut);
// assert_specific_at_l13, then the common FSOBJECT check through a
// temporary wrapper; the reference count is the same afterwards. 1.
int32_t assert_struct_at_l13(AT_L13 *aut);
// A process-wide counter that no operation increments.
uint32_t get_call_to_double_buff_cell_at_l13();
void reset_call_to_double_buff_cell_at_l13();
