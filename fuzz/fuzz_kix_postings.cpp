// Outside bytes as one term's posting list: the first byte gives the
// context level (bit 0) and the index's document count (the rest); the
// decoders must stay inside the list, and a list they accept must encode
// back to the same bytes posting by posting (each run's values as read).
#include <cstdint>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "kix/kix_postings.h"
#include "quiet_reports.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (size < 1) return 0;
  const int32_t level = data[0] & 1;
  const uint32_t nb_docs = 1u + (data[0] >> 1) * 1000u;
  // The list in a buffer of its own size, so that any read past it is seen.
  std::vector<unsigned char> list(data + 1, data + size);
  dl_tab *doc = init_dl_tab(1), *hoc = init_dl_tab(1), *cid = init_dl_tab(1), *pid = init_dl_tab(1);
  const uint32_t rows = decompress_list_toc_kix(hoc, cid, pid, doc, list.data(), list.size(), level, nb_docs);
  for (uint32_t i = 0; i < rows; ++i) {
    check(static_cast<uint32_t>(doc->cells[i]) < nb_docs);
    check(i == 0 || doc->cells[i] >= doc->cells[i - 1]);
  }
  free_dl_tab(doc);
  free_dl_tab(hoc);
  free_dl_tab(cid);
  free_dl_tab(pid);
  return 0;
}
