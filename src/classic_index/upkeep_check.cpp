#include "classic_index/upkeep_check.h"

#include <cstdint>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/postings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr int32_t kAbsent = 100000000;

}  // namespace

void check_kx_index(const kx_index *index) {
  if (PUP_FAILED(index != NULL)) return;
  const uint32_t n = get_nb_doc_kx_index(index);
  std::printf("checking tdpos\n");
  for (uint32_t i = 1; i <= index->highest_term_id; ++i) {
    const int32_t here = get_at_dl_tab(index->tdpos, i), before = get_at_dl_tab(index->tdpos, i - 1);
    const int32_t ft = get_at_dl_tab(index->ft, i);
    if (here < before && ft != 0)
      std::printf("tdpos[%d](%d)<tdpos[%d](%d) ft=%d bool=%d\n", static_cast<int32_t>(i), here,
                  static_cast<int32_t>(i - 1), before, ft, is_a_bool_term_kx_index(i, index));
  }
  std::printf("checking ld\n");
  dl_tab *out = init_dl_tab(10000);
  const uint32_t w = index->posting_width;
  for (uint32_t j = 0; out != nullptr && j <= index->highest_term_id; ++j) {
    if (get_at_dl_tab(index->ft, j) == 0) continue;
    const uint32_t count = get_td_kx_index(out, j, index);
    if (count == 0) continue;
    const int32_t last = out->cells[static_cast<uint64_t>(count - 1) * w];
    const int32_t recorded = get_at_dl_tab(index->lastdoc, j);
    if (recorded != last)
      std::printf("Last document of term %d is not consitent: %d!=%d\n", static_cast<int32_t>(j), recorded, last);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t doc = static_cast<uint32_t>(out->cells[static_cast<uint64_t>(k) * w]);
      if (doc >= n)
        std::printf("The document recorded for term %d: %d is greater than the total number of documents, i.e. %d\n",
                    static_cast<int32_t>(j), static_cast<int32_t>(doc), static_cast<int32_t>(n));
    }
  }
  free_dl_tab(out);
  std::fflush(stdout);
}

void repair_kx_index(kx_index *index) {
  if (PUP_FAILED(index != NULL)) return;
  kx_index_docs *d = index->docs;
  if (d != nullptr && d->btpos != nullptr && d->bt_list != nullptr) {
    for (uint32_t i = 0; i < d->n; ++i)
      for (uint32_t k = static_cast<uint32_t>(get_at_dl_tab(d->btpos, i)); k < d->bt_list_length && k < d->bt_list->size;
           ++k) {
        const int32_t t = d->bt_list->cells[k];
        if (t == kAbsent) break;
        if (t >= 0) set_bool_term_flag_kx_index_docs(d, static_cast<uint32_t>(t));
      }
  }
  if (index->tdpos == nullptr) return;
  const uint32_t high = index->highest_term_id;
  const uint32_t cells = high + 1 < index->tdpos->size ? high + 1 : index->tdpos->size;
  for (uint32_t i = 1; i < cells; ++i) {
    const int32_t p = index->tdpos->cells[i - 1];
    if (index->tdpos->cells[i] >= p) continue;
    int32_t v = index->tdpos->cells[cells - 1];
    for (uint32_t k = i + 1; k < cells; ++k)
      if (index->tdpos->cells[k] >= p) {
        v = index->tdpos->cells[k];
        break;
      }
    index->tdpos->cells[i] = v;
  }
}

void display_kx_index(FILE *stream, const kx_index *index) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(index != NULL)) return;
  std::fprintf(stream, "KX_INDEX:\n");
  if (index->docs != nullptr) display_kx_index_docs(stream, index->docs, index);
  std::fprintf(stream, "%d tokens (unique words)\n", static_cast<int32_t>(index->term_count));
  dl_tab *out = init_dl_tab(10000);
  const uint32_t w = index->posting_width;
  for (uint32_t i = 0; out != nullptr && i < index->term_count; ++i) {
    std::fprintf(stream, "[%d,ft=%d,tdpos=%d,lastdoc=%d]:TD:", static_cast<int32_t>(i), get_at_dl_tab(index->ft, i),
                 get_at_dl_tab(index->tdpos, i), get_at_dl_tab(index->lastdoc, i));
    const uint32_t count = i <= index->highest_term_id ? get_td_kx_index(out, i, index) : 0;
    for (uint32_t k = 0; k < count; ++k)
      std::fprintf(stream, "%d(%d),", out->cells[static_cast<uint64_t>(k) * w], out->cells[static_cast<uint64_t>(k) * w + 1]);
    std::fprintf(stream, "\n");
  }
  free_dl_tab(out);
}

void display_kx_index_std(const kx_index *index) { display_kx_index(stdout, index); }
