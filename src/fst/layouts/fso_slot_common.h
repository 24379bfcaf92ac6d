// Small pieces the layouts share beside their adapter (fso_adapter.h): the
// cursor release, one-handle cursors, the obsolete deletions, holdings of
// alphabets, refusals on mapped images. Internal to the layouts.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/props.h"

namespace fso_slots {

// A cursor is freed as it was taken, from the engine's allocator.
inline void free_trans_x(FSOBJECT *, void *cursor) { kx_free(cursor); }
// A cursor that holds one 32-bit handle (0: none) in its first four bytes;
// setting it zeroes the rest and answers the cursor, or null for handle 0.
inline uint32_t handle_of(const void *cursor) {
  uint32_t v;
  memcpy(&v, cursor, 4);
  return v;
}
inline void *set_handle(void *cursor, uint32_t handle) {
  memset(cursor, 0, 8);
  memcpy(cursor, &handle, 4);
  return handle != 0 ? cursor : nullptr;
}

// The deletions of the old interface are gone; callers use the cursor forms.
inline int32_t obsolete_delete_first(FSOBJECT *, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, "Obsolete function\n");
  return 0;
}
inline uint32_t obsolete_delete(FSOBJECT *, uint32_t, uint32_t, uint32_t) {
  pup_exeption(KX_LEVEL_ERROR, "Obsolete function\n");
  return 0;
}

// A transition added may close a cycle or join two paths: what the props
// claimed of either is no longer known.
inline void forget_shape(props *p) {
  if (p->acyclic == PROP_TRUE) p->acyclic = PROP_UNKNOWN;
  if (p->tree == PROP_TRUE) p->tree = PROP_UNKNOWN;
}

// A cached alphabet is held while the record keeps it; one inside an image
// (owner tag not 0) is never counted.
inline void hold(ALPH_O *alph) {
  if (alph != nullptr && alph->owner_tag == 0) ++alph->ref_count;
}

// A record's lazily made alphabet: a loaded automaton is read by several
// threads at once, so the slot is read and filled atomically. The first
// alphabet published stands and is held; one another thread made meanwhile
// is given back.
inline ALPH_O *cached(ALPH_O **slot) {
  return std::atomic_ref<ALPH_O *>(*slot).load(std::memory_order_acquire);
}
inline ALPH_O *publish(ALPH_O **slot, ALPH_O *made) {
  if (made == nullptr) return cached(slot);
  ALPH_O *first = nullptr;
  if (std::atomic_ref<ALPH_O *>(*slot).compare_exchange_strong(first, made, std::memory_order_acq_rel)) {
    hold(made);
    return made;
  }
  rm_alph_o(made, 0);
  return first;
}

// Only CHAR and string alphabets have memory images; an image keeps no
// alphabet of another kind.
inline bool alph_has_image(const ALPH_O *alph) {
  return alph != nullptr && (alph->kind == ALPH_KIND_CHAR || alph->kind == ALPH_KIND_STRING ||
                             alph->kind == ALPH_KIND_STATIC_HASH_STRING);
}

// Gives back an alphabet record made by relocating an image: it is its
// holder's alone, whatever holdings were taken on it since, and its inner
// record answers to the owner tag of an image's records (-1).
inline void release_relocated_alph(ALPH_O *alph) {
  if (alph == nullptr) return;
  alph->ref_count = 1;
  rm_alph_o(alph, -1);
}

// The tables of a mapped image (owner tag -1) lie in read-only pages: a
// change is refused with "A mapped <what> cannot be changed".
inline bool refuse_change_of_image(int32_t owner_tag, const char *what) {
  if (owner_tag != -1) return false;
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("A mapped %s cannot be changed\n", what));
  return true;
}

}  // namespace fso_slots
