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
#include "fst/layouts/fso_adapter.h"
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

// The cursor on the transition of the base held in that cell.
void *at_cell(FSOBJECT *fso, void *c, uint32_t base, uint32_t cell) {
  const MUL_DIR_4 *m = mul_of(fso);
  uint32_t *w = words(c);
  w[0] = base;
  for (int32_t b = 0; b < m->nb_bands; ++b) w[1 + b] = mul_dir_4_cell(m->tables[b], m->widths[b], cell);
  return c;
}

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
    return at_cell(fso, c, base, cell);
  }
  return none(fso, c);
}

// The layout's slots; the adapter fills the table from them.
struct mul_dir_4_layout {
  using object = MUL_DIR_4;
  static constexpr uint32_t code = MUL_DIR_4_TYPE;
  static constexpr bool counted_file = true;

  // The record's holding goes; the object is freed at its last one.
  static void release(MUL_DIR_4 *m, int32_t) {
    if (m->ref_count > 0 && m->owner_tag == 0) --m->ref_count;
    if (m->ref_count == 0) rm_mul_dir_4(m, m->owner_tag);
  }
  static void destroy_object(MUL_DIR_4 *m) {
    m->ref_count = 0;
    rm_mul_dir_4(m, m->owner_tag);
  }
  static int32_t write_body(FILE *stream, MUL_DIR_4 *m) { return write_mul_dir_4(stream, m); }
  static MUL_DIR_4 *read_body(FILE *stream) { return read_mul_dir_4(stream); }
  static uint64_t mem(const MUL_DIR_4 *m) { return mem_mul_dir_4(m); }
  static uint64_t serialize(void *buffer, const MUL_DIR_4 *m) { return serialize_mul_dir_4(buffer, m); }

  static uint32_t spaceDim(FSOBJECT *fso) { return bands(fso); }
  static int32_t stateType(FSOBJECT *fso, uint32_t base) {
    const MUL_DIR_4 *m = mul_of(fso);
    if (uint64_t{base} + static_cast<uint32_t>(m->max_labels[m->band]) >= m->size) return 0;
    return static_cast<int32_t>(state_type_mul_dir_4(m, base));
  }
  static uint32_t sizeTransX(FSOBJECT *fso) { return 4 * bands(fso) + 4; }
  static void *getTransX(FSOBJECT *fso) { return kx_alloc0(4ull * (bands(fso) + 1)); }
  static void *firstTransX(FSOBJECT *fso, void *c, uint32_t base) { return scan(fso, c, base, 0); }
  static void *nextTransX(FSOBJECT *fso, void *c) {
    const uint32_t *w = words(c);
    return scan(fso, c, w[0], uint64_t{w[1 + mul_of(fso)->band]} + 1);
  }
  static void *firstTransLetX(FSOBJECT *fso, void *c, uint32_t base, uint32_t x, uint32_t band) {
    const MUL_DIR_4 *m = mul_of(fso);
    const uint32_t r = m->band;
    if (x == m->empty_label || (band == r && x == m->terminal_label) || band >= bands(fso))
      return none(fso, c);
    if (band == r) {
      // A label of the direct band has its one cell: no walk over the
      // cells above it when it is absent.
      const uint64_t L = static_cast<uint32_t>(m->max_labels[r]);
      if (x > L || uint64_t{base} + L >= m->size) return none(fso, c);
      const uint32_t cell = base + x;
      return mul_dir_4_cell(m->tables[r], m->widths[r], cell) == x ? at_cell(fso, c, base, cell) : none(fso, c);
    }
    for (void *p = scan(fso, c, base, 0); p != nullptr; p = nextTransX(fso, p))
      if (words(p)[1 + band] == x) return p;
    return nullptr;
  }
  static void *nextTransLetX(FSOBJECT *fso, void *c, uint32_t x, uint32_t band) {
    if (band == mul_of(fso)->band || band >= bands(fso)) return none(fso, c);
    for (void *p = nextTransX(fso, c); p != nullptr; p = nextTransX(fso, p))
      if (words(p)[1 + band] == x) return p;
    return nullptr;
  }
  static uint32_t labelsX(FSOBJECT *fso, uint32_t *labels, void *c) {
    memcpy(labels, words(c) + 1, 4ull * bands(fso));
    return labels[0];
  }
  static uint32_t labelX(FSOBJECT *fso, void *c, uint32_t band) {
    return band < bands(fso) ? words(c)[1 + band] : FSO_ABSENT;
  }
  static uint32_t arrStateX(FSOBJECT *fso, void *c) {
    const MUL_DIR_4 *m = mul_of(fso);
    const uint32_t *w = words(c);
    if (m->dest_width != 2 && m->dest_width != 4) return FSO_ABSENT;
    return mul_dir_4_cell(m->dest, m->dest_width, w[0] + w[1 + m->band]);
  }
  static ALPH_O *getAlph(FSOBJECT *fso, uint32_t band) {
    return band < bands(fso) ? mul_of(fso)->alphs[band] : nullptr;
  }
  static int32_t directAccess(FSOBJECT *, int32_t flag) { return flag == 0 ? 1 : 0; }
  static int32_t consecutiveStates(FSOBJECT *) { return 0; }
  static FSOBJECT *init_new_fso(FSOBJECT *fso) {
    MUL_DIR_4 *m = init_mul_dir_4(bands(fso));
    FSOBJECT *out = mul_dir_4_to_fsobject(m);
    if (out == nullptr && m != nullptr) rm_mul_dir_4(m, 0);
    return out;
  }
  static int32_t assertFSO(FSOBJECT *fso) { return assert_specific_mul_dir_4(mul_of(fso)); }
};
using adapter = fso_adapter::adapter<mul_dir_4_layout>;

}  // namespace

FSOBJECT *init_fso_mul_dir_4() { return adapter::init_record(); }

FSOBJECT *mul_dir_4_to_fsobject(MUL_DIR_4 *mul) { return adapter::wrap(mul); }

FSOBJECT *offset_pointersFSO_mul_dir_4(const void *image, uint64_t delta, int sign, plmr *region) {
  return adapter::relocate(image, delta, sign, region, kHead, offset_pointers_mul_dir_4_with_plmr);
}

int32_t assert_struct_mul_dir_4(MUL_DIR_4 *mul) {
  assert_specific_mul_dir_4(mul);
  return adapter::assert_view(mul);
}
