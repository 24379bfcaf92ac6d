#include "foundation/slp.h"

#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/probe_image_internal.h"

static_assert(sizeof(slp) == 64 && offsetof(slp, pairs) == 16 && offsetof(slp, probe) == 24 &&
              offsetof(slp, used_slots_start) == 32 && offsetof(slp, filter_words_end) == 56);
static_assert(sizeof(slp_arrays) == 16 && sizeof(hash2_l) == 24 && offsetof(hash2_l, slots) == 8);

namespace {

constexpr uint32_t kAbsent = static_cast<uint32_t>(KX_ABSENT);
constexpr uint32_t kEnd = static_cast<uint32_t>(KX_END_OF_LIST);
constexpr uint64_t kRecord = 64;
constexpr uint64_t kArraysRecord = 16;

int g_trace = 0;


uint32_t slot_count(uint32_t capacity) {
  double c = static_cast<double>(capacity) * 1.4;
  return c >= 4294967295.0 ? 0 : static_cast<uint32_t>(c);
}
uint64_t filter_words(uint32_t c) { return c / 16 + 1; }
uint64_t used_room(uint32_t capacity) { return static_cast<uint64_t>(capacity) + 1; }
uint64_t words_room(uint32_t capacity) { return 2ull * capacity + 2; }

bool bit_set(const hash2_l *p, uint32_t k) { return (p->filter[k / 16] >> (k % 16)) & 1u; }

uint32_t step(uint32_t s, uint32_t c) { return c > 1 ? (s + 1) % (c - 1) : 0; }

void push(uint32_t **end, uint32_t value) {
  **end = value;
  ++*end;
  **end = kEnd;
}

// Sets filter bit k and records its word.
void set_bit(slp *set, uint32_t k) {
  push(&set->filter_words_end, k / 16);
  set->probe->filter[k / 16] |= 1u << (k % 16);
}

void free_parts(slp *set) {
  if (set->pairs != nullptr) {
    kx_free(set->pairs->first);
    kx_free(set->pairs->second);
    kx_free(set->pairs);
  }
  if (set->probe != nullptr) {
    kx_free(set->probe->slots);
    kx_free(set->probe->filter);
    kx_free(set->probe);
  }
  kx_free(set->used_slots_start);
  kx_free(set->filter_words_start);
}

// Searches (a, b). The id, or kAbsent; *empty receives the first empty slot
// met on the probe path (kAbsent when the filter answered alone). The walk is
// bounded by the slot count, so a damaged image cannot make it spin.
uint32_t search(const slp *set, uint32_t a, uint32_t b, uint32_t *empty) {
  *empty = kAbsent;
  const hash2_l *p = set->probe;
  uint32_t c = p->c;
  if (c == 0) return kAbsent;
  if (!bit_set(p, hd_c2(a, b, c)) || !bit_set(p, hd_c3(a, b, c))) return kAbsent;
  uint32_t s = hd_c1(a, b, c);
  for (uint32_t n = 0; n < c; ++n) {
    uint32_t id = p->slots[s];
    if (id == KX_SLP_EMPTY) {
      *empty = s;
      return kAbsent;
    }
    if (id < set->nb_pairs && set->pairs->first[id] == a && set->pairs->second[id] == b) return id;
    s = step(s, c);
  }
  return kAbsent;
}

// Replaces the set's parts by those of a new set of the given capacity
// holding the same pairs under the same ids. false (set unchanged) when the
// new set could not be had.
bool rebuild(slp *set, uint32_t capacity) {
  slp *fresh = init_slp(capacity);
  if (fresh == nullptr) return false;
  for (uint32_t id = 0; id < set->nb_pairs; ++id) {
    if (in_add_slp(fresh, set->pairs->first[id], set->pairs->second[id]) != id) {
      free_slp(fresh);
      return false;
    }
  }
  free_parts(set);
  set->capacity = fresh->capacity;
  set->pairs = fresh->pairs;
  set->probe = fresh->probe;
  set->used_slots_start = fresh->used_slots_start;
  set->used_slots_end = fresh->used_slots_end;
  set->filter_words_start = fresh->filter_words_start;
  set->filter_words_end = fresh->filter_words_end;
  kx_free(fresh);
  return true;
}

bool double_capacity(slp *set) {
  if (g_trace)
    fprintf(stderr, "Augments the maximum number of elements in lset from %d to %d\n",
            static_cast<int>(set->capacity), static_cast<int>(2ull * set->capacity));
  if (2ull * set->capacity > UINT32_MAX) return false;
  return rebuild(set, 2 * set->capacity);
}



uint64_t list_length(const uint32_t *start, const uint32_t *end) {
  return start != nullptr && end != nullptr && end >= start ? static_cast<uint64_t>(end - start) : 0;
}

void emit_probe(am_image_writer &out, const hash2_l *p) { emit_probe_image(out, p, filter_words); }

uint64_t probe_size(const hash2_l *p) { return probe_image_size(p, filter_words); }

void emit_set(am_image_writer &out, const slp *set) {
  const bool arrays = set->pairs != nullptr && set->capacity != 0;
  uint64_t at = out.cursor;
  am_image_writer::plan(&at, kRecord);
  uint64_t pairs = set->pairs ? am_image_writer::plan(&at, kArraysRecord) : 0;
  uint64_t first = arrays && set->pairs->first ? am_image_writer::plan(&at, 4ull * set->capacity) : 0;
  uint64_t second = arrays && set->pairs->second ? am_image_writer::plan(&at, 4ull * set->capacity) : 0;
  uint64_t probe = set->probe ? at : 0;
  at += probe_size(set->probe);
  uint64_t used = set->used_slots_start ? am_image_writer::plan(&at, 4 * used_room(set->capacity)) : 0;
  uint64_t words =
      set->filter_words_start ? am_image_writer::plan(&at, 4 * words_room(set->capacity)) : 0;

  unsigned char r[kRecord] = {};
  kx_put_le32(r, set->ref_count);
  kx_put_le32(r + 4, static_cast<uint32_t>(set->owner));
  kx_put_le32(r + 8, set->capacity);
  kx_put_le32(r + 12, set->nb_pairs);
  if (set->pairs) kx_put_le64(r + 16, out.address(pairs));
  if (set->probe) kx_put_le64(r + 24, out.address(probe));
  uint64_t nu = list_length(set->used_slots_start, set->used_slots_end);
  uint64_t nw = list_length(set->filter_words_start, set->filter_words_end);
  if (set->used_slots_start) {
    kx_put_le64(r + 32, out.address(used));
    kx_put_le64(r + 40, out.address(used + 4 * nu));
  }
  if (set->filter_words_start) {
    kx_put_le64(r + 48, out.address(words));
    kx_put_le64(r + 56, out.address(words + 4 * nw));
  }
  out.bytes(r, kRecord);
  if (set->pairs) {
    unsigned char a[kArraysRecord] = {};
    if (first) kx_put_le64(a, out.address(first));
    if (second) kx_put_le64(a + 8, out.address(second));
    out.bytes(a, kArraysRecord);
    if (first) out.words(set->pairs->first, set->capacity, set->capacity);
    if (second) out.words(set->pairs->second, set->capacity, set->capacity);
  }
  if (set->probe) emit_probe(out, set->probe);
  if (set->used_slots_start) out.words(set->used_slots_start, nu + 1, used_room(set->capacity));
  if (set->filter_words_start)
    out.words(set->filter_words_start, nw + 1, words_room(set->capacity));
}

void *take(plmr *region, uint64_t size) {
  return region != nullptr ? plmr_alloc(region, static_cast<uint32_t>(size)) : kx_alloc(size);
}

bool relocate_probe(const unsigned char *in, uint64_t delta, int sign, hash2_l *into) {
  return relocate_probe_image(in, delta, sign, into, filter_words);
}

}  // namespace

uint32_t hd_c1(uint32_t a, uint32_t b, uint32_t c) { return c ? (67u * a + 1289u * b) % c : 0; }
uint32_t hd_c2(uint32_t a, uint32_t b, uint32_t c) { return c ? (3u * a + 433u * b) % c : 0; }
uint32_t hd_c3(uint32_t a, uint32_t b, uint32_t c) { return c ? (20011u * a + 5713u * b) % c : 0; }

slp *init_slp(uint32_t capacity) {
  if (PUP_FAILED(capacity > 0)) return nullptr;
  uint32_t c = slot_count(capacity);
  if (c == 0) return nullptr;
  auto *set = static_cast<slp *>(kx_alloc0(sizeof(slp)));
  if (set == nullptr) return nullptr;
  set->capacity = capacity;
  set->pairs = static_cast<slp_arrays *>(kx_alloc0(sizeof(slp_arrays)));
  set->probe = static_cast<hash2_l *>(kx_alloc0(sizeof(hash2_l)));
  if (set->pairs != nullptr) {
    set->pairs->first = static_cast<uint32_t *>(kx_alloc0(4ull * capacity));
    set->pairs->second = static_cast<uint32_t *>(kx_alloc0(4ull * capacity));
  }
  if (set->probe != nullptr) {
    set->probe->c = c;
    set->probe->slots = static_cast<uint32_t *>(kx_alloc(4ull * c));
    set->probe->filter = static_cast<uint32_t *>(kx_alloc0(4 * filter_words(c)));
  }
  set->used_slots_start = static_cast<uint32_t *>(kx_alloc0(4 * used_room(capacity)));
  set->filter_words_start = static_cast<uint32_t *>(kx_alloc0(4 * words_room(capacity)));
  if (set->pairs == nullptr || set->pairs->first == nullptr || set->pairs->second == nullptr ||
      set->probe == nullptr || set->probe->slots == nullptr || set->probe->filter == nullptr ||
      set->used_slots_start == nullptr || set->filter_words_start == nullptr) {
    free_slp(set);
    return nullptr;
  }
  memset(set->probe->slots, 0xff, 4ull * c);
  set->used_slots_end = set->used_slots_start;
  *set->used_slots_end = kEnd;
  set->filter_words_end = set->filter_words_start;
  *set->filter_words_end = kEnd;
  return set;
}

uint32_t in_add_slp(slp *set, uint32_t a, uint32_t b) {
  if (PUP_FAILED(set != NULL) || PUP_FAILED(set->owner != -1)) return kAbsent;
  uint32_t slot = kAbsent;
  uint32_t id = search(set, a, b, &slot);
  if (id != kAbsent) return id;
  // A set whose last growth failed has no room left: grow before adding.
  if (set->nb_pairs > 0 && set->nb_pairs + 1 >= set->capacity) {
    if (!double_capacity(set)) return kAbsent;
    return in_add_slp(set, a, b);
  }
  hash2_l *p = set->probe;
  uint32_t c = p->c;
  uint32_t b1 = hd_c2(a, b, c), b2 = hd_c3(a, b, c);
  if (!bit_set(p, b1)) {
    set_bit(set, b1);
    set_bit(set, b2);
  } else if (!bit_set(p, b2)) {
    set_bit(set, b2);
  }
  if (slot == kAbsent) {
    uint32_t s = hd_c1(a, b, c);
    while (p->slots[s] != KX_SLP_EMPTY) s = step(s, c);
    slot = s;
  }
  id = set->nb_pairs;
  push(&set->used_slots_end, slot);
  p->slots[slot] = id;
  set->pairs->first[id] = a;
  set->pairs->second[id] = b;
  ++set->nb_pairs;
  if (set->nb_pairs >= set->capacity - 1) double_capacity(set);  // a failure is retried by the next addition
  return id;
}

uint32_t if_exists_slp(const slp *set, uint32_t a, uint32_t b) {
  if (PUP_FAILED(set != NULL)) return kAbsent;
  uint32_t empty;
  return search(set, a, b, &empty);
}

uint32_t get_pair_slp(uint32_t *first, uint32_t *second, uint32_t id, const slp *set) {
  if (PUP_FAILED(set != NULL)) return kAbsent;
  if (PUP_FAILED(id < set->nb_pairs)) return kAbsent;
  uint32_t a = set->pairs->first[id], b = set->pairs->second[id];
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return b;
}

void clear_slp(slp *set) {
  if (PUP_FAILED(set != NULL) || PUP_FAILED(set->owner != -1)) return;
  memset(set->pairs->first, 0, 4ull * set->nb_pairs);
  memset(set->pairs->second, 0, 4ull * set->nb_pairs);
  for (uint32_t *s = set->used_slots_start; s != set->used_slots_end; ++s)
    set->probe->slots[*s] = KX_SLP_EMPTY;
  for (uint32_t *w = set->filter_words_start; w != set->filter_words_end; ++w)
    set->probe->filter[*w] = 0;
  set->used_slots_end = set->used_slots_start;
  *set->used_slots_end = kEnd;
  set->filter_words_end = set->filter_words_start;
  *set->filter_words_end = kEnd;
  set->nb_pairs = 0;
}

int adjust_larger_size_slp(slp *set, uint32_t capacity) {
  if (PUP_FAILED(set != NULL) || PUP_FAILED(set->owner != -1)) return 0;
  if (g_trace)
    fprintf(stderr, "Augments the maximum number of elements in lset from %d to %d\n",
            static_cast<int>(set->capacity), static_cast<int>(capacity));
  if (capacity < set->capacity) return 1;
  return rebuild(set, capacity) ? 1 : 0;
}

void set_trace_hash_slp(int flag) { g_trace = flag; }

void free_slp(slp *set) {
  if (set == nullptr || set->owner == -1) return;
  free_parts(set);
  kx_free(set);
}

uint32_t rm_slp(slp *set, int32_t tag) {
  if (set == nullptr || set->owner == -1) return 0;
  if (set->ref_count > 1) {
    if (tag == set->owner) --set->ref_count;
    return set->ref_count;
  }
  free_slp(set);
  return 0;
}

int assert_struct_slp(const slp *) { return 1; }

// ---------------------------------------------------------------------------
// Memory image

uint64_t mem_set_long_pairs(const slp *set) {
  if (set == nullptr) return 0;
  uint64_t size = amem_size(kRecord);
  if (set->pairs != nullptr) {
    size += amem_size(kArraysRecord);
    if (set->capacity != 0) {
      if (set->pairs->first) size += amem_size(4ull * set->capacity);
      if (set->pairs->second) size += amem_size(4ull * set->capacity);
    }
  }
  size += probe_size(set->probe);
  if (set->used_slots_start) size += amem_size(4 * used_room(set->capacity));
  if (set->filter_words_start) size += amem_size(4 * words_room(set->capacity));
  return size;
}

uint64_t serialize_set_long_pairs(void *destination, const slp *set) {
  if (PUP_FAILED(destination != NULL) || PUP_FAILED(set != NULL)) return 0;
  return am_write_image(destination, [&](am_image_writer &out) { emit_set(out, set); });
}

uint64_t serialize_to_file_set_long_pairs(FILE *stream, const slp *set) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(set != NULL)) return 0;
  return am_write_image_to_file(stream, [&](am_image_writer &out) { emit_set(out, set); });
}

slp *offset_pointers_set_long_pairs_with_plmr(const slp *image, uint64_t delta, int sign,
                                              plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kRecord) || reinterpret_cast<uintptr_t>(image) % 8 != 0)
    return nullptr;
  const auto *in = reinterpret_cast<const unsigned char *>(image);
  slp fields{};
  fields.ref_count = kx_get_le32(in);
  fields.owner = -1;
  fields.capacity = kx_get_le32(in + 8);
  fields.nb_pairs = kx_get_le32(in + 12);
  if (fields.nb_pairs > fields.capacity) return nullptr;
  int ok = 1;
  const void *pairs_at =
      offset_pointer_checked(am_pointer(kx_get_le64(in + 16)), delta, sign, kArraysRecord, &ok);
  const void *probe_at =
      offset_pointer_checked(am_pointer(kx_get_le64(in + 24)), delta, sign, kProbeImageRecord, &ok);
  fields.used_slots_start = static_cast<uint32_t *>(offset_pointer_checked(
      am_pointer(kx_get_le64(in + 32)), delta, sign, 4 * used_room(fields.capacity), &ok));
  fields.filter_words_start = static_cast<uint32_t *>(offset_pointer_checked(
      am_pointer(kx_get_le64(in + 48)), delta, sign, 4 * words_room(fields.capacity), &ok));
  fields.used_slots_end = fields.used_slots_start;
  fields.filter_words_end = fields.filter_words_start;
  if (!ok || pairs_at == nullptr || probe_at == nullptr) return nullptr;

  slp_arrays arrays{};
  const auto *pa = static_cast<const unsigned char *>(pairs_at);
  if (!am_in_relocation_window(pa, kArraysRecord) || reinterpret_cast<uintptr_t>(pa) % 8 != 0)
    return nullptr;
  arrays.first = static_cast<uint32_t *>(
      offset_pointer_checked(am_pointer(kx_get_le64(pa)), delta, sign, 4ull * fields.capacity, &ok));
  arrays.second = static_cast<uint32_t *>(
      offset_pointer_checked(am_pointer(kx_get_le64(pa + 8)), delta, sign, 4ull * fields.capacity, &ok));
  hash2_l probe{};
  if (!ok || !relocate_probe(static_cast<const unsigned char *>(probe_at), delta, sign, &probe))
    return nullptr;
  if (fields.nb_pairs > 0 && (arrays.first == nullptr || arrays.second == nullptr)) return nullptr;
  for (const void *p : {static_cast<const void *>(arrays.first), static_cast<const void *>(arrays.second),
                        static_cast<const void *>(fields.used_slots_start),
                        static_cast<const void *>(fields.filter_words_start)})
    if (reinterpret_cast<uintptr_t>(p) % 4 != 0) return nullptr;

  // Without a region the three records share one heap block.
  auto *block = static_cast<unsigned char *>(
      take(region, sizeof(slp) + sizeof(slp_arrays) + sizeof(hash2_l)));
  if (block == nullptr) return nullptr;
  auto *copy = reinterpret_cast<slp *>(block);
  auto *arrays_copy = reinterpret_cast<slp_arrays *>(block + sizeof(slp));
  auto *probe_copy = reinterpret_cast<hash2_l *>(block + sizeof(slp) + sizeof(slp_arrays));
  *arrays_copy = arrays;
  *probe_copy = probe;
  fields.pairs = arrays_copy;
  fields.probe = probe_copy;
  *copy = fields;
  return copy;
}

slp *offset_pointers_set_long_pairs(const slp *image, uint64_t delta, int sign) {
  return offset_pointers_set_long_pairs_with_plmr(image, delta, sign, nullptr);
}

uint64_t mem_hash2_l(const hash2_l *probe) { return probe_size(probe); }

uint64_t serialize_hash2_l(void *destination, const hash2_l *probe) {
  if (PUP_FAILED(destination != NULL) || PUP_FAILED(probe != NULL)) return 0;
  return am_write_image(destination, [&](am_image_writer &out) { emit_probe(out, probe); });
}

uint64_t serialize_to_file_hash2_l(FILE *stream, const hash2_l *probe) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(probe != NULL)) return 0;
  return am_write_image_to_file(stream, [&](am_image_writer &out) { emit_probe(out, probe); });
}

hash2_l *offset_pointers_hash2_l_with_plmr(const hash2_l *image, uint64_t delta, int sign,
                                           plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  hash2_l probe{};
  if (!relocate_probe(reinterpret_cast<const unsigned char *>(image), delta, sign, &probe))
    return nullptr;
  auto *copy = static_cast<hash2_l *>(take(region, sizeof(hash2_l)));
  if (copy != nullptr) *copy = probe;
  return copy;
}

hash2_l *offset_pointers_hash2_l(const hash2_l *image, uint64_t delta, int sign) {
  return offset_pointers_hash2_l_with_plmr(image, delta, sign, nullptr);
}
