// code_o kinds GAMMA (38384344) and DELTA (38344): one body of functions
// over the two records, which share their layout. Their image record is
// the record's own fields padded to 16 bytes (count, owner tag, zero shift,
// one sign, sign); a relocated code reads it where it lies in the image.
#include <type_traits>

#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_o_kinds.h"
#include "fst/layouts/codes/elias_codes.h"
#include "foundation/binio.h"

namespace {

constexpr uint64_t kEliasImage = 16;
constexpr uint32_t kEliasModelBytes = 12;

struct gamma_ops {
  using record = gamma_code;
  static constexpr int32_t type = CODE_O_GAMMA;
  static void write(FILE *f, const record *r) { write_gamma(f, r); }
  static record *read(FILE *f) { return read_gamma(f); }
  static void rm(record *r, int32_t tag) { rm_gamma(r, tag); }
  static int assert_struct(const record *r) { return assert_struct_gamma(r); }
  static int32_t encode(bit_vector *bv, const record *r, uint32_t p, int32_t v) {
    return encode_long_bv_gamma(bv, r, p, v);
  }
  static int32_t decode(const bit_vector *bv, const record *r, uint32_t p, int32_t *bits) {
    return decode_long_bv_gamma(bv, r, p, bits);
  }
};

struct delta_ops {
  using record = delta_code;
  static constexpr int32_t type = CODE_O_DELTA;
  static void write(FILE *f, const record *r) { write_delta(f, r); }
  static record *read(FILE *f) { return read_delta(f); }
  static void rm(record *r, int32_t tag) { rm_delta(r, tag); }
  static int assert_struct(const record *r) { return assert_struct_delta(r); }
  static int32_t encode(bit_vector *bv, const record *r, uint32_t p, int32_t v) {
    return encode_long_bv_delta(bv, r, p, v);
  }
  static int32_t decode(const bit_vector *bv, const record *r, uint32_t p, int32_t *bits) {
    return decode_long_bv_delta(bv, r, p, bits);
  }
};

template <class K>
const typename K::record *record_of(const code_o *code) {
  return static_cast<const typename K::record *>(code->inner);
}

template <class K>
void writeO(code_o *code, FILE *file) {
  kx_write_int32_t(file, K::type);
  K::write(file, record_of<K>(code));
}

template <class K>
void *readO(code_o *code, FILE *file) {
  typename K::record *r = K::read(file);
  if (r == nullptr) return nullptr;
  code->inner = r;
  code->type_code = K::type;
  return r;
}

template <class K>
uint32_t byteModelCost(const code_o *) {
  return kEliasModelBytes;
}

// One coder for both pairs: the sign handling is the record's.
template <class K>
int32_t encode(const code_o *code, bit_vector *bv, uint32_t position, int32_t value) {
  return K::encode(bv, record_of<K>(code), position, value);
}
template <class K>
int32_t decode(const code_o *code, const bit_vector *bv, uint32_t position, int32_t *bits) {
  return K::decode(bv, record_of<K>(code), position, bits);
}

template <class K>
void rmO(code_o *code, int32_t tag) {
  if (!code_o_last_reference(code)) return;
  if (code->inner != nullptr) K::rm(static_cast<typename K::record *>(code->inner), tag);
  free_code_o_surface(code);
}

template <class K>
int assertO(const code_o *code) {
  return K::assert_struct(record_of<K>(code));
}

template <class K>
void fill(code_o *code) {
  code->writeO = writeO<K>;
  code->readO = readO<K>;
  code->byteModelCost = byteModelCost<K>;
  code->ul_encode_bv = encode<K>;
  code->ul_decode_bvO = decode<K>;
  code->l_encode_bv = encode<K>;
  code->l_decode_bvO = decode<K>;
  code->rmO = rmO<K>;
  code->shrinkForDecode = [](code_o *c) { return c; };
  code->assertO = assertO<K>;
  code->serialize = serialize_image_code_o;
}

template <class K>
void emit_image(am_image_writer &out, const void *inner) {
  const auto *r = static_cast<const typename K::record *>(inner);
  unsigned char record[kEliasImage] = {};
  kx_put_le32(record, static_cast<uint32_t>(r->ref_count));
  kx_put_le32(record + 4, static_cast<uint32_t>(r->owner));
  record[8] = r->zero_shift;
  record[9] = r->one_sign;
  record[10] = r->sign;
  out.bytes(record, sizeof record);
}

template <class K>
void *relocate(const void *image, uint64_t, int) {
  static_assert(std::is_standard_layout_v<typename K::record> &&
                offsetof(typename K::record, zero_shift) == 8 &&
                offsetof(typename K::record, sign) == 10);
  if (!am_in_relocation_window(image, kEliasImage)) return nullptr;
  const auto *r = static_cast<const typename K::record *>(image);
  if (am_relocation_window_open() && (r->zero_shift > 1 || r->one_sign > 1 || r->sign > 2))
    return nullptr;
  return const_cast<typename K::record *>(r);
}

template <class K>
constexpr code_o_kind kind_of() {
  return {K::type,
          fill<K>,
          [](const void *) -> uint64_t { return kEliasImage; },
          emit_image<K>,
          relocate<K>,
          [](void *) {}};
}

}  // namespace

constinit const code_o_kind code_o_kind_gamma = kind_of<gamma_ops>();
constinit const code_o_kind code_o_kind_delta = kind_of<delta_ops>();

uint32_t bitModelCost_gamma(const code_o *) { return 8 * kEliasModelBytes; }
uint32_t bitModelCost_delta(const code_o *) { return 8 * kEliasModelBytes; }

code_o *init_code_o_gamma() {
  code_o *code = init_code_o();
  if (code == nullptr) return nullptr;
  fill<gamma_ops>(code);
  code->type_code = CODE_O_GAMMA;
  return code;
}

code_o *init_code_o_delta() {
  code_o *code = init_code_o();
  if (code == nullptr) return nullptr;
  fill<delta_ops>(code);
  code->type_code = CODE_O_DELTA;
  return code;
}

// The record gains a reference when it has no owner tag.
code_o *gamma_to_code_o(gamma_code *g) {
  if (g->owner == 0) ++g->ref_count;
  return new_code_o_of_kind(code_o_kind_gamma, g, CODE_O_GAMMA);
}

code_o *delta_to_code_o(delta_code *d) {
  if (d->owner == 0) ++d->ref_count;
  return new_code_o_of_kind(code_o_kind_delta, d, CODE_O_DELTA);
}
