// The byte tokenizer zh.tkzo (a Chinese tokenizer over the Chinese UTF-8
// dictionary tokenizer zh.utf8.utkzo, as the build makes them) over 10 MB
// of real translations: the zh_CN catalogues of coreutils, dpkg,
// gettext-tools, findutils, grep, sed and tar (those present; msgunfmt
// through tests/segment/reference_words.py), one text a line, repeated up
// to the size. Its peer is jieba's cut with HMM off over the same lines
// (bench/segment_peer.py, the dictionary loaded before the clock), run
// once; `vs_peer` is our fastest iteration over jieba's time (goal 0.1 or
// less). BM_zh_utf8_utkzo walks the same texts through the Unicode
// tokenizer alone, so the byte layer's share shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"
#include "foundation/utoken.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

#include "command_output.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBytes = 10 * 1000 * 1000;

struct Corpus {
  std::vector<std::string> texts;
  std::vector<std::u16string> units;
  std::string file;  // the lines, for the peer
  size_t bytes = 0;
};

const Corpus &corpus() {
  static Corpus c;
  if (!c.texts.empty()) return c;
  const std::vector<std::string> lines = translation_lines("zh_CN", QUV_SOURCE_DIR_TEXT);
  if (lines.empty()) return c;
  std::string all;
  d_ustring *u = init_d_ustring(256);
  while (c.bytes < kBytes)
    for (size_t k = 0; k < lines.size() && c.bytes < kBytes; ++k) {
      c.texts.push_back(lines[k]);
      utf8_to_ucs2_d_ustring(u, lines[k].c_str());
      c.units.emplace_back(reinterpret_cast<const char16_t *>(u->units), u->length);
      c.bytes += lines[k].size() + 1;
      all += lines[k] + "\n";
    }
  free_d_ustring(u);
  c.file = (fs::temp_directory_path() / "bench_chinese_tkzo_zh_CN.txt").string();
  if (FILE *f = std::fopen(c.file.c_str(), "wb")) {
    std::fwrite(all.data(), 1, all.size(), f);
    std::fclose(f);
  }
  return c;
}

double jieba_seconds() {
  static double seconds = -1;
  if (seconds < 0) {
    std::istringstream peer(command_output("/usr/bin/python3 " QUV_SOURCE_DIR_TEXT "/bench/segment_peer.py " + corpus().file));
    seconds = 0;
    peer >> seconds;
  }
  return seconds;
}

std::string resource(const char *name) { return std::string(QUV_BUILD_ROOT_TEXT) + "/misc/zxine/" + name; }

template <typename Walk>
void timed(benchmark::State &state, const Corpus &c, Walk walk) {
  uint64_t tokens = walk();  // warm-up
  double best = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    tokens = walk();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || seconds < best) best = seconds;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["texts"] = static_cast<double>(c.texts.size());
  state.counters["tokens"] = static_cast<double>(tokens);
  const double peer = jieba_seconds();
  if (peer > 0) {
    state.counters["peer_s"] = peer;
    state.counters["vs_peer"] = best / peer;
  }
}

void BM_zh_tkzo(benchmark::State &state) {
  const Corpus &c = corpus();
  tokenizer_o *tk = universal_load_tokenizer_o(resource("zh.tkzo").c_str());
  if (c.texts.empty() || tk == nullptr) return state.SkipWithError("no corpus or no zh.tkzo");
  if (jieba_seconds() <= 0) return state.SkipWithError("the peer failed (is python3-jieba installed?)");
  token *t = tk->getToken(tk);
  timed(state, c, [&]() {
    uint64_t n = 0;
    for (const std::string &text : c.texts)
      for (token *r = tk->first_token(tk, t, text.c_str()); r != nullptr; r = tk->next_token(tk, t, text.c_str())) ++n;
    return n;
  });
  tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, 0);
}

void BM_zh_utf8_utkzo(benchmark::State &state) {
  const Corpus &c = corpus();
  u_tokenizer_o *tk = load_u_tokenizer_o(resource("zh.utf8.utkzo").c_str());
  if (c.texts.empty() || tk == nullptr) return state.SkipWithError("no corpus or no zh.utf8.utkzo");
  utoken *token = get_token_u_tokenizer_o(tk);
  timed(state, c, [&]() {
    uint64_t n = 0;
    for (const std::u16string &u : c.units) {
      const uint16_t *text = reinterpret_cast<const uint16_t *>(u.c_str());
      for (utoken *r = first_token_u_tokenizer_o(tk, token, text); r != nullptr;
           r = next_token_u_tokenizer_o(tk, token, text))
        ++n;
    }
    return n;
  });
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
}

}  // namespace

BENCHMARK(BM_zh_tkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_zh_utf8_utkzo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
