// TR_L143: the editable two-band transducer. Band 0 carries input bytes,
// band 1 32-bit output labels whose meaning the output type gives (a byte,
// a number, a string of an output dictionary, a label of an output ALPH_O).
// States are numbered from 0 (the start state); a transition cell keeps its
// input byte and destination in one word (byte << 24 | destination), so
// destinations have 24 bits and at most 16,777,215 states exist.
//
// Each state's cells form one list sorted by (input byte, output), both
// unsigned; equal keys keep their insertion order, and a state never holds
// the same (input, output, destination) twice. Cells and rho-list nodes come
// from the transducer's region and are never freed singly.
//
// Rho lists: per state and band, the final outputs a path ending there still
// emits (band 1 for the final outputs of a terminal state).
#pragma once

#include <cstdint>
#include <cstdio>

struct props;  // fst/props.h
struct plmr;   // foundation/plmr.h
struct llist;  // foundation/llist.h
struct ALPH_O; // fst/alph_o.h

constexpr uint32_t TR_L143_MAX_STATES = 16777215;  // destinations are 24-bit
constexpr uint32_t TR_L143_POOL_BLOCK = 10000;
constexpr int32_t TR_L143_FINAL = 5;

// Output types.
constexpr int32_t TR_L143_OUT_CHAR = 72923;
constexpr int32_t TR_L143_OUT_INT = 77927;
constexpr int32_t TR_L143_OUT_STRING = 9977;
constexpr int32_t TR_L143_OUT_ALPH = 8533;

struct cell_tr_l143 {
  uint32_t value;       // input byte << 24 | destination
  uint32_t output;      // band-1 label
  cell_tr_l143 *next;   // next cell of the state, or null
};

struct state_tr_l143 {
  int32_t type;          // 0 not terminal
  cell_tr_l143 *first;   // first cell, or null
};

struct TR_L143 {
  int32_t ref_count;
  int32_t owner_tag;
  props *prop;              // two bands, owned
  uint32_t nb_states;
  uint32_t nb_trans;        // cells in all lists
  state_tr_l143 *state;     // `size` records; those at or above nb_states are empty
  uint32_t size;            // capacity, kept above nb_states once a state exists
  plmr *pool;               // cells and rho nodes
  llist **rho[2];           // per band, `size` list heads
  int32_t output_type;      // TR_L143_OUT_*
  ALPH_O *out_alph;         // for TR_L143_OUT_ALPH; owned reference
  void *out_dic;            // for TR_L143_OUT_STRING (string dictionary); owned reference
};

// ---------------------------------------------------------------------------
// Cells

inline uint32_t cel_g1_l143(const cell_tr_l143 *c) { return c->value >> 24; }
inline uint32_t cel_d_l143(const cell_tr_l143 *c) { return c->value & 0xFFFFFF; }
inline uint32_t cel_g_143(const cell_tr_l143 *c) { return cel_g1_l143(c); }
inline uint32_t cel_d_143(const cell_tr_l143 *c) { return cel_d_l143(c); }
inline void set_cel_d_l143(cell_tr_l143 *c, uint32_t d) { c->value = (c->value & 0xFF000000u) | (d & 0xFFFFFF); }
inline void set_cel_g1_l143(cell_tr_l143 *c, uint32_t g) { c->value = (g & 0xFF) << 24 | (c->value & 0xFFFFFF); }
// 1 when the cell's key (input byte, output) is greater than the given one,
// -1 when smaller, 0 when equal.
int cell_tr_l143_cmp(const cell_tr_l143 *c, uint32_t input, uint32_t output);
// Reverses the list at *head in place.
void reverse_cell_tr_l143(cell_tr_l143 **head);
// Frees a list of heap cells and empties its head.
void det_cell_tr_l143(cell_tr_l143 **head);
// A new cell (a copy of `cell`) pushed at the head of *list, from the region
// when given, else the heap. Null when no memory could be had.
cell_tr_l143 *add_elt_cell_tr_l143(cell_tr_l143 **list, uint32_t input, uint32_t output,
                                   uint32_t destination, plmr *region);
cell_tr_l143 *add_elt_cp_cell_tr_l143(cell_tr_l143 **list, const cell_tr_l143 *cell, plmr *region);

// ---------------------------------------------------------------------------
// Creation and release

// An empty transducer with a state table of `capacity` empty records: fresh
// two-band props, output type CHAR. Null when memory could not be had.
TR_L143 *init_tr_l143(uint32_t capacity);
// Null when flag is 0; else an empty transducer with the model's capacity,
// a copy of its props, its output type and (with a reference) its output
// alphabet.
TR_L143 *init_tr_l143_from_model(const TR_L143 *model, int32_t flag);
// For the owner's tag: frees everything below 2 references, else drops one.
void rm_tr_l143(TR_L143 *tr, int32_t tag);
// Frees everything whatever the counts.
void free_tr_l143(TR_L143 *tr);
// No states, no transitions, empty rho lists, fresh props; capacity and
// output type kept.
void clear_tr_l143(TR_L143 *tr);

// Appends an empty state; answers the new number of states (the new state is
// that minus 1). Refused at TR_L143_MAX_STATES states ("Reached the maximum
// number of states in TR_L143 (3 bytes).", level 0) and when the table cannot
// grow ("error 1 add_state_trl143.\nI cannot allocate the memory necessary for
// this function, malloc returns NULL.\n", level 0): 0, nothing added.
uint32_t add_state_tr_l143(TR_L143 *tr);
// Room for n states in the state table and both rho arrays; nothing when the
// capacity is already at least n. 1, or 0 after the growth error above.
int32_t adjust_to_size_trl143(TR_L143 *tr, uint32_t n);
// Inserts (input, output, destination) at its sorted place in the state's
// list and counts it; the existing cell when the same transition is there.
// Null when the destination does not fit 24 bits (reported) or no cell
// could be had.
cell_tr_l143 *add_tr_trl143_ordered(TR_L143 *tr, uint32_t state, uint32_t input, uint32_t output,
                                    uint32_t destination);
int32_t trans_ordered_at_state_tr_l143(const TR_L143 *tr, uint32_t state);
int32_t are_trans_ordered_tr_l143(const TR_L143 *tr);

// Rebuilds tr as the numbering transducer of an acyclic AT_L13 (struct
// AT_L13): the outputs along an accepted word sum to its rank among the
// acceptor's words in list order. 0 with a warning ("The input automaton
// should be acyclic.\n") and tr untouched when the acceptor's props do not
// say acyclic; 1 otherwise.
struct AT_L13;
int32_t order_atl13_trl143(TR_L143 *tr, const AT_L13 *acceptor);

// Final outputs into transitions: a new terminal state F; every terminal
// state below F becomes non-terminal with a transition (letter, m, F) per
// value m of its band-1 rho list, or (letter, filler, F) when it is empty.
// Answers F (0 when F is state 0, nothing changed but the new state).
uint32_t desub_tr_l143(TR_L143 *tr, uint32_t letter);
// Keeps the first value of each terminal state's rho list on the band; the
// band's P becomes 1.
void mkfunc_tr_l143(TR_L143 *tr, uint32_t band);
// The smallest free label of a band (see the file's comment); 100000000 when
// there is none.
uint32_t unused_char(const TR_L143 *tr, uint32_t band);

// Keeps the states reachable from state 0, renumbered in their order; the
// transition count and each kept state's rho lists follow. 1, or 0 when
// memory could not be had (tr unchanged).
int32_t prune_tr_l143(TR_L143 *tr);

// File form: header (106, 154), props, n, transitions, capacity, states
// (type, cells as two words each, 100000001, band-0 then band-1 rho list as
// count and values), output type (nothing follows for CHAR and INT; the
// other types write their output object).
int32_t write_tr_l143(FILE *stream, const TR_L143 *tr);
// Reads that form. Another header: "Incorrect object type\n" (process end).
// Counts, destinations, capacity and list lengths are checked against the
// stream and each other: "Bad TR_L143 in file." (level 0) and null.
TR_L143 *read_tr_l143(FILE *stream);

uint64_t mem_tr_l143(const TR_L143 *tr);
int32_t assert_specific_tr_l143(const TR_L143 *tr);
