// File body and memory image of the character-set tokenizer.
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NO_OBJECT = 100000000;
constexpr uint64_t RECORD_IMAGE = 32;

void read_failure(const char *message) { pup_exeption(KX_LEVEL_ERROR, message); }

}  // namespace

void write_charset_tkize(FILE *stream, charset_tkize *rec) {
  static const unsigned char zeros[256] = {};
  const unsigned char *table = rec->table ? rec->table : zeros;
  kx_write_int32_t(stream, TKZ_KIND_CHARSET);
  if (kx_write_older_than(20081020)) {
    kx_write_int32_t(stream, 1);
    std::fwrite(table, 1, 256, stream);
    return;
  }
  kx_write_int32_t(stream, 2);
  kx_write_int32_t(stream, rec->table_flag);
  if (rec->table_flag) std::fwrite(table, 1, 256, stream);
  if (rec->automaton) {
    kx_write_int32_t(stream, T_FSOBJECT);
    write_fsobject(rec->automaton, stream);
  } else {
    kx_write_int32_t(stream, NO_OBJECT);
  }
}

charset_tkize *read_charset_tkize(FILE *stream) {
  if (kx_read_int32_t(stream) != TKZ_KIND_CHARSET) {
    read_failure("Unknown type");
    return nullptr;
  }
  int32_t version = kx_read_int32_t(stream);
  if (version != 1 && version != 2) {
    read_failure("Unknown object version.");
    return nullptr;
  }
  auto *rec = static_cast<charset_tkize *>(kx_alloc0(sizeof(charset_tkize)));
  rec->table_flag = version == 1 ? 1 : kx_read_int32_t(stream);
  if (rec->table_flag) {
    rec->table = static_cast<unsigned char *>(kx_alloc0(256));
    if (std::fread(rec->table, 1, 256, stream) != 256) {
      read_failure("Unknown type");
      rm_charset_tkize(rec, 0);
      return nullptr;
    }
  }
  if (version == 2 && kx_read_int32_t(stream) == T_FSOBJECT) {
    rec->automaton = read_fsobject(stream);
    if (!rec->automaton || rec->automaton->spaceDim(rec->automaton) != 1) {
      read_failure("Unknown type");
      rm_charset_tkize(rec, 0);
      return nullptr;
    }
    index_utf8_charset_tkize(rec);
  }
  return rec;
}

// ---------------------------------------------------------------------------
// Memory image: the 32-byte record, the table, then (when the record walks by
// an automaton) the automaton's flat arrays: int32 state count, int32 0, the
// final types, padding, the 256-wide target rows.

namespace {

uint64_t automaton_image_size(const charset_tkize *rec) {
  if (!rec->utf8_next) return 0;
  return amem_size(8 + 4ull * rec->utf8_states) + 1024ull * rec->utf8_states;
}

// The whole image, with its locations computed from the base it will have.
std::vector<unsigned char> build_image(const charset_tkize *rec, uint64_t base) {
  std::vector<unsigned char> out(mem_charset_tkize(rec), 0);
  unsigned char *at = out.data();
  uint64_t offset = RECORD_IMAGE;
  kx_put_le32(at, static_cast<uint32_t>(rec->ref_count));
  kx_put_le32(at + 4, static_cast<uint32_t>(rec->owner));
  kx_put_le32(at + 16, static_cast<uint32_t>(rec->table_flag));
  if (rec->table) {
    kx_put_le64(at + 8, base + offset);
    std::memcpy(at + offset, rec->table, 256);
    offset += 256;
  }
  if (rec->utf8_next) {
    uint32_t n = rec->utf8_states;
    kx_put_le64(at + 24, base + offset);
    kx_put_le32(at + offset, n);
    for (uint32_t s = 0; s < n; ++s)
      kx_put_le32(at + offset + 8 + 4 * s, static_cast<uint32_t>(rec->utf8_final[s]));
    offset += amem_size(8 + 4ull * n);
    for (uint64_t i = 0; i < 256ull * n; ++i)
      kx_put_le32(at + offset + 4 * i, static_cast<uint32_t>(rec->utf8_next[i]));
  }
  return out;
}

}  // namespace

uint64_t mem_charset_tkize(const charset_tkize *rec) {
  return RECORD_IMAGE + (rec->table ? 256 : 0) + automaton_image_size(rec);
}

uint64_t serialize_charset_tkize(void *destination, const charset_tkize *rec) {
  std::vector<unsigned char> image =
      build_image(rec, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(destination)));
  std::memcpy(destination, image.data(), image.size());
  return image.size();
}

void serialize_to_file_charset_tkize(FILE *stream, const charset_tkize *rec) {
  am_align_filep(stream);
  long position = std::ftell(stream);
  std::vector<unsigned char> image = build_image(rec, static_cast<uint64_t>(position));
  std::fwrite(image.data(), 1, image.size(), stream);
  am_align_filep(stream);
}

charset_tkize *offset_pointers_charset_tkize(const void *image, uint64_t delta, int sign) {
  return offset_pointers_charset_tkize_with_plmr(image, delta, sign, nullptr);
}

charset_tkize *offset_pointers_charset_tkize_with_plmr(const void *image, uint64_t delta, int sign,
                                                       plmr *region) {
  const auto *at = static_cast<const unsigned char *>(image);
  int ok = 1;
  auto *table = static_cast<unsigned char *>(offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 8))), delta, sign, 256,
      &ok));
  const auto *block = static_cast<const unsigned char *>(offset_pointer_checked(
      reinterpret_cast<const void *>(static_cast<uintptr_t>(kx_get_le64(at + 24))), delta, sign, 8,
      &ok));
  uint32_t n = 0;
  int32_t *finals = nullptr;
  int32_t *next = nullptr;
  if (ok && block) {
    n = kx_get_le32(block);
    uint64_t rows = amem_size(8 + 4ull * n);
    // The extent check covers the rows only when the block lies in a window.
    if (!offset_pointer_checked(block, 0, 1, rows + 1024ull * n, &ok)) ok = 0;
    finals = reinterpret_cast<int32_t *>(const_cast<unsigned char *>(block) + 8);
    next = reinterpret_cast<int32_t *>(const_cast<unsigned char *>(block) + rows);
    // Every target must name a state of the block.
    for (uint64_t i = 0; ok && i < 256ull * n; ++i)
      if (next[i] < -1 || next[i] >= static_cast<int64_t>(n)) ok = 0;
  }
  if (!ok) return nullptr;
  void *p = region ? plmr_alloc(region, sizeof(charset_tkize)) : kx_alloc(sizeof(charset_tkize));
  auto *rec = static_cast<charset_tkize *>(p);
  std::memset(rec, 0, sizeof(charset_tkize));
  rec->ref_count = static_cast<int32_t>(kx_get_le32(at));
  rec->owner = -1;
  rec->table = table;
  rec->table_flag = static_cast<int32_t>(kx_get_le32(at + 16));
  rec->utf8_states = n;
  rec->utf8_final = finals;
  rec->utf8_next = n ? next : nullptr;
  rec->region = region;
  return rec;
}

void rm_client_shmem_charset_tkize(charset_tkize *rec) {
  if (rec && !rec->region) kx_free(rec);
}
