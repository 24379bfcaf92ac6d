// The English thread speller mapped from its memory image en.latin1.ss
// beside the same speller read from en.latin1.tspeller and beside
// hunspell's dictionary load (hunspell-en-us), one load an iteration; and
// the memory of 8 processes that each map the image, against 8 that each
// read the file, every process checking the same words so that the pages
// a check needs are in. hunspell is a reference only.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <hunspell/hunspell.hxx>

#include "spell/speller/speller_image.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"

namespace {

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";
const std::string kImage = kZxine + "en.latin1.ss";
const std::string kFile = kZxine + "en.latin1.tspeller";

bool have(const std::string &path, benchmark::State &state) {
  if (std::filesystem::exists(path)) return true;
  state.SkipWithError(("needs " + path).c_str());
  return false;
}

void BM_MapImage(benchmark::State &state) {
  if (!have(kImage, state)) return;
  for (auto _ : state) {
    thread_speller *ts = get_mmap_thread_speller(kImage.c_str());
    benchmark::DoNotOptimize(ts);
    free_mmap_thread_speller(ts);
  }
}
BENCHMARK(BM_MapImage)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State &state) {
  if (!have(kFile, state)) return;
  for (auto _ : state) {
    thread_speller *ts = load_thread_speller(kFile.c_str(), 0);
    benchmark::DoNotOptimize(ts);
    rm_thread_speller(ts, 0);
  }
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_HunspellLoad(benchmark::State &state) {
  if (!have("/usr/share/hunspell/en_US.dic", state)) return;
  for (auto _ : state) {
    Hunspell h("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
    benchmark::DoNotOptimize(&h);
  }
}
BENCHMARK(BM_HunspellLoad)->Unit(benchmark::kMillisecond);

// Resident and proportional set sizes of the process, in KiB.
void memory_of_self(long *rss, long *pss) {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  *rss = *pss = 0;
  // After the range line, lines of "Key:  value kB".
  while (std::getline(in, line)) {
    if (line.rfind("Rss:", 0) == 0) *rss = std::stol(line.substr(4));
    if (line.rfind("Pss:", 0) == 0) *pss = std::stol(line.substr(4));
  }
}

// The words every process checks: enough to walk much of the dictionary.
std::vector<std::string> probe_words() {
  std::vector<std::string> words;
  std::ifstream in("/usr/share/dict/words");
  std::string w;
  for (size_t n = 0; std::getline(in, w); ++n)
    if (n % 20 == 0) words.push_back(w);
  return words;
}

// 8 processes each load the speller (mapped or read) and check the words;
// when all 8 have, each reports its memory, and all stay until every report
// is read. Measured before the last process had mapped, the first ones
// would share the image's pages with fewer and count more of them. The
// counters are the sums over the 8.
void run_processes(benchmark::State &state, bool mapped) {
  const std::string &path = mapped ? kImage : kFile;
  if (!have(path, state)) return;
  const std::vector<std::string> words = probe_words();
  constexpr int kProcesses = 8;
  for (auto _ : state) {
    int ready[2], report[2], go[2], hold[2];
    if (pipe(ready) != 0 || pipe(report) != 0 || pipe(go) != 0 || pipe(hold) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    for (int p = 0; p < kProcesses; ++p) {
      if (fork() != 0) continue;
      close(ready[0]);
      close(report[0]);
      close(go[1]);
      close(hold[1]);
      thread_speller *ts = mapped ? get_mmap_thread_speller(path.c_str())
                                  : load_thread_speller(path.c_str(), 0);
      thread_speller_engine *engine = init_thread_speller_engine();
      for (const std::string &w : words) {
        std::string word = w;
        if (ts != nullptr) is_word_correct_thread_speller(word.data(), ts, engine);
      }
      char c = 1;
      if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(1);
      long sizes[2];
      memory_of_self(&sizes[0], &sizes[1]);
      if (write(report[1], sizes, sizeof sizes) != sizeof sizes) _exit(1);
      // Every process stays until the parent has read all reports, so
      // that the proportional sizes count the sharing.
      if (read(hold[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(report[1]);
    close(go[0]);
    close(hold[0]);
    int started = 0;
    for (char c; started < kProcesses && read(ready[0], &c, 1) == 1;) ++started;
    const std::string all(kProcesses, 1);
    if (write(go[1], all.data(), all.size()) != static_cast<ssize_t>(all.size())) started = 0;
    long rss = 0, pss = 0;
    for (int p = 0; p < started; ++p) {
      long sizes[2] = {0, 0};
      if (read(report[0], sizes, sizeof sizes) != sizeof sizes) break;
      rss += sizes[0];
      pss += sizes[1];
    }
    close(go[1]);
    close(hold[1]);
    close(ready[0]);
    close(report[0]);
    while (wait(nullptr) > 0) {
    }
    if (started != kProcesses) {
      state.SkipWithError("a process did not start");
      return;
    }
    state.counters["rss_MiB"] = static_cast<double>(rss) / 1024.0;
    state.counters["pss_MiB"] = static_cast<double>(pss) / 1024.0;
  }
}

void BM_EightProcessesMapTheImage(benchmark::State &state) { run_processes(state, true); }
BENCHMARK(BM_EightProcessesMapTheImage)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EightProcessesReadTheFile(benchmark::State &state) { run_processes(state, false); }
BENCHMARK(BM_EightProcessesReadTheFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
