// The graph store `tei_fso` of the text item graph and its `FSOBJECT` view.
//
// The store keeps states and two-band transitions (band 0 the item's label,
// band 1 the item's id, or 100000000 for a transition of no item) in one
// growing word array, six words a transition, so that a single transition
// can be deleted in constant time without moving the others. A state's
// transitions form a doubly linked list in the order they were added.
//
// The view (layout type code 93878493) lets the generic finite-state
// algorithms walk the store like any automaton. It is never written or read.
//
// Numbers outside the tables are refused rather than trusted: a transition
// from or to a state that does not exist is not added, and deleting an index
// that is not a live transition (out of range, not a record start, or
// already deleted) changes nothing.
#pragma once

#include <cstdint>

#include "foundation/tables.h"

struct ALPH_O;    // fst/alph_o.h
struct props;     // fst/props.h
struct FSOBJECT;  // fst/fsobject.h

// "no transition", "no state", "no item".
constexpr uint32_t TEI_FSO_NONE = 100000000;
constexpr uint32_t TEI_FSO_BANDS = 2;
constexpr int32_t TEI_FSO_RECORD_WORDS = 6;
constexpr uint32_t TEI_FSO_ALPH_ROOM = 10;
constexpr uint32_t TEI_FSO_INITIAL_WORDS = 10000;

struct tei_fso {
  int32_t ref_count;
  int32_t owner_tag;
  uint32_t nb_bands;         // always 2
  int32_t record_size;       // 6 words
  ALPH_O **alph;             // one per band, room for 10
  props *prop;               // for 2 bands
  uint32_t nb_states;
  dl_tab *state_type;        // one per state
  dl_tab *first_trans;       // per state, TEI_FSO_NONE for none
  dl_tab *last_trans;        // per state, TEI_FSO_NONE for none
  uint32_t nb_transitions;   // added less deleted
  uint32_t used_words;       // used part of `trans`
  dl_tab *trans;             // the transition records
};

// A new empty store with reference count 0, or null without memory.
tei_fso *init_tei_fso();
// For the owner only: drops one reference while more than one remains; at
// the last releases the band-1 alphabet (band 0 is the item graph's), the
// tables and the properties and frees the store. Null is accepted.
void rm_tei_fso(tei_fso *store, int32_t owner);
// No states, no transitions, no used words. 0.
int32_t clear_tei_fso(tei_fso *store);
// Appends a state of type 0 without transitions; the new number of states.
uint32_t add_state_tei_fso(tei_fso *store);
// Appends `count` such states, the tables grown once; the new number of
// states (fewer added when the memory ran out).
uint32_t add_states_tei_fso(tei_fso *store, uint32_t count);
// Adds a transition from `from` to `to` with the band-0 and band-1 labels;
// the new transition's index (a multiple of 6), or TEI_FSO_NONE when either
// state does not exist or the memory could not be had.
uint32_t add_trans_tei_fso(tei_fso *store, uint32_t from, const uint32_t *labels, uint32_t to);
// add_trans_tei_fso for a caller that has made sure both states exist and
// the records have room for this one and eight words more: the same record
// and links without the checks.
inline uint32_t append_trans_tei_fso(tei_fso *store, uint32_t from, uint32_t label0, uint32_t label1, uint32_t to) {
  const uint32_t t = store->used_words;
  store->used_words = t + TEI_FSO_RECORD_WORDS;
  int32_t *cells = store->trans->cells;
  const int32_t last = store->last_trans->cells[from];
  int32_t *r = cells + t;
  r[0] = static_cast<int32_t>(from);
  r[1] = last;
  r[2] = static_cast<int32_t>(TEI_FSO_NONE);
  r[3] = static_cast<int32_t>(to);
  r[4] = static_cast<int32_t>(label0);
  r[5] = static_cast<int32_t>(label1);
  if (static_cast<uint32_t>(last) == TEI_FSO_NONE)
    store->first_trans->cells[from] = static_cast<int32_t>(t);
  else
    cells[last + 2] = static_cast<int32_t>(t);
  store->last_trans->cells[from] = static_cast<int32_t>(t);
  ++store->nb_transitions;
  return t;
}
// Unlinks the transition at `index`: 1 with its source state in *source
// (when given), or 0 and nothing changed when `index` is not a live
// transition.
int32_t delete_trans_tei_fso(tei_fso *store, uint32_t index, uint32_t *source);

// Readers of one transition record; TEI_FSO_NONE for an index that is not a
// record of the used part. Inline: the rule matchers read every transition
// of a graph through them.
inline bool is_record_tei_fso(const tei_fso *s, uint32_t index) {
  return s != nullptr && index < s->used_words && index % TEI_FSO_RECORD_WORDS == 0 &&
         index + TEI_FSO_RECORD_WORDS <= s->used_words;
}
inline uint32_t source_tei_fso(const tei_fso *store, uint32_t index) {
  return is_record_tei_fso(store, index) ? static_cast<uint32_t>(store->trans->cells[index + 0]) : TEI_FSO_NONE;
}
inline uint32_t target_tei_fso(const tei_fso *store, uint32_t index) {
  return is_record_tei_fso(store, index) ? static_cast<uint32_t>(store->trans->cells[index + 3]) : TEI_FSO_NONE;
}
inline uint32_t label_tei_fso(const tei_fso *store, uint32_t index, uint32_t band) {
  if (!is_record_tei_fso(store, index) || band >= TEI_FSO_BANDS) return TEI_FSO_NONE;
  return static_cast<uint32_t>(store->trans->cells[index + 4 + band]);
}
// First transition of a state and the next of the same state; TEI_FSO_NONE
// at the end or for a state or index outside the tables.
inline uint32_t first_trans_tei_fso(const tei_fso *store, uint32_t state) {
  if (store == nullptr || state >= store->nb_states) return TEI_FSO_NONE;
  return static_cast<uint32_t>(get_at_dl_tab(store->first_trans, state));
}
inline uint32_t next_trans_tei_fso(const tei_fso *store, uint32_t index) {
  return is_record_tei_fso(store, index) ? static_cast<uint32_t>(store->trans->cells[index + 2]) : TEI_FSO_NONE;
}

// A new view over the store, holding one reference to it; its state and
// transition counts are the store's. Null without memory.
FSOBJECT *tei_fso_to_fsobject(tei_fso *store);
// A view with the same slots and no store attached.
FSOBJECT *init_fso_tei_fso();

// The view's slots.
uint32_t spaceDim_tei_fso(FSOBJECT *fso);
int32_t stateType_tei_fso(FSOBJECT *fso, uint32_t state);
int32_t setStateType_tei_fso(FSOBJECT *fso, uint32_t state, int32_t type);
uint32_t sizeTransX_tei_fso(FSOBJECT *fso);
void *getTransX_tei_fso(FSOBJECT *fso);
void freeTransX_tei_fso(FSOBJECT *fso, void *cursor);
void *firstTransX_tei_fso(FSOBJECT *fso, void *cursor, uint32_t state);
void *nextTransX_tei_fso(FSOBJECT *fso, void *cursor);
uint32_t labelsX_tei_fso(FSOBJECT *fso, uint32_t *labels, void *cursor);
uint32_t labelX_tei_fso(FSOBJECT *fso, void *cursor, uint32_t band);
uint32_t arrStateX_tei_fso(FSOBJECT *fso, void *cursor);
uint32_t addState_tei_fso(FSOBJECT *fso);
int32_t addTrans_tei_fso(FSOBJECT *fso, uint32_t state, const uint32_t *labels, uint32_t arrival);
ALPH_O *getAlph_tei_fso(FSOBJECT *fso, uint32_t band);
int32_t setAlph_tei_fso(FSOBJECT *fso, uint32_t band, ALPH_O *alph);
int32_t clearFSO_tei_fso(FSOBJECT *fso);
int32_t rmO_tei_fso(FSOBJECT *fso, int32_t tag);
props *props_tei_fso(FSOBJECT *fso);
