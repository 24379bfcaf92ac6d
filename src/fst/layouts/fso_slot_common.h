// Slots that every layout behind FSOBJECT fills the same way: the 8-byte
// extended cursor, the obsolete deletions, and the reference a cached
// alphabet takes. Internal to the layouts.
#pragma once

#include <cstdint>

#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"

namespace fso_slots {

// A cursor holds one cell reference of at most eight bytes.
inline uint32_t size_trans_x(FSOBJECT *) { return 8; }
inline void *get_trans_x(FSOBJECT *) { return kx_alloc0(8); }
inline void free_trans_x(FSOBJECT *, void *cursor) { kx_free(cursor); }

// The deletions of the old interface are gone; callers use the cursor forms.
inline int32_t obsolete_delete_first(FSOBJECT *, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, "Obsolete function\n");
  return 0;
}
inline uint32_t obsolete_delete(FSOBJECT *, uint32_t, uint32_t, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, "Obsolete function\n");
  return 0;
}

// A cached alphabet is held while the record keeps it; one inside an image
// (owner tag not 0) is never counted.
inline void hold(ALPH_O *alph) {
  if (alph != nullptr && alph->owner_tag == 0) ++alph->ref_count;
}

// A new record of a layout (made by `init_record`) over the layout object,
// with its counts; one reference taken when the object's owner tag is 0.
template <class T>
FSOBJECT *wrap(T *t, FSOBJECT *(*init_record)()) {
  if (t == nullptr) return nullptr;
  FSOBJECT *fso = init_record();
  if (fso == nullptr) return nullptr;
  fso->fso_object = t;
  fso->nb_states = t->nb_states;
  fso->nb_transitions = t->nb_trans;
  if (t->owner_tag == 0) ++t->ref_count;
  return fso;
}

inline int32_t no_direct_access(FSOBJECT *, int32_t) { return 0; }
inline int32_t consecutive_states(FSOBJECT *) { return 1; }

}  // namespace fso_slots
