// The generic finite-state object `FSOBJECT`: one record through which every
// automaton is created, read, walked, edited and released, whatever its
// storage layout. A layout fills the operation slots with its own functions;
// generic code works only through them.
//
// Conventions shared by every slot:
// - Labels are unsigned 32-bit numbers; 100000000 means absent, 100000001
//   ends a list. A label vector holds one label per band, band 0 first.
// - A state type of 0 marks a state that is not final; any other value is a
//   final state's information (5 when there is nothing else to say).
// - State 0 is the initial state.
// - The extended interface walks transitions with a cursor: an opaque block
//   of `sizeTransX` bytes from `getTransX`, returned with `freeTransX`. A
//   cursor may be copied byte for byte to keep a position; once `nextTransX`
//   has answered null it holds only zero bytes.
// - The old interface passes transitions as 32-bit handles (0 = none). It is
//   deprecated: generic code reaches `firstTrans` and `nextTrans` only
//   through the wrappers below, which warn once per process each.
//
// A slot a layout does not fill is null; generic code tests the optional
// slots before calling them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fst/labels.h"

struct ALPH_O;    // fst/alph_o.h
struct props;     // fst/props.h
struct d_string;  // foundation/d_string.h
struct plmr;      // foundation/plmr.h
struct FSOBJECT;

// Layout type codes (the record's `type`, also the int32 its `write` slot
// puts first).
enum : uint32_t {
  FSO_TYPE_AT_L13 = 24,
  FSO_TYPE_TR_LT113 = 29,
  FSO_TYPE_AT_TAB_L13 = 147,
  FSO_TYPE_TR_L143 = 154,
  FSO_TYPE_TR_D143 = 164,
  FSO_TYPE_AT_LT44 = 9995,
  FSO_TYPE_AT_LT14 = 9997,
  FSO_TYPE_MUL_L4 = 17765,
  FSO_TYPE_AT_LT12 = 20394,
  FSO_TYPE_MUL_HF = 28343,
  FSO_TYPE_STR_FSO = 99953,
  FSO_TYPE_AT_DIR_13 = 486949,
  FSO_TYPE_DYN_UNION = 623490,
  FSO_TYPE_DYN_INTER = 623491,
  FSO_TYPE_DYN_DET = 623492,
  FSO_TYPE_AT_L44 = 649345,
  FSO_TYPE_MUL_DIR_4 = 2039843,
  FSO_TYPE_TR_LT114 = 2308039,
  FSO_TYPE_TEI_FSO = 93878493,
  FSO_TYPE_STRING_FSO = 298374839,
};

// The file type of a file holding one typed object (not a layout).
constexpr int32_t T_FSOBJECT = 543;

// Slot types; the record always comes first.
using fso_space_dim_fn = uint32_t (*)(FSOBJECT *fso);
using fso_state_type_fn = int32_t (*)(FSOBJECT *fso, uint32_t state);
using fso_set_state_type_fn = int32_t (*)(FSOBJECT *fso, uint32_t state, int32_t type);
using fso_set_state_number_fn = int32_t (*)(FSOBJECT *fso, uint32_t n);
using fso_first_trans_fn = uint32_t (*)(FSOBJECT *fso, uint32_t state);
using fso_next_trans_fn = uint32_t (*)(FSOBJECT *fso, uint32_t handle);
using fso_size_trans_x_fn = uint32_t (*)(FSOBJECT *fso);
using fso_get_trans_x_fn = void *(*)(FSOBJECT *fso);
using fso_free_trans_x_fn = void (*)(FSOBJECT *fso, void *cursor);
using fso_first_trans_x_fn = void *(*)(FSOBJECT *fso, void *cursor, uint32_t state);
using fso_next_trans_x_fn = void *(*)(FSOBJECT *fso, void *cursor);
using fso_first_trans_let_x_fn = void *(*)(FSOBJECT *fso, void *cursor, uint32_t state,
                                           uint32_t label, uint32_t band);
using fso_next_trans_let_x_fn = void *(*)(FSOBJECT *fso, void *cursor, uint32_t label,
                                          uint32_t band);
using fso_labels_x_fn = uint32_t (*)(FSOBJECT *fso, uint32_t *labels, void *cursor);
using fso_label_x_fn = uint32_t (*)(FSOBJECT *fso, void *cursor, uint32_t band);
using fso_arr_state_x_fn = uint32_t (*)(FSOBJECT *fso, void *cursor);
using fso_reset_x_fn = int32_t (*)(FSOBJECT *fso);
using fso_chg_arr_state_x_fn = uint32_t (*)(FSOBJECT *fso, void *cursor, uint32_t state);
using fso_delete_first_trans_x_fn = int32_t (*)(FSOBJECT *fso, uint32_t state);
using fso_delete_trans_x_fn = void *(*)(FSOBJECT *fso, uint32_t state, void *previous,
                                        void *cursor);
using fso_chg_label_x_fn = int32_t (*)(FSOBJECT *fso, void *cursor, uint32_t band,
                                       uint32_t label);
using fso_first_trans_let_fn = uint32_t (*)(FSOBJECT *fso, uint32_t state, uint32_t label,
                                            uint32_t band);
using fso_next_trans_let_fn = uint32_t (*)(FSOBJECT *fso, uint32_t label, uint32_t band,
                                           uint32_t handle);
using fso_label_fn = uint32_t (*)(FSOBJECT *fso, uint32_t handle, uint32_t band);
using fso_labels_fn = uint32_t (*)(FSOBJECT *fso, uint32_t *labels, uint32_t handle);
using fso_state_label_fn = int32_t (*)(FSOBJECT *fso, d_string *text, uint32_t state);
using fso_arr_state_fn = uint32_t (*)(FSOBJECT *fso, uint32_t handle);
using fso_vlabel_fn = int32_t (*)(FSOBJECT *fso, char *buffer, uint32_t handle, uint32_t band);
using fso_label_of_fn = uint32_t (*)(FSOBJECT *fso);
using fso_add_state_fn = uint32_t (*)(FSOBJECT *fso);
using fso_adjust_state_size_fn = uint32_t (*)(FSOBJECT *fso, uint32_t n);
using fso_add_trans_fn = int32_t (*)(FSOBJECT *fso, uint32_t state, const uint32_t *labels,
                                     uint32_t arrival);
using fso_init_new_fn = FSOBJECT *(*)(FSOBJECT *fso);
using fso_duplicate_fn = FSOBJECT *(*)(FSOBJECT *fso, FSOBJECT *buffer);
using fso_delete_first_trans_fn = int32_t (*)(FSOBJECT *fso, uint32_t state);
using fso_delete_trans_fn = uint32_t (*)(FSOBJECT *fso, uint32_t state, uint32_t previous,
                                         uint32_t handle);
using fso_chg_label_fn = int32_t (*)(FSOBJECT *fso, uint32_t handle, uint32_t label);
using fso_chg_arr_state_fn = uint32_t (*)(FSOBJECT *fso, uint32_t handle, uint32_t state);
using fso_get_alph_fn = ALPH_O *(*)(FSOBJECT *fso, uint32_t band);
using fso_set_alph_fn = int32_t (*)(FSOBJECT *fso, uint32_t band, ALPH_O *alph);
using fso_write_fn = int32_t (*)(FSOBJECT *fso, FILE *stream);
using fso_read_fn = int32_t (*)(FSOBJECT *fso, FILE *stream);
using fso_clear_fn = int32_t (*)(FSOBJECT *fso);
using fso_destroy_fn = void (*)(FSOBJECT *fso);
using fso_rm_fn = int32_t (*)(FSOBJECT *fso, int32_t tag);
using fso_free_surface_fn = void (*)(FSOBJECT *fso);
using fso_props_fn = props *(*)(FSOBJECT *fso);
using fso_add_rho_fn = int32_t (*)(FSOBJECT *fso, uint32_t state, uint32_t band, uint32_t label);
using fso_first_rho_fn = uint32_t (*)(FSOBJECT *fso, uint32_t *label, uint32_t state,
                                      uint32_t band);
using fso_next_rho_fn = uint32_t (*)(FSOBJECT *fso, uint32_t *label, uint32_t position);
using fso_order_trans_fn = int32_t (*)(FSOBJECT *fso);
using fso_direct_access_fn = int32_t (*)(FSOBJECT *fso, int32_t flag);
using fso_consecutive_states_fn = int32_t (*)(FSOBJECT *fso);
using fso_re_adjust_fn = int32_t (*)(FSOBJECT *fso);
using fso_mem_fn = uint64_t (*)(FSOBJECT *fso);
using fso_serialize_fn = uint64_t (*)(FSOBJECT *fso, void *buffer);
using fso_assert_fn = int32_t (*)(FSOBJECT *fso);

// The record. Field and slot order are fixed; the comments give each slot's
// contract (X: extended interface; old: deprecated handle interface).
struct FSOBJECT {
  int32_t ref_count;        // holdings; see rmO
  int32_t owner_tag;        // 0 ordinary; -1 inside a mapped image (never freed)
  uint32_t nb_states;       // kept current by the layout
  uint32_t nb_transitions;  // kept current by the layout
  uint64_t image_address;   // where a memory image of the record was written

  fso_space_dim_fn spaceDim;                  // 1  number of bands (mandatory)
  fso_state_type_fn stateType;                // 2  the state's type
  fso_set_state_type_fn setStateType;         // 3
  fso_set_state_number_fn setStateNumber;     // 4  sets the number of states
  fso_first_trans_fn firstTrans;              // 5  old: first handle, 0 when none
  fso_next_trans_fn nextTrans;                // 6  old: next handle, 0 at the end
  fso_size_trans_x_fn sizeTransX;             // 7  X: bytes of one cursor (mandatory)
  fso_get_trans_x_fn getTransX;               // 8  X: a new cursor (mandatory)
  fso_free_trans_x_fn freeTransX;             // 9  X (mandatory)
  fso_first_trans_x_fn firstTransX;           // 10 X: cursor on the first transition, or null (mandatory)
  fso_next_trans_x_fn nextTransX;             // 11 X: cursor moved on, or null (mandatory)
  fso_first_trans_let_x_fn firstTransLetX;    // 12 X: first transition with that label on the band
  fso_next_trans_let_x_fn nextTransLetX;      // 13 X: the next such transition
  fso_labels_x_fn labelsX;                    // 14 X: label vector into out; band-0 label (mandatory)
  fso_label_x_fn labelX;                      // 15 X: one band's label (mandatory)
  fso_arr_state_x_fn arrStateX;               // 16 X: arrival state
  fso_reset_x_fn resetXFSO;                   // 17 X: lazy objects only
  fso_chg_arr_state_x_fn chgArrStateX;        // 18 X
  fso_delete_first_trans_x_fn deleteFirstTransX;  // 19 X: removes the state's first transition
  fso_delete_trans_x_fn deleteTransX;         // 20 X: removes the cursor's transition; cursor on the next, or null
  fso_chg_label_x_fn chgLabelX;               // 21 X
  fso_first_trans_let_fn firstTransLet;       // 22 old
  fso_next_trans_let_fn nextTransLet;         // 23 old
  fso_label_fn label;                         // 24 old
  fso_labels_fn labels;                       // 25 old: label vector into out
  fso_state_label_fn stateLabel;              // 26 a text naming the state
  d_string *label_buffer;                     // owned by the record, freed with it
  fso_arr_state_fn arrState;                  // 27 old
  fso_vlabel_fn vlabel;                       // 28 old: a label's text, at most 1000 bytes
  fso_label_of_fn epsilon;                    // 29 band-0 epsilon label or 100000000
  fso_label_of_fn interog;                    // 30 band-0 default label or 100000000
  fso_add_state_fn addState;                  // 31 number of the new state
  fso_adjust_state_size_fn adjustStateSize;   // 32 room for n states
  fso_add_trans_fn addTrans;                  // 33 (state, labels, arrival) -> 1
  fso_init_new_fn init_new_fso;               // 34 new empty object of the same layout
  fso_duplicate_fn duplicate;                 // 35 a copy, into the buffer when given
  fso_delete_first_trans_fn deleteFirstTrans; // 36 old form of 19
  fso_delete_trans_fn deleteTrans;            // 37 old form of 20
  fso_chg_label_fn chgLabel;                  // 38 old form of 21
  fso_chg_arr_state_fn chgArrState;           // 39 old
  fso_get_alph_fn getAlph;                    // 40 the band's alphabet (mandatory)
  fso_set_alph_fn setAlph;                    // 41 replaces it: old released, new held
  fso_write_fn write;                         // 42 int32 layout code, then the body
  fso_read_fn read;                           // 43 body into an empty record of the layout
  fso_clear_fn clear;                         // 44 no states, no transitions; alphabets kept
  fso_destroy_fn destroy;                     // 45 frees layout and record whatever the count
  fso_rm_fn rmO;                              // 46 releases one holding
  fso_free_surface_fn freeSurface;            // 47 frees the record, not the layout
  fso_props_fn props;                         // 48 the props record (mandatory)
  fso_add_rho_fn addRho;                      // 49 adds a final output label
  fso_first_rho_fn firstRho;                  // 50 first final output; a position, 0 when none
  fso_next_rho_fn nextRho;                    // 51 next final output; position or 0
  fso_order_trans_fn orderTrans;              // 52 sorts each state's transitions
  fso_direct_access_fn directAccess;          // 53 non-zero: transitions by table lookup
  fso_consecutive_states_fn consecutiveStates;  // 54 non-zero: states are 0 .. n-1
  fso_re_adjust_fn reAdjust;                  // 55 layout-specific compaction
  fso_mem_fn memFSO;                          // 56 bytes used
  fso_serialize_fn serializeFSO;              // 57 memory image of the layout
  fso_assert_fn assertFSO;                    // 58 the layout's own check

  void *fso_object;  // the layout's own record (or the lazy object's state)
  uint32_t type;     // layout type code
  ALPH_O *alph;      // cached alphabet of band 0 (built on demand by some layouts)
  ALPH_O *alph1;     // cached alphabet of band 1
};

// ---------------------------------------------------------------------------
// Creation and release

// A new record, zero-filled: every slot null, counts 0, reference count 0,
// owner tag 0. Null when the memory could not be had (memory hook).
FSOBJECT *init_fso();
// The same, taken from the region when one is given (such a record goes
// with its region), else from the heap.
FSOBJECT *init_fso_with_plmr(plmr *region);

// rmO(object, 0) when the object and its rmO slot exist; 0 otherwise.
int32_t rm_fsobject(FSOBJECT *fso);

// Frees the record of an object whose layout object stays in use elsewhere,
// and clears the reference. The layout object's reference count (at the
// place its layout row gives; none for some layouts) drops by one; then the
// freeSurface slot runs when present, else the cached alphabet wrappers, the
// label buffer and the record are freed. A type without a layout row is
// reported ("Unknown underlying object type (%u)\n", level 0) and the record
// is still freed.
void free_fso_surface(FSOBJECT **fso);

// ---------------------------------------------------------------------------
// The old interface's two wrappers: each calls its slot, first giving (once
// per process, for all callers together) the warning "Using deprecated
// FSOBJECT function FSO_firstTrans at FILE:LINE. Recommend using the extended
// FSOBJECT interface instead." at level 1 (FSO_nextTrans for the other).

uint32_t _deprecated_FSO_firstTrans(FSOBJECT *fso, uint32_t state, const char *file, int line);
uint32_t _deprecated_FSO_nextTrans(FSOBJECT *fso, uint32_t handle, const char *file, int line);
#define FSO_firstTrans(fso, state) _deprecated_FSO_firstTrans((fso), (state), __FILE__, __LINE__)
#define FSO_nextTrans(fso, handle) _deprecated_FSO_nextTrans((fso), (handle), __FILE__, __LINE__)
// Clears both warning flags, so that a test can watch them again.
void reset_deprecated_fso_warnings();

// ---------------------------------------------------------------------------
// Forwarders: each calls its slot with the arguments given and answers the
// slot's result. write_fsobject accepts a null object and does nothing; the
// others require an object.

int32_t write_fsobject(FSOBJECT *fso, FILE *stream);
uint32_t addState_fsobject(FSOBJECT *fso);
int32_t addTrans_fsobject(FSOBJECT *fso, uint32_t state, const uint32_t *labels, uint32_t arrival);
uint32_t arrStateX_fsobject(FSOBJECT *fso, void *cursor);
int32_t clear_fsobject(FSOBJECT *fso);
void *firstTransX_fsobject(FSOBJECT *fso, void *cursor, uint32_t state);
void freeTransX_fsobject(FSOBJECT *fso, void *cursor);
ALPH_O *getAlph_fsobject(FSOBJECT *fso, uint32_t band);
void *getTransX_fsobject(FSOBJECT *fso);
uint32_t labelsX_fsobject(FSOBJECT *fso, uint32_t *labels, void *cursor);
void *nextTransX_fsobject(FSOBJECT *fso, void *cursor);
int32_t setStateType_fsobject(FSOBJECT *fso, uint32_t state, int32_t type);
uint32_t spaceDim_fsobject(FSOBJECT *fso);
int32_t stateLabel_fsobject(FSOBJECT *fso, d_string *text, uint32_t state);
int32_t stateType_fsobject(FSOBJECT *fso, uint32_t state);
// The record's number of states; no slot is called.
uint32_t nbStates_fsobject(const FSOBJECT *fso);
