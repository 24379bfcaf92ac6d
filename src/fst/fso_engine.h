// Scratch pools of finite-state objects and transition cursors.
//
// `fso_engine` hands out scratch FSOBJECTs keyed by band count and band
// alphabets, and transition cursors keyed by the object whose getTransX made
// them. A handed-out object or cursor stays the pool's: the caller gives it
// back and never frees it. The pool only grows; releasing the pool releases
// everything it made, handed out or not. One thread at a time; no locks.
#pragma once

#include <cstdint>

struct ALPH_O;    // fst/alph_o.h
struct FSOBJECT;  // fst/fsobject.h
struct dp_tab;    // foundation/tables.h
struct d_string;  // foundation/d_string.h

struct fso_engine {
  int32_t ref_count;         // 0 on creation
  int32_t owner_tag;         // 0 on creation
  uint32_t nb_objects;       // pooled FSOBJECTs
  dp_tab *objects;           // in order of creation (room 20)
  d_string *object_flags;    // byte per object: 1 in use, 0 free (room 20)
  uint32_t nb_cursors;       // pooled transition cursors
  d_string *cursor_flags;    // byte per cursor: 1 in use, 0 free
  dp_tab *cursors;           // in order of creation
  dp_tab *cursor_owners;     // per cursor, the FSOBJECT whose getTransX made it
};

// An empty pool; arguments, if a caller passes any, are not used.
fso_engine *init_fso_engine(...);
// A scratch object of n bands, band j over alphabets[j], marked in use: the
// first free pooled object whose spaceDim is n and whose every band has the
// very same alphabet record (or an INT alphabet against an INT alphabet,
// whatever the records), as it was emptied when given back; else a new one
// from init_fso_from_model (n, alphabets, share 1), held by the pool. Null
// when no layout serves the shape (reported there).
FSOBJECT *get_fso_fso_engine(fso_engine *pool, uint32_t n, ALPH_O *const *alphabets);
// Gives back an object handed out by the pool: it is emptied through its
// clear slot and marked free; answers its entry. An object the pool does not
// hold in use is left as it is; the answer is then the object count.
uint32_t release_fso_fso_engine(fso_engine *pool, FSOBJECT *fso);
// A transition cursor of the object, marked in use: the first free pooled
// cursor that the object made, else a new one from its getTransX.
void *get_transX_fso_engine(fso_engine *pool, FSOBJECT *fso);
// Marks the first in-use entry holding the cursor free; answers its index,
// or the cursor count when none holds it.
uint32_t release_transX_fso_engine(fso_engine *pool, const void *cursor);
// At a reference count of 0 or 1, whatever the tag: every pooled object is
// released through its rmO slot with tag 0, every pooled cursor freed (the
// cursors are the heap blocks every getTransX makes; their objects may
// already be gone), then the tables and the record. Otherwise the owner's
// tag lowers the count. Nothing for a null pool.
void rm_fso_engine(fso_engine *pool, int32_t tag);
