#include "encodings/character_normalizer.h"

#include <cstring>
#include <vector>

#include "encodings/checked_read.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"

namespace {

character_normalizer *global_normalizer = nullptr;

// Every entry empty, all 256 indices counted.
void reset_entries(d_strings *entries) {
  clear_d_strings(entries);
  set_at_d_strings(entries, 255, "");
}

// The entry table in the d_strings form: int32 count, int32 highest index,
// int32 bytes used, count + 1 int32 offsets, then the bytes. Every field is
// checked before use; the strings are stored into `entries` only when the
// whole table is sound.
bool read_entries(d_strings *entries, FILE *stream) {
  int32_t count, highest, used;
  if (!enc_io::read_i32(stream, &count) || !enc_io::read_i32(stream, &highest) ||
      !enc_io::read_i32(stream, &used))
    return false;
  if (count < 0 || count > 256 || highest < 0 || (count > 0 && highest >= count) ||
      (count == 0 && highest != 0) || used < 1 || used > (1 << 24))
    return false;
  std::vector<int32_t> offsets(static_cast<size_t>(count) + 1);
  if (!enc_io::read_i32_cells(stream, offsets.data(), static_cast<uint32_t>(count) + 1))
    return false;
  for (int32_t off : offsets)
    if (off < 0 || off >= used) return false;
  std::vector<char> bytes(static_cast<size_t>(used));
  if (fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
  // Byte 0 is the empty string and the last string must end inside the bytes.
  if (bytes[0] != 0 || bytes[bytes.size() - 1] != 0) return false;
  for (int32_t i = 0; i < count; ++i) set_at_d_strings(entries, i, bytes.data() + offsets[i]);
  return true;
}

}  // namespace

character_normalizer *init_character_normalizer() {
  auto *normalizer = static_cast<character_normalizer *>(kx_alloc0(sizeof(character_normalizer)));
  if (normalizer == nullptr) return nullptr;
  normalizer->entries = init_d_strings(256);
  if (normalizer->entries == nullptr) {
    kx_free(normalizer);
    return nullptr;
  }
  reset_entries(normalizer->entries);
  return normalizer;
}

int free_character_normalizer(character_normalizer *normalizer) {
  if (normalizer == nullptr) return -1;
  if (normalizer == global_normalizer) global_normalizer = nullptr;
  rm_d_strings(normalizer->entries, normalizer->entries->owner);
  kx_free(normalizer);
  return 0;
}

int clear_character_normalizer(character_normalizer *normalizer) {
  if (normalizer == nullptr) return -1;
  reset_entries(normalizer->entries);
  return 0;
}

int add_mapping_character_normalizer(character_normalizer *normalizer, int32_t byte,
                                     const char *text) {
  if (normalizer == nullptr || text == nullptr || (byte & 0xFF) == 0) return -1;
  set_at_d_strings(normalizer->entries, static_cast<uint32_t>(byte & 0xFF), text);
  return 0;
}

char *apply_character_normalizer(const character_normalizer *normalizer, const char *text,
                                 d_string *out) {
  if (normalizer == nullptr || text == nullptr || out == nullptr) return nullptr;
  clear_d_string(out);
  for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    const char *entry = get_at_d_strings(nullptr, normalizer->entries, *p);
    if (entry[0] != 0) fast_strcat_d_string(out, entry);
  }
  return out->buffer;
}

int write_character_normalizer(const character_normalizer *normalizer, FILE *stream) {
  if (normalizer == nullptr || stream == nullptr) return -1;
  kx_write_int32_t(stream, CHARACTER_NORMALIZER_TYPE);
  kx_write_int32_t(stream, CHARACTER_NORMALIZER_VERSION);
  write_d_strings(stream, normalizer->entries);
  return 0;
}

int save_character_normalizer(const character_normalizer *normalizer, const char *path) {
  if (normalizer == nullptr || path == nullptr) return -1;
  FILE *fp = fopen(path, "wb");
  if (fp == nullptr) return -1;
  write_character_normalizer(normalizer, fp);
  p_fclose(fp);
  return 0;
}

int read_character_normalizer(character_normalizer *normalizer, FILE *stream) {
  if (normalizer == nullptr || stream == nullptr) return -1;
  reset_entries(normalizer->entries);
  int32_t type, version;
  if (!enc_io::read_i32(stream, &type) || type != CHARACTER_NORMALIZER_TYPE ||
      !enc_io::read_i32(stream, &version) || version != CHARACTER_NORMALIZER_VERSION)
    return -1;
  if (!read_entries(normalizer->entries, stream)) {
    reset_entries(normalizer->entries);
    return -1;
  }
  return 0;
}

int load_character_normalizer(character_normalizer *normalizer, const char *path) {
  if (normalizer == nullptr || path == nullptr) return -1;
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) return -1;
  int result = read_character_normalizer(normalizer, fp);
  p_fclose(fp);
  return result;
}

int set_global_character_normalizer(character_normalizer *normalizer) {
  // The process-wide normaliser belongs to the process: a replaced one is
  // released here, or it would be lost.
  character_normalizer *former = global_normalizer;
  global_normalizer = normalizer;
  if (former != nullptr && former != normalizer) free_character_normalizer(former);
  return 0;
}

character_normalizer *get_global_character_normalizer() { return global_normalizer; }
