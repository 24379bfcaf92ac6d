// The one template that turns a layout into an FSOBJECT: it fills the
// record's table from what the layout provides and supplies what every
// layout does alike, so that a layout writes only what is its own.
//
// A layout describes itself by a struct L:
//
//   using object = T;                   // the layout's record
//   static constexpr uint32_t code;     // the layout type code
//   static void release(T *, int32_t);  // at the record's last holding, gives
//                                       // back the holding it had on the
//                                       // object (the tag given to rmO)
//
// and defines, as static functions (or constants holding functions) named
// after the slots, each slot it fills itself: spaceDim, stateType,
// firstTransX, ... Any slot L names is filled with L's function, as it
// is; the template fills the others from these optional parts of L:
//
//   cursor_size          sizeTransX/getTransX of a zero-filled cursor of
//                        that many bytes (8 when not given); freeTransX frees
//                        it
//   obsolete_deletions   true: deleteFirstTrans and deleteTrans refuse
//   props_labels         true: epsilon and interog answer band 0's labels
//                        from the props
//   counted_file         true: write and read carry the record's two counts
//                        before the body
//   write_body(FILE *, T *) -> int32_t    write: the type code, the body
//   read_body(FILE *) -> T *              read: the body attached, counts
//                                         taken, one holding taken
//   destroy_object(T *)                   destroy: the record, then this
//   mem(const T *), serialize(void *, const T *)
//                                         memFSO and serializeFSO: the
//                                         record image, then the layout's
//   release_cached(FSOBJECT *)            what the record caches, released
//                                         (default: the two alphabets, with
//                                         the record's owner tag)
//
// and always: rmO (the record goes at its last holding, after it the
// layout's holding through L::release; otherwise the record's owner tag
// lowers its count), freeSurface (the record alone), props (the object's
// `prop`), directAccess 0 and consecutiveStates 1, the type code. A slot L
// neither names nor gets from these stays null. Internal to the layouts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace fso_adapter {

// The record's cached alphabet of a band (band 0: the first cache, any
// other: the second), made on the first request and held.
template <class Make>
ALPH_O *cached_alph(FSOBJECT *fso, uint32_t band, Make make) {
  ALPH_O **slot = band == 0 ? &fso->alph : &fso->alph1;
  if (ALPH_O *alph = fso_slots::cached(slot)) return alph;
  return fso_slots::publish(slot, make());
}

// A byte band's CHAR alphabet whose epsilon is the props' band-0 epsilon
// ("0" without one), cached in the record's first alphabet field.
inline ALPH_O *char_alph_of_props(FSOBJECT *fso, const props *p) {
  return cached_alph(fso, 0, [p] {
    const uint32_t eps = p->epsilon[0];
    return get_alp_ascii_alph_o(eps == FSO_ABSENT ? '0' : eps);
  });
}

// The bands of a two-band byte layout: a CHAR alphabet (epsilon "0")
// cached per band; none for a band beyond.
inline ALPH_O *char_band_alph(FSOBJECT *fso, uint32_t band) {
  if (band > 1) return nullptr;
  return cached_alph(fso, band, [] { return get_alp_ascii_alph_o('0'); });
}

// setAlph over the record's caches: the new alphabet held, the old one
// released with the record's owner tag; nothing when it is the same.
inline int32_t set_cached_alph(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
  ALPH_O **slot = band == 0 ? &fso->alph : &fso->alph1;
  if (*slot == alph) return 1;
  rm_alph_o(*slot, fso->owner_tag);
  *slot = alph;
  fso_slots::hold(alph);
  return 1;
}

template <class L>
struct adapter {
  using T = typename L::object;

  static T *of(FSOBJECT *fso) { return static_cast<T *>(fso->fso_object); }

  // ------------------------------------------------------------ defaults

  static constexpr uint32_t cursor_bytes() {
    if constexpr (requires { L::cursor_size; })
      return L::cursor_size;
    else
      return 8;
  }
  static uint32_t size_trans_x(FSOBJECT *) { return cursor_bytes(); }
  static void *get_trans_x(FSOBJECT *) { return kx_alloc0(cursor_bytes()); }

  static uint32_t epsilon(FSOBJECT *fso) { return of(fso)->prop->epsilon[0]; }
  static uint32_t interog(FSOBJECT *fso) { return of(fso)->prop->defaults[0]; }
  static props *props_of(FSOBJECT *fso) { return of(fso)->prop; }

  static constexpr bool counted() {
    if constexpr (requires { L::counted_file; })
      return L::counted_file;
    else
      return false;
  }

  // The object's counts into the record; one holding taken on an object
  // whose owner tag is 0 (one that keeps a count at all).
  static void attach(FSOBJECT *fso, T *t) {
    fso->fso_object = t;
    fso->nb_states = t->nb_states;
    fso->nb_transitions = t->nb_trans;
    if constexpr (requires { t->ref_count; })
      if (t->owner_tag == 0) ++t->ref_count;
  }

  static int32_t write(FSOBJECT *fso, FILE *stream) {
    kx_write_int32_t(stream, static_cast<int32_t>(L::code));
    if constexpr (counted()) {
      kx_write_int32_t(stream, static_cast<int32_t>(fso->nb_states));
      kx_write_int32_t(stream, static_cast<int32_t>(fso->nb_transitions));
    }
    return L::write_body(stream, of(fso));
  }
  // The layout's body into an empty record; the transition count, 0 (the
  // record left without a layout) when the body is refused.
  static int32_t read(FSOBJECT *fso, FILE *stream) {
    if constexpr (counted()) {
      uint32_t states = 0, transitions = 0;
      if (!fst_get_u32(stream, &states) || !fst_get_u32(stream, &transitions)) return 0;
    }
    T *t = L::read_body(stream);
    if (t == nullptr) return 0;
    attach(fso, t);
    fso->type = L::code;
    return static_cast<int32_t>(t->nb_trans);
  }

  // The record with what it caches and its label buffer. Records are
  // always taken from the heap, even around a layout relocated into a
  // region, so that releasing one never depends on where its layout lies.
  static void free_record(FSOBJECT *fso) {
    if constexpr (requires { L::release_cached; }) {
      L::release_cached(fso);
    } else {
      rm_alph_o(fso->alph, fso->owner_tag);
      rm_alph_o(fso->alph1, fso->owner_tag);
    }
    free_d_string(fso->label_buffer);
    kx_free(fso);
  }
  static int32_t rm_o(FSOBJECT *fso, int32_t tag) {
    if (fso->ref_count < 2) {
      T *t = of(fso);
      free_record(fso);
      if (t != nullptr) L::release(t, tag);
    } else if (tag == fso->owner_tag) {
      --fso->ref_count;
    }
    return 0;
  }
  static void destroy(FSOBJECT *fso) {
    T *t = of(fso);
    free_record(fso);
    if (t != nullptr) L::destroy_object(t);
  }

  static uint64_t mem_fso(FSOBJECT *fso) { return FSO_IMAGE_RECORD_SIZE + L::mem(of(fso)); }
  // The record image, then the layout image; positions are the buffer's.
  static uint64_t serialize_fso(FSOBJECT *fso, void *buffer) {
    const uint64_t total = mem_fso(fso);
    auto *b = static_cast<unsigned char *>(buffer);
    serialize_fso_record_image(b, fso, am_bits(b), total);
    const uint64_t used = L::serialize(b + FSO_IMAGE_RECORD_SIZE, of(fso));
    return used == 0 ? 0 : FSO_IMAGE_RECORD_SIZE + used;
  }

  static int32_t no_direct_access(FSOBJECT *, int32_t) { return 0; }
  static int32_t consecutive_states(FSOBJECT *) { return 1; }

  // ------------------------------------------------------------ the table

  static void fill(FSOBJECT *fso) {
// A slot L names takes L's function; otherwise the fallback, when there is one.
#define FSO_ADAPTER_SLOT(name)                       \
  if constexpr (requires { L::name; }) fso->name = L::name;
#define FSO_ADAPTER_SLOT_OR(name, fallback)          \
  if constexpr (requires { L::name; })               \
    fso->name = L::name;                             \
  else                                               \
    fso->name = fallback;

    FSO_ADAPTER_SLOT(spaceDim)
    FSO_ADAPTER_SLOT(stateType)
    FSO_ADAPTER_SLOT(setStateType)
    FSO_ADAPTER_SLOT(setStateNumber)
    FSO_ADAPTER_SLOT(firstTrans)
    FSO_ADAPTER_SLOT(nextTrans)
    FSO_ADAPTER_SLOT_OR(sizeTransX, size_trans_x)
    FSO_ADAPTER_SLOT_OR(getTransX, get_trans_x)
    FSO_ADAPTER_SLOT_OR(freeTransX, fso_slots::free_trans_x)
    FSO_ADAPTER_SLOT(firstTransX)
    FSO_ADAPTER_SLOT(nextTransX)
    FSO_ADAPTER_SLOT(firstTransLetX)
    FSO_ADAPTER_SLOT(nextTransLetX)
    FSO_ADAPTER_SLOT(labelsX)
    FSO_ADAPTER_SLOT(labelX)
    FSO_ADAPTER_SLOT(arrStateX)
    FSO_ADAPTER_SLOT(chgArrStateX)
    FSO_ADAPTER_SLOT(deleteFirstTransX)
    FSO_ADAPTER_SLOT(deleteTransX)
    FSO_ADAPTER_SLOT(chgLabelX)
    FSO_ADAPTER_SLOT(firstTransLet)
    FSO_ADAPTER_SLOT(nextTransLet)
    FSO_ADAPTER_SLOT(label)
    FSO_ADAPTER_SLOT(labels)
    FSO_ADAPTER_SLOT(stateLabel)
    FSO_ADAPTER_SLOT(arrState)
    FSO_ADAPTER_SLOT(vlabel)
    FSO_ADAPTER_SLOT(addState)
    FSO_ADAPTER_SLOT(adjustStateSize)
    FSO_ADAPTER_SLOT(addTrans)
    FSO_ADAPTER_SLOT(init_new_fso)
    FSO_ADAPTER_SLOT(duplicate)
    FSO_ADAPTER_SLOT(chgLabel)
    FSO_ADAPTER_SLOT(chgArrState)
    FSO_ADAPTER_SLOT(getAlph)
    FSO_ADAPTER_SLOT(setAlph)
    FSO_ADAPTER_SLOT(clear)
    FSO_ADAPTER_SLOT(addRho)
    FSO_ADAPTER_SLOT(firstRho)
    FSO_ADAPTER_SLOT(nextRho)
    FSO_ADAPTER_SLOT(orderTrans)
    FSO_ADAPTER_SLOT(reAdjust)
    FSO_ADAPTER_SLOT(assertFSO)
    FSO_ADAPTER_SLOT_OR(props, props_of)
    FSO_ADAPTER_SLOT_OR(rmO, rm_o)
    FSO_ADAPTER_SLOT_OR(freeSurface, free_record)
    FSO_ADAPTER_SLOT_OR(directAccess, no_direct_access)
    FSO_ADAPTER_SLOT_OR(consecutiveStates, consecutive_states)
    if constexpr (requires { L::epsilon; }) {
      fso->epsilon = L::epsilon;
      fso->interog = L::interog;
    } else if constexpr (requires { L::props_labels; }) {
      fso->epsilon = epsilon;
      fso->interog = interog;
    }
    if constexpr (requires { L::obsolete_deletions; }) {
      fso->deleteFirstTrans = fso_slots::obsolete_delete_first;
      fso->deleteTrans = fso_slots::obsolete_delete;
    }
    if constexpr (requires { L::write; })
      fso->write = L::write;
    else if constexpr (requires { L::write_body; })
      fso->write = write;
    if constexpr (requires { L::read; })
      fso->read = L::read;
    else if constexpr (requires { L::read_body; })
      fso->read = read;
    if constexpr (requires { L::destroy; })
      fso->destroy = L::destroy;
    else if constexpr (requires { L::destroy_object; })
      fso->destroy = destroy;
    if constexpr (requires { L::memFSO; })
      fso->memFSO = L::memFSO;
    else if constexpr (requires { L::mem; })
      fso->memFSO = mem_fso;
    if constexpr (requires { L::serializeFSO; })
      fso->serializeFSO = L::serializeFSO;
    else if constexpr (requires { L::serialize; })
      fso->serializeFSO = serialize_fso;
    fso->type = L::code;
#undef FSO_ADAPTER_SLOT
#undef FSO_ADAPTER_SLOT_OR
  }

  // ------------------------------------------------------------ records

  // An empty record of the layout, for the generic reader.
  static FSOBJECT *init_record() {
    FSOBJECT *fso = init_fso();
    if (fso != nullptr) fill(fso);
    return fso;
  }
  // A new record over the object, with its counts and one holding on it
  // (when its owner tag is 0); null for a null object.
  static FSOBJECT *wrap(T *t) {
    if (t == nullptr) return nullptr;
    FSOBJECT *fso = init_record();
    if (fso != nullptr) attach(fso, t);
    return fso;
  }
  // A record over the layout image that follows an FSOBJECT image (its
  // head `head_size` bytes), relocated by `relocate_layout`; the record
  // takes no holding on the relocated object, which is its alone.
  template <class Relocate>
  static FSOBJECT *relocate(const void *image, uint64_t delta, int sign, plmr *region,
                            uint64_t head_size, Relocate relocate_layout) {
    const void *head = fso_image_layout_head(image, delta, sign, head_size);
    if (head == nullptr) return nullptr;
    T *t = relocate_layout(head, delta, sign, region);
    if (t == nullptr) return nullptr;
    FSOBJECT *fso = init_record();
    if (fso == nullptr) {
      L::release(t, 0);
      return nullptr;
    }
    fso->fso_object = t;
    fso->nb_states = t->nb_states;
    fso->nb_transitions = t->nb_trans;
    return fso;
  }

  // f(record) on a temporary record over the object (generic operations on
  // a bare layout object); the object's count is as it was afterwards.
  template <class F>
  static void with_view(T *t, F f) {
    const int32_t count = t->ref_count;
    FSOBJECT *fso = wrap(t);
    if (fso == nullptr) return;
    f(fso);
    free_fso_surface(&fso);
    t->ref_count = count;
  }
  // The generic structure check on a temporary record. 1.
  static int32_t assert_view(T *t) {
    with_view(t, [](FSOBJECT *fso) { assert_struct_fsobject(fso); });
    return 1;
  }
};

}  // namespace fso_adapter
