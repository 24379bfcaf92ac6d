// The Thai, unitok and Vietnamese tokenizers the build makes
// (build/root/misc/zxine) over 10 MB (UTF-8) per language of real
// translations: the th and vi catalogues of coreutils, dpkg, gettext-tools,
// findutils, grep, sed and tar (those present; msgunfmt through
// tests/segment/reference_words.py), repeated up to the size, one text a
// line.
//
// - th_utkzo: th.utkzo over the th lines (UCS-2); its peer is libthai's
//   th_brk_wc_find_breaks over the same lines (goal: vs_peer 1.0 or less).
// - unitok_tkzo: unitok.tkzo over the vi lines (UTF-8); its peer is ICU's
//   word BreakIterator (goal 0.5 or less).
// - vi_tkzo: vi.tkzo over the vi lines (UTF-8) beside the same ICU run
//   (goal 1.0 or less).
// `vs_peer` is our fastest iteration over the peer's fastest of three runs,
// the steadiest figures on a shared machine (`first_vs_peer` the same for
// our first iteration, which fills the tokenizers' memos; `cold_vs_peer`
// each distinct text once, by a freshly read tokenizer; `chunks_vs_peer`
// vi.tkzo without its memo of pieces, each chunk walked whole); `digest_low24` folds the byte
// tokenizers' tokens, so that a faster walk can be seen to keep them.
#include <benchmark/benchmark.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/unitok.h"
#include "segment/vietnamese_tkzo.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

#include "command_output.h"


namespace {

constexpr size_t kBytes = 10 * 1000 * 1000;

struct Corpus {
  std::vector<std::string> lines;
  std::vector<std::u16string> texts;
  size_t bytes = 0;
  size_t distinct = 0;  // texts before repeating
};

const Corpus &corpus(const std::string &locale) {
  static std::map<std::string, Corpus> cache;
  auto it = cache.find(locale);
  if (it != cache.end()) return it->second;
  Corpus &c = cache[locale];
  const std::vector<std::string> lines = translation_lines(locale, QUV_SOURCE_DIR_TEXT);
  if (lines.empty()) return c;
  c.distinct = lines.size();
  d_ustring *u = init_d_ustring(256);
  while (c.bytes < kBytes) {
    for (const std::string &line : lines) {
      utf8_to_ucs2_d_ustring(u, line.c_str());
      c.texts.emplace_back(reinterpret_cast<const char16_t *>(u->units), u->length);
      c.lines.push_back(line);
      c.bytes += line.size() + 1;
      if (c.bytes >= kBytes) break;
    }
  }
  free_d_ustring(u);
  return c;
}

std::string resource(const char *name) { return std::string(QUV_BUILD_ROOT_TEXT) + "/misc/zxine/" + name; }

// A byte tokenizer file of one of this benchmark's kinds: header, kind,
// then the kind's read slot.
tokenizer_o *load_byte_tokenizer(const char *name) {
  FILE *f = std::fopen(resource(name).c_str(), "rb");
  if (f == nullptr) return nullptr;
  int32_t family = 0;
  tokenizer_o *tk = nullptr;
  if (read_file_type(f, &family) == TKZ_FILE_TYPE) {
    const int32_t kind = kx_read_int32_t(f);
    tk = kind == UNITOK_KIND ? init_tokenizer_o_unitok()
         : kind == VIETNAMESE_TKZO_KIND ? init_tokenizer_o_vietnamese_tkzo()
                                       : nullptr;
    if (tk != nullptr && tk->read(tk, f) == nullptr) {
      free_tokenizer_o_record(tk);
      tk = nullptr;
    }
  }
  p_fclose(f);
  return tk;
}

double seconds_of(const std::function<void()> &f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peer's fastest of three runs.
double fastest(const std::function<void()> &f) {
  double best = 0;
  for (int k = 0; k < 3; ++k) {
    const double s = seconds_of(f);
    if (best == 0 || s < best) best = s;
  }
  return best;
}

void report(benchmark::State &state, const Corpus &c, double best, double peer_s, uint64_t tokens) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["texts"] = static_cast<double>(c.texts.size());
  state.counters["distinct_texts"] = static_cast<double>(c.distinct);
  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["peer_s"] = peer_s;
  state.counters["vs_peer"] = peer_s > 0 ? best / peer_s : 0;
}

// ICU's words of the first `count` texts (all by default).
uint64_t icu_words(const Corpus &c, const char *locale, size_t count = SIZE_MAX) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createWordInstance(icu::Locale(locale), status));
  if (U_FAILURE(status)) return 0;
  uint64_t n = 0;
  count = std::min(count, c.texts.size());
  for (size_t k = 0; k < count; ++k) {
    const std::u16string &t = c.texts[k];
    icu::UnicodeString s(false, t.data(), static_cast<int32_t>(t.size()));
    bi->setText(s);
    for (int32_t b = bi->next(); b != icu::BreakIterator::DONE; b = bi->next()) ++n;
  }
  return n;
}

void BM_th_utkzo(benchmark::State &state) {
  const Corpus &c = corpus("th");
  u_tokenizer_o *tk = load_u_tokenizer_o(resource("th.utkzo").c_str());
  ThBrk *brk = th_brk_new(nullptr);
  if (c.texts.empty() || tk == nullptr || brk == nullptr) return state.SkipWithError("no corpus, tokenizer or libthai");
  std::vector<thwchar_t> wide;
  std::vector<int> breaks;
  uint64_t peer_breaks = 0;
  const double peer_s = fastest([&] {
    peer_breaks = 0;
    for (const std::u16string &t : c.texts) {
      wide.assign(t.begin(), t.end());
      wide.push_back(0);
      breaks.resize(t.size() + 1);
      peer_breaks += static_cast<uint64_t>(th_brk_wc_find_breaks(brk, wide.data(), breaks.data(), breaks.size()));
    }
  });
  utoken *token = get_token_u_tokenizer_o(tk);
  uint64_t n = 0;
  double best = 0;
  for (auto _ : state) {
    const double s = seconds_of([&] {
      n = 0;
      for (const std::u16string &t : c.texts) {
        const auto *text = reinterpret_cast<const uint16_t *>(t.c_str());
        for (utoken *r = first_token_u_tokenizer_o(tk, token, text); r != nullptr;
             r = next_token_u_tokenizer_o(tk, token, text))
          ++n;
      }
    });
    if (best == 0 || s < best) best = s;
    state.SetIterationTime(s);
  }
  report(state, c, best, peer_s, n);
  state.counters["peer_breaks"] = static_cast<double>(peer_breaks);
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
  th_brk_delete(brk);
}

void byte_tokenizer_bench(benchmark::State &state, const char *file) {
  const Corpus &c = corpus("vi");
  tokenizer_o *tk = load_byte_tokenizer(file);
  if (c.texts.empty() || tk == nullptr) return state.SkipWithError("no corpus or no tokenizer file");
  uint64_t peer_words = 0;
  const double peer_s = fastest([&] { peer_words = icu_words(c, "vi"); });
  token *t = tk->getToken(tk);
  uint64_t n = 0;
  double best = 0, first = 0;
  for (auto _ : state) {
    const double s = seconds_of([&] {
      n = 0;
      for (const std::string &line : c.lines)
        for (token *x = tk->first_token(tk, t, line.c_str()); x != nullptr; x = tk->next_token(tk, t, line.c_str()))
          ++n;
    });
    if (best == 0 || s < best) best = s;
    if (first == 0) first = s;
    state.SetIterationTime(s);
  }
  // The first iteration fills the tokenizers' memos (unitok's runs, the
  // Vietnamese pieces); the later ones find them filled.
  state.counters["first_vs_peer"] = peer_s > 0 ? first / peer_s : 0;
  // Cold: each distinct text once, by a tokenizer freshly read (its memos
  // empty), the fastest of three such; against ICU over the same texts.
  double cold = 0;
  for (int k = 0; k < 3; ++k) {
    tokenizer_o *fresh = load_byte_tokenizer(file);
    if (fresh == nullptr) break;
    token *ft = fresh->getToken(fresh);
    const double s = seconds_of([&] {
      for (size_t i = 0; i < c.distinct; ++i) {
        const char *line = c.lines[i].c_str();
        for (token *x = fresh->first_token(fresh, ft, line); x != nullptr; x = fresh->next_token(fresh, ft, line))
          benchmark::DoNotOptimize(x);
      }
    });
    if (cold == 0 || s < cold) cold = s;
    fresh->rmToken(fresh, ft, 0);
    rm_tokenizer_o(fresh, 0);
  }
  const double peer_cold = fastest([&] { benchmark::DoNotOptimize(icu_words(c, "vi", c.distinct)); });
  state.counters["cold_vs_peer"] = peer_cold > 0 ? cold / peer_cold : 0;
  // The Vietnamese tokenizer without its memo (each chunk walked whole),
  // over the whole text, the fastest of three passes.
  if (tk->kind == VIETNAMESE_TKZO_KIND) {
    auto *rec = static_cast<vietnamese_tkzo *>(tk->impl);
    const uint64_t memo = rec->memo_serial;
    rec->memo_serial = 0;
    const double whole = fastest([&] {
      for (const std::string &line : c.lines)
        for (token *x = tk->first_token(tk, t, line.c_str()); x != nullptr; x = tk->next_token(tk, t, line.c_str()))
          benchmark::DoNotOptimize(x);
    });
    rec->memo_serial = memo;
    state.counters["chunks_vs_peer"] = peer_s > 0 ? whole / peer_s : 0;
  }
  // Every token's span and type folded into one number, outside the timed
  // runs, so that a faster walk can be seen to give the same tokens.
  uint64_t digest = 1469598103934665603ULL;
  for (const std::string &line : c.lines)
    for (token *x = tk->first_token(tk, t, line.c_str()); x != nullptr; x = tk->next_token(tk, t, line.c_str()))
      for (int64_t v : {int64_t{x->start}, int64_t{x->end}, int64_t{x->type}})
        digest = (digest ^ static_cast<uint64_t>(v)) * 1099511628211ULL;
  state.counters["digest_low24"] = static_cast<double>(digest & 0xFFFFFF);
  // QUV_BENCH_TOKENS_DIR=folder writes every token (start, end, type and
  // its bytes, one a line) to <folder>/<file>.tokens, so that two builds'
  // tokens can be compared byte for byte.
  if (const char *dir = std::getenv("QUV_BENCH_TOKENS_DIR"); dir != nullptr && dir[0] != 0) {
    FILE *out = std::fopen((std::string(dir) + "/" + file + ".tokens").c_str(), "wb");
    if (out != nullptr) {
      for (const std::string &line : c.lines)
        for (token *x = tk->first_token(tk, t, line.c_str()); x != nullptr; x = tk->next_token(tk, t, line.c_str()))
          std::fprintf(out, "%d\t%d\t%d\t%s\n", x->start, x->end, x->type, x->word != nullptr ? x->word->buffer : "");
      std::fclose(out);
    }
  }
  report(state, c, best, peer_s, n);
  state.counters["peer_words"] = static_cast<double>(peer_words);
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

void BM_unitok_tkzo(benchmark::State &state) { byte_tokenizer_bench(state, "unitok.tkzo"); }
void BM_vi_tkzo(benchmark::State &state) { byte_tokenizer_bench(state, "vi.tkzo"); }

}  // namespace

BENCHMARK(BM_th_utkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_unitok_tkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_vi_tkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
