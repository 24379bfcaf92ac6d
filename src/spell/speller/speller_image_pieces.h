// Pieces shared by the image writers and relocations of the speller group
// and of the spellers built on it: a record planned with its parts, the
// parts written through their own buffer and file forms, and a reader that
// moves stored pointers under the relocation window in force.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"

struct FSOBJECT;
struct tokenizer_o;

namespace sp_image {

// One planned part: where it starts and how many bytes it takes (rounded).
struct piece {
  bool present = false;
  uint64_t at = 0;
  uint64_t size = 0;
};

// A pointer array: its slots' stored values, then its elements' parts.
struct array_piece {
  bool present = false;
  uint64_t at = 0;
  std::vector<uint64_t> slots;  // stored pointer of each element, 0 for none
  std::vector<piece> elements;
};

// A record planned at the writer's cursor: its words are put by position
// and each part's address is known before anything is written, so the
// buffered and the direct form lay down the same bytes.
struct record {
  std::vector<unsigned char> bytes;
  am_image_writer &out;
  uint64_t start;
  uint64_t plan;
  record(am_image_writer &w, size_t size) : bytes(size, 0), out(w), start(w.cursor), plan(w.cursor) {
    am_image_writer::plan(&plan, size);
  }
  void put8(size_t at, uint8_t v) { bytes[at] = v; }
  void put32(size_t at, uint32_t v) { kx_put_le32(bytes.data() + at, v); }
  void put64(size_t at, uint64_t v) { kx_put_le64(bytes.data() + at, v); }
  void putf(size_t at, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    put32(at, bits);
  }
  void putp(size_t at, const void *p) { put64(at, am_bits(p)); }
  // The base word: the record's own address in a buffer, 0 in a file.
  void base(size_t at) { put64(at, out.mem != nullptr ? out.address(start) : 0); }
  // A part of `size` bytes (none when size is 0) whose address goes at +at.
  piece part(size_t at, uint64_t size) {
    piece p;
    if (size == 0) return p;
    p.present = true;
    p.size = amem_size(size);
    p.at = am_image_writer::plan(&plan, size);
    put64(at, out.address(p.at));
    return p;
  }
  // A pointer array of sizes.size() slots (an element of size 0 is empty).
  array_piece array(size_t at, bool present, const std::vector<uint64_t> &sizes) {
    array_piece a;
    if (!present) return a;
    a.present = true;
    a.at = am_image_writer::plan(&plan, 8 * sizes.size());
    put64(at, out.address(a.at));
    for (uint64_t s : sizes) {
      piece e;
      if (s != 0) {
        e.present = true;
        e.size = amem_size(s);
        e.at = am_image_writer::plan(&plan, s);
      }
      a.slots.push_back(e.present ? out.address(e.at) : 0);
      a.elements.push_back(e);
    }
    return a;
  }
  void write() { out.bytes(bytes.data(), bytes.size()); }
};

// Bytes of a block without pointers.
inline void block(am_image_writer &out, const piece &p, const void *data, uint64_t length) {
  if (!p.present) return;
  out.raw(data, length);
  out.pad();
}
inline void words(am_image_writer &out, const piece &p, const void *values, uint64_t count) {
  if (p.present) out.words(values, count, count);
}
inline void slots(am_image_writer &out, const array_piece &a) {
  if (!a.present) return;
  out.quads(a.slots.data(), a.slots.size());
  out.pad();
}

// A part through its own buffer form or its own file form; the file form
// must take exactly the planned bytes, else the image stops there.
template <class Buffer, class File>
void sub(am_image_writer &out, const piece &p, Buffer buffer, File file) {
  if (!p.present) return;
  const uint64_t end = p.at + p.size;
  if (out.mem != nullptr) {
    buffer(out.mem + p.at);
  } else if (out.ok) {
    const long before = ftell(out.stream);
    const bool written = file(out.stream) != 0;
    const long after = ftell(out.stream);
    if (!written || before < 0 || static_cast<uint64_t>(before) != p.at || after < before ||
        static_cast<uint64_t>(after) > end || static_cast<uint64_t>(after) + 8 <= end) {
      out.ok = false;
    } else {
      static const unsigned char zeros[8] = {};
      const uint64_t gap = end - static_cast<uint64_t>(after);
      if (gap != 0 && fwrite(zeros, 1, gap, out.stream) != gap) out.ok = false;
    }
  }
  out.cursor = end;
}

// An automaton's image: its memFSO bytes, 0 when its layout has none.
uint64_t fso_size(const FSOBJECT *fso);
void fso_part(am_image_writer &out, const piece &p, const FSOBJECT *fso);
// A tokenizer's image through its size and serialize slots.
uint64_t tokenizer_size(const tokenizer_o *tk);
void tokenizer_part(am_image_writer &out, const piece &p, const tokenizer_o *tk);

// "%s has no memory image: nothing written.\n" with the part's name.
void report_no_image(const std::string &part);
// The name of an automaton or tokenizer that has no image, else "".
std::string fso_blocker(const FSOBJECT *fso, const char *name);
std::string tokenizer_blocker(const tokenizer_o *tk, const char *name);

// Reads a record image and moves its stored pointers by the distance.
struct reader {
  const unsigned char *in;
  uint64_t delta;
  int sign;
  plmr *region;
  bool ok = true;
  uint32_t u32(size_t at) const { return kx_get_le32(in + at); }
  int32_t i32(size_t at) const { return static_cast<int32_t>(kx_get_le32(in + at)); }
  uint64_t u64(size_t at) const { return kx_get_le64(in + at); }
  uint8_t u8(size_t at) const { return in[at]; }
  float f32(size_t at) const {
    const uint32_t bits = u32(at);
    float v;
    memcpy(&v, &bits, 4);
    return v;
  }
  // The moved pointer of the slot at +at, its target holding `extent`
  // bytes inside the window in force; null for a zero slot.
  const void *moved(size_t at, uint64_t extent) {
    int good = 1;
    const void *p = offset_pointer_checked(am_pointer(u64(at)), delta, sign, extent, &good);
    if (!good) ok = false;
    return p;
  }
  const void *moved_value(uint64_t stored, uint64_t extent) {
    int good = 1;
    const void *p = offset_pointer_checked(am_pointer(stored), delta, sign, extent, &good);
    if (!good) ok = false;
    return p;
  }
  // Zeroed bytes from the region, else the heap.
  void *take(uint64_t size) const {
    void *p = region != nullptr ? plmr_alloc(region, static_cast<uint32_t>(size)) : kx_alloc(size);
    if (p != nullptr) memset(p, 0, size);
    return p;
  }
};


// The first non-empty name.
inline std::string first_of(std::initializer_list<std::string> names) {
  for (const std::string &n : names)
    if (!n.empty()) return n;
  return {};
}

inline reader start(const void *image, uint64_t delta, int32_t sign, plmr *region) {
  return reader{static_cast<const unsigned char *>(image), delta, sign, region};
}

// A zeroed record from the region, else the heap.
template <class T>
T *take_record(const reader &r) {
  return static_cast<T *>(r.take(sizeof(T)));
}
// What a failed relocation took from the heap goes back; a region keeps
// its pieces until it goes.
inline void give_back(const reader &r, void *p) {
  if (r.region == nullptr) kx_free(p);
}
// A reader of the record image at `image`, with the same distance.
inline reader nested(const reader &r, const void *image) {
  return reader{static_cast<const unsigned char *>(image), r.delta, r.sign, r.region};
}

// A part relocated by its own family: f(moved image) → the part; a part
// that does not relocate fails the record.
template <class T, class F>
T *sub_relocated(reader &r, size_t field, F f) {
  const void *image = r.moved(field, 8);
  if (image == nullptr) return nullptr;
  T *p = f(image);
  if (p == nullptr) r.ok = false;
  return p;
}
// A record of this family: f(reader of its image) → the record.
template <class T, class F>
T *sub_record(reader &r, size_t field, uint64_t head, F f) {
  const void *image = r.moved(field, head);
  if (image == nullptr) return nullptr;
  T *p = f(nested(r, image));
  if (p == nullptr) r.ok = false;
  return p;
}
// A pointer array of n slots: fresh slots, each element relocated by
// f(reader of its image); none for a zero member.
template <class T, class F>
T **relocate_array(reader &r, size_t field, uint32_t n, uint64_t element_head, F f) {
  if (r.u64(field) == 0) return nullptr;
  const auto *slots = static_cast<const unsigned char *>(r.moved(field, 8ull * n));
  if (!r.ok || slots == nullptr) return nullptr;
  auto **array = static_cast<T **>(r.take(8ull * (n == 0 ? 1 : n)));
  if (array == nullptr) {
    r.ok = false;
    return nullptr;
  }
  for (uint32_t i = 0; i < n && r.ok; ++i) {
    const void *e = r.moved_value(kx_get_le64(slots + 8ull * i), element_head);
    if (e == nullptr) continue;
    array[i] = f(nested(r, e));
    if (array[i] == nullptr) r.ok = false;
  }
  return array;
}

// The record image at `image` when it lies in the window in force.
inline bool record_in_window(const void *image, uint64_t size) {
  return image != nullptr && am_in_relocation_window(image, size) &&
         (!am_relocation_window_open() || am_bits(image) % 8 == 0);
}

// The automaton record over the image at +at, holding 1 (its slot's).
FSOBJECT *fso_relocated(reader &r, size_t at);
tokenizer_o *tokenizer_relocated(reader &r, size_t at);

// The base word of a standalone record image (bytes 8 to 15).
inline uint64_t base_word(const void *image) {
  return kx_get_le64(static_cast<const unsigned char *>(image) + 8);
}

// The mapping words of a standalone record that names them image_base,
// image_address, image_length and image_region.
template <class T>
struct mapping_words {
  static uint64_t base(const T *image) { return base_word(image); }
  static void set_mapping(T *t, void *m, uint64_t length) {
    t->image_address = am_bits(m);
    t->image_length = length;
  }
  static void mapping(const T *t, void **m, uint64_t *length) {
    *m = const_cast<void *>(am_pointer(t->image_address));
    *length = t->image_length;
  }
  static void set_region(T *t, plmr *region) { t->image_region = am_bits(region); }
  static plmr *region(const T *t) {
    return static_cast<plmr *>(const_cast<void *>(am_pointer(t->image_region)));
  }
};

// The file and sharing forms over the foundation's, refusing an object
// that cannot be imaged (Tr::refused reports it) before anything is made;
// the direct form removes a file it could not finish.
template <class Tr>
int32_t write_file(const typename Tr::type *object, FILE *stream, uint64_t *size) {
  if (stream == nullptr || Tr::refused(object)) return 0;
  return am_write_mmapfile<Tr>(object, stream, size);
}
template <class Tr>
int32_t create_file(const typename Tr::type *object, const char *path, uint64_t *size) {
  if (Tr::refused(object)) return 0;
  return am_create_mmapfile<Tr>(object, path, size);
}
template <class Tr>
int32_t create_file_direct(const typename Tr::type *object, const char *path) {
  if (Tr::refused(object)) return 0;
  FILE *stream = am_open_image_file(path, "w+b");
  if (stream == nullptr) return 0;
  const bool ok = Tr::serialize_to_file(stream, object) != 0;
  const bool closed = am_close_image_file(stream) == 0;
  if (ok && closed) return 1;
  remove(path);
  return 0;
}
// A mapped object's release: first what the process gave it of its own
// after the mapping (a type whose traits have release_own), then the
// mapping and the region.
template <class Tr>
void free_mapped(typename Tr::type *object) {
  if constexpr (requires { Tr::release_own(object); })
    if (object != nullptr) Tr::release_own(object);
  am_free_mmap<Tr>(object);
}
template <class Tr>
void *share(const typename Tr::type *object, int32_t key, uint64_t *size) {
  if (Tr::refused(object)) return nullptr;
  return am_share_mem<Tr>(object, key, size);
}

}  // namespace sp_image

// The five operations of every imaged type T over the file's image_size,
// to_buffer, to_file and start and the type's relocation.
#define SP_IMAGE_FAMILY(T, RELOCATE)                                                            \
  uint64_t mem_##T(const T *object) { return image_size(object); }                              \
  uint64_t serialize_##T(void *destination, const T *object) {                                  \
    return to_buffer(destination, object);                                                      \
  }                                                                                             \
  uint64_t serialize_to_file_##T(FILE *stream, const T *object) {                               \
    return to_file(stream, object);                                                             \
  }                                                                                             \
  T *offset_pointers_##T##_with_plmr(const void *image, uint64_t delta, int32_t sign,           \
                                     plmr *region) {                                            \
    return RELOCATE(start(image, delta, sign, region));                                         \
  }                                                                                             \
  T *offset_pointers_##T(const void *image, uint64_t delta, int32_t sign) {                     \
    return offset_pointers_##T##_with_plmr(image, delta, sign, nullptr);                        \
  }

// The five operations of a part of fixed size, written by the file's emit
// and relocated by RELOCATE.
#define SP_IMAGE_FIXED_PART(T, SIZE, RELOCATE)                                                  \
  uint64_t mem_##T() { return SIZE; }                                                           \
  uint64_t serialize_##T(void *destination, const T *object) {                                  \
    if (destination == nullptr || object == nullptr) return 0;                                  \
    return am_write_image(destination, [object](am_image_writer &out) { emit(out, object); });  \
  }                                                                                             \
  uint64_t serialize_to_file_##T(FILE *stream, const T *object) {                               \
    if (stream == nullptr || object == nullptr) return 0;                                       \
    return am_write_image_to_file(stream, [object](am_image_writer &out) { emit(out, object); });\
  }                                                                                             \
  T *offset_pointers_##T##_with_plmr(const void *image, uint64_t delta, int32_t sign,           \
                                     plmr *region) {                                            \
    return RELOCATE(start(image, delta, sign, region));                                         \
  }                                                                                             \
  T *offset_pointers_##T(const void *image, uint64_t delta, int32_t sign) {                     \
    return offset_pointers_##T##_with_plmr(image, delta, sign, nullptr);                        \
  }

// The nine loading, file and sharing operations of a standalone type T.
#define SP_IMAGE_STANDALONE(T, TRAITS)                                                          \
  T *deserialize_##T(const void *image, plmr *region) {                                         \
    return am_deserialize<TRAITS>(static_cast<const T *>(image), region);                       \
  }                                                                                             \
  T *get_mmap_##T##_with_plmr(const char *path, plmr *region) {                                 \
    return am_get_mmap_with_plmr<TRAITS>(path, region);                                         \
  }                                                                                             \
  T *get_mmap_##T(const char *path) { return am_get_mmap<TRAITS>(path); }                       \
  void free_mmap_##T(T *object) { sp_image::free_mapped<TRAITS>(object); }                      \
  int32_t write_mmapfile_##T(const T *object, FILE *stream, uint64_t *size) {                   \
    return sp_image::write_file<TRAITS>(object, stream, size);                                  \
  }                                                                                             \
  int32_t create_mmapfile_##T(const T *object, const char *path, uint64_t *size) {              \
    return sp_image::create_file<TRAITS>(object, path, size);                                   \
  }                                                                                             \
  int32_t create_mmapfile_direct_##T(const T *object, const char *path) {                       \
    return sp_image::create_file_direct<TRAITS>(object, path);                                  \
  }                                                                                             \
  void *share_mem_##T(const T *object, int32_t key, uint64_t *size) {                           \
    return sp_image::share<TRAITS>(object, key, size);                                          \
  }                                                                                             \
  T *get_shmem_##T(int32_t key, uint64_t size) { return am_get_shmem<TRAITS>(key, size); }
