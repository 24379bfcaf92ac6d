#include <cstring>

#include "encodings/unicode/case_images.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "thesaurus/thesaurus/th_io.h"
#include "thesaurus/thesaurus/thesaurus.h"

namespace {

constexpr uint64_t kRecord = 80;
constexpr uint64_t kUserSlot = 40, kRemoveSlot = 48, kRestrictSlot = 56, kCaseSlot = 64,
                   kClassifierSlot = 72;
// Enough of a part's image to read its record: a hash table's is 136
// bytes, a case semantic's 88.
constexpr uint64_t kHashRecord = 136, kCaseRecord = 88;

bool imageable(const thesaurus *t) {
  if (t->store == nullptr && t->cl == nullptr) return true;
  th_io::report("NOT IMPLEMENTED");
  return false;
}

void record_bytes(unsigned char *h, const thesaurus *t) {
  memset(h, 0, kRecord);
  kx_put_le32(h, static_cast<uint32_t>(t->owner));
  kx_put_le32(h + 4, t->ref_count);
  kx_put_le32(h + 16, static_cast<uint32_t>(t->window_length));
  kx_put_le32(h + 20, t->format1);
  kx_put_le32(h + 24, t->key_separator);
  kx_put_le32(h + 28, static_cast<uint32_t>(t->format3));
  kx_put_le32(h + 32, static_cast<uint32_t>(t->end_char));
}

const void *stored(const unsigned char *at) { return am_pointer(kx_get_le64(at)); }

void *take(plmr *region, uint64_t size) {
  return region != nullptr ? plmr_alloc(region, static_cast<uint32_t>(size)) : kx_alloc0(size);
}

}  // namespace

uint64_t mem_thesaurus(const thesaurus *t) {
  if (!imageable(t)) return 0;
  uint64_t size = kRecord;
  for (const hash_string *h : {t->user, t->remove, t->restrict_output})
    if (h != nullptr) size += amem_size(mem_hash_string(h));
  if (t->cs != nullptr) size += amem_size(mem_case_semantic(t->cs));
  return size;
}

uint64_t serialize_thesaurus(void *buffer, const thesaurus *t) {
  if (!imageable(t)) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  record_bytes(out, t);
  uint64_t at = kRecord;
  const hash_string *tables[3] = {t->user, t->remove, t->restrict_output};
  const uint64_t slots[3] = {kUserSlot, kRemoveSlot, kRestrictSlot};
  for (int i = 0; i < 3; ++i) {
    if (tables[i] == nullptr) continue;
    const uint64_t n = serialize_hash_string(out + at, tables[i]);
    if (n == 0) return 0;
    kx_put_le64(out + slots[i], am_bits(out + at));
    at = amem_size(at + n);
  }
  if (t->cs != nullptr) {
    const uint64_t n = serialize_case_semantic(out + at, t->cs);
    if (n == 0) return 0;
    kx_put_le64(out + kCaseSlot, am_bits(out + at));
    at = amem_size(at + n);
  }
  return at;
}

uint64_t serialize_to_file_thesaurus(FILE *stream, const thesaurus *t) {
  if (!imageable(t)) return 0;
  const long start = ftell(stream);
  if (start < 0) return 0;
  unsigned char h[kRecord];
  record_bytes(h, t);
  if (fwrite(h, 1, kRecord, stream) != kRecord) return 0;
  const hash_string *tables[3] = {t->user, t->remove, t->restrict_output};
  const uint64_t slots[3] = {kUserSlot, kRemoveSlot, kRestrictSlot};
  for (int i = 0; i < 3; ++i) {
    if (tables[i] == nullptr) continue;
    am_align_filep(stream);
    const long here = ftell(stream);
    if (here < 0 || serialize_to_file_hash_string(stream, tables[i]) == 0 ||
        !patch_pointer_in_stream(stream, static_cast<uint64_t>(start) + slots[i],
                                 static_cast<uint64_t>(here)))
      return 0;
  }
  if (t->cs != nullptr) {
    am_align_filep(stream);
    const long here = ftell(stream);
    if (here < 0 || serialize_to_file_case_semantic(stream, t->cs) == 0 ||
        !patch_pointer_in_stream(stream, static_cast<uint64_t>(start) + kCaseSlot,
                                 static_cast<uint64_t>(here)))
      return 0;
  }
  am_align_filep(stream);
  const long end = ftell(stream);
  return end < 0 || ferror(stream) ? 0 : static_cast<uint64_t>(end - start);
}

thesaurus *offset_pointers_thesaurus_with_plmr(const void *image, uint64_t delta, int sign,
                                               plmr *region) {
  const auto *in = static_cast<const unsigned char *>(image);
  if (in == nullptr || !am_in_relocation_window(in, kRecord)) return nullptr;
  // An image never holds a store or a classifier.
  if (kx_get_le64(in + 8) != 0 || kx_get_le64(in + kClassifierSlot) != 0) return nullptr;
  const auto window = static_cast<int32_t>(kx_get_le32(in + 16));
  if (window < 0) return nullptr;
  int ok = 1;
  const void *parts[4];
  const uint64_t slots[4] = {kUserSlot, kRemoveSlot, kRestrictSlot, kCaseSlot};
  for (int i = 0; i < 4; ++i)
    parts[i] = offset_pointer_checked(stored(in + slots[i]), delta, sign,
                                      i < 3 ? kHashRecord : kCaseRecord, &ok);
  if (!ok) return nullptr;
  auto *t = static_cast<thesaurus *>(take(region, sizeof(thesaurus)));
  if (t == nullptr) return nullptr;
  memset(t, 0, sizeof *t);
  t->owner = -1;
  t->ref_count = 1;
  t->window_length = window;
  t->format1 = static_cast<uint8_t>(kx_get_le32(in + 20));
  t->key_separator = static_cast<uint8_t>(kx_get_le32(in + 24));
  t->format3 = static_cast<int32_t>(kx_get_le32(in + 28) & 255);
  t->end_char = static_cast<int32_t>(kx_get_le32(in + 32) & 255);
  hash_string **tables[3] = {&t->user, &t->remove, &t->restrict_output};
  bool good = true;
  for (int i = 0; i < 3 && good; ++i) {
    if (parts[i] == nullptr) continue;
    *tables[i] = offset_pointers_hash_string_with_plmr(static_cast<const hash_string *>(parts[i]),
                                                       delta, sign, region);
    good = *tables[i] != nullptr;
  }
  if (good && parts[3] != nullptr) {
    t->cs = offset_pointers_case_semantic_with_plmr(parts[3], delta, sign, region);
    good = t->cs != nullptr;
  }
  if (!good && region == nullptr) {
    // Heap copies made so far go; region copies go with their region.
    for (hash_string **h : tables)
      if (*h != nullptr) rm_hash_string(*h, -1);
    kx_free(t);
  }
  return good ? t : nullptr;
}

thesaurus *offset_pointers_thesaurus(const void *image, uint64_t delta, int sign) {
  return offset_pointers_thesaurus_with_plmr(image, delta, sign, nullptr);
}
