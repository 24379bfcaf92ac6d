// FSOBJECT slots the byte-packed transducers (TR_LT113, TR_LT114) fill
// alike: a CHAR alphabet per band made on demand and cached with a
// reference, alphabets replaced band by band, and the record's release.
// Internal to the layouts.
#pragma once

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fso_image.h"
#include "foundation/images.h"
#include "fst/fsobject.h"
#include "fst/layouts/fso_slot_common.h"

namespace lt_slots {

inline ALPH_O *get_alph(FSOBJECT *fso, uint32_t band) {
  if (band > 1) return nullptr;
  ALPH_O **slot = band == 0 ? &fso->alph : &fso->alph1;
  if (*slot == nullptr) {
    *slot = get_alp_ascii_alph_o('0');
    fso_slots::hold(*slot);
  }
  return *slot;
}

inline int32_t set_alph(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
  ALPH_O **slot = band == 0 ? &fso->alph : &fso->alph1;
  if (*slot == alph) return 1;
  rm_alph_o(*slot, 0);
  *slot = alph;
  fso_slots::hold(alph);
  return 1;
}

// The record with its cached alphabets and label buffer.
inline void free_record(FSOBJECT *fso) {
  rm_alph_o(fso->alph, fso->owner_tag);
  rm_alph_o(fso->alph1, fso->owner_tag);
  free_d_string(fso->label_buffer);
  kx_free(fso);
}

// Destinations of a mapped image lie in read-only pages.
inline bool refuse_change_of_image(int32_t owner_tag) {
  if (owner_tag != -1) return false;
  pup_exeption(KX_LEVEL_ERROR, "A mapped transducer cannot be changed\n");
  return true;
}

// The slots written once over the layout's own operations.
template <class T, void (*Rm)(T *, int32_t)>
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    T *t = static_cast<T *>(fso->fso_object);
    free_record(fso);
    if (t != nullptr) Rm(t, tag);
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}

// Reads the layout's block; the record takes its counts and a reference.
template <class T, T *(*Read)(FILE *), uint32_t Code>
int32_t read(FSOBJECT *fso, FILE *stream) {
  T *t = Read(stream);
  if (t == nullptr) return 0;  // the record stays without a layout; the reader drops it
  fso->fso_object = t;
  ++t->ref_count;
  fso->nb_states = t->nb_states;
  fso->nb_transitions = t->nb_trans;
  fso->type = Code;
  return 1;
}

template <class T, uint64_t (*Mem)(const T *)>
uint64_t mem_fso(FSOBJECT *fso) {
  return FSO_IMAGE_RECORD_SIZE + Mem(static_cast<const T *>(fso->fso_object));
}

// The record image, then the layout image; positions are the buffer's.
template <class T, uint64_t (*Mem)(const T *), uint64_t (*Serialize)(void *, const T *)>
uint64_t serialize_fso(FSOBJECT *fso, void *buffer) {
  uint64_t total = mem_fso<T, Mem>(fso);
  auto *b = static_cast<unsigned char *>(buffer);
  serialize_fso_record_image(b, fso, am_bits(b), total);
  uint64_t used = Serialize(b + FSO_IMAGE_RECORD_SIZE, static_cast<const T *>(fso->fso_object));
  return used == 0 ? 0 : FSO_IMAGE_RECORD_SIZE + used;
}

// A heap record over the relocated layout image of an FSOBJECT image.
template <class T, uint64_t Head, T *(*Relocate)(const void *, uint64_t, int, plmr *),
          FSOBJECT *(*InitRecord)(), void (*Rm)(T *, int32_t)>
FSOBJECT *relocate(const void *image, uint64_t delta, int sign, plmr *region) {
  const void *head = fso_image_layout_head(image, delta, sign, Head);
  if (head == nullptr) return nullptr;
  T *t = Relocate(head, delta, sign, region);
  if (t == nullptr) return nullptr;
  FSOBJECT *fso = InitRecord();
  if (fso == nullptr) {
    Rm(t, 0);
    return nullptr;
  }
  fso->fso_object = t;
  fso->nb_states = t->nb_states;
  fso->nb_transitions = t->nb_trans;
  return fso;
}

// The generic check on a temporary wrapper; the object's count is the same
// afterwards. 1.
template <class T, FSOBJECT *(*Wrap)(T *)>
int32_t assert_common(T *t) {
  FSOBJECT *fso = Wrap(t);
  if (fso == nullptr) return 1;
  assert_struct_fsobject(fso);
  free_fso_surface(&fso);
  return 1;
}

}  // namespace lt_slots
