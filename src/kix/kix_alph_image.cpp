// Term alphabet: its memory image P.salph and the conversion from P.alph.
#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "kix/kix_alph.h"
#include "kix/kix_image.h"
#include "kix/kix_image_sink.h"

namespace {

constexpr uint64_t kDlTabRecord = 32;
constexpr uint64_t kDStringRecord = 40;
constexpr uint64_t kStaticHashRecord = 80;

// Tight views of the tables: an image holds the bytes in use, not the
// capacity a build reserved.
struct views {
  dl_tab offsets{};
  d_string strings{};
  d_string types{};
};

views views_of(const kix_alph *a) {
  views v;
  v.offsets.cells = a->offsets != nullptr ? a->offsets->cells : nullptr;
  v.offsets.size = a->offsets != nullptr ? a->nb_offsets : 0;
  v.strings.buffer = a->strings != nullptr ? a->strings->buffer : nullptr;
  v.strings.length = a->buffer_length;
  v.strings.capacity = a->strings != nullptr ? a->buffer_length : 0;
  v.types.buffer = a->word_types != nullptr ? a->word_types->buffer : nullptr;
  v.types.length = a->nb_ids;
  v.types.capacity = a->word_types != nullptr ? a->nb_ids : 0;
  return v;
}

uint64_t emit(kix_image_sink &out, const kix_alph *a) {
  if (a == nullptr || !a->frozen || a->static_terms == nullptr) return 0;
  views v = views_of(a);
  uint64_t at = out.reserve(KIX_ALPH_IMAGE_HEADER);
  unsigned char h[KIX_ALPH_IMAGE_HEADER] = {};
  kx_put_le32(h + 0, static_cast<uint32_t>(a->ref_count > 0 ? a->ref_count : 1));
  kx_put_le32(h + 4, 0);
  kx_put_le64(h + 8, out.base());
  kx_put_le32(h + 48, a->nb_ids);
  kx_put_le32(h + 52, a->nb_offsets);
  kx_put_le32(h + 64, a->buffer_length);
  kx_put_le32(h + 80, 1);
  kx_put_le64(h + 56, out.nested([&](void *b) { return serialize_dl_tab(b, &v.offsets); },
                                 [&](FILE *f) { return serialize_to_file_dl_tab(f, &v.offsets); }));
  kx_put_le64(h + 72, out.nested([&](void *b) { return serialize_d_string(b, &v.strings); },
                                 [&](FILE *f) { return serialize_to_file_d_string(f, &v.strings); }));
  kx_put_le64(h + 88, out.nested(
                          [&](void *b) { return serialize_static_hash_string(b, a->static_terms); },
                          [&](FILE *f) { return serialize_to_file_static_hash_string(f, a->static_terms); }));
  kx_put_le64(h + 96, out.nested([&](void *b) { return serialize_d_string(b, &v.types); },
                                 [&](FILE *f) { return serialize_to_file_d_string(f, &v.types); }));
  out.put(at, h, sizeof h);
  out.finish();
  return out.ok ? out.cursor : 0;
}

void release_copy(kix_alph *a) {
  if (a == nullptr || !a->image_on_heap) return;
  kx_free(a->offsets);
  kx_free(a->strings);
  kx_free(a->word_types);
  if (a->static_terms != nullptr) rm_static_hash_string(a->static_terms, a->static_terms->owner);
  kx_free(a);
}

}  // namespace

uint64_t mem_kix_alph(const kix_alph *a) {
  if (a == nullptr || !a->frozen || a->static_terms == nullptr) return 0;
  views v = views_of(a);
  return amem_size(KIX_ALPH_IMAGE_HEADER) + amem_size(mem_dl_tab(&v.offsets)) +
         amem_size(mem_d_string(&v.strings)) + amem_size(mem_static_hash_string(a->static_terms)) +
         amem_size(mem_d_string(&v.types));
}

uint64_t serialize_kix_alph(void *buffer, const kix_alph *a) {
  if (buffer == nullptr) return 0;
  kix_image_sink out = kix_image_sink::to_buffer(buffer);
  return emit(out, a);
}

uint64_t serialize_to_file_kix_alph(FILE *stream, const kix_alph *a) {
  if (stream == nullptr) return 0;
  kix_image_sink out = kix_image_sink::to_stream(stream);
  return emit(out, a);
}

kix_alph *offset_pointers_kix_alph_with_plmr(const void *image, uint64_t delta, int sign,
                                             plmr *region) {
  if (image == nullptr || !am_in_relocation_window(image, KIX_ALPH_IMAGE_HEADER)) return nullptr;
  const auto *h = static_cast<const unsigned char *>(image);
  auto *a = static_cast<kix_alph *>(region != nullptr ? plmr_alloc(region, sizeof(kix_alph))
                                                      : kx_alloc(sizeof(kix_alph)));
  if (a == nullptr) return nullptr;
  memset(a, 0, sizeof *a);
  // The stored count was the writer's; the copy has one holder, its reader.
  a->ref_count = 1;
  a->owner_tag = -1;
  a->image_base = kx_get_le64(h + 8);
  a->image_on_heap = region == nullptr;
  a->nb_ids = kx_get_le32(h + 48);
  a->nb_offsets = kx_get_le32(h + 52);
  a->buffer_length = kx_get_le32(h + 64);
  a->frozen = 1;
  int ok = 1;
  const unsigned char *offsets = kix_image_slot(h, 56, delta, sign, kDlTabRecord, &ok);
  const unsigned char *strings = kix_image_slot(h, 72, delta, sign, kDStringRecord, &ok);
  const unsigned char *terms = kix_image_slot(h, 88, delta, sign, kStaticHashRecord, &ok);
  const unsigned char *types = kix_image_slot(h, 96, delta, sign, kDStringRecord, &ok);
  if (ok && offsets && strings && terms && types) {
    a->offsets = offset_pointers_dl_tab_with_plmr(reinterpret_cast<const dl_tab *>(offsets), delta,
                                                  sign, region);
    a->strings = offset_pointers_d_string_with_plmr(reinterpret_cast<const d_string *>(strings),
                                                    delta, sign, region);
    a->static_terms = offset_pointers_static_hash_string_with_plmr(
        reinterpret_cast<const static_hash_string *>(terms), delta, sign, region);
    a->word_types = offset_pointers_d_string_with_plmr(reinterpret_cast<const d_string *>(types),
                                                       delta, sign, region);
  }
  bool sound = ok && a->offsets != nullptr && a->strings != nullptr &&
               a->static_terms != nullptr && a->word_types != nullptr;
  // Counts and offsets must agree with the tables they address; the ids of
  // the hash must lie below the id count.
  if (sound && am_relocation_window_open()) {
    sound = a->nb_offsets <= a->nb_ids && a->offsets->size >= a->nb_offsets &&
            a->strings->capacity >= a->buffer_length && a->buffer_length >= 1 &&
            a->word_types->capacity >= a->nb_ids && a->static_terms->nb_keys <= a->nb_ids;
    // The last string must end inside the buffer.
    if (sound && a->buffer_length > 1 && a->strings->buffer[a->buffer_length - 1] != 0) sound = false;
    for (uint32_t i = 0; sound && i < a->nb_offsets; ++i) {
      int32_t off = a->offsets->cells[i];
      if (off < 0 || static_cast<uint32_t>(off) >= a->buffer_length) sound = false;
    }
    if (sound) {
      struct limit {
        uint32_t n;
        bool ok;
      } l{a->nb_ids, true};
      enumerate_static_hash_string(
          a->static_terms,
          [](const char *, uint32_t, uint32_t value, void *user) -> int32_t {
            auto *x = static_cast<limit *>(user);
            if (value >= x->n) x->ok = false;
            return x->ok ? 1 : 0;
          },
          &l);
      sound = l.ok;
    }
  }
  if (!sound) {
    if (region == nullptr) release_copy(a);
    return nullptr;
  }
  return a;
}

kix_alph *offset_pointers_kix_alph(const void *image, uint64_t delta, int sign) {
  return offset_pointers_kix_alph_with_plmr(image, delta, sign, nullptr);
}

int write_mmapfile_kix_alph(const kix_alph *a, FILE *stream, uint64_t *size) {
  uint64_t n = mem_kix_alph(a);
  if (n == 0 || stream == nullptr) return 0;
  void *buffer = am_image_buffer(n);
  if (buffer == nullptr) return 0;
  int ok = serialize_kix_alph(buffer, a) != 0 && am_write_image_buffer(stream, buffer, n);
  kx_free(buffer);
  if (ok && size != nullptr) *size = n;
  return ok;
}

int create_mmapfile_kix_alph(const kix_alph *a, const char *path, uint64_t *size) {
  FILE *stream = am_open_image_file(path, "wb");
  if (stream == nullptr) return 0;
  int ok = write_mmapfile_kix_alph(a, stream, size);
  return am_close_image_file(stream) == 0 ? ok : 0;
}

int create_mmapfile_direct_kix_alph(const kix_alph *a, const char *path) {
  FILE *stream = am_open_image_file(path, "w+b");
  if (stream == nullptr) return 0;
  int ok = serialize_to_file_kix_alph(stream, a) != 0;
  return am_close_image_file(stream) == 0 ? ok : 0;
}

void *share_mem_kix_alph(const kix_alph *a, int32_t key, uint64_t *size) {
  uint64_t n = mem_kix_alph(a);
  if (n == 0) return nullptr;
  if (size != nullptr) *size = n;
  void *segment = am_create_image_segment(key, n);
  if (segment != nullptr) serialize_kix_alph(segment, a);
  return segment;
}

kix_alph *deserialize_kix_alph(const void *image, plmr *region) {
  if (image == nullptr) return nullptr;
  uint64_t delta;
  int sign;
  am_delta_sign(image, kx_get_le64(static_cast<const unsigned char *>(image) + 8), &delta, &sign);
  return offset_pointers_kix_alph_with_plmr(image, delta, sign, region);
}

kix_alph *get_mmap_kix_alph_with_plmr(const char *path, plmr *region) {
  uint64_t length = 0;
  void *m = am_mmap_image_file(path, &length);
  if (m == nullptr) return nullptr;
  kix_alph *a = nullptr;
  if (length >= KIX_ALPH_IMAGE_HEADER) {
    am_relocation_window window(m, length);
    a = deserialize_kix_alph(m, region);
  }
  if (a == nullptr) {
    am_unmap_image(m, length);
    am_report_load_error();
    return nullptr;
  }
  a->image_mapping = m;
  a->image_length = length;
  a->image_region = nullptr;
  return a;
}

kix_alph *get_mmap_kix_alph(const char *path) {
  plmr *region = am_image_region();
  if (region == nullptr) return nullptr;
  kix_alph *a = get_mmap_kix_alph_with_plmr(path, region);
  if (a == nullptr) {
    am_free_image_region(region);
    return nullptr;
  }
  a->image_region = region;
  return a;
}

kix_alph *get_shmem_kix_alph(int32_t key, uint64_t size) {
  void *segment = am_attach_image_segment(key, size);
  if (segment == nullptr) return nullptr;
  plmr *region = am_image_region();
  if (region == nullptr) return nullptr;
  kix_alph *a = nullptr;
  {
    am_relocation_window window(segment, size);
    a = deserialize_kix_alph(segment, region);
  }
  if (a == nullptr) {
    am_free_image_region(region);
    am_report_load_error();
    return nullptr;
  }
  a->image_region = region;
  return a;
}

void free_mmap_kix_alph(kix_alph *a) {
  if (a == nullptr) return;
  void *m = a->image_mapping;
  uint64_t length = a->image_length;
  plmr *region = a->image_region;
  a->image_mapping = nullptr;
  if (m != nullptr) am_unmap_image(m, length);
  release_copy(a);  // heap copies only; a region's go with it
  if (region != nullptr) am_free_image_region(region);
}

uint64_t convert_to_mmapfile_kix_alph(const char *prefix) {
  if (prefix == nullptr) return 0;
  std::string p = prefix;
  kix_alph *a = load_kix_alph((p + ".alph").c_str());
  if (a == nullptr) return 0;
  freeze_kix_alph(a);
  uint64_t size = 0;
  if (!create_mmapfile_kix_alph(a, (p + ".salph").c_str(), &size)) size = 0;
  rm_kix_alph(a, 0);
  return size;
}
