#include "foundation/static_d_strings.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/frozen_io_internal.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"

static_assert(sizeof(static_d_strings) == 40 && offsetof(static_d_strings, offsets) == 16 &&
              offsetof(static_d_strings, pool_length) == 24 &&
              offsetof(static_d_strings, pool) == 32);

using namespace fz_internal;

namespace {


// Every offset inside the pool, and the pool ending with a NUL, so that
// every string ends inside it.
bool consistent(const static_d_strings *t) {
  if (t->nb_strings > 0 && t->offsets == nullptr) return false;
  if (t->pool_length > 0 && (t->pool == nullptr || t->pool[t->pool_length - 1] != 0)) return false;
  for (uint32_t i = 0; i < t->nb_strings; ++i)
    if (t->offsets[i] >= t->pool_length) return false;
  return true;
}

void free_table(static_d_strings *t) {
  kx_free(t->offsets);
  kx_free(t->pool);
  kx_free(t);
}

}  // namespace

static_d_strings *init_static_d_strings() {
  return static_cast<static_d_strings *>(kx_alloc0(sizeof(static_d_strings)));
}

static_d_strings *d_strings_to_static_d_strings(uint32_t n, const d_strings *source) {
  if (n == 0 || PUP_FAILED(source != NULL)) return nullptr;
  std::string pool;
  try {
    pool.reserve(5ull * n);
  } catch (const std::bad_alloc &) {
    internal_mem_exception(KX_LEVEL_MEMORY, "Unable to allocate memory for a frozen table");
    return nullptr;
  }
  static_d_strings *t = init_static_d_strings();
  if (t == nullptr) return nullptr;
  t->offsets = static_cast<uint32_t *>(kx_alloc(4ull * n));
  if (t->offsets == nullptr) {
    free_table(t);
    return nullptr;
  }
  t->nb_strings = n;
  try {
    for (uint32_t i = 0; i < n; ++i) {
      if (pool.size() > UINT32_MAX) throw std::bad_alloc();
      t->offsets[i] = static_cast<uint32_t>(pool.size());
      const char *s = get_at_d_strings(nullptr, source, i);
      if (s != nullptr) pool += s;
      pool.push_back('\0');
    }
  } catch (const std::bad_alloc &) {
    internal_mem_exception(KX_LEVEL_MEMORY, "Unable to allocate memory for a frozen table");
    free_table(t);
    return nullptr;
  }
  if (pool.size() > UINT32_MAX) {
    free_table(t);
    return nullptr;
  }
  t->pool_length = static_cast<uint32_t>(pool.size());
  t->pool = static_cast<char *>(kx_alloc(pool.size()));
  if (t->pool == nullptr) {
    free_table(t);
    return nullptr;
  }
  memcpy(t->pool, pool.data(), pool.size());
  return t;
}

const char *get_at_static_d_strings(uint32_t index, const static_d_strings *t) {
  if (t == nullptr || index >= t->nb_strings || t->offsets == nullptr || t->pool == nullptr)
    return nullptr;
  uint32_t at = t->offsets[index];
  return at < t->pool_length ? t->pool + at : nullptr;
}

int write_static_d_strings(FILE *stream, const static_d_strings *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  kx_write_int32_t(stream, STATIC_D_STRINGS_TYPE);
  kx_write_int32_t(stream, STATIC_D_STRINGS_VERSION);
  uint32_t n = t->offsets ? t->nb_strings : 0;
  kx_write_int32_t(stream, static_cast<int32_t>(n));
  write_u32_array(stream, t->offsets, n);
  uint32_t l = t->pool ? t->pool_length : 0;
  kx_write_int32_t(stream, static_cast<int32_t>(l));
  if (l > 0) fwrite(t->pool, 1, l, stream);
  return ferror(stream) ? 0 : 1;
}

static_d_strings *read_static_d_strings(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type, version;
  if (!read_u32(stream, &type)) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_STATIC_D_STRINGS);
    return nullptr;
  }
  if (type != static_cast<uint32_t>(STATIC_D_STRINGS_TYPE)) {
    report(KX_SDS_TYPE_FORMAT, type);
    return nullptr;
  }
  if (!read_u32(stream, &version)) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_STATIC_D_STRINGS);
    return nullptr;
  }
  if (version != static_cast<uint32_t>(STATIC_D_STRINGS_VERSION)) {
    report(KX_SDS_VERSION_FORMAT, version);
    return nullptr;
  }
  static_d_strings *t = init_static_d_strings();
  if (t == nullptr) return nullptr;
  bool ok = read_u32(stream, &t->nb_strings) &&
            read_u32_array(stream, t->nb_strings, &t->offsets) &&
            read_u32(stream, &t->pool_length) && read_bytes(stream, t->pool_length, &t->pool);
  if (!ok || !consistent(t)) {
    free_table(t);
    kx_exception(KX_LEVEL_ERROR, KX_BAD_STATIC_D_STRINGS);
    return nullptr;
  }
  return t;
}

static_d_strings *load_static_d_strings(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    report(KX_SDS_OPEN_FORMAT, path);
    return nullptr;
  }
  uint32_t family, type;
  if (!read_u32(stream, &family) || !read_u32(stream, &type)) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_STATIC_D_STRINGS);
    p_fclose(stream);
    return nullptr;
  }
  if (type != static_cast<uint32_t>(STATIC_D_STRINGS_TYPE)) {
    report(KX_SDS_HEADER_FORMAT, path, type);
    p_fclose(stream);
    return nullptr;
  }
  static_d_strings *t = read_static_d_strings(stream);
  p_fclose(stream);
  return t;
}

void rm_static_d_strings(static_d_strings *t, int32_t owner) {
  if (t == nullptr || owner != t->owner) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  if (t->owner == -1) {
    kx_free(t);  // the arrays belong to the image
    return;
  }
  free_table(t);
}

uint64_t mem_static_d_strings(const static_d_strings *t) {
  if (t == nullptr) return 0;
  uint64_t n = amem_size(sizeof(static_d_strings));
  if (t->offsets != nullptr) n += amem_size(4ull * t->nb_strings);
  if (t->pool != nullptr) n += amem_size(t->pool_length);
  return n;
}

uint64_t serialize_static_d_strings(void *buffer, const static_d_strings *t) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(t != NULL)) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  memset(out, 0, amem_size(sizeof(static_d_strings)));
  memcpy(out, t, sizeof(static_d_strings));
  uint64_t pos = amem_size(sizeof(static_d_strings));
  void *offsets = nullptr;
  void *pool = nullptr;
  if (t->offsets != nullptr) {
    uint64_t n = 4ull * t->nb_strings;
    memcpy(out + pos, t->offsets, n);
    memset(out + pos + n, 0, amem_size(n) - n);
    offsets = out + pos;
    pos += amem_size(n);
  }
  if (t->pool != nullptr) {
    memcpy(out + pos, t->pool, t->pool_length);
    memset(out + pos + t->pool_length, 0, amem_size(t->pool_length) - t->pool_length);
    pool = out + pos;
    pos += amem_size(t->pool_length);
  }
  memcpy(out + offsetof(static_d_strings, offsets), &offsets, sizeof offsets);
  memcpy(out + offsetof(static_d_strings, pool), &pool, sizeof pool);
  return pos;
}

uint64_t serialize_to_file_static_d_strings(FILE *stream, const static_d_strings *t) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(t != NULL)) return 0;
  long at = ftell(stream);
  if (at < 0) return 0;
  uint64_t start = static_cast<uint64_t>(at);
  uint64_t pos = (start + sizeof(static_d_strings) + 7) / 8 * 8;
  unsigned char record[sizeof(static_d_strings)] = {};
  kx_put_le32(record + 0, t->ref_count);
  kx_put_le32(record + 4, static_cast<uint32_t>(t->owner));
  kx_put_le32(record + 8, t->nb_strings);
  kx_put_le32(record + 24, t->pool_length);
  if (t->offsets != nullptr) {
    kx_put_le64(record + 16, pos);
    pos = (pos + 4ull * t->nb_strings + 7) / 8 * 8;
  }
  if (t->pool != nullptr) {
    kx_put_le64(record + 32, pos);
    pos = (pos + t->pool_length + 7) / 8 * 8;
  }
  if (write_image_piece(stream, record, sizeof record) == UINT64_MAX) return 0;
  if (t->offsets != nullptr) {
    // Cells as little-endian bytes, then the padding.
    for (uint32_t i = 0; i < t->nb_strings; ++i) kx_write_int32_t(stream, static_cast<int32_t>(t->offsets[i]));
    am_align_filep(stream);
  }
  if (t->pool != nullptr && write_image_piece(stream, t->pool, t->pool_length) == UINT64_MAX)
    return 0;
  return ferror(stream) ? 0 : pos - start;
}

static_d_strings *offset_pointers_static_d_strings_with_plmr(const static_d_strings *image,
                                                             uint64_t delta, int sign,
                                                             plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, sizeof(static_d_strings))) return nullptr;
  static_d_strings f;
  memcpy(&f, image, sizeof f);
  int ok = 1;
  f.owner = -1;
  f.offsets = static_cast<uint32_t *>(
      offset_pointer_checked(f.offsets, delta, sign, 4ull * f.nb_strings, &ok));
  f.pool = static_cast<char *>(offset_pointer_checked(f.pool, delta, sign, f.pool_length, &ok));
  if (!ok || reinterpret_cast<uintptr_t>(f.offsets) % 4 != 0) return nullptr;
  if (am_relocation_window_open() && !consistent(&f)) return nullptr;
  void *p = region ? plmr_alloc(region, sizeof f) : kx_alloc(sizeof f);
  if (p == nullptr) return nullptr;
  memcpy(p, &f, sizeof f);
  return static_cast<static_d_strings *>(p);
}

static_d_strings *offset_pointers_static_d_strings(const static_d_strings *image, uint64_t delta,
                                                   int sign) {
  return offset_pointers_static_d_strings_with_plmr(image, delta, sign, nullptr);
}
