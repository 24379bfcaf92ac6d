// MUL_L4: the editable layout of objects with any number of bands whose
// labels are 32-bit numbers (acceptors, transducers, multi-tape automata).
// Every transition carries one label per band and a destination; every
// state carries a type and, per band, a small set of final outputs (its rho
// set, filled by sequentialisation).
//
// Storage:
// - `state`: one record per allocated state (type, head of its list); the
//   table holds `capacity` records of which 0 .. nb_states - 1 are in use.
// - Transition nodes and their label vectors (n labels, then the
//   destination) live in the region and die with it: unlinking a node frees
//   nothing.
// - Lists are kept in non-decreasing order of their label vectors (band 0
//   first, each label unsigned); equal vectors keep their order of arrival,
//   and no state holds two transitions with equal labels and destination.
// - Rho sets: per band, per state, the number of the first cell of a list of
//   values (newest first, no repeats) in the object's rho cell table. Cells
//   are numbered from 1 so that a 32-bit position names one: firstRho and
//   nextRho hand out these numbers, 100000000 ending the walk.
//
// Alphabets present are held with one reference each (when their owner tag
// is 0) and released with the object's owner tag.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;    // fst/alph_o.h
struct props;     // fst/props.h
struct plmr;      // foundation/plmr.h
struct lset;      // foundation/lset.h
struct FSOBJECT;  // fst/fsobject.h

constexpr int32_t MUL_L4_FILE_TYPE = 17765;
// The first block of an object's region.
constexpr uint32_t MUL_L4_REGION_BYTES = 10000;
// A file's capacity is believed up to this many states divided by its band
// count (or the file's own state count when larger); bands up to this many.
constexpr uint32_t MUL_L4_READ_CAPACITY_LIMIT = 1u << 22;
constexpr uint32_t MUL_L4_MAX_BANDS = 1024;

struct node_mul_l4 {
  uint32_t *labels;   // n labels, then the destination
  node_mul_l4 *next;  // null at the end of the state's list
};

struct state_mul_l4 {
  int32_t type;        // 0 not final; any other value: final, and its value
  node_mul_l4 *first;  // null when the state has no transition
};

struct rho_cell_mul_l4 {
  uint32_t value;
  uint32_t next;  // the next cell's number, 0 at the end
};

struct MUL_L4 {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_trans;
  uint32_t bands;         // n, fixed at creation
  ALPH_O **alph;          // n entries, each null or held
  props *prop;            // n bands, owned
  uint32_t nb_states;
  state_mul_l4 *state;    // `capacity` records
  uint32_t capacity;
  plmr *region;           // nodes and label vectors
  uint32_t *rho;          // bands × capacity heads (band b, state q at b·capacity + q); 0 empty
  rho_cell_mul_l4 *rho_cells;  // cell table, cell 0 unused
  uint32_t rho_count;     // cells in use, the unused cell 0 included
  uint32_t rho_room;      // cells allocated
  bool relabelled;        // a label changed in place: lists may be out of order until ordered again
};

// ---------------------------------------------------------------------------
// Creation and release

// An empty object: room for `capacity` states, n bands, no alphabet, props
// for n bands with transitions ordered, reference count 0, owner tag 0.
// Null when the memory could not be had (memory hook).
MUL_L4 *init_mul_l4(uint32_t capacity, uint32_t bands);
// With the object's own tag: at one reference or less everything is freed
// (each alphabet released through its rmO with the tag); above, one
// reference dropped. Another tag does nothing.
void rm_mul_l4(MUL_L4 *mul, int32_t tag);
// Everything freed whatever the count; each alphabet released through its
// rmO with the object's owner tag. Nothing for null.
void free_mul_l4(MUL_L4 *mul);
// Props reset, every state's type and list and rho sets emptied, region
// cleared, 0 states and 0 transitions. Capacity, bands and alphabets stay. 0.
int32_t clear_mul_l4(MUL_L4 *mul);
// Holds the alphabet on the band (one reference when its owner tag is 0)
// after releasing the one held (its rmO with the object's owner tag); the
// same alphabet again changes nothing. A band not below n does nothing.
void set_alph_mul_l4(MUL_L4 *mul, uint32_t band, ALPH_O *alph);

// ---------------------------------------------------------------------------
// States, transitions, rho sets

// Appends a state (type 0, no transition, empty rho sets), doubling the
// capacity first when the count would reach it (0 becomes 10). The new
// number of states.
uint32_t add_state_mul_l4(MUL_L4 *mul);
// Room for that many states; rho sets move to the new tables. Below the
// state count: "Cannot reduce automaton capacity to less than the current
// number of states\n" (level 0) and nothing changed; not above the capacity:
// nothing.
void adjust_to_size_mul_l4(MUL_L4 *mul, uint32_t capacity);
// The transition (n labels, destination) put in order into the state's
// list (the state must be below the capacity). An equal transition (labels
// and destination) already there is answered and nothing changes; equal
// labels with another destination go after those already there. Null when
// no memory could be had.
node_mul_l4 *add_tr_mul_l4_ordered(MUL_L4 *mul, uint32_t state, const uint32_t *labels,
                                   uint32_t destination);
// Adds the value to the rho set of the state on the band unless it is
// there already (new values go to the front). 1, or 0 when no cell could be
// had.
int32_t add_rho_mul_l4(MUL_L4 *mul, uint32_t state, uint32_t band, uint32_t value);
// The first cell of the rho set (its value into `value`), 100000000 for an
// empty set; the cell after `position`, 100000000 after the last.
uint32_t first_rho_mul_l4(const MUL_L4 *mul, uint32_t *value, uint32_t state, uint32_t band);
uint32_t next_rho_mul_l4(const MUL_L4 *mul, uint32_t *value, uint32_t position);
// The number of values in the rho set.
uint32_t nb_rho_mul_l4(const MUL_L4 *mul, uint32_t state, uint32_t band);

// ---------------------------------------------------------------------------
// Order, determinism, derived objects

// The order of two label vectors over n bands: 1 first greater, -1 smaller,
// 0 equal (labels unsigned, band 0 first).
int cell_mul_l4_cmp(const uint32_t *a, const uint32_t *b, uint32_t n);
int compare_cell_mul_l4(const node_mul_l4 *a, const node_mul_l4 *b, const MUL_L4 *mul);
// 1 when no state has two transitions with equal labels (every pair
// compared, destinations not); else 0 with that state.
int32_t is_det_mul_l4(const MUL_L4 *mul, uint32_t *state);
// 1 when every list is in order (equal neighbours accepted); else 0 with
// the first state out of order.
int32_t is_trans_ordered_mul_l4(const MUL_L4 *mul, uint32_t *state);
int32_t is_trans_ordered_at_state_mul_l4(const MUL_L4 *mul, uint32_t state);
// Every list put back in order (after labels were changed in place).
void order_transitions_mul_l4(MUL_L4 *mul);
// A new object with bands a and b exchanged (alphabets with them, each
// held), fresh props, no rho sets. A band not below n: "Argument for first
// band is %u, but <mul> only has %u bands (dimensions)\n" (or "second"),
// level 0, null.
MUL_L4 *swb_mul_l4(MUL_L4 *mul, uint32_t a, uint32_t b);
// A new object of the same n bands whose band i (i below count) takes the
// source's band bands[i] (alphabet held, labels); props copied, no rho
// sets. The other bands keep no alphabet and label 0.
MUL_L4 *proj_mul_l4(MUL_L4 *mul, uint32_t count, const uint32_t *bands);

// ---------------------------------------------------------------------------
// Files, display, size

// Header (106, 17765), transition count, n, state count, capacity, n
// alphabet blocks (a band without alphabet is first given a new INT one,
// which the object keeps), the props block, then per state its type, its n
// rho sets (count, values) and its transitions (count, label vectors).
int32_t write_mul_l4(FILE *stream, MUL_L4 *mul);
// Reads that form. Another header: "Incorrect object type\n" ends the
// process (kx_end_process) and null is answered. A file cut short, a count
// the rest of the file cannot hold, a destination beyond the states or an
// alphabet that cannot be read: "Bad MUL_L4 in file." (level 0) and null.
// Transitions are inserted in order (repeats dropped, counted anew).
MUL_L4 *read_mul_l4(FILE *stream);
// "MUL_L4\n", then the object through display_fso in mode 1.
void display_mul_l4(FILE *stream, MUL_L4 *mul);
// Bytes held: record, props, tables, rho cells, region.
int64_t mem_mul_l4(const MUL_L4 *mul);
// The props' and region's checks and the common structure check; 1.
int32_t assert_struct_mul_l4(MUL_L4 *mul);

// ---------------------------------------------------------------------------
// The FSOBJECT view (layout type 17765)

// A record wrapping the object (counts copied); the object gains one
// reference when its owner tag is 0. Null for null.
FSOBJECT *mul_l4_to_fsobject(MUL_L4 *mul);
// A record with these slots and no object yet (its read slot attaches one).
FSOBJECT *init_fso_mul_l4();
// The row entries of the table of layouts.
FSOBJECT *load_bare_mul_l4(FILE *stream);
FSOBJECT *init_shape_mul_l4(uint32_t room, uint32_t bands, ALPH_O *const *alphs);

// Generic operations run on a temporary view of the object.
void gmnm_mul_l4(MUL_L4 *mul, int32_t flag, plmr *region1, plmr *region2, lset *labels);
void lst_paths_mul_l4(FILE *stream, MUL_L4 *mul);
// The union as a new object (null when none could be made).
MUL_L4 *union_mul_l4(MUL_L4 *a, MUL_L4 *b);
// The union of a and b written into a (through a copy of a).
void union_mul_l4_buff(MUL_L4 *a, MUL_L4 *b);
uint32_t isin_mul_l4(const char *string, MUL_L4 *mul, char sep1, char sep2, uint32_t *buffer);
void apply_trans_file_mul_l4(FILE *out, FILE *in, MUL_L4 *mul, uint32_t band, char separator,
                             int32_t echo);
int32_t check_min_mul_l4(uint32_t *later, uint32_t *earlier, MUL_L4 *mul);
// The sequentialisation on the input band (sequ_fso) as a new MUL_L4, or
// null: when it fails, or when the result is of another layout ("The
// sequentialised object is not a MUL_L4 (layout %u).\n", level 0).
MUL_L4 *sequ_mul_l4(MUL_L4 *mul, uint32_t band);
