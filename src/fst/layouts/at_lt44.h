// AT_LT44: a compact one-band acceptor with 32-bit labels and states (layout
// type 9995), built by appending. Every state's transitions are (label,
// arrival) pairs in one integer table, a run per state closed by 100000001;
// runs lie in state order without gaps, so transitions can only be appended
// to the last state. The word-analysis and lattice builders fill small ones
// (start state 0, the final state last) and merge them with the simple
// unions below; the scratch pool `at_lt44_engine` hands them out for reuse.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;    // fst/alph_o.h
struct props;     // fst/props.h
struct plmr;      // foundation/plmr.h
struct dl_tab;    // foundation/tables.h
struct dp_tab;    // foundation/tables.h
struct d_string;  // foundation/d_string.h
struct FSOBJECT;  // fst/fsobject.h

constexpr uint32_t AT_LT44_TYPE = 9995;

struct AT_LT44 {
  int32_t ref_count;
  int32_t owner_tag;        // -1: the head of a relocated image
  ALPH_O *alph;             // held with a reference; none allowed
  props *prop;              // one band; owned
  uint32_t nb_states;
  uint32_t nb_trans;        // pairs
  uint32_t *start;          // per state: where its run begins
  int32_t *trans;           // runs of (label, arrival) pairs closed by 100000001
  uint32_t end;             // index of the last state's closing word
  int32_t *type;            // per state: 0 not final, else its value
  uint32_t state_capacity;  // entries of start and type
  uint32_t trans_capacity;  // words of trans
  plmr *region;             // where a relocated head was taken from, or null
};

// An empty object with the capacities given (100000000: 1000 states, 10000
// words; at least 1 each); no alphabet, fresh one-band props, types zeroed.
AT_LT44 *init_at_lt44(uint32_t states, uint32_t transitions);
// No states, no transitions, end index 0; tables, capacities and alphabet
// kept. 0.
int32_t clear_at_lt44(AT_LT44 *aut);
// At the last reference frees props, tables and record and releases the
// alphabet with the object's owner tag, whatever the tag given; otherwise
// drops a reference when the tag is the owner's. A relocated head frees
// only what the relocation made.
void rm_at_lt44(AT_LT44 *aut, int32_t tag);
// The same whatever the count.
void free_at_lt44(AT_LT44 *aut);

// Appends a state (type 0) with an empty run; the number of states after.
uint32_t add_state_at_lt44(AT_LT44 *aut);
// Room for n states (old entries kept, new types 0); nothing when there is.
void adjust_to_size_at_lt44(AT_LT44 *aut, uint32_t n);
// Room for n transition words (contents up to the closing word kept, the
// rest zero); nothing when there is.
void adjust_to_trans_size_at_lt44(AT_LT44 *aut, uint32_t n);
// Appends the pair to the last state's run; its position. The object needs
// a state.
uint32_t add_tr_at_lt44(AT_LT44 *aut, uint32_t label, uint32_t arrival);
// Position of the state's first pair with that label, or 100000000.
uint32_t first_trans_let_at_lt44(const AT_LT44 *aut, uint32_t state, uint32_t label);

// Adds the language of b to a. Both must be simple acyclic acceptors: at
// least two states, start 0, the last state the only final one and without
// transitions. b's final state becomes a's state na + nb - 3 (type 5), a's
// former final state's type 0 (unless b has two states: then both finals
// are a's old one, and one unreachable state is added). b is not changed.
// 0, or -1 (reported) for an operand that is not simple.
int32_t union_add_simple_at_lt44(AT_LT44 *a, const AT_LT44 *b);
// The same keeping one int32 weight per transition, in transition-table
// order: weights_a becomes the weights of the union's transitions, using the
// scratch table.
int32_t union_add_simple_with_weights_at_lt44(AT_LT44 *a, dl_tab *weights_a, const AT_LT44 *b,
                                              const dl_tab *weights_b, dl_tab *scratch);

// A copy of any object through its extended cursor: fresh props, no
// alphabet, capacities equal to the contents. Null when memory failed.
AT_LT44 *fsobject_to_at_lt44(FSOBJECT *fso);

// File form (type 9995): header (106, 9995), the alphabet block (an object
// without alphabet is first given a new INT alphabet, which it keeps), the
// props, number of states, number of transitions, state capacity,
// transition capacity, end index, the start table, the transition table
// (end index + 1 words) and the type table.
int32_t write_at_lt44(FILE *stream, AT_LT44 *aut);
// Reads that form. Another header: "Incorrect object type\n", the process
// ends (null when the hook returns). A body that ends early, whose counts
// exceed its capacities (or capacities the file cannot justify), or whose
// runs, arrivals or counts disagree with its tables: "Bad AT_LT44 in file."
// (level 0) and null.
AT_LT44 *read_at_lt44(FILE *stream);
// The same from just after the header.
AT_LT44 *read_body_at_lt44(FILE *stream);
// 1 when the tables hold nb_states runs in order, each closed by 100000001,
// the last closing word at the end index, every arrival a state and
// nb_trans pairs in all.
bool at_lt44_tables_sound(const uint32_t *start, const int32_t *trans, uint32_t nb_states,
                          uint32_t nb_trans, uint32_t end);

// "AUTOMATON OF TYPE AT_LT44.\n\n", then by level: the props (0, 3), the
// counts (0 to 2), the states (0, 1) as "[n,type]:" and "-label->arrival,"
// per pair (label texts from the alphabet, the number without one).
void display_at_lt44(FILE *stream, const AT_LT44 *aut, int32_t level);
// The counts and the states on the standard output.
void display_at_lt44_std(const AT_LT44 *aut);

int32_t assert_specific_at_lt44(const AT_LT44 *aut);
int32_t assert_struct_at_lt44(AT_LT44 *aut);

// ---------------------------------------------------------------------------
// Memory image: a 64-byte record image (0 reference count, 4 owner tag, 8
// position of the alphabet or 0, 16 of the props, 24 states, 28
// transitions, 32 position of the start table, 40 of the transition table,
// 48 of the type table, 56 end index), then the alphabet image (CHAR and
// string alphabets only: others are not kept), the props image and the
// three tables, each at a multiple of 8.
uint64_t mem_at_lt44(const AT_LT44 *aut);
uint64_t serialize_at_lt44(void *buffer, const AT_LT44 *aut);
uint64_t serialize_to_file_at_lt44(FILE *stream, const AT_LT44 *aut);
// A head copy (from the region when given) with owner tag -1 and
// capacities equal to the counts; the tables stay in the image. Null when
// a stored position leaves the open relocation window or the tables are
// not sound.
AT_LT44 *offset_pointers_at_lt44_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region);
AT_LT44 *offset_pointers_at_lt44(const void *image, uint64_t delta, int sign);

// ---------------------------------------------------------------------------
// The FSOBJECT adapter (type 9995). The cursor (8 bytes) and the old
// handles hold a pair's position plus one; a walk that ends leaves the
// cursor zero. addTrans appends to the last state whatever state it is
// given. The tables of a relocated image are never written: chgLabelX and
// the like refuse there with an error.
FSOBJECT *at_lt44_to_fsobject(AT_LT44 *aut);
FSOBJECT *init_fso_at_lt44();
// The object of a file of type 9995 whose header has been read (a file
// written by write_at_lt44 loads through load_fsobject); null when refused.
FSOBJECT *load_bare_at_lt44(FILE *stream);
FSOBJECT *offset_pointersFSO_at_lt44(const void *image, uint64_t delta, int sign, plmr *region);

// ---------------------------------------------------------------------------
// Scratch pool: objects keyed by their alphabet record.
struct at_lt44_engine {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_objects;
  dp_tab *objects;   // room 20
  d_string *in_use;  // one byte per object (room 20)
};

at_lt44_engine *init_at_lt44_engine(...);
// At a count of 0 or 1 releases every pooled object (tag 0) and the pool,
// whatever the tag; otherwise the owner's tag lowers the count.
void rm_at_lt44_engine(at_lt44_engine *pool, int32_t tag);
// The first free pooled object over that very alphabet, marked in use and
// handed out as it was left (the caller clears it); else a new one (100
// states, 100 words) holding the alphabet, appended and held by the pool.
AT_LT44 *get_at_lt44_at_lt44_engine(at_lt44_engine *pool, ALPH_O *alph);
// Marks the first in-use slot holding the object free; its slot, or the
// number of pooled objects when none.
uint32_t release_at_lt44_at_lt44_engine(at_lt44_engine *pool, const AT_LT44 *aut);
