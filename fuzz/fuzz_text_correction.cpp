// Arbitrary texts checked and corrected by the English thread speller the
// build makes: the phrase check, every word's check and the correction in
// context with and without phrase spans. Every correction's spans must lie
// in the text and its list be ended, and the text must come back as given.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/p_engine.h"
#include "spell/speller/speller.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"
#include "tokenize/sent_info.h"

namespace {

void ignore_report(int32_t, const char *) {}

struct fixture {
  thread_speller *ts = nullptr;
  thread_speller_engine *engine = init_thread_speller_engine();
  p_engine *pool = init_p_engine();
  sent_info *si = init_sent_info();
  dl_tab *spans = init_dl_tab(8), *offsets = init_dl_tab(8), *counts = init_dl_tab(8),
         *firsts = init_dl_tab(8), *slots = init_dl_tab(8);
  d_string *suggestions = init_d_string(64);
  df2_tab *costs = init_df2_tab(8);
  fixture() {
    ts = load_thread_speller(QUV_BUILD_ROOT "/misc/zxine/en.latin1.tspeller", 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static fixture *f = [] {
    set_pcatch(ignore_report);
    set_pmemcatch(ignore_report);
    return new fixture();
  }();
  if (f->ts == nullptr || f->ts->speller == nullptr || size == 0 || size > 2000) return 0;
  const uint8_t flags = data[0];
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  text = text.substr(0, std::strlen(text.c_str()));  // up to its first NUL
  const std::string given = text;
  tokenizer_o *tk = f->ts->speller->tokenizer;
  f->engine->spell_digit_words = flags & 1;
  if (flags & 2) {
    is_phrase_correct_thread_speller(text.data(), f->ts, f->si, nullptr, 2, flags & 4);
  } else {
    tokenize_to_sent_info(f->si, text.c_str(), tk);
    const uint32_t n = check_and_correct_all_words_in_context_thread_speller(
        f->spans, f->offsets, f->counts, f->firsts, f->slots, f->suggestions, f->costs, f->si,
        text.data(), f->ts, 0, 2, (flags >> 3) & 1, (flags >> 4) & 1, f->pool, f->engine, nullptr);
    const auto length = static_cast<int32_t>(text.size());
    const auto words = static_cast<int32_t>(nb_words_sent_info(f->si));
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t first = get_at_dl_tab(f->spans, 2 * k), next = get_at_dl_tab(f->spans, 2 * k + 1);
      const int32_t from = get_at_dl_tab(f->offsets, 2 * k), to = get_at_dl_tab(f->offsets, 2 * k + 1);
      if (first < 0 || next <= first || next > words || from < 0 || to < from || to >= length)
        abort();
      const int32_t slot = get_at_dl_tab(f->firsts, k), count = get_at_dl_tab(f->counts, k);
      if (get_at_dl_tab(f->slots, static_cast<uint32_t>(slot + count)) != 100000001) abort();
    }
  }
  if (text != given) abort();
  return 0;
}
