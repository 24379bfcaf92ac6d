// Outside bytes as the memory image of each standalone speller type (thread
// speller, speller, query speller, multi-language speller, ranked speller),
// relocated from the base word it holds (as a mapped file is) inside a
// relocation window over the bytes, records from a region. A relocated speller keeps the records
// its parts' relocations take from the heap until the process ends, as a
// mapped speller does, so those allocations are left out of the leak check.
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst_fuzz_support.h"
#include "spell/query_speller/query_speller_image.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"

namespace {

void spell_a_few(thread_speller *ts) {
  thread_speller_engine *engine = init_thread_speller_engine();
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(10);
  df_tab *costs = init_df_tab(10);
  for (const char *w : {"cat", "tehre", "housse", "x"}) {
    char word[16];
    strcpy(word, w);
    is_word_correct_thread_speller(word, ts, engine);
    suggest_correction_with_cost_thread_speller(text, offsets, costs, '|', w, ts, engine);
  }
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
  rm_thread_speller_engine(engine, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size < 16 || size > (1u << 20)) return 0;
  void *bytes = aligned_alloc(8, (size + 7) / 8 * 8);
  if (bytes == nullptr) return 0;
  memcpy(bytes, data, size);
  for (int type = 0; type < 5; ++type) {
    plmr *region = init_plmr(65536);
    __lsan_disable();
    {
      am_relocation_window window(bytes, size);
      switch (type) {
        case 0: {
          thread_speller *ts = deserialize_thread_speller(bytes, region);
          if (ts != nullptr) spell_a_few(ts);
          break;
        }
        case 1: deserialize_speller(bytes, region); break;
        case 2: deserialize_query_speller(bytes, region); break;
        case 3: deserialize_multi_speller(bytes, region); break;
        default: deserialize_rspeller(bytes, region); break;
      }
    }
    __lsan_enable();
    free_plmr(region);
  }
  free(bytes);
  return 0;
}
