// French tagging over French prose that no test uses (debian-reference-fr's
// text, its paragraphs one document each, repeated to 4 MB), in one run:
// apertium-fr-es's tagging pipeline (apertium-destxt, lt-proc with
// fr-es.automorf.bin, apertium-tagger -g with fr-es.prob) over the
// paragraphs as one text, then a LEXORINE step with TAGGING=YES
// STEMMING=YES LANGUAGE=FRENCH over them as documents (quv run as a child
// process, its wall time, start and end included, as the pipeline's is),
// on every core (threads:0) and on one (threads:1); "vs_apertium" is the
// step's time over the pipeline's, the goal at most 0.5. Then the French rule tagger alone (tag_string_hntagger, each
// paragraph one text) with the tagger of the ready tree and, when
// $FR_TAGGER_BEFORE names one, with that tagger file too, so that a change
// of the tagger's resources is timed per word against the one before it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kTargetBytes = 4u * 1024u * 1024u;
const char kPair[] = "/usr/share/apertium/apertium-fr-es";

std::string quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string quvProgram() {
  if (const char *q = std::getenv("QUV")) return q;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / ".." / "root" / "bin" / "quv").lexically_normal().string();
}

// The paragraphs of debian-reference-fr's text, repeated to the target
// size; a data set of them in a kept work folder, and the same paragraphs
// as one text file.
struct Corpus {
  fs::path dir, text;
  std::vector<std::string> paragraphs;
  size_t bytes = 0;
  bool data_set = false;
};

Corpus &corpus() {
  static Corpus c = [] {
    Corpus made;
    std::istringstream in(
        command_output("zcat /usr/share/debian-reference/debian-reference.fr.txt.gz"));
    std::vector<std::string> found;
    std::string line, cur;
    while (std::getline(in, line)) {
      if (line.find_first_not_of(" \t") == std::string::npos) {
        if (!cur.empty()) found.push_back(cur);
        cur.clear();
      } else {
        cur += line + "\n";
      }
    }
    if (!cur.empty()) found.push_back(cur);
    if (found.empty()) return made;
    made.dir = fs::temp_directory_path() / ("quvfrbench" + std::to_string(::getpid()));
    fs::create_directories(made.dir / "work");
    made.text = made.dir / "paragraphs.txt";
    fs::path csv = made.dir / "docs.csv";
    std::ofstream out(csv, std::ios::binary), txt(made.text, std::ios::binary);
    out << "id,text\n";
    for (size_t i = 0; made.bytes < kTargetBytes; ++i) {
      const std::string &p = found[i % found.size()];
      std::string q;
      for (char ch : p) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out << (i + 1) << ",\"" << q << "\"\n";
      txt << p << "\n";
      made.paragraphs.push_back(p);
      made.bytes += p.size();
    }
    out.close();
    txt.close();
    made.data_set =
        std::system((quote(quvProgram()) + " --work " + quote((made.dir / "work").string()) +
                     " -e " + quote("proc import datafile='" + csv.string() +
                                    "' out=docs dbms=csv; run;") +
                     " 2>/dev/null")
                        .c_str()) == 0;
    fs::remove(csv);
    return made;
  }();
  return c;
}

double g_apertiumSeconds = 0;

void BM_ApertiumPipeline(benchmark::State &state) {
  Corpus &c = corpus();
  if (c.paragraphs.empty() || !fs::exists(std::string(kPair) + "/fr-es.prob")) {
    state.SkipWithError("needs debian-reference-fr and apertium-fr-es");
    return;
  }
  const std::string pair = kPair;
  const std::string cmd = "apertium-destxt -n " + quote(c.text.string()) + " | lt-proc " + pair +
                          "/fr-es.automorf.bin | apertium-tagger -g " + pair +
                          "/fr-es.prob > /dev/null";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("the apertium pipeline failed");
      return;
    }
    g_apertiumSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(g_apertiumSeconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_ApertiumPipeline)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();

void BM_LexorineFrench(benchmark::State &state) {
  Corpus &c = corpus();
  if (!c.data_set) {
    state.SkipWithError("the documents could not be made (quv or debian-reference-fr missing)");
    return;
  }
  std::string program =
      "proc lexorine data=docs out=o key=k tagging=yes stemming=yes language=french; var text; run;";
  // 0: as many threads as cores (the default); else THREADS= that many.
  if (state.range(0) > 0) program = "options threads=" + std::to_string(state.range(0)) + "; " + program;
  const std::string cmd = quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) +
                          " -e " + quote(program) + " 2>/dev/null";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("the LEXORINE step failed");
      return;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  if (g_apertiumSeconds > 0) state.counters["vs_apertium"] = seconds / g_apertiumSeconds;
}
BENCHMARK(BM_LexorineFrench)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseManualTime();

// The rule tagger alone over the paragraphs; items are words.
void tagParagraphs(benchmark::State &state, const std::string &path) {
  Corpus &c = corpus();
  hntagger *tagger = fs::exists(path) ? load_hntagger(path.c_str()) : nullptr;
  if (!tagger || c.paragraphs.empty()) {
    state.SkipWithError("needs the French tagger and debian-reference-fr");
    if (tagger) rm_hntagger(tagger, 0);
    return;
  }
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  uint64_t words = 0;
  for (auto _ : state)
    for (const std::string &p : c.paragraphs)
      words += tag_string_hntagger(r, p.c_str(), tagger, e, nullptr, nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(words));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  rm_hntagger(tagger, 0);
}

void BM_FrenchTagger(benchmark::State &state) {
  tagParagraphs(state, std::string(QUV_BUILD_ROOT) + "/misc/zxine/fr.utf8.std.hntagger");
}
BENCHMARK(BM_FrenchTagger)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FrenchTaggerBefore(benchmark::State &state) {
  const char *before = std::getenv("FR_TAGGER_BEFORE");
  if (!before) {
    state.SkipWithError("$FR_TAGGER_BEFORE names no tagger file");
    return;
  }
  tagParagraphs(state, before);
}
BENCHMARK(BM_FrenchTaggerBefore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!corpus().dir.empty()) fs::remove_all(corpus().dir, ec);
  return 0;
}
