// Memory images of the dictionary kinds (mdic_images.h): one layout routine
// per kind serves both the sizing and the writing pass, so that the size
// and the image always agree; one relocation per kind reads the same
// layout back.
#include "morphology/mdic_images.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "morphology/mdic.h"

namespace {

constexpr uint64_t kArabicRecord = 56, kKoreanRecord = 72, kKrRecord = 104;
constexpr uint64_t kBaseAt = 8;
constexpr uint64_t kDStringsRecord = 48, kDStringRecord = 40;
constexpr const char *kInvalid = "Invalid object type";

// ---------------------------------------------------------------------------
// Writing: a null buffer only sizes.

struct image_out {
  unsigned char *mem = nullptr;
  uint64_t cursor = 0;
  bool ok = true;

  uint64_t address(uint64_t position) const { return mem ? am_bits(mem) + position : position; }
  // A zeroed block of `size` bytes at the next multiple of 8.
  uint64_t reserve(uint64_t size) {
    const uint64_t here = cursor;
    cursor = amem_size(cursor + size);
    if (mem != nullptr) std::memset(mem + here, 0, cursor - here);
    return here;
  }
  void put32(uint64_t at, uint32_t v) {
    if (mem != nullptr) kx_put_le32(mem + at, v);
  }
  void put64(uint64_t at, uint64_t v) {
    if (mem != nullptr) kx_put_le64(mem + at, v);
  }
  // The top record: its own address goes into the base slot.
  uint64_t record(uint64_t size, int32_t kind) {
    const uint64_t at = reserve(size);
    put32(at, static_cast<uint32_t>(kind));
    put64(at + kBaseAt, address(at));
    return at;
  }
};

// The automaton in a layout that has an image: itself, or a direct-access
// copy of an editable word list (*copy set); null when there is none.
FSOBJECT *imageable(FSOBJECT *a, bool *copy) {
  *copy = false;
  if (a->memFSO != nullptr && a->serializeFSO != nullptr) return a;
  FSOBJECT *direct = at_l13_fso_to_at_dir_13_fso(a);
  if (direct == nullptr || direct->memFSO == nullptr || direct->serializeFSO == nullptr) {
    if (direct != nullptr && direct->rmO != nullptr) direct->rmO(direct, 0);
    return nullptr;
  }
  *copy = true;
  return direct;
}

// Each part's image; the address it was written at, 0 for a null part.
uint64_t emit_fso(image_out &out, FSOBJECT *a) {
  if (a == nullptr || !out.ok) return 0;
  bool copy;
  FSOBJECT *f = imageable(a, &copy);
  if (f == nullptr) {
    out.ok = false;
    return 0;
  }
  const uint64_t size = f->memFSO(f);
  const uint64_t at = out.reserve(size);
  if (out.mem != nullptr && f->serializeFSO(f, out.mem + at) == 0) out.ok = false;
  if (copy) f->rmO(f, 0);
  return out.address(at);
}

uint64_t emit_strings(image_out &out, const d_strings *t) {
  if (t == nullptr || !out.ok) return 0;
  const uint64_t at = out.reserve(mem_d_strings(t));
  if (out.mem != nullptr && serialize_d_strings(out.mem + at, t) == 0) out.ok = false;
  return out.address(at);
}

uint64_t emit_string(image_out &out, const d_string *s) {
  if (s == nullptr || !out.ok) return 0;
  const uint64_t at = out.reserve(mem_d_string(s));
  if (out.mem != nullptr && serialize_d_string(out.mem + at, s) == 0) out.ok = false;
  return out.address(at);
}

template <class T>
uint64_t emit_ints(image_out &out, const T *values, uint64_t n) {
  if (values == nullptr || n == 0) return 0;
  const uint64_t at = out.reserve(4 * n);
  for (uint64_t i = 0; i < n; ++i) out.put32(at + 4 * i, static_cast<uint32_t>(values[i]));
  return out.address(at);
}

// A table of n pointer slots followed by the blocks `each` writes; the
// table's address, 0 for no table.
template <class Each>
uint64_t emit_table(image_out &out, bool present, uint64_t n, Each each) {
  if (!present || n == 0) return 0;
  const uint64_t at = out.reserve(8 * n);
  for (uint64_t i = 0; i < n; ++i) out.put64(at + 8 * i, each(i));
  return out.address(at);
}

void layout_arabic(image_out &out, const arabic_mdic *o) {
  const uint64_t r = out.record(kArabicRecord, o->kind);
  const uint64_t n = o->nb_levels;
  out.put32(r + 48, o->nb_levels);
  FSOBJECT **const lists[3] = {o->stems, o->prefixes, o->suffixes};
  for (int k = 0; k < 3; ++k)
    out.put64(r + 16 + 8 * k, emit_table(out, lists[k] != nullptr, n,
                                         [&](uint64_t i) { return emit_fso(out, lists[k][i]); }));
  out.put64(r + 40, emit_table(out, o->infos != nullptr, n,
                               [&](uint64_t i) { return emit_strings(out, o->infos[i]); }));
}

void layout_korean(image_out &out, const korean_mdic *o) {
  const uint64_t r = out.record(kKoreanRecord, o->kind);
  const uint64_t s = o->nb_slots, u = o->nb_distinct;
  out.put32(r + 16, o->nb_slots);
  out.put32(r + 20, o->nb_distinct);
  out.put64(r + 24, emit_ints(out, o->dict_counts, s));
  auto count = [&](uint64_t slot) {
    return o->dict_counts != nullptr && o->dict_counts[slot] > 0 ? static_cast<uint64_t>(o->dict_counts[slot]) : 0;
  };
  out.put64(r + 32, emit_table(out, o->slot_automata != nullptr, s, [&](uint64_t i) {
    return emit_table(out, o->slot_automata[i] != nullptr, count(i),
                      [&](uint64_t p) { return emit_fso(out, o->slot_automata[i][p]); });
  }));
  out.put64(r + 40, emit_table(out, o->slot_infos != nullptr, s, [&](uint64_t i) {
    return emit_table(out, o->slot_infos[i] != nullptr, count(i),
                      [&](uint64_t p) { return emit_strings(out, o->slot_infos[i][p]); });
  }));
  // The slot tables first, then each slot's indexes.
  if (o->slot_indexes != nullptr && s > 0) {
    const uint64_t t = out.reserve(8 * s);
    out.put64(r + 48, out.address(t));
    for (uint64_t i = 0; i < s; ++i) out.put64(t + 8 * i, emit_ints(out, o->slot_indexes[i], count(i)));
  }
  out.put64(r + 56, emit_table(out, o->distinct_automata != nullptr, u,
                               [&](uint64_t i) { return emit_fso(out, o->distinct_automata[i]); }));
  out.put64(r + 64, emit_table(out, o->distinct_infos != nullptr, u,
                               [&](uint64_t i) { return emit_strings(out, o->distinct_infos[i]); }));
}

// A table of int32 arrays: the pointer slots, then each non-empty array.
uint64_t emit_arrays(image_out &out, int32_t *const *arrays, uint64_t n, const uint32_t *counts) {
  if (arrays == nullptr || n == 0) return 0;
  const uint64_t t = out.reserve(8 * n);
  for (uint64_t i = 0; i < n; ++i)
    out.put64(t + 8 * i, emit_ints(out, arrays[i], counts != nullptr ? counts[i] : 0));
  return out.address(t);
}

void layout_kr(image_out &out, const kr_mdic *o) {
  const uint64_t r = out.record(kKrRecord, o->kind);
  out.put32(r + 40, o->nb_reforms);
  out.put32(r + 44, o->nb_lines);
  out.put32(r + 96, o->pool_length);
  out.put64(r + 16, emit_fso(out, o->reform));
  out.put64(r + 24, emit_arrays(out, o->reform_items, o->nb_reforms, o->reform_counts));
  out.put64(r + 32, emit_ints(out, o->reform_counts, o->nb_reforms));
  out.put64(r + 48, emit_fso(out, o->main));
  out.put64(r + 56, emit_arrays(out, o->root_offsets, o->nb_lines, o->pair_counts));
  out.put64(r + 64, emit_arrays(out, o->tag_offsets, o->nb_lines, o->pair_counts));
  out.put64(r + 72, emit_ints(out, o->pair_counts, o->nb_lines));
  out.put64(r + 80, emit_fso(out, o->tagseq));
  out.put64(r + 88, emit_string(out, o->pool));
}

template <class T, class Layout>
uint64_t size_of(const T *o, Layout layout) {
  if (o == nullptr) return 0;
  image_out out;
  layout(out, o);
  if (!out.ok) {
    kx_exception(KX_LEVEL_ERROR, kInvalid);
    return 0;
  }
  return out.cursor;
}

template <class T, class Layout>
uint64_t write_to(void *buffer, const T *o, Layout layout) {
  if (buffer == nullptr || o == nullptr || am_bits(buffer) % 8 != 0) return 0;
  image_out out;
  out.mem = static_cast<unsigned char *>(buffer);
  layout(out, o);
  return out.ok ? out.cursor : 0;
}

// The buffer image written at the stream's next multiple of 8: its base
// slot tells a loader how far to move it.
template <class T, class Layout>
uint64_t write_to_file(FILE *stream, const T *o, Layout layout) {
  if (stream == nullptr) return 0;
  const uint64_t n = size_of(o, layout);
  if (n == 0) return 0;
  void *buffer = am_image_buffer(n);
  if (buffer == nullptr) return 0;
  const uint64_t used = write_to(buffer, o, layout);
  am_align_filep(stream);
  const bool ok = used == n && am_write_image_buffer(stream, buffer, n);
  kx_free(buffer);
  return ok ? n : 0;
}

// ---------------------------------------------------------------------------
// Relocation

struct image_in {
  uint64_t delta;
  int sign;
  plmr *region;
  bool ok = true;

  // The block a stored pointer names, checked to hold `extent` bytes;
  // null for a stored 0 (ok unchanged) or a failed check (ok cleared).
  const unsigned char *at(uint64_t stored, uint64_t extent) {
    if (stored == 0 || !ok) return nullptr;
    int good = 1;
    void *p = offset_pointer_checked(am_pointer(stored), delta, sign, extent, &good);
    if (!good || p == nullptr) ok = false;
    return good ? static_cast<const unsigned char *>(p) : nullptr;
  }
  // A block that must be there when n > 0.
  const unsigned char *needed(uint64_t stored, uint64_t n, uint64_t width) {
    if (n == 0) return nullptr;
    if (stored == 0) ok = false;
    return at(stored, n * width);
  }
  // The kind's own copies come from the heap, whatever the region: the
  // automata's records do too, so one release serves every relocation.
  void *alloc(uint64_t bytes) {
    if (!ok || bytes == 0) return nullptr;
    void *p = kx_alloc0(bytes);
    if (p == nullptr) ok = false;
    return p;
  }
  FSOBJECT *fso(uint64_t stored) {
    const unsigned char *p = at(stored, FSO_IMAGE_RECORD_SIZE);
    if (p == nullptr) return nullptr;
    FSOBJECT *f = region != nullptr ? offset_pointers_fsobject_with_plmr(p, delta, sign, region)
                                    : offset_pointers_fsobject(p, delta, sign);
    if (f == nullptr) ok = false;
    return f;
  }
  d_strings *strings(uint64_t stored) {
    const unsigned char *p = at(stored, kDStringsRecord);
    if (p == nullptr) return nullptr;
    d_strings *t = offset_pointers_d_strings(reinterpret_cast<const d_strings *>(p), delta, sign);
    if (t == nullptr) ok = false;
    return t;
  }
  d_string *string(uint64_t stored) {
    const unsigned char *p = at(stored, kDStringRecord);
    if (p == nullptr) return nullptr;
    d_string *s = offset_pointers_d_string(reinterpret_cast<const d_string *>(p), delta, sign);
    if (s == nullptr) ok = false;
    return s;
  }
};

uint32_t get32(const unsigned char *p, uint64_t at) { return kx_get_le32(p + at); }
uint64_t get64(const unsigned char *p, uint64_t at) { return kx_get_le64(p + at); }

const unsigned char *top_record(const void *image, uint64_t size) {
  if (image == nullptr || am_bits(image) % 8 != 0 || !am_in_relocation_window(image, size))
    return nullptr;
  return static_cast<const unsigned char *>(image);
}

void release(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// A failed relocation gives back what it took.
template <class T>
T *finish(image_in &in, T *o, void (*rm)(T *)) {
  if (in.ok) return o;
  rm(o);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sizes and images

uint64_t mem_arabic_mdic(const arabic_mdic *o) { return size_of(o, layout_arabic); }
uint64_t mem_korean_mdic(const korean_mdic *o) { return size_of(o, layout_korean); }
uint64_t mem_kr_mdic(const kr_mdic *o) { return size_of(o, layout_kr); }
uint64_t serialize_arabic_mdic(void *b, const arabic_mdic *o) { return write_to(b, o, layout_arabic); }
uint64_t serialize_korean_mdic(void *b, const korean_mdic *o) { return write_to(b, o, layout_korean); }
uint64_t serialize_kr_mdic(void *b, const kr_mdic *o) { return write_to(b, o, layout_kr); }
uint64_t serialize_to_file_arabic_mdic(FILE *f, const arabic_mdic *o) {
  return write_to_file(f, o, layout_arabic);
}
uint64_t serialize_to_file_korean_mdic(FILE *f, const korean_mdic *o) {
  return write_to_file(f, o, layout_korean);
}
uint64_t serialize_to_file_kr_mdic(FILE *f, const kr_mdic *o) { return write_to_file(f, o, layout_kr); }

// ---------------------------------------------------------------------------
// Relocations

arabic_mdic *offset_pointers_arabic_mdic_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region) {
  const unsigned char *r = top_record(image, kArabicRecord);
  if (r == nullptr) return nullptr;
  image_in in{delta, sign, region};
  const uint32_t n = get32(r, 48);
  const unsigned char *tables[4];
  for (int k = 0; k < 4; ++k) tables[k] = in.needed(get64(r, 16 + 8 * k), n, 8);
  auto *o = static_cast<arabic_mdic *>(in.alloc(sizeof(arabic_mdic)));
  if (o == nullptr) return nullptr;
  o->kind = static_cast<int32_t>(get32(r, 0));
  o->nb_levels = n;
  o->stems = static_cast<FSOBJECT **>(in.alloc(8ull * n));
  o->prefixes = static_cast<FSOBJECT **>(in.alloc(8ull * n));
  o->suffixes = static_cast<FSOBJECT **>(in.alloc(8ull * n));
  o->infos = static_cast<d_strings **>(in.alloc(8ull * n));
  if (!in.ok) o->nb_levels = 0;
  FSOBJECT **const lists[3] = {o->stems, o->prefixes, o->suffixes};
  for (uint32_t i = 0; i < n && in.ok; ++i) {
    for (int k = 0; k < 3; ++k) lists[k][i] = in.fso(get64(tables[k], 8ull * i));
    o->infos[i] = in.strings(get64(tables[3], 8ull * i));
  }
  return finish(in, o, rm_client_shmem_arabic_mdic);
}

arabic_mdic *offset_pointers_arabic_mdic(const void *image, uint64_t delta, int sign) {
  return offset_pointers_arabic_mdic_with_plmr(image, delta, sign, nullptr);
}

korean_mdic *offset_pointers_korean_mdic_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region) {
  const unsigned char *r = top_record(image, kKoreanRecord);
  if (r == nullptr) return nullptr;
  image_in in{delta, sign, region};
  const uint32_t s = get32(r, 16), u = get32(r, 20);
  const unsigned char *counts = in.needed(get64(r, 24), s, 4);
  const unsigned char *automata = in.needed(get64(r, 32), s, 8);
  const unsigned char *infos = in.needed(get64(r, 40), s, 8);
  const unsigned char *indexes = in.needed(get64(r, 48), s, 8);
  const unsigned char *distinct = in.needed(get64(r, 56), u, 8);
  const unsigned char *distinct_infos = in.needed(get64(r, 64), u, 8);
  // Every slot holds at least one dictionary (as the reader demands).
  for (uint32_t i = 0; i < s && in.ok; ++i)
    if (static_cast<int32_t>(get32(counts, 4ull * i)) < 1) in.ok = false;
  auto *o = static_cast<korean_mdic *>(in.alloc(sizeof(korean_mdic)));
  if (o == nullptr) return nullptr;
  o->kind = static_cast<int32_t>(get32(r, 0));
  o->dict_counts = reinterpret_cast<int32_t *>(const_cast<unsigned char *>(counts));
  o->slot_automata = static_cast<FSOBJECT ***>(in.alloc(8ull * s));
  o->slot_infos = static_cast<d_strings ***>(in.alloc(8ull * s));
  o->slot_indexes = static_cast<int32_t **>(in.alloc(8ull * s));
  o->distinct_automata = static_cast<FSOBJECT **>(in.alloc(8ull * u));
  o->distinct_infos = static_cast<d_strings **>(in.alloc(8ull * u));
  if (in.ok) {
    o->nb_slots = s;
    o->nb_distinct = u;
  }
  for (uint32_t i = 0; i < s && in.ok; ++i) {
    const uint64_t c = get32(counts, 4ull * i);
    const unsigned char *a = in.needed(get64(automata, 8ull * i), c, 8);
    const unsigned char *f = in.needed(get64(infos, 8ull * i), c, 8);
    const unsigned char *x = in.needed(get64(indexes, 8ull * i), c, 4);
    o->slot_automata[i] = static_cast<FSOBJECT **>(in.alloc(8 * c));
    o->slot_infos[i] = static_cast<d_strings **>(in.alloc(8 * c));
    for (uint64_t p = 0; p < c && in.ok; ++p) {
      if (get32(x, 4 * p) >= u) in.ok = false;
      // The lookup walks every position's automaton and information.
      const uint64_t fa = get64(a, 8 * p), ff = get64(f, 8 * p);
      if (fa == 0 || ff == 0) in.ok = false;
      o->slot_automata[i][p] = in.fso(fa);
      o->slot_infos[i][p] = in.strings(ff);
    }
    o->slot_indexes[i] = reinterpret_cast<int32_t *>(const_cast<unsigned char *>(x));
  }
  for (uint32_t i = 0; i < u && in.ok; ++i) {
    o->distinct_automata[i] = in.fso(get64(distinct, 8ull * i));
    o->distinct_infos[i] = in.strings(get64(distinct_infos, 8ull * i));
  }
  return finish(in, o, rm_client_shmem_korean_mdic);
}

korean_mdic *offset_pointers_korean_mdic(const void *image, uint64_t delta, int sign) {
  return offset_pointers_korean_mdic_with_plmr(image, delta, sign, nullptr);
}

namespace {

// A table of n int32 arrays whose lengths `counts` gives, each offset below
// the pool length; the fresh pointer table.
int32_t **offset_arrays(image_in &in, uint64_t stored, uint64_t n, const unsigned char *counts,
                        uint32_t pool_length) {
  const unsigned char *t = in.needed(stored, n, 8);
  auto **out = static_cast<int32_t **>(in.alloc(8 * n));
  for (uint64_t i = 0; i < n && in.ok; ++i) {
    const uint64_t c = get32(counts, 4 * i);
    const unsigned char *a = in.needed(get64(t, 8 * i), c, 4);
    for (uint64_t k = 0; k < c && in.ok; ++k)
      if (get32(a, 4 * k) >= pool_length) in.ok = false;
    out[i] = reinterpret_cast<int32_t *>(const_cast<unsigned char *>(a));
  }
  return out;
}

}  // namespace

kr_mdic *offset_pointers_kr_mdic_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region) {
  const unsigned char *r = top_record(image, kKrRecord);
  if (r == nullptr) return nullptr;
  image_in in{delta, sign, region};
  const uint32_t reforms = get32(r, 40), lines = get32(r, 44), pool_length = get32(r, 96);
  auto *o = static_cast<kr_mdic *>(in.alloc(sizeof(kr_mdic)));
  if (o == nullptr) return nullptr;
  o->kind = static_cast<int32_t>(get32(r, 0));
  const unsigned char *reform_counts = in.needed(get64(r, 32), reforms, 4);
  const unsigned char *pair_counts = in.needed(get64(r, 72), lines, 4);
  o->pool = in.string(get64(r, 88));
  // Every offset names a 0-ended string inside the pool's used bytes.
  if (pool_length > 0 && (o->pool == nullptr || o->pool->buffer == nullptr ||
                          o->pool->capacity < pool_length || o->pool->buffer[pool_length - 1] != 0))
    in.ok = false;
  o->pool_length = pool_length;
  o->reform = in.fso(get64(r, 16));
  o->reform_items = offset_arrays(in, get64(r, 24), reforms, reform_counts, pool_length);
  o->reform_counts = reinterpret_cast<uint32_t *>(const_cast<unsigned char *>(reform_counts));
  if (in.ok) o->nb_reforms = reforms;
  o->main = in.fso(get64(r, 48));
  if (o->main == nullptr) in.ok = false;
  o->root_offsets = offset_arrays(in, get64(r, 56), lines, pair_counts, pool_length);
  o->tag_offsets = offset_arrays(in, get64(r, 64), lines, pair_counts, pool_length);
  o->pair_counts = reinterpret_cast<uint32_t *>(const_cast<unsigned char *>(pair_counts));
  if (in.ok) o->nb_lines = lines;
  o->tagseq = in.fso(get64(r, 80));
  return finish(in, o, rm_client_shmem_kr_mdic);
}

kr_mdic *offset_pointers_kr_mdic(const void *image, uint64_t delta, int sign) {
  return offset_pointers_kr_mdic_with_plmr(image, delta, sign, nullptr);
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

// The kind's record and layout handed to an image operation.
template <class Op>
uint64_t with_layout(const mdic_o *o, Op op) {
  if (o == nullptr) return 0;
  switch (o->kind) {
    case 1: return op(reinterpret_cast<const arabic_mdic *>(o), layout_arabic);
    case 2: return op(reinterpret_cast<const korean_mdic *>(o), layout_korean);
    case 3: return op(reinterpret_cast<const kr_mdic *>(o), layout_kr);
    default: kx_exception(KX_LEVEL_ERROR, kInvalid); return 0;
  }
}

}  // namespace

uint64_t mem_mdic_o(const mdic_o *o) {
  return with_layout(o, [](const auto *k, auto layout) { return size_of(k, layout); });
}

uint64_t serialize_mdic_o(void *buffer, const mdic_o *o) {
  return with_layout(o, [&](const auto *k, auto layout) { return write_to(buffer, k, layout); });
}

uint64_t serialize_to_file_mdic_o(FILE *stream, const mdic_o *o) {
  return with_layout(o, [&](const auto *k, auto layout) { return write_to_file(stream, k, layout); });
}

mdic_o *offset_pointers_mdic_o_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region) {
  if (image == nullptr || !am_in_relocation_window(image, 16)) return nullptr;
  switch (static_cast<int32_t>(kx_get_le32(static_cast<const unsigned char *>(image)))) {
    case 1:
      return reinterpret_cast<mdic_o *>(offset_pointers_arabic_mdic_with_plmr(image, delta, sign, region));
    case 2:
      return reinterpret_cast<mdic_o *>(offset_pointers_korean_mdic_with_plmr(image, delta, sign, region));
    case 3:
      return reinterpret_cast<mdic_o *>(offset_pointers_kr_mdic_with_plmr(image, delta, sign, region));
    default: kx_exception(KX_LEVEL_ERROR, kInvalid); return nullptr;
  }
}

mdic_o *offset_pointers_mdic_o(const void *image, uint64_t delta, int sign) {
  return offset_pointers_mdic_o_with_plmr(image, delta, sign, nullptr);
}

void image_delta_mdic_o(const void *image, uint64_t *delta, int *sign) {
  am_delta_sign(image, kx_get_le64(static_cast<const unsigned char *>(image) + kBaseAt), delta, sign);
}

// ---------------------------------------------------------------------------
// Client-side releases

void rm_client_shmem_arabic_mdic(arabic_mdic *o) {
  if (o == nullptr) return;
  for (uint32_t i = 0; i < o->nb_levels; ++i) {
    release(o->stems[i]);
    release(o->prefixes[i]);
    release(o->suffixes[i]);
    kx_free(o->infos[i]);  // a relocated table is one heap block
  }
  kx_free(o->stems);
  kx_free(o->prefixes);
  kx_free(o->suffixes);
  kx_free(o->infos);
  kx_free(o);
}

void rm_client_shmem_korean_mdic(korean_mdic *o) {
  if (o == nullptr) return;
  for (uint32_t i = 0; i < o->nb_slots; ++i) {
    // A relocation that failed at a slot left the later ones without tables
    // (their counts unchecked).
    const uint32_t c = o->slot_automata[i] != nullptr && o->slot_infos[i] != nullptr
                           ? static_cast<uint32_t>(o->dict_counts[i])
                           : 0;
    for (uint32_t p = 0; p < c; ++p) {
      release(o->slot_automata[i][p]);
      kx_free(o->slot_infos[i][p]);
    }
    kx_free(o->slot_automata[i]);
    kx_free(o->slot_infos[i]);
  }
  for (uint32_t i = 0; i < o->nb_distinct; ++i) {
    release(o->distinct_automata[i]);
    kx_free(o->distinct_infos[i]);
  }
  kx_free(o->slot_automata);
  kx_free(o->slot_infos);
  kx_free(o->slot_indexes);
  kx_free(o->distinct_automata);
  kx_free(o->distinct_infos);
  kx_free(o);
}

void rm_client_shmem_kr_mdic(kr_mdic *o) {
  if (o == nullptr) return;
  release(o->reform);
  release(o->main);
  release(o->tagseq);
  kx_free(o->reform_items);
  kx_free(o->root_offsets);
  kx_free(o->tag_offsets);
  kx_free(o->pool);
  kx_free(o);
}

void rm_client_shmem_mdic_o(mdic_o *o) {
  if (o == nullptr) return;
  switch (o->kind) {
    case 1: rm_client_shmem_arabic_mdic(reinterpret_cast<arabic_mdic *>(o)); break;
    case 2: rm_client_shmem_korean_mdic(reinterpret_cast<korean_mdic *>(o)); break;
    case 3: rm_client_shmem_kr_mdic(reinterpret_cast<kr_mdic *>(o)); break;
    default: kx_exception(KX_LEVEL_ERROR, kInvalid); break;
  }
}

void rm_client_shmem_morpho_dic(morpho_dic *table) { kx_free(table); }

void rm_client_shmem_mdic(mdic *md) {
  if (md == nullptr) return;
  rm_client_shmem_morpho_dic(md->morpho_dic);
  release(md->fso);
  kx_free(md);
}
