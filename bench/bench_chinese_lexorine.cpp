// LEXORINE over Chinese beside jieba's part-of-speech cutter, in one run:
// 10 MB of real translations (the zh_CN catalogues of coreutils, dpkg,
// gettext-tools, findutils, grep, sed and tar, those present, through
// tests/segment/reference_words.py), one text a line repeated up to the
// size, each line a document.
// - jieba.posseg (python3-jieba) over the same lines, its dictionary and
//   tables loaded before its own clock (bench/segment_peer.py posseg);
// - a LEXORINE step with LANGUAGE=CHINESE TAGGING=YES STEMMING=YES, by quv
//   as a child process (its whole wall time: start, the Unicode tagger's
//   load, the documents, OUT and KEY written), on 1 and 16 threads;
//   `vs_jieba` is its time over jieba's (goal 0.5 or less).
// The data set is imported into a kept work folder before any clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "fortunes_collection.h"

namespace {

using fortunes_bench::quote;
using fortunes_bench::quvProgram;
using fortunes_bench::run;
namespace fs = std::filesystem;

constexpr size_t kBytes = 10 * 1000 * 1000;

struct Corpus {
  fs::path dir;    // quv's work folder holds WORK.DOCS
  fs::path lines;  // the documents, one a line, for the peer
  size_t documents = 0, bytes = 0;
  bool ok = false;
};

const Corpus &corpus() {
  static Corpus c;
  static bool made = false;
  if (made) return c;
  made = true;
  const std::vector<std::string> lines = translation_lines("zh_CN", QUV_SOURCE_DIR_TEXT);
  if (lines.empty()) return c;
  c.dir = fs::temp_directory_path() / ("quvzhbench" + std::to_string(::getpid()));
  fs::create_directories(c.dir / "work");
  c.lines = c.dir / "docs.txt";
  const fs::path csv = c.dir / "docs.csv";
  std::ofstream out(csv, std::ios::binary), txt(c.lines, std::ios::binary);
  out << "text\n";
  while (c.bytes < kBytes)
    for (size_t k = 0; k < lines.size() && c.bytes < kBytes; ++k) {
      std::string q;
      for (char ch : lines[k]) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out << '"' << q << "\"\n";
      txt << lines[k] << '\n';
      c.bytes += lines[k].size() + 1;
      ++c.documents;
    }
  out.close();
  txt.close();
  c.ok = run(quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) + " -e " +
             quote("proc import datafile='" + csv.string() + "' out=docs dbms=csv; run;") +
             " 2>/dev/null") == 0;
  fs::remove(csv);
  return c;
}

double g_jieba = 0;

void BM_JiebaPosseg(benchmark::State &state) {
  const Corpus &c = corpus();
  if (!c.ok) return state.SkipWithError("no corpus (zh_CN catalogues, msgunfmt or quv missing)");
  for (auto _ : state) {
    std::istringstream peer(command_output("/usr/bin/python3 " QUV_SOURCE_DIR_TEXT "/bench/segment_peer.py " +
                                           quote(c.lines.string()) + " posseg 2>/dev/null"));
    double seconds = 0, words = 0;
    if (!(peer >> seconds >> words) || seconds <= 0)
      return state.SkipWithError("jieba.posseg failed (python3-jieba?)");
    g_jieba = seconds;
    state.counters["words"] = words;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_JiebaPosseg)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ChineseStep(benchmark::State &state) {
  const Corpus &c = corpus();
  if (!c.ok) return state.SkipWithError("no corpus (zh_CN catalogues, msgunfmt or quv missing)");
  const std::string program = "options threads=" + std::to_string(state.range(0)) +
                              "; proc lexorine data=docs out=o key=k language=chinese tagging=yes "
                              "stemming=yes; var text; run;";
  const std::string cmd = quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) + " -e " +
                          quote(program) + " 2> " + quote((c.dir / "step.log").string());
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run(cmd) != 0) return state.SkipWithError("the LEXORINE step failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["documents"] = static_cast<double>(c.documents);
  state.counters["seconds"] = seconds;
  if (g_jieba > 0) state.counters["vs_jieba"] = seconds / g_jieba;
}
BENCHMARK(BM_ChineseStep)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
