// AT_LT12: a small editable acceptor with byte letters and 16-bit state
// numbers whose final states carry a value (a byte, a 16-bit number, an
// int32 or a float), layout type 20394, one band. Transitions live in flat
// cell arrays: a state's transitions are runs of consecutive cells, each run
// ended by a cell whose letter is the separator letter and whose link names
// the state's next run (0 after the last). Adding to the state last touched
// costs one cell; adding to another state opens a new run.
//
// Limits: states are numbered 0 to 65,535, a link names a cell below
// 65,536, and kinds 2 and 3 hold at most 65,535 values. What would pass a
// limit is refused with an error, never wrapped; so is a transition on the
// separator letter, which the cells cannot hold.
#pragma once

#include <cstdint>
#include <cstdio>

struct props;     // fst/props.h
struct d_string;  // foundation/d_string.h
struct AT_L13;    // fst/layouts/at_l13.h
struct FSOBJECT;  // fst/fsobject.h

constexpr uint32_t AT_LT12_MAX_STATES = 65536;
constexpr uint32_t AT_LT12_MAX_LINK = 65535;
constexpr uint32_t AT_LT12_NONE = 100000000;

// Value kinds.
constexpr uint32_t AT_LT12_BYTE = 0;
constexpr uint32_t AT_LT12_SHORT = 1;
constexpr uint32_t AT_LT12_LONG = 2;
constexpr uint32_t AT_LT12_FLOAT = 3;

struct AT_LT12 {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_states;
  uint32_t nb_trans;
  props *prop;              // one band
  uint32_t *first;          // per state its first cell, 0 when none
  uint32_t state_capacity;
  uint32_t last_state;      // the state whose run ends the used cells, or AT_LT12_NONE
  uint32_t last_cell;       // the last used cell (a run end); 1 when none is used
  uint8_t *letters;         // per cell
  uint8_t separator;        // letter of a run end
  uint16_t *links;          // per cell: destination, or (run end) next run
  uint32_t cell_capacity;
  uint32_t kind;            // AT_LT12_BYTE .. AT_LT12_FLOAT
  uint16_t *slots;          // kinds 1 to 3, per state
  uint32_t slot_capacity;
  uint32_t next_value;      // kinds 2 and 3: next free index of the value table
  int32_t *ints;            // kind 2
  uint32_t int_capacity;
  float *floats;            // kind 3
  uint32_t float_capacity;
  uint8_t *type_bytes;      // kind 0, per state
  uint32_t type_byte_capacity;
};

// An empty object of the value kind (capacities 5000 states and cells, 200
// values). Another kind prints "Unknown type.\n" on the error stream and
// gives an object without values.
AT_LT12 *init_at_lt12(uint32_t kind);
// At reference count 1 or less frees everything; else drops one reference
// when the tag is the owner's.
void rm_at_lt12(AT_LT12 *aut, int32_t tag);
// Empties the object, keeping its capacities and value kind.
void clear_at_lt12(AT_LT12 *aut);
uint64_t mem_at_lt12(const AT_LT12 *aut);

// Appends a state without transitions or value; the new number of states.
// 0, nothing added, at 65,536 states ("AT_LT12 holds at most 65536
// states\n", level 0).
uint32_t add_state_at_lt12(AT_LT12 *aut);
// Appends a transition to the state's transitions. 1; 0, nothing added, for
// a letter equal to the separator ("AT_LT12 cannot hold a transition on its
// separator letter %u\n"), a state or destination above 65,535 ("AT_LT12
// state numbers stop at 65535 (%u)\n") or a new run that no link can reach
// ("AT_LT12 cells beyond 65535 cannot be linked\n"), all level 0.
int32_t add_tr_at_lt12(AT_LT12 *aut, uint32_t state, uint32_t letter, uint32_t destination);
// Values of kind 2 and kind 3 objects: zero clears the state's value (the
// state becomes non-final); a state with a value has its entry overwritten,
// another takes the next index. 1; 0 for another kind or when the table
// is full ("AT_LT12 holds at most 65535 values\n", level 0).
int32_t set_long_type_at_lt12(AT_LT12 *aut, uint32_t state, int32_t value);
int32_t set_float_type_at_lt12(AT_LT12 *aut, uint32_t state, float value);
// A kind 3 value given as its bit pattern (0 clears): any pattern, -0.0 and
// NaNs included, reads back unchanged.
int32_t set_float_bits_at_lt12(AT_LT12 *aut, uint32_t state, uint32_t bits);
// The state's value word (the byte, the 16-bit number, the int32, or the
// float's bit pattern); 0 when the state is not final.
uint32_t state_value_at_lt12(const AT_LT12 *aut, uint32_t state);

// The state's first transition cell (following links over empty runs), 0
// when none; the transition cell after `cell` in its state, 0 when none.
uint32_t first_cell_at_lt12(const AT_LT12 *aut, uint32_t state);
uint32_t next_cell_at_lt12(const AT_LT12 *aut, uint32_t cell);

// Sorts the cells of each state's first run by letter; later runs stay.
void order_transitions_at_lt12(AT_LT12 *aut);

// An AT_LT12 of kind 2 holding the acceptor (the state types as values).
// Null, after its message (level 0), for more than 65,536 states or a
// transition on letter 0, the separator letter.
AT_LT12 *at_l13_to_at_lt12(const AT_L13 *source);
// An AT_L13 holding the object (kind 3 values as their bit patterns).
AT_L13 *at_lt12_to_at_l13(AT_LT12 *aut);

// ---------------------------------------------------------------------------
// Paths: a depth-first walk over every path from a start state, each state's
// transitions in cell order; a final state is reported before any longer
// path through it.

struct path_at_lt12 {
  uint16_t *states;   // per step, the state it leaves
  uint32_t *cells;    // per step, the cell taken
  uint8_t *letters;   // per step, followed by a NUL
  uint32_t length;
  uint32_t capacity;
  uint32_t start;     // the start state of the walk
};

path_at_lt12 *init_path_at_lt12(uint32_t capacity);
void clear_path_at_lt12(path_at_lt12 *path);
void free_path_at_lt12(path_at_lt12 *path);
uint64_t mem_path_at_lt12(const path_at_lt12 *path);
// Grows the three arrays to size + size/2 entries when the capacity is
// below size.
int32_t adapt_size_path_at_lt12(path_at_lt12 *path, uint32_t size);
// The first path from the start state: the final state's value word (the
// state in *final_state when given), or 100000000 when the walk ends on a
// state that is not final.
uint32_t first_path_at_lt12(path_at_lt12 *path, const AT_LT12 *aut, uint32_t start,
                            uint32_t *final_state);
// The next path: its value word; 100000000 with length 0 once every path
// has been given (with length above 0 on a dead end of an unpruned object).
uint32_t next_path_at_lt12(path_at_lt12 *path, const AT_LT12 *aut);
// The path's letters into the string, without the props' band-0 epsilon.
void dsprint_path_at_lt12(d_string *string, const path_at_lt12 *path, const AT_LT12 *aut);
// Every accepted word from state 0, "%s\n" each.
void display_path_at_lt12(FILE *stream, const AT_LT12 *aut);
// Checks each step against the cells (level 0 reports); 1.
int32_t is_path_in_at_lt12(const path_at_lt12 *path, const AT_LT12 *aut);

// ---------------------------------------------------------------------------
// Files: the body (type 20394, counts, props, every array at its
// capacity, the values by kind); save/load put the header (106, 20394)
// first.
int32_t write_at_lt12(FILE *stream, const AT_LT12 *aut);
// "Incorrect object type (%u)\n" for another type, "Bad AT_LT12 in file."
// for a body that ends early or whose tables do not hold together (counts
// beyond capacities, cells or links outside the arrays, runs that do not
// end, destinations beyond the states, value indexes beyond the table): null.
AT_LT12 *read_at_lt12(FILE *stream);
// "%s: cannot open file for writing\n" when the file cannot be made: 0.
int32_t save_at_lt12(const char *path, const AT_LT12 *aut);
// "%s: cannot open file\n", "%s: incorrect file type (%u)\n": null.
AT_LT12 *load_at_lt12(const char *path);

// "Automaton of type AT_LT12.\n", then the generic display in mode 1.
void display_at_lt12(FILE *stream, AT_LT12 *aut);
void display_at_lt12_std(AT_LT12 *aut);
// Walks every state's runs to their end (bounded by the cells); 1.
int32_t assert_specific_at_lt12(const AT_LT12 *aut);
// The generic check on a temporary wrapper, then the walk; 1.
int32_t assert_struct_at_lt12(AT_LT12 *aut);

// ---------------------------------------------------------------------------
// The FSOBJECT adapter (type 20394). The cursor is a cell index (4 bytes).
FSOBJECT *at_lt12_to_fsobject(AT_LT12 *aut);
FSOBJECT *init_fso_at_lt12();
