// The Unicode segmenters the build makes (build/root/misc/zxine) over 10 MB
// (UTF-8) per language of real translations: the zh_CN and ko catalogues of
// coreutils, dpkg, gettext-tools, findutils, grep, sed and tar (msgunfmt,
// through tests/segment/reference_words.py), repeated up to the size. Each
// line is one text.
//
// - zh_utkzo: zh.utkzo (the Chinese shortest-path tokenizer); its peer is
//   jieba's cut with HMM off over the same lines (bench/segment_peer.py, the
//   dictionary loaded before the clock starts), run once; `vs_peer` is our
//   time over jieba's (goal 0.1 or less).
// - kr_utkzo: kr.utkzo (the Korean tokenizer, coarse words) beside
//   kr_icu_words, ICU's word BreakIterator over the same lines; `vs_peer` is
//   our fastest iteration over ICU's fastest of three runs (goal 1.0 or
//   less).
// - `allocs_per_text`: allocations (operator new and the engine's allocator)
//   per text in the timed pass, after a warm-up pass over every text (goal 0).
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "segment/u_tokenizer_loader.h"

#include "command_output.h"

namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> g_allocations{0};
bool g_counting = false;

void *counted_alloc(size_t n) {
  if (g_counting) ++g_allocations;
  return std::malloc(n);
}
void *counted_realloc(void *p, size_t n) {
  if (g_counting) ++g_allocations;
  return std::realloc(p, n);
}

}  // namespace

void *operator new(size_t n) {
  if (g_counting) ++g_allocations;
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Out of line, so that the compiler does not pair an inlined malloc with a
// delete expression.
__attribute__((noinline)) void release_block(void *p) noexcept { std::free(p); }
void operator delete(void *p) noexcept { release_block(p); }
void operator delete(void *p, size_t) noexcept { release_block(p); }

namespace {

constexpr size_t kBytes = 10 * 1000 * 1000;

struct Corpus {
  std::vector<std::u16string> texts;
  std::string file;  // the UTF-8 lines, for the peer
  size_t bytes = 0;
};

const Corpus &corpus(const std::string &locale) {
  static std::map<std::string, Corpus> cache;
  auto it = cache.find(locale);
  if (it != cache.end()) return it->second;
  Corpus &c = cache[locale];
  const std::vector<std::string> lines = translation_lines(locale, QUV_SOURCE_DIR_TEXT);
  if (lines.empty()) return c;
  d_ustring *u = init_d_ustring(256);
  std::string all;
  while (c.bytes < kBytes) {
    for (const std::string &line : lines) {
      utf8_to_ucs2_d_ustring(u, line.c_str());
      c.texts.emplace_back(reinterpret_cast<const char16_t *>(u->units), u->length);
      c.bytes += line.size() + 1;
      all += line;
      all += '\n';
      if (c.bytes >= kBytes) break;
    }
  }
  free_d_ustring(u);
  c.file = (fs::temp_directory_path() / ("bench_segment_" + locale + ".txt")).string();
  if (FILE *f = std::fopen(c.file.c_str(), "wb")) {
    std::fwrite(all.data(), 1, all.size(), f);
    std::fclose(f);
  }
  return c;
}

u_tokenizer_o *load(const char *name) {
  std::string path = std::string(QUV_BUILD_ROOT_TEXT) + "/misc/zxine/" + name;
  return load_u_tokenizer_o(path.c_str());
}

uint64_t tokenize_all(u_tokenizer_o *tk, utoken *token, const Corpus &c) {
  uint64_t n = 0;
  for (const std::u16string &t : c.texts) {
    const uint16_t *text = reinterpret_cast<const uint16_t *>(t.c_str());
    for (utoken *r = first_token_u_tokenizer_o(tk, token, text); r != nullptr;
         r = next_token_u_tokenizer_o(tk, token, text))
      ++n;
  }
  return n;
}

void tokenizer_bench(benchmark::State &state, const char *file, const std::string &locale, double peer_s) {
  const Corpus &c = corpus(locale);
  u_tokenizer_o *tk = load(file);
  if (c.texts.empty() || tk == nullptr) return state.SkipWithError("no corpus or no tokenizer file");
  utoken *token = get_token_u_tokenizer_o(tk);
  tokenize_all(tk, token, c);  // warm-up
  g_allocations = 0;
  set_extern_malloc(counted_alloc, counted_realloc, std::free);
  g_counting = true;
  tokenize_all(tk, token, c);
  g_counting = false;
  reset_extern_malloc();
  const double allocs = static_cast<double>(g_allocations.load()) / static_cast<double>(c.texts.size());
  uint64_t words = 0;
  double best = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    words = tokenize_all(tk, token, c);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || seconds < best) best = seconds;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["texts"] = static_cast<double>(c.texts.size());
  state.counters["tokens"] = static_cast<double>(words);
  state.counters["allocs_per_text"] = allocs;
  if (peer_s > 0) {
    state.counters["peer_s"] = peer_s;
    state.counters["vs_peer"] = best / peer_s;
  }
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
}

void BM_zh_utkzo(benchmark::State &state) {
  const Corpus &c = corpus("zh_CN");
  std::istringstream peer(command_output("/usr/bin/python3 " QUV_SOURCE_DIR_TEXT "/bench/segment_peer.py " + c.file));
  double peer_s = 0;
  peer >> peer_s;
  if (peer_s <= 0) return state.SkipWithError("the peer failed (is python3-jieba installed?)");
  tokenizer_bench(state, "zh.utkzo", "zh_CN", peer_s);
}

double icu_words(const Corpus &c, uint64_t *words) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createWordInstance(icu::Locale("ko"), status));
  if (U_FAILURE(status)) return -1;
  auto start = std::chrono::steady_clock::now();
  uint64_t n = 0;
  for (const std::u16string &t : c.texts) {
    icu::UnicodeString s(false, t.data(), static_cast<int32_t>(t.size()));
    bi->setText(s);
    for (int32_t b = bi->next(); b != icu::BreakIterator::DONE; b = bi->next()) ++n;
  }
  *words = n;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_kr_icu_words(benchmark::State &state) {
  const Corpus &c = corpus("ko");
  if (c.texts.empty()) return state.SkipWithError("no corpus");
  uint64_t words = 0;
  for (auto _ : state) {
    double s = icu_words(c, &words);
    if (s < 0) return state.SkipWithError("no ICU word breaker");
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["words"] = static_cast<double>(words);
}

void BM_kr_utkzo(benchmark::State &state) {
  const Corpus &c = corpus("ko");
  // The fastest of three ICU runs against our fastest iteration: on a
  // shared machine the minimum is the steadiest figure of each.
  uint64_t words = 0;
  double icu_s = 0;
  for (int k = 0; k < 3 && !c.texts.empty(); ++k) {
    double s = icu_words(c, &words);
    if (s > 0 && (icu_s == 0 || s < icu_s)) icu_s = s;
  }
  tokenizer_bench(state, "kr.utkzo", "ko", icu_s);
}

}  // namespace

BENCHMARK(BM_zh_utkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_kr_icu_words)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_kr_utkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
