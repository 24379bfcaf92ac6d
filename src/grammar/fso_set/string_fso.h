// A byte string seen as a one-band linear automaton without copying it into
// a layout: states 0 to n for a string of n bytes, state s < n with the one
// transition labelled with byte s (read unsigned, 0 to 255) to s + 1, state
// n the only final state (type 1). The view (layout code 298374839) reads
// the record; it exists only in memory and has no write or read slot.
//
// The record remembers the views made over it, so that a new string set
// with set_string_string_fso shows in their state and transition counts.
#pragma once

#include <cstdint>

struct d_string;
struct props;
struct FSOBJECT;

struct string_fso {
  int32_t ref_count;  // extra holders; 0 after creation
  int32_t owner_tag;  // only the owner releases
  d_string *text;     // the bytes; capacity 300 at creation
  uint32_t length;    // bytes of the text
  props *prop;        // one band
  void *views;        // memory only: the live views over the record
};

// A new record: zeroed, an empty text of capacity 300, one-band props.
string_fso *init_string_fso();
// Nothing unless the tag is the record's; with a reference count below 2
// frees the text, the props and the record, else lowers the count by one.
void rm_string_fso(string_fso *record, int32_t tag);
// Copies the string into the record and sets its length; every view over
// the record takes the new counts. 1.
int32_t set_string_string_fso(string_fso *record, const char *string);
// A new view over the record, its counts taken from it.
FSOBJECT *string_fso_to_fsobject(string_fso *record);
// A view over a new empty record: one state, no transition.
FSOBJECT *init_new_fso_string_fso(FSOBJECT *unused = nullptr);
// A view with the type and slots but no record, counts 0; the holder gives
// it one with attach_string_fso.
FSOBJECT *init_fso_string_fso();
// Puts the record under a view made without one (or replaces the view's
// record; the old one is not released) and takes the record's counts.
void attach_string_fso(FSOBJECT *view, string_fso *record);
// The record's props.
props *props_string_fso(FSOBJECT *view);

// Slots of the view (exposed for tests and for callers that hold a view).
int32_t stateType_string_fso(FSOBJECT *view, uint32_t state);
void *getTransX_string_fso(FSOBJECT *view);
void freeTransX_string_fso(FSOBJECT *view, void *cursor);
void *firstTransX_string_fso(FSOBJECT *view, void *cursor, uint32_t state);
void *nextTransX_string_fso(FSOBJECT *view, void *cursor);
void *firstTransLetX_string_fso(FSOBJECT *view, void *cursor, uint32_t state, uint32_t label,
                                uint32_t band);
void *nextTransLetX_string_fso(FSOBJECT *view, void *cursor, uint32_t label, uint32_t band);
uint32_t labelsX_string_fso(FSOBJECT *view, uint32_t *labels, void *cursor);
uint32_t labelX_string_fso(FSOBJECT *view, void *cursor, uint32_t band);
uint32_t arrStateX_string_fso(FSOBJECT *view, void *cursor);
// Nothing unless the tag is the view's; with a reference count below 2
// releases the record (rm_string_fso with the same tag) and frees the view,
// else lowers the count by one.
int32_t rmO_string_fso(FSOBJECT *view, int32_t tag);
