// The classifier combiner's text steps (rewrite with pattern numbers, sort
// with duplicates dropped, group the lines of one entry) over 200 MB of
// classifier source lines in four files, beside the same steps done by awk,
// `LC_ALL=C sort -u` and awk, in one run. Both outputs are compared once,
// outside the timing, and must be equal byte for byte.
//
// The sources are generated from a fixed seed: entries of one to three
// words from a 50,000-word vocabulary joined by "/", each with one of 40
// categories, so that entries repeat across and within the files.
//
// Peak memory: ours is this program started again with "--combine DIR" in a
// fresh process, the peer's that of its shell pipeline, both as GNU time
// (package time) reports it (the largest process of the pipeline).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "concepts/tx/tx_combine_internal.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/system.h"

namespace {

constexpr uint64_t kBytes = 200ull * 1000 * 1000;
constexpr int kFiles = 4;

struct Files {
  std::string dir;
  std::vector<std::string> sources;
  ~Files() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

void generate(const std::string &dir, std::vector<std::string> &sources) {
  std::mt19937_64 random(62);
  std::vector<std::string> words;
  for (int i = 0; i < 50000; ++i) {
    std::string w;
    const int n = 3 + static_cast<int>(random() % 8);
    for (int k = 0; k < n; ++k) w.push_back(static_cast<char>('a' + random() % 26));
    words.push_back(w);
  }
  for (int f = 0; f < kFiles; ++f) {
    const std::string path = dir + "/source" + std::to_string(f) + ".txt";
    sources.push_back(path);
    FILE *out = fopen(path.c_str(), "w");
    std::string line;
    for (uint64_t written = 0; written < kBytes / kFiles;) {
      line.clear();
      const int n = 1 + static_cast<int>(random() % 3);
      for (int k = 0; k < n; ++k) {
        if (k) line.push_back('/');
        line += words[random() % words.size()];
      }
      line += ",CAT" + std::to_string(random() % 40) + "\n";
      fwrite(line.data(), 1, line.size(), out);
      written += line.size();
    }
    fclose(out);
  }
}

Files &files() {
  static Files f = [] {
    Files made;
    d_string *path = init_d_string(64);
    made.dir = kx_tempdir(path);
    free_d_string(path);
    if (!made.dir.empty()) generate(made.dir, made.sources);
    return made;
  }();
  return f;
}

// Our text steps over the sources; the grouped file is copied to `keep`
// when given. False when the combiner failed.
bool combine(const Files &f, const std::string &keep = "") {
  dd_string *sources = init_dd_string(kFiles);
  hash_string *patterns = init_hash_string(16, 0);
  for (int i = 0; i < kFiles; ++i) {
    set_at_dd_string(sources, static_cast<uint32_t>(i), f.sources[static_cast<size_t>(i)].c_str());
    add_elt_hash_string(patterns, f.sources[static_cast<size_t>(i)].c_str(), static_cast<uint32_t>(i + 3));
  }
  const std::string rules = f.dir + "/rules.txt";
  std::ofstream(rules).close();
  bool ok;
  {
    tx_combine::temp_file grouped;
    int32_t written = 0;
    ok = tx_combine::group_info_classifiers(grouped, &written, rules.c_str(), sources, patterns, nullptr,
                                            nullptr, kFiles, 0, 0);
    if (ok && !keep.empty()) std::filesystem::copy_file(grouped.path, keep,
                                                        std::filesystem::copy_options::overwrite_existing);
  }
  free_hash_string(patterns);
  rm_dd_string(sources, 0);
  return ok;
}

std::string peer_command(const Files &f, const std::string &out) {
  std::string rewrite = "(";
  for (int i = 0; i < kFiles; ++i)
    rewrite += "LC_ALL=C awk -v p=" + std::to_string(i + 3) +
               " '{c=index($0,\",\"); if (c>0) print substr($0,1,c) p \":\" substr($0,c+1)}' " +
               f.sources[static_cast<size_t>(i)] + ";";
  rewrite += ")";
  const std::string group =
      "LC_ALL=C awk '{c=index($0,\",\"); k=substr($0,1,c-1); r=substr($0,c+1);"
      " if (n>0 && k==pk) line=line \",\" r; else {if (n>0) print line; line=k \",\" r; pk=k; n=1}}"
      " END{if (n>0) print line}'";
  return rewrite + " | LC_ALL=C sort -u | " + group + " > " + out;
}

// Wall seconds and peak resident size (MB) of a shell command.
std::pair<double, double> run_process(const std::string &command) {
  const std::string peak_file = files().dir + "/peak";
  const std::string script = files().dir + "/command.sh";
  std::ofstream(script) << command << "\n";
  const std::string timed = "/usr/bin/time -f %M -o " + peak_file + " /bin/sh " + script;
  const auto start = std::chrono::steady_clock::now();
  const int raw = std::system(timed.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) return {-1, 0};
  double kilobytes = 0;
  std::ifstream(peak_file) >> kilobytes;
  return {seconds, kilobytes / 1024.0};
}

bool same_output() {
  static const bool same = [] {
    const Files &f = files();
    const std::string ours = f.dir + "/ours.txt", theirs = f.dir + "/theirs.txt";
    if (!combine(f, ours) || run_process(peer_command(f, theirs)).first < 0) return false;
    const std::string a = (std::stringstream() << std::ifstream(ours).rdbuf()).str();
    const std::string b = (std::stringstream() << std::ifstream(theirs).rdbuf()).str();
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);
    return !a.empty() && a == b;
  }();
  return same;
}

void BM_CombinerTextSteps200MB(benchmark::State &state) {
  if (files().dir.empty() || !same_output()) {
    state.SkipWithError("the outputs differ or the files could not be made");
    return;
  }
  for (auto _ : state)
    if (!combine(files())) state.SkipWithError("the combiner failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  const auto [seconds, peak] = run_process("/proc/" + std::to_string(getpid()) + "/exe --combine " + files().dir);
  (void)seconds;
  state.counters["peak_rss_mb"] = peak;
}

void BM_AwkSortUniqAwk200MB(benchmark::State &state) {
  if (files().dir.empty() || !same_output()) {
    state.SkipWithError("the outputs differ or the files could not be made");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    const auto [seconds, p] = run_process(peer_command(files(), files().dir + "/theirs.txt"));
    if (seconds < 0) {
      state.SkipWithError("the pipeline did not run");
      return;
    }
    peak = p;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  state.counters["peak_rss_mb"] = peak;
}

BENCHMARK(BM_CombinerTextSteps200MB)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_AwkSortUniqAwk200MB)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();

}  // namespace

int main(int argc, char **argv) {
  // "--combine DIR": one combination of DIR's sources, for the peak size.
  if (argc == 3 && std::strcmp(argv[1], "--combine") == 0) {
    Files f;
    f.dir = argv[2];
    for (int i = 0; i < kFiles; ++i) f.sources.push_back(f.dir + "/source" + std::to_string(i) + ".txt");
    const bool ok = combine(f);
    f.dir.clear();  // the files are the parent run's
    return ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
