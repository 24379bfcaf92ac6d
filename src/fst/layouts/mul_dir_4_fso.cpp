// MUL_DIR_4 as an FSOBJECT (layout type 2039843): states are bases, the
// cursor is the base and the n labels of the current transition, and
// nothing can be changed through the record.
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/fso_slot_common.h"
#include "fst/layouts/mul_dir_4.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

constexpr uint64_t kHead = 96;

MUL_DIR_4 *mul_of(FSOBJECT *fso) { return static_cast<MUL_DIR_4 *>(fso->fso_object); }
uint32_t bands(FSOBJECT *fso) { return static_cast<uint32_t>(mul_of(fso)->nb_bands); }

void *none(FSOBJECT *fso, void *c) {
  memset(c, 0, 4ull * (bands(fso) + 1));
  return nullptr;
}
uint32_t *words(void *c) { return static_cast<uint32_t *>(c); }

// The first transition of the base whose band-r label is `from` or above.
void *scan(FSOBJECT *fso, void *c, uint32_t base, uint64_t from) {
  const MUL_DIR_4 *m = mul_of(fso);
  const uint32_t r = m->band;
  const uint64_t L = static_cast<uint32_t>(m->max_labels[r]);
  if (uint64_t{base} + L >= m->size) return none(fso, c);
  for (uint64_t x = from; x <= L; ++x) {
    if (x == m->empty_label || x == m->terminal_label) continue;
    uint32_t cell = base + static_cast<uint32_t>(x);
    if (mul_dir_4_cell(m->tables[r], m->widths[r], cell) != x) continue;
    uint32_t *w = words(c);
    w[0] = base;
    for (int32_t b = 0; b < m->nb_bands; ++b) w[1 + b] = mul_dir_4_cell(m->tables[b], m->widths[b], cell);
    return c;
  }
  return none(fso, c);
}

uint32_t space_dim(FSOBJECT *fso) { return bands(fso); }
int32_t state_type(FSOBJECT *fso, uint32_t base) {
  const MUL_DIR_4 *m = mul_of(fso);
  if (uint64_t{base} + static_cast<uint32_t>(m->max_labels[m->band]) >= m->size) return 0;
  return static_cast<int32_t>(state_type_mul_dir_4(m, base));
}
uint32_t size_trans_x(FSOBJECT *fso) { return 4 * bands(fso) + 4; }
void *get_trans_x(FSOBJECT *fso) { return kx_alloc0(4ull * (bands(fso) + 1)); }
void *first_trans_x(FSOBJECT *fso, void *c, uint32_t base) { return scan(fso, c, base, 0); }
void *next_trans_x(FSOBJECT *fso, void *c) {
  const uint32_t *w = words(c);
  return scan(fso, c, w[0], uint64_t{w[1 + mul_of(fso)->band]} + 1);
}
void *first_trans_let_x(FSOBJECT *fso, void *c, uint32_t base, uint32_t x, uint32_t band) {
  const MUL_DIR_4 *m = mul_of(fso);
  const uint32_t r = m->band;
  if (x == m->empty_label || (band == r && x == m->terminal_label) || band >= bands(fso))
    return none(fso, c);
  if (band == r) {
    if (x > static_cast<uint32_t>(m->max_labels[r])) return none(fso, c);
    return scan(fso, c, base, x) != nullptr && words(c)[1 + r] == x ? c : none(fso, c);
  }
  for (void *p = scan(fso, c, base, 0); p != nullptr; p = next_trans_x(fso, p))
    if (words(p)[1 + band] == x) return p;
  return nullptr;
}
void *next_trans_let_x(FSOBJECT *fso, void *c, uint32_t x, uint32_t band) {
  if (band == mul_of(fso)->band || band >= bands(fso)) return none(fso, c);
  for (void *p = next_trans_x(fso, c); p != nullptr; p = next_trans_x(fso, p))
    if (words(p)[1 + band] == x) return p;
  return nullptr;
}
uint32_t labels_x(FSOBJECT *fso, uint32_t *labels, void *c) {
  memcpy(labels, words(c) + 1, 4ull * bands(fso));
  return labels[0];
}
uint32_t label_x(FSOBJECT *fso, void *c, uint32_t band) {
  return band < bands(fso) ? words(c)[1 + band] : FSO_ABSENT;
}
uint32_t arr_state_x(FSOBJECT *fso, void *c) {
  const MUL_DIR_4 *m = mul_of(fso);
  const uint32_t *w = words(c);
  if (m->dest_width != 2 && m->dest_width != 4) return FSO_ABSENT;
  return mul_dir_4_cell(m->dest, m->dest_width, w[0] + w[1 + m->band]);
}
ALPH_O *get_alph(FSOBJECT *fso, uint32_t band) {
  return band < bands(fso) ? mul_of(fso)->alphs[band] : nullptr;
}
props *props_of(FSOBJECT *fso) { return mul_of(fso)->prop; }
int32_t direct_access(FSOBJECT *, int32_t flag) { return flag == 0 ? 1 : 0; }
int32_t consecutive_states(FSOBJECT *) { return 0; }

FSOBJECT *init_new(FSOBJECT *fso) {
  MUL_DIR_4 *m = init_mul_dir_4(bands(fso));
  FSOBJECT *out = mul_dir_4_to_fsobject(m);
  if (out == nullptr && m != nullptr) rm_mul_dir_4(m, 0);
  return out;
}
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(MUL_DIR_4_TYPE));
  kx_write_int32_t(stream, static_cast<int32_t>(fso->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(fso->nb_transitions));
  return write_mul_dir_4(stream, mul_of(fso));
}
int32_t read(FSOBJECT *fso, FILE *stream) {
  if (!fst_get_u32(stream, &fso->nb_states) || !fst_get_u32(stream, &fso->nb_transitions)) {
    fso->nb_states = fso->nb_transitions = 0;
    return 0;
  }
  MUL_DIR_4 *m = read_mul_dir_4(stream);
  if (m == nullptr) return 0;
  fso->nb_states = m->nb_states;
  fso->nb_transitions = m->nb_trans;
  fso->fso_object = m;
  ++m->ref_count;
  fso->type = MUL_DIR_4_TYPE;
  return 1;
}
void free_record(FSOBJECT *fso) {
  free_d_string(fso->label_buffer);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  MUL_DIR_4 *m = mul_of(fso);
  free_record(fso);
  if (m != nullptr) {
    m->ref_count = 0;
    rm_mul_dir_4(m, m->owner_tag);
  }
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    MUL_DIR_4 *m = mul_of(fso);
    free_record(fso);
    if (m != nullptr) {
      // The record's holding goes; the object is freed at its last one.
      if (m->ref_count > 0 && m->owner_tag == 0) --m->ref_count;
      if (m->ref_count == 0) rm_mul_dir_4(m, m->owner_tag);
    }
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}
void free_surface(FSOBJECT *fso) { free_record(fso); }
uint64_t mem_fso(FSOBJECT *fso) { return FSO_IMAGE_RECORD_SIZE + mem_mul_dir_4(mul_of(fso)); }
uint64_t serialize_fso(FSOBJECT *fso, void *buffer) {
  uint64_t total = mem_fso(fso);
  auto *b = static_cast<unsigned char *>(buffer);
  serialize_fso_record_image(b, fso, am_bits(b), total);
  uint64_t used = serialize_mul_dir_4(b + FSO_IMAGE_RECORD_SIZE, mul_of(fso));
  return used == 0 ? 0 : FSO_IMAGE_RECORD_SIZE + used;
}
int32_t assert_fso(FSOBJECT *fso) { return assert_specific_mul_dir_4(mul_of(fso)); }

}  // namespace

FSOBJECT *init_fso_mul_dir_4() {
  FSOBJECT *fso = init_fso();
  if (fso == nullptr) return nullptr;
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
  fso->init_new_fso = init_new;
  fso->write = write;
  fso->read = read;
  fso->destroy = destroy;
  fso->rmO = rm_o;
  fso->freeSurface = free_surface;
  fso->directAccess = direct_access;
  fso->consecutiveStates = consecutive_states;
  fso->memFSO = mem_fso;
  fso->serializeFSO = serialize_fso;
  fso->assertFSO = assert_fso;
  fso->type = MUL_DIR_4_TYPE;
  return fso;
}

FSOBJECT *mul_dir_4_to_fsobject(MUL_DIR_4 *mul) { return fso_slots::wrap(mul, init_fso_mul_dir_4); }

FSOBJECT *offset_pointersFSO_mul_dir_4(const void *image, uint64_t delta, int sign, plmr *region) {
  const void *head = fso_image_layout_head(image, delta, sign, kHead);
  if (head == nullptr) return nullptr;
  MUL_DIR_4 *m = offset_pointers_mul_dir_4_with_plmr(head, delta, sign, region);
  if (m == nullptr) return nullptr;
  FSOBJECT *fso = init_fso_mul_dir_4();
  if (fso == nullptr) {
    rm_mul_dir_4(m, -1);
    return nullptr;
  }
  fso->fso_object = m;
  fso->nb_states = m->nb_states;
  fso->nb_transitions = m->nb_trans;
  return fso;
}

int32_t assert_struct_mul_dir_4(MUL_DIR_4 *mul) {
  assert_specific_mul_dir_4(mul);
  int32_t count = mul->ref_count;
  FSOBJECT *fso = mul_dir_4_to_fsobject(mul);
  if (fso != nullptr) {
    assert_struct_fsobject(fso);
    free_fso_surface(&fso);
  }
  mul->ref_count = count;
  return 1;
}
