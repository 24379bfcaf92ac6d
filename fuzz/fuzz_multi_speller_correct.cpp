// Arbitrary texts through the shipped multi-language speller spell.ms, in
// every mode, with a misuse speller on its English slot: the language
// choice and the correction of every word.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "fst_fuzz_support.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sent_info.h"

namespace {

multi_speller *shipped() {
#ifdef QUV_BUILD_ROOT
  static multi_speller *ms = [] {
    multi_speller *loaded = load_multi_speller(QUV_BUILD_ROOT "/misc/zxine/spell.ms", 1);
    if (loaded == nullptr) return loaded;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string th = (dir / "quv_fuzz_multi_th.txt").string();
    const std::string cx = (dir / "quv_fuzz_multi_cx.txt").string();
    std::ofstream(th) << "peace\tpiece\nthere\ttheir\n";
    std::ofstream(cx) << "piece/of/cake,1\ntheir/house,1\n";
    set_trace_build_classifier(0);
    thesaurus *t = thesaurus_from_list(th.c_str());
    classifier *c = build_classifier_with_strings(cx.c_str(), 0, ',', 1);
    std::filesystem::remove(th);
    std::filesystem::remove(cx);
    thread_speller *english = get_speller_multi_speller(loaded, 2, 1);
    if (t != nullptr && c != nullptr && english != nullptr && english->thesaurus == nullptr)
      english->thesaurus = build_thsrs_speller(t, c);
    rm_thesaurus(t);
    if (c != nullptr) rm_classifier(c, 0);
    return loaded;
  }();
  return ms;
#else
  return nullptr;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  multi_speller *ms = shipped();
  if (ms == nullptr || size == 0) return 0;
  static thread_speller_engine *engine = init_thread_speller_engine();
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  text = text.c_str();
  sent_info *si = init_sent_info();
  tokenizer_o *tk = get_tokenizer_multi_speller(ms);
  tokenize_to_sent_info(si, text.c_str(), tk);
  const int32_t candidates[] = {2, 3, 5, 1};
  const int32_t language[] = {static_cast<int32_t>(data[0] % 8), 1};
  const int32_t mode = data[0] >> 6;
  dl_tab *t[5];
  for (dl_tab *&table : t) table = init_dl_tab(8);
  d_string *suggestions = init_d_string(64);
  df2_tab *costs = init_df2_tab(4);
  spell_and_correct_all_multi_speller(t[0], t[1], t[2], t[3], t[4], suggestions, costs, si,
                                      text.data(), ms, data[0] & 1, mode == 0 ? candidates : language,
                                      mode % 3, 2, (data[0] >> 1) & 1, (data[0] >> 2) & 1, nullptr,
                                      engine, nullptr);
  free_df2_tab(costs);
  free_d_string(suggestions);
  for (dl_tab *table : t) free_dl_tab(table);
  rm_sent_info(si, tk, 0);
  return 0;
}
