// Building a word-list acceptor from the ~306,000 distinct words of
// wamerican, wbritish and web2 (miscfiles), LC_ALL=C order: the incremental
// minimal construction and the block-by-block dictionary builder against
// MARISA's trie (libmarisa, and the marisa-build command) and OpenFst's
// fstcompile | fstdeterminize | fstminimize over a prefix tree of the list.
//
// Each build runs in a child process of its own, so that the peak memory
// reported (peak_MiB, the child's maximum resident set) is the build's and
// nothing else's; the time is the child's wall time for the build alone
// (the commands: the whole pipeline, reading and writing included).
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <marisa.h>

#include "foundation/hash_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/hash_string_alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/incmin_at_l44.h"

namespace {

const std::vector<std::string> &words() {
  static const std::vector<std::string> list = [] {
    std::set<std::string> all;
    for (const char *path : {"/usr/share/dict/american-english", "/usr/share/dict/british-english",
                             "/usr/share/dict/web2"}) {
      std::ifstream in(path, std::ios::binary);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.insert(line);
    }
    return std::vector<std::string>(all.begin(), all.end());  // byte order
  }();
  return list;
}

std::string scratch_dir() {
  static const std::string dir = [] {
    char d[] = "/tmp/bench_at_l44_XXXXXX";
    return std::string(mkdtemp(d));
  }();
  return dir;
}

// The list as a file, one word a line.
std::string list_file() {
  static const std::string path = [] {
    std::string p = scratch_dir() + "/words.txt";
    std::ofstream out(p, std::ios::binary);
    for (const std::string &w : words()) out << w << '\n';
    return p;
  }();
  return path;
}

// A prefix tree of the list in OpenFst's text form (label = byte + 1).
std::string openfst_tree_file() {
  static const std::string path = [] {
    std::string p = scratch_dir() + "/tree.txt";
    std::ofstream out(p, std::ios::binary);
    std::vector<std::map<unsigned char, uint32_t>> children(1);
    std::vector<bool> final(1, false);
    for (const std::string &w : words()) {
      uint32_t s = 0;
      for (unsigned char b : w) {
        auto it = children[s].find(b);
        if (it == children[s].end()) {
          uint32_t t = static_cast<uint32_t>(children.size());
          children[s][b] = t;
          children.emplace_back();
          final.push_back(false);
          s = t;
        } else {
          s = it->second;
        }
      }
      final[s] = true;
    }
    for (uint32_t s = 0; s < children.size(); ++s)
      for (auto [b, t] : children[s]) out << s << '\t' << t << '\t' << (b + 1) << '\n';
    for (uint32_t s = 0; s < final.size(); ++s)
      if (final[s]) out << s << '\n';
    return p;
  }();
  return path;
}

struct measure {
  double seconds = 0;
  double peak_mib = 0;
  double states = 0;
  double transitions = 0;
  bool ok = false;
};

// Runs the build in a child; it writes its time and sizes back through a
// pipe, its peak memory comes from wait4.
measure in_child(const std::function<void(double *states, double *trans)> &build) {
  measure m;
  int fds[2];
  if (pipe(fds) != 0) return m;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto start = std::chrono::steady_clock::now();
    double result[3] = {0, 0, 0};
    build(&result[1], &result[2]);
    result[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (write(fds[1], result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double result[3] = {0, 0, 0};
  bool read_ok = read(fds[0], result, sizeof result) == sizeof result;
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  m.ok = read_ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  m.seconds = result[0];
  m.states = result[1];
  m.transitions = result[2];
  m.peak_mib = usage.ru_maxrss / 1024.0;
  return m;
}

// A shell command in a child: its wall time and the largest resident set
// among its processes.
measure command(const std::string &text) {
  measure m;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", text.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  m.peak_mib = usage.ru_maxrss / 1024.0;
  return m;
}

void report(benchmark::State &state, const measure &m) {
  if (!m.ok) {
    state.SkipWithError("the build failed");
    return;
  }
  state.SetIterationTime(m.seconds);
  state.counters["peak_MiB"] = m.peak_mib;
  if (m.states > 0) state.counters["states"] = m.states;
  if (m.transitions > 0) state.counters["transitions"] = m.transitions;
  state.counters["words"] = static_cast<double>(words().size());
}

const char *next_word(uint32_t *cursor, uint32_t *value, void *) {
  if (*cursor >= words().size()) return nullptr;
  *value = 0;
  return words()[(*cursor)++].c_str();
}

void BM_IncMinAtL44(benchmark::State &state) {
  words();
  for (auto _ : state)
    report(state, in_child([](double *states, double *trans) {
             FSOBJECT *fso = inc_build_from_iterator_at_l44(next_word, nullptr, 0);
             *states = fso->nb_states;
             *trans = fso->nb_transitions;
           }));
}

void BM_DicncAtL44(benchmark::State &state) {
  std::string list = list_file();
  for (auto _ : state)
    report(state, in_child([&list](double *states, double *trans) {
             hash_string *table = init_hash_string(400000, 0);
             set_id_mapping_hash_string(table);
             ALPH_O *alph = hash_string_to_alph_o(table);
             FILE *in = fopen(list.c_str(), "rb");
             FILE *quiet = freopen("/dev/null", "w", stderr);
             (void)quiet;
             AT_L44 *aut = dicnc_at_l44(in, 65536, '/', ',', 0, alph);
             fclose(in);
             *states = aut->nb_states;
             *trans = aut->nb_trans;
           }));
}

// The same list in UTF-16 with a byte-order mark: one label per code unit.
void BM_DicnumUnicodeAtL44(benchmark::State &state) {
  std::string utf16 = scratch_dir() + "/words.utf16";
  if (system(("iconv -f UTF-8 -t UTF-16 " + list_file() + " >" + utf16).c_str()) != 0) {
    state.SkipWithError("iconv failed");
    return;
  }
  for (auto _ : state)
    report(state, in_child([&utf16](double *states, double *trans) {
             FILE *in = fopen(utf16.c_str(), "rb");
             FILE *quiet = freopen("/dev/null", "w", stderr);
             (void)quiet;
             AT_L44 *aut = dicnum_unicode_at_l44(in, ',', 65536, 0);
             fclose(in);
             *states = aut->nb_states;
             *trans = aut->nb_trans;
           }));
}

void BM_MarisaLibrary(benchmark::State &state) {
  words();
  for (auto _ : state)
    report(state, in_child([](double *states, double *) {
             marisa::Keyset keys;
             for (const std::string &w : words()) keys.push_back(w.data(), w.size());
             marisa::Trie trie;
             trie.build(keys);
             *states = static_cast<double>(trie.num_nodes());
           }));
}

void BM_MarisaBuildCommand(benchmark::State &state) {
  std::string list = list_file();
  for (auto _ : state)
    report(state, command("marisa-build -o " + scratch_dir() + "/words.marisa " + list +
                          " 2>/dev/null"));
}

void BM_OpenFstCompileDeterminizeMinimize(benchmark::State &state) {
  std::string tree = openfst_tree_file();
  for (auto _ : state)
    report(state, command("fstcompile --acceptor " + tree + " | fstdeterminize | fstminimize > " +
                          scratch_dir() + "/words.fst"));
}

}  // namespace

BENCHMARK(BM_IncMinAtL44)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DicncAtL44)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DicnumUnicodeAtL44)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarisaLibrary)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarisaBuildCommand)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFstCompileDeterminizeMinimize)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
