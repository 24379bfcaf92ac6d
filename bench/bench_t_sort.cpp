// t_sort of one million text lines (about 30 MB, generated from a fixed
// seed) against the system's sort program run as a child process with
// LC_ALL=C on the same file, in the same run. Both produce byte order.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/t_sort.h"

extern char **environ;

namespace {

constexpr int kLines = 1000000;

std::string temp_path() {
  d_string *path = init_d_string(256);
  std::string out;
  if (kx_tempfile(path, nullptr, nullptr) == 0) out = path->buffer;
  free_d_string(path);
  return out;
}

// Lines of 10 to 50 bytes (30 on average) over a small alphabet with some
// shared prefixes, so comparisons go past the first bytes.
struct Input {
  Input() {
    path = temp_path();
    FILE *f = fopen(path.c_str(), "w");
    std::mt19937 rng(20240601);
    static const char kPrefixes[][8] = {"the", "index", "term", "doc", "x"};
    std::string line;
    for (int i = 0; i < kLines; ++i) {
      line = kPrefixes[rng() % 5];
      size_t len = 10 + rng() % 41;
      while (line.size() < len) line.push_back(static_cast<char>('a' + rng() % 26));
      fputs(line.c_str(), f);
      fputc('\n', f);
      bytes += line.size() + 1;
    }
    fclose(f);
  }
  ~Input() { remove(path.c_str()); }
  std::string path;
  uint64_t bytes = 0;
};

Input &input() {
  static Input in;
  return in;
}

bool same_file(const std::string &a, const std::string &b) {
  FILE *x = fopen(a.c_str(), "rb"), *y = fopen(b.c_str(), "rb");
  bool same = x && y;
  while (same) {
    int c = fgetc(x), d = fgetc(y);
    if (c != d) same = false;
    if (c == EOF || d == EOF) break;
  }
  if (x) fclose(x);
  if (y) fclose(y);
  return same;
}

int run_system_sort(const std::string &in, const std::string &out) {
  std::string env_lc = "LC_ALL=C";
  const char *path_env = getenv("PATH");
  std::string env_path = std::string("PATH=") + (path_env ? path_env : "/usr/bin:/bin");
  char *envp2[] = {env_lc.data(), env_path.data(), nullptr};
  std::string o = "-o";
  char *argv[] = {const_cast<char *>("sort"), o.data(), const_cast<char *>(out.c_str()),
                  const_cast<char *>(in.c_str()), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "sort", nullptr, nullptr, argv, envp2) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_TSort(benchmark::State &state) {
  Input &in = input();
  std::string out = temp_path();
  uint32_t budget = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    if (t_sort(in.path.c_str(), out.c_str(), T_SORT_STRING, 0, 0, budget) != 1) {
      state.SkipWithError("t_sort failed");
      break;
    }
  }
  // The two programs must agree on the result.
  std::string reference = temp_path();
  if (run_system_sort(in.path, reference) != 0 || !same_file(out, reference))
    state.SkipWithError("output differs from the system sort");
  remove(reference.c_str());
  remove(out.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes));
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_SystemSort(benchmark::State &state) {
  Input &in = input();
  std::string out = temp_path();
  for (auto _ : state) {
    if (run_system_sort(in.path, out) != 0) {
      state.SkipWithError("sort could not be run");
      break;
    }
  }
  remove(out.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.bytes));
  state.SetItemsProcessed(state.iterations() * kLines);
}

// In memory (budget above the input), and external with 10 MB runs.
BENCHMARK(BM_TSort)->Arg(100000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SystemSort)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
