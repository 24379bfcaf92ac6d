// Numbered dictionaries and the table and multi-band direct-access layouts
// against MARISA (libmarisa-dev, marisa-build) and OpenFst (libfst-dev,
// libfst-tools), both linked by or run from this program only.
//
// Building: the sorted union of Debian's wamerican, wbritish and web2 lists
// (306,288 words) and a 2-million-line list made from it (each word, then
// the word followed by "-2" to "-6" until two million lines), by
// dicnum_aut (stream), dicnum_aut_new in memory and in save-RAM mode,
// marisa-build, and OpenFst's fstcompile | fstdeterminize | fstminimize
// over the list written as an acceptor text (one path per word). Each build
// runs in a child process: the time is the child's wall time, peak_rss_mb
// its peak resident size (the largest process of a pipeline).
//
// Look-ups: one million wamerican look-ups, half of them misses, in
// MUL_DIR_4 and AT_TAB_L13 (compiled from the minimal acceptor), a MARISA
// trie and an OpenFst ConstFst walked with its SortedMatcher.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fst/fstlib.h>
#include <marisa.h>

#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_tab_l13.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/mul_dir_4.h"

namespace {

constexpr size_t kLookups = 1000000;
constexpr size_t kBigLines = 2000000;

std::string scratch_dir() {
  static const std::string dir = [] {
    char d[] = "/tmp/bench_dicnum_XXXXXX";
    return std::string(mkdtemp(d));
  }();
  return dir;
}

std::vector<std::string> three_lists() {
  std::set<std::string> all;
  for (const char *path :
       {"/usr/share/dict/american-english", "/usr/share/dict/british-english", "/usr/share/dict/web2"}) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) all.insert(line);
  }
  return {all.begin(), all.end()};
}

std::vector<std::string> big_list() {
  std::vector<std::string> words = three_lists();
  std::vector<std::string> out;
  for (int k = 1; out.size() < kBigLines; ++k)
    for (const std::string &w : words) {
      if (out.size() == kBigLines) break;
      out.push_back(k == 1 ? w : w + "-" + std::to_string(k));
    }
  std::sort(out.begin(), out.end());
  return out;
}

// The list file and OpenFst's acceptor text of it, made once per list.
struct list_files {
  std::string list, fst_text, symbols;
  size_t lines = 0;
};

const list_files &files_of(int which) {
  static list_files made[2];
  list_files &f = made[which];
  if (!f.list.empty()) return f;
  std::vector<std::string> words = which == 0 ? three_lists() : big_list();
  f.lines = words.size();
  f.list = scratch_dir() + (which == 0 ? "/three.txt" : "/big.txt");
  f.fst_text = f.list + ".fst.txt";
  std::ofstream list(f.list), text(f.fst_text);
  // One path per word from state 0 to one final state; label byte + 1.
  uint64_t next = 2;
  for (const std::string &w : words) {
    list << w << '\n';
    uint64_t from = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      uint64_t to = i + 1 == w.size() ? 1 : next++;
      text << from << ' ' << to << ' ' << static_cast<int>(static_cast<unsigned char>(w[i])) + 1 << '\n';
      from = to;
    }
  }
  text << "1\n";
  return f;
}

// Runs the function in a child process: wall seconds and peak RSS (MB).
template <class F>
std::pair<double, double> in_child(F f) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(f());
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0};
  return {seconds, usage.ru_maxrss / 1024.0};
}

std::pair<double, double> shell(const std::string &command) {
  return in_child([&] { return execl("/bin/sh", "sh", "-c", command.c_str(), nullptr) == -1 ? 1 : 0; });
}

void report(benchmark::State &state, std::pair<double, double> run, size_t lines) {
  if (run.first < 0) {
    state.SkipWithError("the build failed");
    return;
  }
  state.SetIterationTime(run.first);
  state.counters["peak_rss_mb"] = run.second;
  state.counters["lines"] = static_cast<double>(lines);
}

// Our builders run in a fresh process too: this program started again with
// "--build KIND LIST" (KIND: stream, memory, save-ram), so that the peak
// size is the build's own and not the benchmark's.
int child_build(const std::string &kind, const char *list) {
  set_no_dicnum_trace(1);
  AT_L13 *aut = nullptr;
  if (kind == "stream") {
    FILE *in = fopen(list, "r");
    if (in == nullptr) return 1;
    aut = dicnum_aut(in, ',', 65536, 2);
    fclose(in);
  } else {
    dicnum_builder *b = init_dicnum_builder();
    set_fixed_type_dicnum_builder(b, 2);
    set_save_ram_dicnum_builder(b, kind == "save-ram");
    if (set_file_dicnum_builder(b, list)) aut = dicnum_aut_new(b);
    rm_dicnum_builder(b, 0);
  }
  return aut != nullptr && aut->nb_states > 0 ? 0 : 1;
}

std::string self_build(const char *kind, const list_files &f) {
  return "/proc/" + std::to_string(getpid()) + "/exe --build " + kind + " " + f.list;
}

void BM_DicnumAut(benchmark::State &state) {
  const list_files &f = files_of(static_cast<int>(state.range(0)));
  for (auto _ : state) report(state, shell(self_build("stream", f)), f.lines);
}

void BM_DicnumAutNew(benchmark::State &state) {
  const list_files &f = files_of(static_cast<int>(state.range(0)));
  const char *kind = state.range(1) != 0 ? "save-ram" : "memory";
  for (auto _ : state) report(state, shell(self_build(kind, f)), f.lines);
}

void BM_MarisaBuild(benchmark::State &state) {
  const list_files &f = files_of(static_cast<int>(state.range(0)));
  for (auto _ : state)
    report(state, shell("marisa-build -o " + f.list + ".marisa " + f.list + " 2>/dev/null"), f.lines);
}

void BM_OpenFstMinimize(benchmark::State &state) {
  const list_files &f = files_of(static_cast<int>(state.range(0)));
  for (auto _ : state)
    report(state,
           shell("fstcompile --acceptor " + f.fst_text + " | fstdeterminize | fstminimize > " + f.list +
                 ".min.fst"),
           f.lines);
}

// --- look-ups ------------------------------------------------------------------

const std::vector<std::string> &word_list() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    std::ifstream in("/usr/share/dict/american-english");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) w.push_back(line);
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    return w;
  }();
  return words;
}

// Half words of the list, half strings that are not.
const std::vector<std::string> &queries() {
  static const std::vector<std::string> q = [] {
    const auto &words = word_list();
    std::vector<std::string> out;
    out.reserve(kLookups);
    std::mt19937 random(42);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    while (out.size() < kLookups) {
      std::string w = words[pick(random)];
      if (out.size() % 2 == 1) {
        w += 'q';
        if (std::binary_search(words.begin(), words.end(), w)) w += 'x';
      }
      out.push_back(w);
    }
    return out;
  }();
  return q;
}

AT_L13 *minimal_acceptor() {
  static AT_L13 *aut = [] {
    AT_L13 *a = init_at_l13(1000);
    add_state_atl13(a);
    for (const std::string &w : word_list()) add_path_tree_atl13(a, 0, w.c_str(), 5);
    gmnm_atl13(a, 1, nullptr, nullptr);
    return a;
  }();
  return aut;
}

double per_word(uint64_t bytes) { return static_cast<double>(bytes) / word_list().size(); }

void finish(benchmark::State &state, size_t found, uint64_t bytes) {
  state.counters["bytes_per_word"] = per_word(bytes);
  state.counters["found"] = static_cast<double>(found / state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * queries().size()));
}

void BM_MulDir4Lookup(benchmark::State &state) {
  FSOBJECT *fso = at_l13_to_fsobject(minimal_acceptor());
  MUL_DIR_4 *mul = fso_to_mul_dir_4(fso, 0);
  const auto &q = queries();
  size_t found = 0;
  for (auto _ : state)
    for (const std::string &s : q) {
      uint32_t base = 0;
      for (unsigned char c : s) {
        base = step_mul_dir_4(mul, base, c);
        if (base == FSO_ABSENT) break;
      }
      found += base != FSO_ABSENT && state_type_mul_dir_4(mul, base) != 0;
      benchmark::DoNotOptimize(found);
    }
  finish(state, found, mem_mul_dir_4(mul));
  rm_mul_dir_4(mul, 0);
  free_fso_surface(&fso);
}

void BM_AtTabL13Lookup(benchmark::State &state) {
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(minimal_acceptor());
  const auto &q = queries();
  size_t found = 0;
  for (auto _ : state)
    for (const std::string &s : q) {
      found += isin_at_tab_l13(s.c_str(), tab) != FSO_ABSENT;
      benchmark::DoNotOptimize(found);
    }
  finish(state, found, 12ull * tab->nb_states + 4ull * tab->nb_cells);
  rm_at_tab_l13(tab, 0);
}

void BM_MarisaLookup(benchmark::State &state) {
  marisa::Keyset keys;
  for (const std::string &w : word_list()) keys.push_back(w.c_str(), w.size());
  marisa::Trie trie;
  trie.build(keys);
  const auto &q = queries();
  size_t found = 0;
  marisa::Agent agent;
  for (auto _ : state)
    for (const std::string &s : q) {
      agent.set_query(s.c_str(), s.size());
      found += trie.lookup(agent);
      benchmark::DoNotOptimize(found);
    }
  finish(state, found, trie.io_size());
}

void BM_OpenFstConstFstLookup(benchmark::State &state) {
  const AT_L13 *aut = minimal_acceptor();
  fst::StdVectorFst v;
  for (uint32_t s = 0; s < aut->nb_states; ++s) v.AddState();
  v.SetStart(0);
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    if (aut->state[s].type != 0) v.SetFinal(s, fst::TropicalWeight::One());
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next) {
      uint32_t val = cell_at_l13_of(aut, n)->value;
      int label = static_cast<int>(cel_g_13(val)) + 1;
      v.AddArc(s, fst::StdArc(label, label, fst::TropicalWeight::One(), static_cast<int>(cel_d_13(val))));
    }
  }
  fst::ArcSort(&v, fst::ILabelCompare<fst::StdArc>());
  fst::StdConstFst f(v);
  fst::SortedMatcher<fst::StdConstFst> matcher(f, fst::MATCH_INPUT);
  const auto &q = queries();
  size_t found = 0;
  for (auto _ : state)
    for (const std::string &s : q) {
      int st = f.Start();
      bool ok = true;
      for (unsigned char c : s) {
        matcher.SetState(st);
        if (!matcher.Find(static_cast<int>(c) + 1)) {
          ok = false;
          break;
        }
        st = matcher.Value().nextstate;
      }
      if (ok && f.Final(st) != fst::StdArc::Weight::Zero()) ++found;
      benchmark::DoNotOptimize(found);
    }
  std::ostringstream image;
  f.Write(image, fst::FstWriteOptions());
  finish(state, found, image.str().size());
}

// Lists: 0 the three Debian lists, 1 the 2-million-line list.
BENCHMARK(BM_DicnumAut)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DicnumAutNew)
    ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarisaBuild)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFstMinimize)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MulDir4Lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtTabL13Lookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarisaLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFstConstFstLookup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--build") return child_build(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
