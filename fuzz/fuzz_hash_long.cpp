// Outside bytes into the readers of the integer containers: the hash table
// of integers (stream form over a stream and over a bounded cursor), the
// sequence set's stream form, the integer list's stream form, and the file
// images of the sequence set and the pair set relocated under a window.
// Reports go to a hook that records and returns, so every rejection path
// runs to its end. A table that is accepted must write back the very bytes
// it was read from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/llist.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/slp.h"
#include "foundation/tables.h"

namespace {

int g_reports = 0;

void recording_hook(int32_t, const char *) { ++g_reports; }

struct Setup {
  Setup() {
    set_pcatch(recording_hook);
    set_pmemcatch(recording_hook);
  }
};

void check_hash_long(hash_long *t, const uint8_t *data, size_t consumed) {
  if (t == nullptr) return;
  uint64_t size = file_size_hash_long(t);
  if (size != consumed) __builtin_trap();
  std::vector<unsigned char> again(size);
  unsigned char *cursor = again.data();
  if (mem_write_hash_long(&cursor, t) != size || memcmp(again.data(), data, size) != 0)
    __builtin_trap();
  uint32_t walked = 0;
  for (uint32_t b = 0; b < t->nb_buckets && walked < 4096; ++b)
    for (const llist *k = t->buckets[b]; k != nullptr && walked < 4096; k = k->next->next, ++walked)
      if (get_info_hash_long(static_cast<uint32_t>(k->value), t) > 99999999u) __builtin_trap();
  hash_long *copy = copy_hash_long(t);
  if (copy == nullptr || nb_elt_hash_long(copy) != nb_elt_hash_long(t)) __builtin_trap();
  free_hash_long(copy);
  add_elt_hash_long(t, 100000000u, 1);
  rm_key_hash_long(t, 0);
  clear_hash_long(t);
}

// A set read from its stream form was built by additions, so every sequence
// must be found under its id; an image is only walked.
void exercise_lset(const lset *set, bool built) {
  if (set == nullptr) return;
  dl_tab *scratch = init_dl_tab(4);
  for (uint32_t id = 0; id < set->nb_seqs && id < 256; ++id) {
    const int32_t *seq = elt_dl_lset(scratch, set, id);
    if (seq == nullptr) __builtin_trap();
    if (in_lset(set, seq) != id && built) __builtin_trap();
  }
  free_dl_tab(scratch);
}

void exercise_slp(const slp *set) {
  if (set == nullptr) return;
  for (uint32_t id = 0; id < set->nb_pairs && id < 256; ++id) {
    uint32_t a = 0, b = 0;
    get_pair_slp(&a, &b, id, set);
    if_exists_slp(set, a, b);
  }
  if_exists_slp(set, 1, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Setup setup;

  // hash_long over a stream.
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f != nullptr) {
    hash_long *t = read_hash_long(f);
    long consumed = ftell(f);
    fclose(f);
    check_hash_long(t, data, static_cast<size_t>(consumed));
    free_hash_long(t);
  }

  // The same bytes through a cursor that knows its bound.
  const unsigned char *cursor = data;
  hash_long *t = mem_read_n_hash_long(&cursor, size);
  check_hash_long(t, data, static_cast<size_t>(cursor - data));
  free_hash_long(t);

  // The sequence set's stream form.
  f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f != nullptr) {
    lset *set = read_hash_lset(f);
    fclose(f);
    exercise_lset(set, true);
    free_lset(set);
  }

  // The integer list's stream form.
  f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (f != nullptr) {
    llist *list = read_l_list(f, nullptr);
    fclose(f);
    det_llist(&list);
  }

  // The bytes as file images (pointers are file offsets, base 0).
  std::vector<uint64_t> image(size / 8 + 1);
  memcpy(image.data(), data, size);
  uint64_t delta;
  int sign;
  am_delta_sign(image.data(), 0, &delta, &sign);
  plmr *region = init_plmr(1000);
  {
    am_relocation_window window(image.data(), size);
    exercise_lset(offset_pointers_hash_lset_with_plmr(reinterpret_cast<const lset *>(image.data()),
                                                      delta, sign, region),
                  false);
    exercise_slp(offset_pointers_set_long_pairs_with_plmr(
        reinterpret_cast<const slp *>(image.data()), delta, sign, region));
  }
  free_plmr(region);
  return 0;
}
