// Japanese segmentation and sentence splitting over about 10 MB of the ja
// translations of coreutils, dpkg, gettext-tools, findutils, grep, sed and
// tar: jp.utkzo beside MeCab (mecab-ipadic-utf8) over the same lines, our
// sentence splitter beside ICU's sentence BreakIterator over the same text,
// and the allocations the shortest-path tokenizer makes per chunk once warm.
// jp.utkzo is read from $QUVROOT/misc/zxine (the build's root by default).
#include <benchmark/benchmark.h>
#include <mecab.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "segment/u_sentence_tkzo.h"
#include "segment/u_tokenizer_loader.h"

namespace {

// The msgstr texts of a catalogue through msgunfmt, escapes undone.
void catalogue_lines(const std::string &mo, std::vector<std::string> *out) {
  FILE *p = popen(("msgunfmt " + mo + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return;
  std::string line, current;
  bool inside = false;
  char buffer[8192];
  auto flush = [&]() {
    if (inside && !current.empty()) out->push_back(current);
    current.clear();
    inside = false;
  };
  while (fgets(buffer, sizeof buffer, p) != nullptr) {
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const bool starts = line.rfind("msgstr", 0) == 0;
    if (starts) flush();
    if (!starts && !(inside && !line.empty() && line[0] == '"')) {
      flush();
      continue;
    }
    inside = true;
    size_t a = line.find('"'), b = line.rfind('"');
    if (a == std::string::npos || b <= a) continue;
    for (size_t k = a + 1; k < b; ++k) {
      if (line[k] == '\\' && k + 1 < b) {
        char c = line[++k];
        current += c == 'n' ? ' ' : c == 't' ? ' ' : c;
      } else {
        current += line[k];
      }
    }
  }
  flush();
  pclose(p);
}

struct Corpus {
  std::vector<std::string> lines;         // UTF-8, about 10 MB in all
  std::vector<std::u16string> units;      // the same lines as UCS-2
  std::u16string whole;                   // every line, each ended by a line feed
  size_t bytes = 0;
};

const Corpus &corpus() {
  static const Corpus c = [] {
    Corpus c;
    std::vector<std::string> base;
    for (const char *domain : {"coreutils", "dpkg", "gettext-tools", "findutils", "grep", "sed", "tar"})
      catalogue_lines(std::string("/usr/share/locale/ja/LC_MESSAGES/") + domain + ".mo", &base);
    if (base.empty()) return c;
    while (c.bytes < 10u * 1000 * 1000)
      for (const std::string &l : base) {
        c.lines.push_back(l);
        c.bytes += l.size() + 1;
      }
    d_ustring *u = init_d_ustring(1024);
    for (const std::string &l : c.lines) {
      utf8_to_ucs2_d_ustring(u, l.c_str());
      c.units.emplace_back(reinterpret_cast<const char16_t *>(u->units), u->length);
      c.whole += c.units.back();
      c.whole += u'\n';
    }
    free_d_ustring(u);
    return c;
  }();
  return c;
}

std::string utkzo_path() {
  const char *root = getenv("QUVROOT");
  return std::string(root != nullptr ? root : "build/root") + "/misc/zxine/jp.utkzo";
}

u_tokenizer_o *japanese() {
  static u_tokenizer_o *tk = load_u_tokenizer_o(utkzo_path().c_str());
  return tk;
}

using bench_alloc::allocations;
using bench_alloc::counting_malloc;
using bench_alloc::counting_realloc;

void BM_JapaneseShortestPath(benchmark::State &state) {
  const Corpus &c = corpus();
  u_tokenizer_o *tk = japanese();
  if (c.lines.empty() || tk == nullptr) {
    state.SkipWithError("no ja catalogues or no jp.utkzo");
    return;
  }
  utoken *token = tk->get_token(tk);
  uint64_t words = 0;
  for (auto _ : state) {
    for (const std::u16string &line : c.units) {
      const uint16_t *text = reinterpret_cast<const uint16_t *>(line.c_str());
      for (utoken *t = tk->first_token(tk, token, text); t != nullptr; t = tk->next_token(tk, token, text)) ++words;
    }
  }
  // Allocations per chunk once the token's tables have grown: one more pass.
  uint64_t chunks = 0;
  allocations = 0;
  set_extern_malloc(counting_malloc, counting_realloc, free);
  for (const std::u16string &line : c.units) {
    const uint16_t *text = reinterpret_cast<const uint16_t *>(line.c_str());
    chunks += (line.size() + 999) / 1000;
    for (utoken *t = tk->first_token(tk, token, text); t != nullptr; t = tk->next_token(tk, token, text)) {
    }
  }
  reset_extern_malloc();
  tk->release_token(tk, token, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["words"] = static_cast<double>(words) / static_cast<double>(state.iterations());
  state.counters["allocs_per_chunk"] = chunks > 0 ? static_cast<double>(allocations) / static_cast<double>(chunks) : 0;
}
BENCHMARK(BM_JapaneseShortestPath)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Mecab(benchmark::State &state) {
  const Corpus &c = corpus();
  mecab_t *m = mecab_new2("-Owakati");
  if (c.lines.empty() || m == nullptr) {
    state.SkipWithError("no ja catalogues or no MeCab dictionary");
    if (m != nullptr) mecab_destroy(m);
    return;
  }
  size_t out = 0;
  for (auto _ : state)
    for (const std::string &line : c.lines) {
      const char *cut = mecab_sparse_tostr2(m, line.c_str(), line.size());
      out += cut != nullptr ? 1 : 0;
    }
  benchmark::DoNotOptimize(out);
  mecab_destroy(m);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_Mecab)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnicodeSentences(benchmark::State &state) {
  const Corpus &c = corpus();
  if (c.whole.empty()) {
    state.SkipWithError("no ja catalogues");
    return;
  }
  const uint16_t *text = reinterpret_cast<const uint16_t *>(c.whole.c_str());
  u_sentence_token *s = init_u_sentence_token();
  uint64_t n = 0;
  for (auto _ : state)
    for (u_sentence_token *t = first_u_sentence_token(s, text, nullptr); t != nullptr;
         t = next_u_sentence_token(s, text, nullptr))
      ++n;
  rm_u_sentence_token(nullptr, s, 0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["sentences"] = static_cast<double>(n) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UnicodeSentences)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_IcuSentences(benchmark::State &state) {
  const Corpus &c = corpus();
  UErrorCode status = U_ZERO_ERROR;
  icu::BreakIterator *bi = icu::BreakIterator::createSentenceInstance(icu::Locale("ja"), status);
  if (c.whole.empty() || U_FAILURE(status)) {
    state.SkipWithError("no ja catalogues or no ICU sentence iterator");
    delete bi;
    return;
  }
  icu::UnicodeString text(c.whole.data(), static_cast<int32_t>(c.whole.size()));
  uint64_t n = 0;
  for (auto _ : state) {
    bi->setText(text);
    for (int32_t b = bi->first(); b != icu::BreakIterator::DONE; b = bi->next()) ++n;
  }
  delete bi;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["sentences"] = static_cast<double>(n) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IcuSentences)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
