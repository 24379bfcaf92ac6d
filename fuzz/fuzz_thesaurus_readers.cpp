// Outside bytes into the readers of the thesaurus folder. The first byte
// picks the reader: the Huffman text in memory and on file, the position
// index, the index object, the indexed text (on-file switch off and on),
// the thesaurus body, and the two text builders (entry lists, word lists of
// the position index). Whatever is accepted answers a few look-ups and is
// released.
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "fst_fuzz_support.h"
#include "fuzz_scratch.h"
#include "thesaurus/thesaurus/hf_text.h"
#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/thesaurus.h"

namespace {

const char *const kKeys[] = {"a", "car", "dog", "key", "", "ice cream"};
const uint32_t kPositions[] = {0, 1, 7, 64, 1000, 0xFFFFFFF0u};

void ask_index(index_pf *index) {
  dl_tab *out = init_dl_tab(4);
  for (const char *key : kKeys) {
    positions_index_pf(out, key, index);
    nbPositions_index_pf(key, index, out);
    hasPosition_index_pf(key, index);
  }
  free_dl_tab(out);
}

void ask_store(itext_o *store) {
  dl_tab *out = init_dl_tab(4);
  d_string *chars = init_d_string(64);
  for (const char *key : kKeys) {
    const int32_t n = store->positionsO(store, out, key);
    store->nbPositionsO(store, key);
    for (int32_t i = 0; i < n && i < 4; ++i)
      store->getDsAtPosO(store, chars, static_cast<uint32_t>(get_at_dl_tab(out, i)), 200);
  }
  for (uint32_t p : kPositions) store->getDsAtPosO(store, chars, p, 50);
  free_d_string(chars);
  free_dl_tab(out);
}

void ask_thesaurus(const thesaurus *t) {
  d_string *out = init_d_string(64);
  for (const char *key : kKeys) lookup_word_thesaurus(out, key, t);
  free_d_string(out);
}

void ask_text(int32_t (*get)(void *, d_string *, uint32_t, int32_t), void *text) {
  d_string *out = init_d_string(64);
  for (uint32_t p : kPositions) get(text, out, p, 100);
  free_d_string(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  set_no_dicnum_trace(1);
  if (size < 1) return 0;
  const uint8_t pick = data[0] % 9;
  ++data;
  --size;
  if (pick == 7 || pick == 8) {
    // The text builders read a named list.
    if (!fuzz_scratch::write(data, size)) return 0;
    if (pick == 7) {
      if (thesaurus *t = thesaurus_from_list(fuzz_scratch::path().c_str())) {
        ask_thesaurus(t);
        rm_thesaurus(t);
      }
    } else if (index_pf *index = file_multiple_to_index_pf(fuzz_scratch::path().c_str(), ':')) {
      ask_index(index);
      rm_index_pf(index);
    }
    fuzz_scratch::remove();
    return 0;
  }
  FILE *f = fuzz_scratch::stream(data, size);
  if (f == nullptr) return 0;
  switch (pick) {
    case 0:
      if (hf_text *t = read_hf_text(f)) {
        ask_text([](void *x, d_string *o, uint32_t p, int32_t n) {
          return get_d_string_hf_text(static_cast<hf_text *>(x), o, p, n);
        }, t);
        rm_hf_text(t);
      }
      break;
    case 1:
      if (hf_text_file *t = read_hf_text_file_from_hf_text(f)) {
        ask_text([](void *x, d_string *o, uint32_t p, int32_t n) {
          return get_d_string_hf_text_file(static_cast<hf_text_file *>(x), o, p, n);
        }, t);
        rm_hf_text_file(t);
      }
      break;
    case 2:
      if (index_pf *index = read_index_pf(f)) {
        ask_index(index);
        rm_index_pf(index);
      }
      break;
    case 3:
      if (index_o *index = read_index_o(f)) {
        ask_index(static_cast<index_pf *>(index->impl));
        index->rmO(index);
      }
      break;
    case 4:
    case 5:
      set_hf_text_onfile(pick == 5);
      if (itext_o *store = read_itext_o(f)) {
        ask_store(store);
        store->rmO(store);
      }
      set_hf_text_onfile(0);
      break;
    default:
      if (thesaurus *t = read_thesaurus(f)) {
        ask_thesaurus(t);
        rm_thesaurus(t);
      }
      break;
  }
  fclose(f);
  return 0;
}
