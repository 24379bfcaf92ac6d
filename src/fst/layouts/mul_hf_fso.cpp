// MUL_HF behind FSOBJECT: read-only; transitions are decoded into the
// caller's cursor, so reading changes nothing in the object.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/alp_ascii.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/fso_checks.h"
#include "fst/fso_image.h"
#include "fst/labels.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/layouts/mul_hf.h"
#include "fst/layouts/mul_hf_walk.h"
#include "fst/props.h"

namespace {

MUL_HF *mul_of(FSOBJECT *fso) { return static_cast<MUL_HF *>(fso->fso_object); }

uint32_t space_dim(FSOBJECT *fso) { return mul_of(fso)->nb_bands; }
int32_t state_type(FSOBJECT *fso, uint32_t q) {
  if (q >= mul_of(fso)->nb_states) return 0;
  uint32_t after = 0;
  return mul_hf_state_type(mul_of(fso), q, &after);
}
uint32_t size_trans_x(FSOBJECT *fso) { return 4 * (MUL_HF_CUR_LABELS + mul_of(fso)->nb_bands); }
void *get_trans_x(FSOBJECT *fso) { return kx_alloc0(size_trans_x(fso)); }
void free_trans_x(FSOBJECT *, void *cursor) { kx_free(cursor); }
void *first_trans_x(FSOBJECT *fso, void *cursor, uint32_t q) {
  return mul_hf_first_trans(mul_of(fso), static_cast<uint32_t *>(cursor), q) ? cursor : nullptr;
}
// A walk that ends leaves only zero bytes in the cursor: callers tell the
// end of a state's transitions by comparing with a zero-filled cursor.
void *ended(FSOBJECT *fso, void *cursor) {
  memset(cursor, 0, size_trans_x(fso));
  return nullptr;
}
void *next_trans_x(FSOBJECT *fso, void *cursor) {
  return mul_hf_next_trans(mul_of(fso), static_cast<uint32_t *>(cursor)) ? cursor : ended(fso, cursor);
}
uint32_t label_x(FSOBJECT *fso, void *cursor, uint32_t band) {
  if (band >= mul_of(fso)->nb_bands) return FSO_ABSENT;
  return static_cast<uint32_t *>(cursor)[MUL_HF_CUR_LABELS + band];
}
// A band the object does not have reads as FSO_ABSENT on every transition.
void *next_absent_band(FSOBJECT *fso, void *cursor, uint32_t label) {
  while (next_trans_x(fso, cursor) != nullptr)
    if (label == FSO_ABSENT) return cursor;
  return nullptr;
}
void *next_trans_let_x(FSOBJECT *fso, void *cursor, uint32_t label, uint32_t band) {
  if (band >= mul_of(fso)->nb_bands) return next_absent_band(fso, cursor, label);
  return mul_hf_next_trans_label(mul_of(fso), static_cast<uint32_t *>(cursor), label, band)
             ? cursor
             : ended(fso, cursor);
}
void *first_trans_let_x(FSOBJECT *fso, void *cursor, uint32_t q, uint32_t label, uint32_t band) {
  if (band >= mul_of(fso)->nb_bands) {
    if (first_trans_x(fso, cursor, q) == nullptr) return nullptr;
    return label == FSO_ABSENT ? cursor : next_absent_band(fso, cursor, label);
  }
  return mul_hf_first_trans_label(mul_of(fso), static_cast<uint32_t *>(cursor), q, label, band)
             ? cursor
             : nullptr;
}
uint32_t labels_x(FSOBJECT *fso, uint32_t *out, void *cursor) {
  const uint32_t n = mul_of(fso)->nb_bands;
  memcpy(out, static_cast<uint32_t *>(cursor) + MUL_HF_CUR_LABELS, 4ull * n);
  return n;
}
uint32_t arr_state_x(FSOBJECT *, void *cursor) { return static_cast<uint32_t *>(cursor)[MUL_HF_CUR_DEST]; }

// The alphabets getAlph makes are kept as one table of n in the record's
// first alphabet-cache field.
ALPH_O **made_alphs(FSOBJECT *fso) { return reinterpret_cast<ALPH_O **>(fso->alph); }
void release_made_alphs(FSOBJECT *fso) {
  ALPH_O **table = made_alphs(fso);
  if (table == nullptr) return;
  for (uint32_t b = 0; b < mul_of(fso)->nb_bands; ++b)
    if (table[b] != nullptr) rm_alph_o(table[b], 0);  // held as hold() takes them
  kx_free(table);
  fso->alph = nullptr;
}
ALPH_O *get_alph(FSOBJECT *fso, uint32_t band) {
  MUL_HF *mul = mul_of(fso);
  if (band >= mul->nb_bands) return nullptr;
  if (mul->alphs[band] != nullptr) return mul->alphs[band];
  if (made_alphs(fso) == nullptr) {
    auto **table = static_cast<ALPH_O **>(kx_alloc0(sizeof(ALPH_O *) * mul->nb_bands));
    for (uint32_t b = 0; b < mul->nb_bands; ++b) {
      table[b] = mul->label_codes[b]->type_code == CODE_O_HF_ASCII
                     ? get_alp_ascii_alph_o(48)
                     : alp_int_to_alph_o(init_alp_int(1));
      fso_slots::hold(table[b]);
    }
    fso->alph = reinterpret_cast<ALPH_O *>(table);
  }
  return made_alphs(fso)[band];
}
int32_t set_alph(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
  MUL_HF *mul = mul_of(fso);
  if (band >= mul->nb_bands || mul->alphs[band] == nullptr) {
    codes_error("Cannot change an empty alphabet.");
    return 0;
  }
  ALPH_O *old = mul->alphs[band];
  if (old == alph) return 1;
  if (alph == nullptr || old->inner != alph->inner)
    if (codes_error("Cannot modify the alphabet in a compressed file.") == 0 || alph == nullptr) return 0;
  rm_alph_o(old, mul->owner_tag);
  mul->alphs[band] = alph;
  fso_slots::hold(alph);
  return 1;
}
FSOBJECT *init_new(FSOBJECT *fso) {
  MUL_HF *mul = init_mul_hf(fso->spaceDim(fso));
  FSOBJECT *fresh = mul_hf_to_fsobject(mul);
  if (fresh == nullptr) free_mul_hf(mul);
  return fresh;
}
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, FSO_TYPE_MUL_HF);
  kx_write_int32_t(stream, static_cast<int32_t>(mul_of(fso)->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(mul_of(fso)->nb_trans));
  write_mul_hf(stream, mul_of(fso));
  return 1;
}
int32_t read(FSOBJECT *fso, FILE *stream) {
  kx_read_int32_t(stream);
  kx_read_int32_t(stream);
  MUL_HF *mul = read_mul_hf(stream);
  if (mul == nullptr) return 0;
  ++mul->ref_count;
  fso->fso_object = mul;
  fso->nb_states = mul->nb_states;
  fso->nb_transitions = mul->nb_trans;
  fso->type = FSO_TYPE_MUL_HF;
  return 1;
}
void free_record(FSOBJECT *fso) {
  release_made_alphs(fso);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  MUL_HF *mul = mul_of(fso);
  free_record(fso);
  free_mul_hf(mul);
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count > 1) {
    if (tag == fso->owner_tag) --fso->ref_count;
    return 0;
  }
  MUL_HF *mul = mul_of(fso);
  free_record(fso);
  rm_mul_hf(mul, 0);
  return 0;
}
void free_surface(FSOBJECT *fso) { free_record(fso); }
props *props_of(FSOBJECT *fso) { return mul_of(fso)->prop; }
int32_t assert_fso(FSOBJECT *fso) { return assert_specific_mul_hf(mul_of(fso)); }
uint64_t mem_fso(FSOBJECT *fso) { return FSO_IMAGE_RECORD_SIZE + mem_mul_hf(mul_of(fso)); }
uint64_t serialize_fso(FSOBJECT *fso, void *buffer) {
  const uint64_t total = mem_fso(fso);
  auto *b = static_cast<unsigned char *>(buffer);
  serialize_fso_record_image(b, fso, reinterpret_cast<uintptr_t>(b), total);
  serialize_mul_hf(b + FSO_IMAGE_RECORD_SIZE, mul_of(fso));
  return total;
}

void fill_slots(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->sizeTransX = size_trans_x;
  fso->getTransX = get_trans_x;
  fso->freeTransX = free_trans_x;
  fso->firstTransX = first_trans_x;
  fso->nextTransX = next_trans_x;
  fso->firstTransLetX = first_trans_let_x;
  fso->nextTransLetX = next_trans_let_x;
  fso->labelsX = labels_x;
  fso->labelX = label_x;
  fso->arrStateX = arr_state_x;
  fso->init_new_fso = init_new;
  fso->getAlph = get_alph;
  fso->setAlph = set_alph;
  fso->write = write;
  fso->read = read;
  fso->destroy = destroy;
  fso->rmO = rm_o;
  fso->freeSurface = free_surface;
  fso->props = props_of;
  fso->directAccess = fso_slots::no_direct_access;
  fso->consecutiveStates = fso_slots::consecutive_states;
  fso->assertFSO = assert_fso;
  fso->memFSO = mem_fso;
  fso->serializeFSO = serialize_fso;
  fso->type = FSO_TYPE_MUL_HF;
}

}  // namespace

FSOBJECT *init_fso_mul_hf() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill_slots(fso);
  return fso;
}

FSOBJECT *mul_hf_to_fsobject(MUL_HF *mul) { return fso_slots::wrap(mul, init_fso_mul_hf); }

int32_t assert_struct_mul_hf(MUL_HF *mul) {
  FSOBJECT *fso = mul_hf_to_fsobject(mul);
  if (fso == nullptr) return 0;
  int32_t ok = assert_struct_fsobject(fso);
  int32_t count = mul->ref_count;
  free_fso_surface(&fso);
  mul->ref_count = count > 0 ? count - 1 : 0;
  return ok;
}

FSOBJECT *offset_pointersFSO_mul_hf(const void *image, uint64_t delta, int sign, plmr *region) {
  const void *head = fso_image_layout_head(image, delta, sign, 96);
  if (head == nullptr) return nullptr;
  MUL_HF *mul = offset_pointers_mul_hf_with_plmr(head, delta, sign, region);
  if (mul == nullptr) return nullptr;
  FSOBJECT *fso = init_fso_mul_hf();
  if (fso == nullptr) {
    free_mul_hf(mul);
    return nullptr;
  }
  fso->owner_tag = -1;
  fso->fso_object = mul;
  fso->nb_states = mul->nb_states;
  fso->nb_transitions = mul->nb_trans;
  return fso;
}
