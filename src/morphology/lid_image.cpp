// Memory images of the language identifier. The record (72 bytes: 0
// refcount, 4 owner, 8 the address the record was written at, 16 languages
// N, 20 set offsets S, 24 sets length L, 32 languages, 40 word automaton,
// 48 set offsets, 56 sets, 64 tokenizer), then its parts in that order,
// each at a multiple of 8; an absent part is skipped and its address is 0.
// A relocation copies the record into the heap; the int32 tables stay in the
// image; the automaton and the tokenizer are relocated by their own kinds.
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "morphology/lid.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint64_t kRecord = 72;

// The automaton in a layout that has an image (a word list's AT_L13 is
// imaged in its direct-access form); *copy when made here.
FSOBJECT *imageable(FSOBJECT *a, bool *copy) {
  *copy = false;
  if (a->memFSO != nullptr && a->serializeFSO != nullptr) return a;
  FSOBJECT *direct = at_l13_fso_to_at_dir_13_fso(a);
  if (direct == nullptr) return nullptr;
  *copy = true;
  return direct;
}

// One pass lays the image out; without a buffer it only sizes it.
uint64_t layout(unsigned char *mem, const language_id *lid) {
  uint64_t cursor = 0;
  bool ok = true;
  auto reserve = [&](uint64_t size) {
    const uint64_t here = cursor;
    cursor = amem_size(cursor + size);
    if (mem != nullptr) std::memset(mem + here, 0, cursor - here);
    return here;
  };
  auto address = [&](uint64_t at) { return mem != nullptr ? am_bits(mem) + at : at; };
  auto ints = [&](const int32_t *v, uint32_t n) -> uint64_t {
    if (v == nullptr || n == 0) return 0;
    const uint64_t at = reserve(4ull * n);
    if (mem != nullptr)
      for (uint32_t i = 0; i < n; ++i) kx_put_le32(mem + at + 4ull * i, static_cast<uint32_t>(v[i]));
    return address(at);
  };
  const uint64_t r = reserve(kRecord);
  uint64_t parts[5] = {};
  parts[0] = ints(lid->languages, lid->nb_languages);
  if (lid->word_fso != nullptr) {
    bool copy;
    FSOBJECT *f = imageable(lid->word_fso, &copy);
    if (f == nullptr) {
      ok = false;
    } else {
      const uint64_t at = reserve(f->memFSO(f));
      if (mem != nullptr && f->serializeFSO(f, mem + at) == 0) ok = false;
      parts[1] = address(at);
      if (copy) f->rmO(f, 0);
    }
  }
  parts[2] = ints(lid->set_offsets, lid->nb_set_offsets);
  parts[3] = ints(lid->sets, lid->sets_len);
  if (lid->tkzo != nullptr) {
    tokenizer_o *t = lid->tkzo;
    if (t->mem == nullptr || t->serialize == nullptr) {
      ok = false;
    } else {
      const uint64_t at = reserve(t->mem(t));
      if (mem != nullptr && t->serialize(t, mem + at) == 0) ok = false;
      parts[4] = address(at);
    }
  }
  if (mem != nullptr) {
    unsigned char *p = mem + r;
    kx_put_le32(p, static_cast<uint32_t>(lid->refcount));
    kx_put_le32(p + 4, static_cast<uint32_t>(lid->owner));
    kx_put_le64(p + 8, address(r));
    kx_put_le32(p + 16, lid->nb_languages);
    kx_put_le32(p + 20, lid->nb_set_offsets);
    kx_put_le32(p + 24, lid->sets_len);
    for (int k = 0; k < 5; ++k) kx_put_le64(p + 32 + 8 * k, parts[k]);
  }
  if (!ok) pup_exeption(KX_LEVEL_ERROR, "Invalid object type");
  return ok ? cursor : 0;
}

}  // namespace

uint64_t mem_language_id(const language_id *lid) { return layout(nullptr, lid); }

uint64_t serialize_language_id(void *buffer, const language_id *lid) {
  return layout(static_cast<unsigned char *>(buffer), lid);
}

uint64_t serialize_to_file_language_id(FILE *stream, const language_id *lid) {
  const uint64_t size = mem_language_id(lid);
  if (size == 0) return 0;
  void *buffer = am_image_buffer(size);
  if (buffer == nullptr) return 0;
  am_align_filep(stream);
  const uint64_t used = serialize_language_id(buffer, lid);
  const bool ok = used != 0 && am_write_image_buffer(stream, buffer, used) != 0;
  kx_free(buffer);
  return ok ? used : 0;
}

language_id *offset_pointers_language_id_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region) {
  const auto *r = static_cast<const unsigned char *>(image);
  if (r == nullptr || am_bits(r) % 8 != 0 || !am_in_relocation_window(r, kRecord)) return nullptr;
  bool ok = true;
  auto at = [&](uint64_t stored, uint64_t extent, uint32_t alignment = 8) -> const void * {
    if (stored == 0 || !ok) return nullptr;
    int good = 1;
    void *p = offset_pointer_checked(am_pointer(stored), delta, sign, extent, &good, alignment);
    if (!good) ok = false;
    return p;
  };
  auto *lid = init_language_id();
  if (lid == nullptr) return nullptr;
  lid->refcount = static_cast<int32_t>(kx_get_le32(r));
  lid->owner = -1;
  lid->nb_languages = kx_get_le32(r + 16);
  lid->nb_set_offsets = kx_get_le32(r + 20);
  lid->sets_len = kx_get_le32(r + 24);
  const uint32_t counts[3] = {lid->nb_languages, lid->nb_set_offsets, lid->sets_len};
  int32_t **tables[3] = {&lid->languages, &lid->set_offsets, &lid->sets};
  const int slots[3] = {0, 2, 3};
  for (int k = 0; k < 3; ++k) {
    const uint64_t stored = kx_get_le64(r + 32 + 8 * slots[k]);
    if (counts[k] > 0 && stored == 0) ok = false;
    *tables[k] = static_cast<int32_t *>(const_cast<void *>(at(stored, 4ull * counts[k])));
  }
  if (const void *f = at(kx_get_le64(r + 40), FSO_IMAGE_RECORD_SIZE); f != nullptr) {
    lid->word_fso = region != nullptr ? offset_pointers_fsobject_with_plmr(f, delta, sign, region)
                                      : offset_pointers_fsobject(f, delta, sign);
    if (lid->word_fso == nullptr) ok = false;
  }
  if (const void *t = at(kx_get_le64(r + 64), TKZ_IMAGE_HEADER); t != nullptr) {
    lid->tkzo = region != nullptr ? offset_pointers_tokenizer_o_with_plmr(t, delta, sign, region)
                                  : offset_pointers_tokenizer_o(t, delta, sign);
    if (lid->tkzo == nullptr) ok = false;
  }
  if (ok && !language_id_is_sound(lid)) ok = false;
  if (!ok) {
    rm_client_shmem_language_id(lid);
    return nullptr;
  }
  return lid;
}

language_id *offset_pointers_language_id(const void *image, uint64_t delta, int sign) {
  return offset_pointers_language_id_with_plmr(image, delta, sign, nullptr);
}

void rm_client_shmem_language_id(language_id *lid) {
  if (lid == nullptr) return;
  if (lid->word_fso != nullptr && lid->word_fso->rmO != nullptr) lid->word_fso->rmO(lid->word_fso, 0);
  if (lid->tkzo != nullptr) {
    if (lid->tkzo->rm_client_shmem != nullptr) lid->tkzo->rm_client_shmem(lid->tkzo);
    else free_tokenizer_o_record(lid->tkzo);
  }
  kx_free(lid);
}
