// Language identification and composed tokenizers, side by side with their
// references: languages.lid against libexttextcat (libexttextcat-dev, linked
// into this benchmark only) on 10,000 fortunes and 100 manual pages, and a
// composed tokenizer over the common licences against its two tokenizers
// run in turn.
#include <benchmark/benchmark.h>
#include <libexttextcat/textcat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "morphology/compose.h"
#include "morphology/lid.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace fs = std::filesystem;

namespace {

const std::string kIdentifier = std::string(QUV_BUILD_ROOT) + "/misc/zxine/languages.lid";

std::vector<std::string> fortunes(size_t limit) {
  std::vector<std::string> out;
  std::vector<std::string> files;
  for (const auto &e : fs::recursive_directory_iterator("/usr/share/games/fortunes"))
    if (e.is_regular_file() && !e.is_symlink() && !e.path().has_extension()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  for (const std::string &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string text;
    for (std::string line; std::getline(in, line) && out.size() < limit;) {
      if (line == "%") {
        if (!text.empty()) out.push_back(text);
        text.clear();
      } else {
        text += line + "\n";
      }
    }
  }
  return out;
}

std::vector<std::string> manual_pages(size_t limit) {
  std::vector<std::string> out;
  for (const char *lang : {"fr", "nl", "sv", "da", "nb", "pt_BR", "de", "es", "it", "pl"}) {
    const fs::path dir = fs::path("/usr/share/man") / lang / "man1";
    if (!fs::exists(dir)) continue;
    std::vector<std::string> pages;
    for (const auto &e : fs::directory_iterator(dir)) pages.push_back(e.path().string());
    std::sort(pages.begin(), pages.end());
    for (size_t i = 0; i < pages.size() && i < 10 && out.size() < limit; ++i)
      out.push_back(command_output("zcat '" + pages[i] + "' 2>/dev/null"));
  }
  return out;
}

std::vector<std::string> licences() {
  std::vector<std::string> out;
  for (const auto &e : fs::directory_iterator("/usr/share/common-licenses"))
    if (e.is_regular_file() && !e.is_symlink()) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
  return out;
}

tokenizer_o *regset(const char *set) {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
}

struct identifier {
  language_id *lid = load_language_id(kIdentifier.c_str());
  tokenizer_o *a = regset("[A-Za-z\xaa\xb5\xba\xc0-\xd6\xd8-\xf6\xf8-\xff]");
  tokenizer_o *b = regset("[A-Za-z\x80-\xff]");
  dl_tab *flags = init_dl_tab(4), *offsets = init_dl_tab(8);
  int32_t identify(const std::string &text) {
    int32_t script = 0, status = 0, switched = 0, second = 0, segments = 0;
    return which_lang_fast_text_language_id(text.c_str(), lid, a, b, nullptr, 1, 0.6f, 100000000, &script,
                                            &status, 0, 0, &switched, &second, nullptr, 0, &segments, flags,
                                            offsets, nullptr);
  }
};

identifier &ours() {
  static identifier id;
  return id;
}

void *textcat() {
  static void *h = special_textcat_Init("/usr/share/libexttextcat/fpdb.conf", "/usr/share/libexttextcat/");
  return h;
}

void run_ours(benchmark::State &state, const std::vector<std::string> &texts) {
  identifier &id = ours();
  if (id.lid == nullptr) {
    state.SkipWithError("needs the built languages.lid");
    return;
  }
  for (auto _ : state)
    for (const std::string &t : texts) benchmark::DoNotOptimize(id.identify(t));
  state.counters["texts"] = static_cast<double>(texts.size());
}

void run_textcat(benchmark::State &state, const std::vector<std::string> &texts) {
  void *h = textcat();
  if (h == nullptr) {
    state.SkipWithError("needs libexttextcat-data");
    return;
  }
  for (auto _ : state)
    for (const std::string &t : texts) benchmark::DoNotOptimize(textcat_Classify(h, t.data(), t.size()));
  state.counters["texts"] = static_cast<double>(texts.size());
}

const std::vector<std::string> &fortune_texts() {
  static const std::vector<std::string> t = fortunes(10000);
  return t;
}
const std::vector<std::string> &page_texts() {
  static const std::vector<std::string> t = manual_pages(100);
  return t;
}

void BM_IdentifyFortunes_Ours(benchmark::State &s) { run_ours(s, fortune_texts()); }
void BM_IdentifyFortunes_Textcat(benchmark::State &s) { run_textcat(s, fortune_texts()); }
void BM_IdentifyManualPages_Ours(benchmark::State &s) { run_ours(s, page_texts()); }
void BM_IdentifyManualPages_Textcat(benchmark::State &s) { run_textcat(s, page_texts()); }
BENCHMARK(BM_IdentifyFortunes_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyFortunes_Textcat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyManualPages_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyManualPages_Textcat)->Unit(benchmark::kMillisecond);

// Blank-separated pieces cut into runs of letters.
void BM_LicencesComposed(benchmark::State &state) {
  const std::vector<std::string> texts = licences();
  tokenizer_o *tk = compose_tokenizer_o(regset("[!-~]"), regset("[A-Za-z]"));
  size_t n = 0;
  for (auto _ : state) {
    token *t = tk->getToken(tk);
    for (const std::string &text : texts)
      for (token *r = tk->first_token(tk, t, text.c_str()); r; r = tk->next_token(tk, t, text.c_str())) ++n;
    tk->rmToken(tk, t, 0);
  }
  benchmark::DoNotOptimize(n);
  rm_tokenizer_o(tk, 0);
}

void BM_LicencesTwoTokenizersInTurn(benchmark::State &state) {
  const std::vector<std::string> texts = licences();
  tokenizer_o *first = regset("[!-~]"), *second = regset("[A-Za-z]");
  size_t n = 0;
  for (auto _ : state) {
    token *a = first->getToken(first), *b = second->getToken(second);
    for (const std::string &text : texts)
      for (token *r = first->first_token(first, a, text.c_str()); r; r = first->next_token(first, a, text.c_str())) {
        const char *w = get_buff_d_string(a->word);
        for (token *q = second->first_token(second, b, w); q; q = second->next_token(second, b, w)) ++n;
      }
    first->rmToken(first, a, 0);
    second->rmToken(second, b, 0);
  }
  benchmark::DoNotOptimize(n);
  rm_tokenizer_o(first, 0);
  rm_tokenizer_o(second, 0);
}
BENCHMARK(BM_LicencesComposed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LicencesTwoTokenizersInTurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
