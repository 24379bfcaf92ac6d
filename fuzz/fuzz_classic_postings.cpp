// Postings walks over damaged P".td" bytes: the input is the postings of
// an index whose per-term ft and tdpos come from its first bytes (so they
// may lie beyond the list or the file), read whole, in part, as documents,
// and by cursors of several block sizes with getters and skips beyond the
// list. Every reader must stay within the bytes given and decode no more
// postings than the bytes can hold.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "classic_index/kx_index.h"
#include "classic_index/postings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

#include "quiet_reports.h"

namespace {

uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size < 2) return 0;
  const uint32_t width = 2 + data[0] % 3;
  const uint32_t terms = 1 + data[1] % 4;
  data += 2;
  size -= 2;
  if (size < terms * 8) return 0;
  kx_index *index = init_kx_index();
  index->posting_width = width;
  index->postings_in_file = 1;
  index->highest_term_id = terms - 1;
  index->ft = init_dl_tab(terms + 1);
  index->tdpos = init_dl_tab(terms + 1);
  for (uint32_t t = 0; t < terms; ++t) {
    // Small counts most of the time, any value now and then.
    uint32_t ft = le32(data + 8 * t);
    if ((ft & 0x80000000u) == 0) ft %= 4096;
    index->ft->cells[t] = static_cast<int32_t>(ft);
    index->tdpos->cells[t] = static_cast<int32_t>(le32(data + 8 * t + 4));
    if ((index->tdpos->cells[t] & 0x40000000) == 0) index->tdpos->cells[t] &= 0xFF;
  }
  data += terms * 8;
  size -= terms * 8;
  index->mapped_postings = data;
  index->mapped_postings_length = size;
  dl_tab *out = init_dl_tab(4);
  for (uint32_t t = 0; t <= terms; ++t) {
    const uint32_t n = get_td_kx_index(out, t, index);
    // Each value takes a byte at least: no list longer than the bytes.
    if (n > size) __builtin_trap();
    get_partial_td_kx_index(out, t, index, 3);
    get_docs_kx_index(out, t, index);
    term_doc_list_kx_index(out, index, t, 2);
    for (uint32_t block : {1u, 7u, 20000u}) {
      td_list *c = init_td_list(block, width);
      const uint32_t first = get_first_td_list_kx_index(c, t, index);
      if (first > 0) {
        for (uint32_t k = 0; k < c->nb_postings && k < 64; ++k) {
          get_doc_td_list(c, k);
          get_freq_td_list(c, k);
        }
        skip_doc_td_list(c, 0, 50);
        skip_doc_td_list(c, 0, 100000000u - 1);
        get_doc_td_list(c, c->nb_postings + 5);
      }
      rm_td_list(c);
    }
  }
  free_dl_tab(out);
  index->mapped_postings = nullptr;
  rm_kx_index(index, 0);
  return 0;
}
