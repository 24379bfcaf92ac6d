// Outside bytes through term matching against a small fixed term matcher
// holding every kind of term: every match reports word indexes inside the
// text's words, and nothing is read past the terminator.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/term_match.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"

namespace {

struct fixture {
  tokenizer_o *tk = nullptr;
  mcat_matcher *matcher = nullptr;
  mcat_engine *engine = nullptr;
  uni_punc_mapping punctuation{0, 1, nullptr};
  dl_tab *words = init_dl_tab(8), *offsets = init_dl_tab(8);
  d_string *strings = init_d_string(16);

  fixture() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("fuzz_term_match_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    set_no_dicnum_trace(1);
    set_trace_build_classifier(0);
    tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9/\x80-\xFF]"));
    add_count_tokenizer_o(tk);
    std::ofstream((dir / "terms").string())
        << "fox,0\nred fox,1\nFox_C,2\nfo*,3\nF?x_C,4\nb?d,5\nKXNUMGT5,6\nred Fox_L,7\n";
    uint32_t count = 0, pool_size = 0;
    int32_t exist = 0, absent = 0, concept_entries = 0;
    dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
    matcher = build_mcat_matcher((dir / "terms").c_str(), &count, starts, &pool_size, pool, &exist,
                                 &absent, &concept_entries, nullptr, 0, tk, nullptr, nullptr, 0,
                                 nullptr, nullptr, 0);
    free_dl_tab(starts);
    free_dl_tab(pool);
    fs::current_path(old);
    fs::remove_all(dir);
    if (!matcher) std::abort();
    init_mcat();
    engine = init_mcat_engine();
    punctuation.table = init_dl_tab(0x2020);
    for (uint32_t i = 0; i < 0x2020; ++i)
      set_at_dl_tab(punctuation.table, i, i == 0x2019 ? '\'' : i == 0x2014 ? '-' : 0);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static fixture f;
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<char> text(data + 1, data + size);
  text.push_back('\0');
  // A second text, when asked for: the same bytes from their middle.
  const char *second = (flags & 8) ? text.data() + (text.size() - 1) / 2 : nullptr;
  uint32_t last_word = 0;
  int32_t counted = 0;
  const int32_t n = match_string_mcat_matcher(
      f.words, f.offsets, f.strings, &last_word, text.data(), second, flags & 1, (flags >> 1) & 1,
      (flags >> 2) & 1, f.matcher, f.engine, nullptr, 0, nullptr,
      (flags & 16) ? &f.punctuation : nullptr, &counted, nullptr, 0);
  if (n < 0) std::abort();
  const int32_t cap = last_word == 0 ? 0 : static_cast<int32_t>(last_word) - 1;
  for (int32_t k = 0; k < 2 * n; ++k)
    if (f.words->cells[k] < 0 || f.words->cells[k] > cap) std::abort();
  return 0;
}
