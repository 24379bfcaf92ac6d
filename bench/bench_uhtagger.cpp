// The Unicode tagger over real text, side by side with its peers in one run:
// - fortunes-zh (/usr/share/games/fortunes/chinese, tang300, song100) line by
//   line, each line one sentence, through chinese.uhtagger's
//   tag_string_u_htagger; its peer is jieba's part-of-speech cutter over the
//   same lines (bench/segment_peer.py posseg, the dictionary loaded before the
//   clock), run once. `vs_peer` is our fastest iteration over jieba's time
//   (goal 0.1 or less).
// - the Japanese manual pages (manpages-ja) line by line through
//   jp.uhtagger, beside MeCab (libmecab, mecab-ipadic-utf8) parsing the same
//   lines with its part of speech and base form. `vs_peer` is our fastest
//   iteration over MeCab's (goal 2.0 or less).
// The taggers are read from $QUVROOT/misc/zxine (the build's root by
// default).
#include <benchmark/benchmark.h>
#include <mecab.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "morphology/u_htagger.h"
#include "real_text.h"

namespace fs = std::filesystem;

namespace {

struct Lines {
  std::vector<std::string> lines;
  std::string file;  // the lines, for a peer that reads them
  size_t bytes = 0;
};

void keep(Lines &l, const std::string &name) {
  std::string all;
  for (const std::string &s : l.lines) {
    all += s + "\n";
    l.bytes += s.size() + 1;
  }
  l.file = (fs::temp_directory_path() / name).string();
  std::ofstream(l.file, std::ios::binary) << all;
}

const Lines &fortunes() {
  static Lines l;
  if (!l.lines.empty()) return l;
  const std::regex escape("\x1b\\[[0-9;]*m");
  for (const char *name : {"chinese", "tang300", "song100"}) {
    std::ifstream in(std::string("/usr/share/games/fortunes/") + name);
    std::string line;
    while (std::getline(in, line)) {
      line = std::regex_replace(line, escape, "");
      if (line != "%" && line.find_first_not_of(" \t") != std::string::npos) l.lines.push_back(line);
    }
  }
  keep(l, "bench_uhtagger_zh.txt");
  return l;
}

const Lines &manual_pages() {
  static Lines l;
  if (!l.lines.empty()) return l;
  const fs::path dir = "/usr/share/man/ja";
  if (!fs::exists(dir)) return l;
  std::vector<std::string> pages;
  for (const auto &e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension() == ".gz") pages.push_back(e.path().string());
  std::sort(pages.begin(), pages.end());
  for (const std::string &p : pages) {
    std::istringstream text(real_text::page_text(p));
    std::string line;
    while (std::getline(text, line))
      if (line.find_first_not_of(" \t") != std::string::npos) l.lines.push_back(line);
  }
  keep(l, "bench_uhtagger_ja.txt");
  return l;
}

std::string resource(const char *name) {
  const char *root = std::getenv("QUVROOT");
  return std::string(root != nullptr && *root ? root : QUV_BUILD_ROOT_TEXT) + "/misc/zxine/" + name;
}

double jieba_seconds() {
  static double seconds = -1;
  if (seconds < 0) {
    std::istringstream peer(
        command_output("/usr/bin/python3 " QUV_SOURCE_DIR_TEXT "/bench/segment_peer.py " + fortunes().file + " posseg"));
    seconds = 0;
    peer >> seconds;
  }
  return seconds;
}

// MeCab's full parse of the lines (part of speech and base form per word),
// its fastest of three runs.
double mecab_seconds() {
  static double seconds = -1;
  if (seconds >= 0) return seconds;
  seconds = 0;
  mecab_t *m = mecab_new2("");
  if (m == nullptr) return seconds;
  const Lines &l = manual_pages();
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string &line : l.lines) {
      const mecab_node_t *n = mecab_sparse_tonode2(m, line.c_str(), line.size());
      for (; n != nullptr; n = n->next) benchmark::DoNotOptimize(n->feature);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds == 0 || s < seconds) seconds = s;
  }
  mecab_destroy(m);
  return seconds;
}

void run(benchmark::State &state, const char *file, const Lines &l, double peer) {
  u_htagger *t = load_u_htagger(resource(file).c_str());
  if (l.lines.empty() || t == nullptr) return state.SkipWithError("no text or no tagger");
  if (peer <= 0) return state.SkipWithError("the peer failed");
  u_htagger_result *r = init_u_htagger_result(t);
  u_htagger_engine *e = init_u_htagger_engine();
  auto walk = [&]() {
    uint64_t words = 0;
    for (const std::string &line : l.lines)
      words += static_cast<uint64_t>(tag_string_u_htagger(r, line.c_str(), 85, t, e, nullptr));
    return words;
  };
  uint64_t words = walk();  // warm-up
  double best = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    words = walk();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || s < best) best = s;
    state.SetIterationTime(s);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.bytes));
  state.counters["lines"] = static_cast<double>(l.lines.size());
  state.counters["words"] = static_cast<double>(words);
  state.counters["peer_s"] = peer;
  state.counters["vs_peer"] = best / peer;
  rm_u_htagger_engine(e, 0);
  rm_u_htagger_result(r, 0);
  rm_u_htagger(t, 0);
}

void BM_chinese_uhtagger_vs_jieba_posseg(benchmark::State &state) {
  run(state, "chinese.uhtagger", fortunes(), jieba_seconds());
}

void BM_jp_uhtagger_vs_mecab(benchmark::State &state) {
  run(state, "jp.uhtagger", manual_pages(), mecab_seconds());
}

}  // namespace

BENCHMARK(BM_chinese_uhtagger_vs_jieba_posseg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_jp_uhtagger_vs_mecab)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
