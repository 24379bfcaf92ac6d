// The bit_vector's file form and memory image.
#include <cstring>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/codes_images.h"
#include "fst/layouts/codes/codes_report.h"
#include "foundation/binio.h"

void write_bit_vector(FILE *file, const bit_vector *bv) {
  kx_write_int32_t(file, static_cast<int32_t>(bv->nb_bits));
  kx_write_int32_t(file, static_cast<int32_t>(bv->byte_size));
  if (bv->byte_size > 0) fwrite(bv->bytes, 1, bv->byte_size, file);
}

static bit_vector *read_bit_vector_from(codes_source &in) {
  const auto nb_bits = static_cast<uint32_t>(in.i32());
  const int32_t size = in.i32();
  if (!in.ok || size < 0 || !in.may_hold(static_cast<uint64_t>(size))) {
    codes_error("Bad bit_vector in file.");
    return nullptr;
  }
  auto *bv = static_cast<bit_vector *>(kx_alloc0(sizeof(bit_vector)));
  if (bv == nullptr) return nullptr;
  bv->nb_bits = nb_bits;
  bv->byte_size = static_cast<uint32_t>(size);
  bv->bytes = static_cast<unsigned char *>(kx_alloc0(bv->byte_size + 1u));
  if (bv->bytes == nullptr || !in.bytes(bv->bytes, bv->byte_size)) {
    free_bit_vector(bv);
    codes_error("Bad bit_vector in file.");
    return nullptr;
  }
  return bv;
}

bit_vector *read_bit_vector(FILE *file) {
  codes_source in = codes_source::of(file);
  return read_bit_vector_from(in);
}

bit_vector *mem_read_n_bit_vector(const unsigned char **cursor, uint64_t available) {
  codes_source in = codes_source::of(cursor, available);
  return read_bit_vector_from(in);
}

// Image: bit count, padding, pointer to the bytes, byte size, padding; then
// the bytes.
constexpr uint64_t kBitVectorRecord = 24;

uint64_t mem_bit_vector(const bit_vector *bv) {
  return kBitVectorRecord + (bv->bytes != nullptr ? amem_size(bv->byte_size) : 0);
}

void emit_bit_vector_image(am_image_writer &out, const bit_vector *bv) {
  uint64_t plan = out.cursor;
  am_image_writer::plan(&plan, kBitVectorRecord);
  const bool has_bytes = bv->bytes != nullptr;
  const uint64_t bytes_at = has_bytes ? am_image_writer::plan(&plan, bv->byte_size) : 0;
  unsigned char record[kBitVectorRecord] = {};
  kx_put_le32(record, bv->nb_bits);
  kx_put_le64(record + 8, has_bytes ? out.address(bytes_at) : 0);
  kx_put_le32(record + 16, bv->byte_size);
  out.bytes(record, sizeof record);
  if (has_bytes) out.bytes(bv->bytes, bv->byte_size);
}

uint64_t serialize_bit_vector(void *buffer, const bit_vector *bv) {
  return am_write_image(buffer, [bv](am_image_writer &out) { emit_bit_vector_image(out, bv); });
}

uint64_t serialize_to_file_bit_vector(FILE *file, const bit_vector *bv) {
  return am_write_image_to_file(file,
                                [bv](am_image_writer &out) { emit_bit_vector_image(out, bv); });
}

bit_vector *offset_pointers_bit_vector_with_plmr(const void *image, uint64_t delta, int sign,
                                                 plmr *region) {
  if (image == nullptr || !am_in_relocation_window(image, kBitVectorRecord)) return nullptr;
  const auto *rec = static_cast<const unsigned char *>(image);
  const uint32_t size = kx_get_le32(rec + 16);
  int ok = 1;
  auto *bytes = static_cast<unsigned char *>(
      offset_pointer_checked(am_pointer(kx_get_le64(rec + 8)), delta, sign, size, &ok));
  if (!ok) return nullptr;
  auto *bv = static_cast<bit_vector *>(codes_record_alloc(region, sizeof(bit_vector)));
  if (bv == nullptr) return nullptr;
  bv->nb_bits = kx_get_le32(rec);
  bv->bytes = bytes;
  // A record without bytes reads as empty, whatever size it announces.
  bv->byte_size = bytes != nullptr ? size : 0;
  return bv;
}

bit_vector *offset_pointers_bit_vector(const void *image, uint64_t delta, int sign) {
  return offset_pointers_bit_vector_with_plmr(image, delta, sign, nullptr);
}
