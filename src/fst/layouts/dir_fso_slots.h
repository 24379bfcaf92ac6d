// The FSOBJECT slots the two direct-access layouts fill alike, written once
// over a traits class:
//
//   struct Traits {
//     using type = ...;                       // AT_DIR_13 or TR_D143
//     static constexpr uint32_t code;         // layout type code
//     static constexpr uint32_t bands;        // 1 or 2
//     static void rm(type *, int32_t tag);
//     static uint64_t mem(const type *);
//     static uint64_t serialize(void *, const type *);
//     static int32_t write(FILE *, const type *);
//     static type *read(FILE *);
//     static type *init();
//   };
//
// The cursor is (state, letter) and, in a transducer, the cell's output: 8
// or 12 bytes, zero bytes once a walk has ended. States are bases; letters
// are the bytes whose cell the state owns, both marks excluded. The objects
// cannot be changed through the record. Internal to the layouts.
#pragma once

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/stream_words.h"

namespace dir_fso {

struct cursor {
  uint32_t state, letter, output;
};

template <class Tr>
struct slots {
  using T = typename Tr::type;
  static constexpr uint32_t cursor_size = Tr::bands == 1 ? 8 : 12;

  static T *of(FSOBJECT *fso) { return static_cast<T *>(fso->fso_object); }
  static cursor get(const void *c) {
    cursor k{};
    memcpy(&k, c, cursor_size);
    return k;
  }
  // Stores the cell of (state, letter); zero bytes and null for letter 256.
  static void *put(FSOBJECT *fso, void *c, uint32_t state, uint32_t letter) {
    cursor k{};
    if (letter < 256) {
      k.state = state;
      k.letter = letter;
      if constexpr (Tr::bands == 2) k.output = static_cast<uint32_t>(of(fso)->outputs[state + letter]);
    }
    memcpy(c, &k, cursor_size);
    return letter < 256 ? c : nullptr;
  }

  static uint32_t space_dim(FSOBJECT *) { return Tr::bands; }
  static int32_t state_type(FSOBJECT *fso, uint32_t s) {
    const T *t = of(fso);
    if (t->length == 0) return 0;
    uint32_t v = dir_final_value(t, s);
    return v == FSO_ABSENT ? 0 : static_cast<int32_t>(v);
  }
  static uint32_t size_trans_x(FSOBJECT *) { return cursor_size; }
  static void *get_trans_x(FSOBJECT *) { return kx_alloc0(cursor_size); }
  static void *first_trans_x(FSOBJECT *fso, void *c, uint32_t s) {
    const T *t = of(fso);
    return put(fso, c, s, t->length == 0 ? 256 : dir_next_letter(t, s, 0));
  }
  static void *next_trans_x(FSOBJECT *fso, void *c) {
    cursor k = get(c);
    return put(fso, c, k.state, dir_next_letter(of(fso), k.state, k.letter + 1));
  }
  static void *first_trans_let_x(FSOBJECT *fso, void *c, uint32_t s, uint32_t label, uint32_t) {
    const T *t = of(fso);
    bool has = t->length != 0 && label < 256 && dir_step(t, s, static_cast<uint8_t>(label)) != FSO_ABSENT;
    return put(fso, c, s, has ? label : 256);
  }
  static void *next_trans_let_x(FSOBJECT *fso, void *c, uint32_t, uint32_t) {
    return put(fso, c, 0, 256);
  }
  static uint32_t labels_x(FSOBJECT *, uint32_t *labels, void *c) {
    cursor k = get(c);
    labels[0] = k.letter;
    if constexpr (Tr::bands == 2) labels[1] = k.output;
    return k.letter;
  }
  static uint32_t label_x(FSOBJECT *, void *c, uint32_t band) {
    cursor k = get(c);
    if (band == 0) return k.letter;
    if (band == 1 && Tr::bands == 2) return k.output;
    return 0;
  }
  static uint32_t arr_state_x(FSOBJECT *fso, void *c) {
    cursor k = get(c);
    return dir_value_at(of(fso), k.state + k.letter);
  }
  // A CHAR alphabet whose epsilon is "0", made on the first request and
  // kept for every band.
  static ALPH_O *get_alph(FSOBJECT *fso, uint32_t) {
    if (fso->alph == nullptr) {
      fso->alph = get_alp_ascii_alph_o('0');
      fso_slots::hold(fso->alph);
    }
    return fso->alph;
  }
  static props *props_of(FSOBJECT *fso) { return of(fso)->prop; }
  static int32_t direct_access(FSOBJECT *, int32_t band) {
    return Tr::bands == 1 ? (band == 0 ? 1 : 0) : 1;
  }
  static int32_t consecutive_states(FSOBJECT *) { return 0; }

  static int32_t write(FSOBJECT *fso, FILE *stream) {
    kx_write_int32_t(stream, static_cast<int32_t>(Tr::code));
    kx_write_int32_t(stream, static_cast<int32_t>(fso->nb_states));
    kx_write_int32_t(stream, static_cast<int32_t>(fso->nb_transitions));
    return Tr::write(stream, of(fso));
  }
  static int32_t read(FSOBJECT *fso, FILE *stream) {
    if (!fst_get_u32(stream, &fso->nb_states) || !fst_get_u32(stream, &fso->nb_transitions)) {
      fso->nb_states = fso->nb_transitions = 0;
      return 0;
    }
    T *t = Tr::read(stream);
    if (t == nullptr) return 0;
    // The counts the record carries are the object's own.
    fso->nb_states = t->nb_states;
    fso->nb_transitions = t->nb_trans;
    fso->fso_object = t;
    ++t->ref_count;
    fso->type = Tr::code;
    return 1;
  }

  // Frees the record with its cached alphabet and label buffer. Records
  // are always taken from the heap, even around a layout relocated into a
  // region, so that releasing one never depends on where its layout lies.
  static void free_record(FSOBJECT *fso) {
    rm_alph_o(fso->alph, fso->owner_tag);
    free_d_string(fso->label_buffer);
    kx_free(fso);
  }
  static void destroy(FSOBJECT *fso) {
    T *t = of(fso);
    free_record(fso);
    if (t != nullptr) Tr::rm(t, 0);
  }
  static int32_t rm_o(FSOBJECT *fso, int32_t tag) {
    if (fso->ref_count < 2) {
      T *t = of(fso);
      free_record(fso);
      if (t != nullptr) Tr::rm(t, 0);
    } else if (tag == fso->owner_tag) {
      --fso->ref_count;
    }
    return 0;
  }
  static void free_surface(FSOBJECT *fso) { free_record(fso); }

  static uint64_t mem_fso(FSOBJECT *fso) { return FSO_IMAGE_RECORD_SIZE + Tr::mem(of(fso)); }
  // The record image, then the layout image; both positions are the
  // buffer's addresses.
  static uint64_t serialize_fso(FSOBJECT *fso, void *buffer) {
    uint64_t total = mem_fso(fso);
    auto *b = static_cast<unsigned char *>(buffer);
    serialize_fso_record_image(b, fso, am_bits(b), total);
    uint64_t used = Tr::serialize(b + FSO_IMAGE_RECORD_SIZE, of(fso));
    return used == 0 ? 0 : FSO_IMAGE_RECORD_SIZE + used;
  }
  static FSOBJECT *init_new(FSOBJECT *) { return wrap(Tr::init()); }

  static void fill(FSOBJECT *fso) {
    fso->spaceDim = space_dim;
    fso->stateType = state_type;
    fso->sizeTransX = size_trans_x;
    fso->getTransX = get_trans_x;
    fso->freeTransX = fso_slots::free_trans_x;
    fso->firstTransX = first_trans_x;
    fso->nextTransX = next_trans_x;
    fso->firstTransLetX = first_trans_let_x;
    fso->nextTransLetX = next_trans_let_x;
    fso->labelsX = labels_x;
    fso->labelX = label_x;
    fso->arrStateX = arr_state_x;
    fso->getAlph = get_alph;
    fso->props = props_of;
    fso->directAccess = direct_access;
    fso->consecutiveStates = consecutive_states;
    fso->write = write;
    fso->read = read;
    fso->init_new_fso = init_new;
    fso->destroy = destroy;
    fso->rmO = rm_o;
    fso->freeSurface = free_surface;
    fso->memFSO = mem_fso;
    fso->serializeFSO = serialize_fso;
    fso->type = Tr::code;
  }

  // An empty record with the slots.
  static FSOBJECT *init_record() {
    FSOBJECT *fso = init_fso();
    if (fso != nullptr) fill(fso);
    return fso;
  }
  // A record over the object with its counts; one reference taken when the
  // object's owner tag is 0.
  static FSOBJECT *wrap(T *t) { return fso_slots::wrap(t, init_record); }
  // A record over the relocated layout image of an FSOBJECT image.
  template <class Relocate>
  static FSOBJECT *relocate(const void *image, uint64_t delta, int sign, plmr *region,
                            uint64_t head_size, Relocate relocate_layout) {
    const void *head = fso_image_layout_head(image, delta, sign, head_size);
    if (head == nullptr) return nullptr;
    T *t = relocate_layout(head, delta, sign, region);
    if (t == nullptr) return nullptr;
    FSOBJECT *fso = init_record();
    if (fso == nullptr) {
      Tr::rm(t, 0);
      return nullptr;
    }
    fso->fso_object = t;
    fso->nb_states = t->nb_states;
    fso->nb_transitions = t->nb_trans;
    return fso;
  }
};

}  // namespace dir_fso
