// TR_LT113 as an FSOBJECT (layout type 29): states are byte offsets, band 0
// the input byte, band 1 the output byte. The cursor and the old handles
// hold a transition's offset plus one (0: none).
#include <cstdio>
#include <cstring>

#include "foundation/binio.h"
#include "foundation/images.h"
#include "fst/fso_checks.h"
#include "fst/fso_image.h"
#include "fst/layouts/lt_fso_slots.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/props.h"

namespace {

TR_LT113 *of(FSOBJECT *fso) { return static_cast<TR_LT113 *>(fso->fso_object); }

uint32_t get(const void *c) { return fso_slots::handle_of(c); }
void *put(void *c, uint32_t handle) { return fso_slots::set_handle(c, handle); }

bool has_state(const TR_LT113 *tr, uint32_t s) { return s < tr->size; }
// The handle of the state's first transition, 0 when none.
// The handle of the transition at `at`, 0 at a list's end. A transition
// needs its 5 bytes and an end byte after them inside the array, so a
// caller that names an offset which starts no state never reads past it.
uint32_t handle_at(const TR_LT113 *tr, uint64_t at) {
  if (at + 5 >= tr->size || tr->array[at] == END_TRANSI_TR_LT113) return 0;
  return static_cast<uint32_t>(at) + 1;
}
uint32_t first_handle(const TR_LT113 *tr, uint32_t s) {
  if (!has_state(tr, s)) return 0;
  return handle_at(tr, tr->array[s] == IS_TERMINAL_TR_LT113 ? uint64_t{s} + 1 : s);
}
uint32_t next_handle(const TR_LT113 *tr, uint32_t h) {
  return h == 0 ? 0 : handle_at(tr, uint64_t{h} - 1 + 5);
}
uint32_t label_of(const TR_LT113 *tr, uint32_t h, uint32_t band) {
  return band < 2 ? tr->array[h - 1 + band] : 0;
}
// From handle h on (h included), the first transition whose band label is
// the letter.
uint32_t find_from(const TR_LT113 *tr, uint32_t h, uint32_t letter, uint32_t band) {
  if (band > 1) return 0;
  while (h != 0 && label_of(tr, h, band) != letter) h = next_handle(tr, h);
  return h;
}

uint32_t space_dim(FSOBJECT *) { return 2; }
int32_t state_type(FSOBJECT *fso, uint32_t s) {
  const TR_LT113 *tr = of(fso);
  return has_state(tr, s) && tr->array[s] == IS_TERMINAL_TR_LT113 ? 1 : 0;
}
uint32_t first_trans(FSOBJECT *fso, uint32_t s) { return first_handle(of(fso), s); }
uint32_t next_trans(FSOBJECT *fso, uint32_t h) { return next_handle(of(fso), h); }
void *get_trans_x(FSOBJECT *) { return kx_alloc0(8); }
void *first_trans_x(FSOBJECT *fso, void *c, uint32_t s) { return put(c, first_handle(of(fso), s)); }
void *next_trans_x(FSOBJECT *fso, void *c) { return put(c, next_handle(of(fso), get(c))); }
void *first_trans_let_x(FSOBJECT *fso, void *c, uint32_t s, uint32_t letter, uint32_t band) {
  const TR_LT113 *tr = of(fso);
  return put(c, find_from(tr, first_handle(tr, s), letter, band));
}
void *next_trans_let_x(FSOBJECT *fso, void *c, uint32_t letter, uint32_t band) {
  const TR_LT113 *tr = of(fso);
  return put(c, find_from(tr, next_handle(tr, get(c)), letter, band));
}
uint32_t labels_h(FSOBJECT *fso, uint32_t *labels, uint32_t h) {
  labels[1] = label_of(of(fso), h, 1);
  return labels[0] = label_of(of(fso), h, 0);
}
uint32_t labels_x(FSOBJECT *fso, uint32_t *labels, void *c) { return labels_h(fso, labels, get(c)); }
uint32_t label_x(FSOBJECT *fso, void *c, uint32_t band) { return label_of(of(fso), get(c), band); }
uint32_t label_h(FSOBJECT *fso, uint32_t h, uint32_t band) { return label_of(of(fso), h, band); }
uint32_t arr_state(FSOBJECT *fso, uint32_t h) { return cel_d_tr_lt113(of(fso)->array, h - 1); }
uint32_t arr_state_x(FSOBJECT *fso, void *c) { return arr_state(fso, get(c)); }
uint32_t chg_arr_state_x(FSOBJECT *fso, void *c, uint32_t s) {
  TR_LT113 *tr = of(fso);
  if (lt_slots::refuse_change_of_image(tr->owner_tag)) return FSO_ABSENT;
  if (s > TR_LT113_MAX_OFFSET || s >= tr->size) {
    pup_exeption(KX_LEVEL_ERROR, "TR_LT113: a destination must be a state's offset\n");
    return FSO_ABSENT;
  }
  uint8_t *at = tr->array + get(c) - 1;
  at[2] = static_cast<uint8_t>(s);
  at[3] = static_cast<uint8_t>(s >> 8);
  at[4] = static_cast<uint8_t>(s >> 16);
  return s;
}
uint32_t first_trans_let(FSOBJECT *fso, uint32_t s, uint32_t letter, uint32_t band) {
  const TR_LT113 *tr = of(fso);
  return find_from(tr, first_handle(tr, s), letter, band);
}
uint32_t next_trans_let(FSOBJECT *fso, uint32_t letter, uint32_t band, uint32_t h) {
  const TR_LT113 *tr = of(fso);
  return find_from(tr, next_handle(tr, h), letter, band);
}
int32_t vlabel(FSOBJECT *fso, char *buffer, uint32_t h, uint32_t band) {
  return snprintf(buffer, 1000, "%c", static_cast<char>(label_of(of(fso), h, band == 0 ? 0 : 1)));
}
uint32_t epsilon(FSOBJECT *fso) { return of(fso)->prop->epsilon[0]; }
uint32_t interog(FSOBJECT *fso) { return of(fso)->prop->defaults[0]; }
props *props_of(FSOBJECT *fso) { return of(fso)->prop; }

int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(FSO_TYPE_TR_LT113));
  return write_tr_lt113(stream, of(fso));
}
void fill(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->firstTrans = first_trans;
  fso->nextTrans = next_trans;
  fso->sizeTransX = fso_slots::size_trans_x;
  fso->getTransX = get_trans_x;
  fso->freeTransX = fso_slots::free_trans_x;
  fso->firstTransX = first_trans_x;
  fso->nextTransX = next_trans_x;
  fso->firstTransLetX = first_trans_let_x;
  fso->nextTransLetX = next_trans_let_x;
  fso->labelsX = labels_x;
  fso->labelX = label_x;
  fso->arrStateX = arr_state_x;
  fso->chgArrStateX = chg_arr_state_x;
  fso->firstTransLet = first_trans_let;
  fso->nextTransLet = next_trans_let;
  fso->label = label_h;
  fso->labels = labels_h;
  fso->arrState = arr_state;
  fso->vlabel = vlabel;
  fso->epsilon = epsilon;
  fso->interog = interog;
  fso->init_new_fso = init_new_fso_tr_lt113;
  fso->getAlph = lt_slots::get_alph;
  fso->setAlph = lt_slots::set_alph;
  fso->write = write;
  fso->read = lt_slots::read<TR_LT113, read_tr_lt113, FSO_TYPE_TR_LT113>;
  fso->rmO = lt_slots::rm_o<TR_LT113, rm_tr_lt113>;
  fso->props = props_of;
  fso->directAccess = fso_slots::no_direct_access;
  fso->consecutiveStates = [](FSOBJECT *) -> int32_t { return 0; };
  fso->memFSO = lt_slots::mem_fso<TR_LT113, mem_tr_lt113>;
  fso->serializeFSO = lt_slots::serialize_fso<TR_LT113, mem_tr_lt113, serialize_tr_lt113>;
  fso->type = FSO_TYPE_TR_LT113;
}

}  // namespace

FSOBJECT *init_fso_tr_lt113() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill(fso);
  return fso;
}
// Records are always taken from the heap, so that releasing one never
// depends on where its layout lies.
FSOBJECT *init_fso_tr_lt113_with_plmr(plmr *) { return init_fso_tr_lt113(); }

FSOBJECT *tr_lt113_to_fsobject(TR_LT113 *tr) { return fso_slots::wrap(tr, init_fso_tr_lt113); }

FSOBJECT *init_new_fso_tr_lt113(FSOBJECT *fso) {
  TR_LT113 *tr = init_tr_lt113(0);
  (void)fso;
  FSOBJECT *fresh = tr_lt113_to_fsobject(tr);
  if (fresh == nullptr) rm_tr_lt113(tr, 0);
  return fresh;
}

FSOBJECT *offset_pointersFSO_tr_lt113_with_plmr(const void *image, uint64_t delta, int sign,
                                                plmr *region) {
  return lt_slots::relocate<TR_LT113, 40, offset_pointers_tr_lt113_with_plmr, init_fso_tr_lt113,
                            rm_tr_lt113>(image, delta, sign, region);
}

int32_t assert_struct_tr_lt113(TR_LT113 *tr) {
  assert_specific_tr_lt113(tr);
  return lt_slots::assert_common<TR_LT113, tr_lt113_to_fsobject>(tr);
}
