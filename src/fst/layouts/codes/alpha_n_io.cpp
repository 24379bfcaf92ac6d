// ALPHA_N's file body and memory image.
#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/codes_images.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"

namespace {

constexpr int32_t kAlphaNVersion = 1;
constexpr uint64_t kAlphaNRecord = 40;

bool fields_valid(uint32_t k, int32_t positive, int32_t width) {
  return k <= ALPHA_N_MAX_TABLE && (positive == 0 || positive == 1) && width >= 0 && width <= 32;
}

}  // namespace

void write_for_decode_alpha_n(FILE *file, const alpha_n *a) {
  kx_write_int32_t(file, kAlphaNVersion);
  kx_write_int32_t(file, static_cast<int32_t>(a->k));
  for (uint32_t i = 0; i < a->k; ++i) kx_write_int32_t(file, a->table[i]);
  kx_write_int32_t(file, a->positive);
  kx_write_int32_t(file, a->width);
  write_for_decode_hf_ascii(file, a->hf);
}

alpha_n *read_alpha_n(FILE *file) {
  codes_source in = codes_source::of(file);
  const int32_t version = in.i32();
  if (in.ok && version != kAlphaNVersion) {
    codes_error("Unknown version number.");
    return nullptr;
  }
  const auto k = static_cast<uint32_t>(in.i32());
  if (!in.ok || k > ALPHA_N_MAX_TABLE || !in.may_hold(4ull * k)) {
    codes_error("Bad ALPHA_N code in file.");
    return nullptr;
  }
  int32_t table[ALPHA_N_MAX_TABLE];
  for (uint32_t i = 0; i < k; ++i) table[i] = in.i32();
  const int32_t positive = in.i32();
  const int32_t width = in.i32();
  if (!in.ok || !fields_valid(k, positive, width)) {
    codes_error("Bad ALPHA_N code in file.");
    return nullptr;
  }
  hf_ascii *hf = read_hf_ascii(file);  // reports its own refusal
  if (hf == nullptr) return nullptr;
  alpha_n *a = init_alpha_n(k, table);
  if (a == nullptr) {
    free_hf_ascii(hf);
    return nullptr;
  }
  a->hf = hf;
  a->positive = positive;
  a->width = width;
  a->state = 2;
  return a;
}

uint64_t mem_alpha_n(const alpha_n *a) {
  return kAlphaNRecord + (a->k > 0 ? amem_size(4ull * a->k) : 0) +
         (a->hf != nullptr ? mem_hf_ascii(a->hf) : 0);
}

void emit_alpha_n_image(am_image_writer &out, const alpha_n *a) {
  uint64_t plan = out.cursor;
  am_image_writer::plan(&plan, kAlphaNRecord);
  const uint64_t table_at = a->k > 0 ? am_image_writer::plan(&plan, 4ull * a->k) : 0;
  const uint64_t hf_at = plan;
  unsigned char record[kAlphaNRecord] = {};
  kx_put_le32(record, static_cast<uint32_t>(a->owner));
  kx_put_le32(record + 4, static_cast<uint32_t>(a->state));
  kx_put_le32(record + 8, a->k);
  kx_put_le64(record + 16, a->k > 0 ? out.address(table_at) : 0);
  kx_put_le64(record + 24, a->hf != nullptr ? out.address(hf_at) : 0);
  kx_put_le32(record + 32, static_cast<uint32_t>(a->positive));
  kx_put_le32(record + 36, static_cast<uint32_t>(a->width));
  out.bytes(record, sizeof record);
  if (a->k > 0) out.words(a->table, a->k, a->k);
  if (a->hf != nullptr) emit_hf_ascii_image(out, a->hf);
}

uint64_t serialize_alpha_n(void *buffer, const alpha_n *a) {
  return am_write_image(buffer, [a](am_image_writer &out) { emit_alpha_n_image(out, a); });
}

uint64_t serialize_to_file_alpha_n(FILE *file, const alpha_n *a) {
  return am_write_image_to_file(file, [a](am_image_writer &out) { emit_alpha_n_image(out, a); });
}

alpha_n *offset_pointers_alpha_n_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region) {
  if (image == nullptr || !am_in_relocation_window(image, kAlphaNRecord)) return nullptr;
  const auto *rec = static_cast<const unsigned char *>(image);
  const uint32_t k = kx_get_le32(rec + 8);
  const auto positive = static_cast<int32_t>(kx_get_le32(rec + 32));
  const auto width = static_cast<int32_t>(kx_get_le32(rec + 36));
  if (!fields_valid(k, positive, width)) return nullptr;
  int ok = 1;
  auto *table = static_cast<int32_t *>(
      offset_pointer_checked(am_pointer(kx_get_le64(rec + 16)), delta, sign, 4ull * k, &ok));
  const void *hf_image =
      offset_pointer_checked(am_pointer(kx_get_le64(rec + 24)), delta, sign, 8, &ok);
  // Every decoder needs the Huffman code, and a table when k is not 0.
  if (!ok || hf_image == nullptr || (k > 0 && table == nullptr)) return nullptr;
  hf_ascii *hf = offset_pointers_hf_ascii_with_plmr(hf_image, delta, sign, region);
  if (hf == nullptr) return nullptr;
  auto *a = static_cast<alpha_n *>(codes_record_alloc(region, sizeof(alpha_n)));
  if (a == nullptr) {
    free_hf_ascii(hf);
    return nullptr;
  }
  *a = alpha_n{-1, static_cast<int32_t>(kx_get_le32(rec + 4)), k, table, hf, positive, width,
               region};
  return a;
}

alpha_n *offset_pointers_alpha_n(const void *image, uint64_t delta, int sign) {
  return offset_pointers_alpha_n_with_plmr(image, delta, sign, nullptr);
}
