// Outside bytes into the speller's block readers (the core block, the
// context block, the speller block), and arbitrary words into the
// suggestion flow of a small speller. The first byte picks the case; a
// reader gives its message and none, never a crash; a speller read is
// asked for a word; the suggestions written stay inside their buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "fst/alp_ascii.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_l4.h"
#include "fuzz_scratch.h"
#include "speller_fuzz_support.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/suggest_flow.h"

namespace {

void ignore_report(int32_t, const char *) {}

void ask(speller *sp, const char *word) {
  d_string *text = init_d_string(16);
  dl_tab *offsets = init_dl_tab(8);
  df_tab *costs = init_df_tab(8);
  editd_float_engine *engine = init_editd_float_engine(20, 20);
  const uint32_t n =
      suggest_correction_with_cost_speller(text, offsets, costs, ',', word, sp, nullptr, engine);
  for (uint32_t k = 0; k < n; ++k)
    if (get_at_dl_tab(offsets, k) > get_at_dl_tab(offsets, k + 1) ||
        static_cast<uint64_t>(get_at_dl_tab(offsets, k + 1)) > text->length)
      abort();
  suggest_correction_speller(text, offsets, 0, word, sp, nullptr, nullptr);
  free_editd_float_engine(engine);
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static speller *fixed = [] {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    return speller_fuzz::small_speller();
  }();
  if (size == 0) return 0;
  const uint8_t which = data[0] % 4;
  if (which == 3) {
    // A word of up to 40 bytes, cut at its first zero byte.
    std::string word(reinterpret_cast<const char *>(data + 1), size - 1 < 40 ? size - 1 : 40);
    word = word.c_str();
    fixed->germanic_compounding = size % 2;
    ask(fixed, word.c_str());
    return 0;
  }
  FILE *f = fuzz_scratch::stream(data + 1, size - 1);
  if (f == nullptr) return 0;
  if (which == 0) {
    rm_speller_core(read_speller_core(f), 0);
  } else if (which == 1) {
    free_speller_context(read_speller_context(f));
  } else if (speller *sp = read_speller(f)) {
    ask(sp, "teh");
    rm_speller(sp, 0);
  }
  p_fclose(f);
  return 0;
}
