// ZXUTIL's factorisation step beside scikit-learn's TruncatedSVD (arpack and
// randomized) and gensim's LsiModel, on the same weighted matrix:
//  - Sparse: FACTOR TYPE=SPSVD K=100 on the fortunes (LEXORINE's KEY and
//    OUT, ENTROPY and LOG weighting) with OUT repeated to 200,000
//    documents.
//  - Dense: FACTOR TYPE=ZSVD K=100 on a sample of about 2,000 fortunes.
// `quv` runs as a child process; its time is the step's "Factorization"
// line (TIME$), its memory the child's peak resident size. The peers
// (bench/zxutil_peer.py factor) read the weighted matrix that OUTPUT OUT=
// wrote into the same library and time the fit alone; TruncatedSVD arpack
// with tol 0 is the reference of every error (largest relative error of
// the 100 singular values). Counters: seconds, peak_MiB, rel_error and,
// for the randomized peers, the iterations that reach 1e-6.
// The set-up (LEXORINE, growing OUT, the weighted matrix) runs once, a few
// minutes, in folders under the temporary directory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kPython[] = "/usr/bin/python3";
constexpr int kFactors = 100;

fs::path self() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}
std::string quvProgram() { return (self() / ".." / "root" / "bin" / "quv").lexically_normal().string(); }
std::string sourceDir() { return QUV_BENCH_SOURCE_DIR; }

struct ChildRun {
  std::string output;  // standard output and error together
  double peakMiB = 0;
  int status = -1;
};

// Runs a program (no shell, so that the peak size is the program's own).
ChildRun runChild(const std::vector<std::string> &args) {
  ChildRun r;
  int fds[2];
  if (::pipe(fds) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  struct rusage ru {};
  ::wait4(pid, &r.status, 0, &ru);
  r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  return r;
}

ChildRun quv(const fs::path &work, const std::string &program) {
  const fs::path file = work / "p.quv";
  std::ofstream(file) << program;
  ChildRun r = runChild({quvProgram(), "--work", work.string(), file.string()});
  if (r.status != 0) {
    std::fprintf(stderr, "quv failed:\n%s\n", r.output.c_str());
    std::abort();
  }
  return r;
}

ChildRun python(const std::vector<std::string> &args) {
  std::vector<std::string> all{kPython, sourceDir() + "/bench/zxutil_peer.py"};
  all.insert(all.end(), args.begin(), args.end());
  ChildRun r = runChild(all);
  if (r.status != 0) {
    std::fprintf(stderr, "zxutil_peer.py failed:\n%s\n", r.output.c_str());
    std::abort();
  }
  return r;
}

const char kWeights[] = "weight termwgt=entropy cellwgt=log;";

// A library with LEXORINE's KEY and OUT of every `step`-th fortune, OUT
// grown to `documents` documents when that is above 0, and the weighted
// matrix WOUT that ZXUTIL factorises.
fs::path prepare(const std::string &name, int step, int documents) {
  const fs::path d = fs::temp_directory_path() / ("zxufactor_" + name + std::to_string(::getpid()));
  fs::create_directories(d);
  const std::string csv = (d / "f.csv").string();
  const std::string cmd = std::string(kPython) + " " + sourceDir() + "/tests/zxutil/fortunes_subset.py " +
                          sourceDir() + "/examples " + csv + " " + std::to_string(step);
  if (std::system(cmd.c_str()) != 0) std::abort();
  quv(d, "proc import datafile=\"" + csv + "\" out=work.docs dbms=csv; run;\n"
         "proc lexorine data=work.docs out=work.out key=work.key; var text _document_; run;\n");
  if (documents > 0) python({"growdocs", (d / "work.db").string(), std::to_string(documents)});
  quv(d, std::string("proc zxutil key=work.key data=work.out; control init release; ") + kWeights +
             " output out=work.wout; run;\n");
  return d;
}

const fs::path &sparseWork() {
  static const fs::path d = prepare("sparse", 1, 200000);
  return d;
}
const fs::path &denseWork() {
  static const fs::path d = prepare("dense", 7, 0);
  return d;
}
const fs::path &work(int64_t which) { return which ? denseWork() : sparseWork(); }

void BM_Zxutil(benchmark::State &state) {
  const fs::path &d = work(state.range(0));
  const std::string type = state.range(0) ? "zsvd" : "spsvd";
  const std::string program = std::string("proc zxutil key=work.key data=work.out TIME$; control init release; ") +
                              kWeights + " factor type=" + type + " k=" + std::to_string(kFactors) +
                              " s=work.s; run;\n";
  for (auto _ : state) {
    ChildRun r = quv(d, program);
    const std::string marker = "Factorization: ";
    const size_t at = r.output.find(marker);
    if (at == std::string::npos) {
      state.SkipWithError("no Factorization line");
      return;
    }
    // Sampled documents would make another matrix: say so.
    if (r.output.find("documents are sampled") != std::string::npos) state.counters["sampled"] = 1;
    const double seconds = std::atof(r.output.c_str() + at + marker.size());
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["peak_MiB"] = r.peakMiB;
  }
  std::istringstream in(python({"factor", (d / "work.db").string(), std::to_string(kFactors), "ours"}).output);
  double seconds, peak, error;
  in >> seconds >> peak >> error;
  state.counters["rel_error"] = error;
}

void peer(benchmark::State &state, const char *method) {
  const fs::path &d = work(state.range(0));
  for (auto _ : state) {
    std::istringstream in(python({"factor", (d / "work.db").string(), std::to_string(kFactors), method}).output);
    double seconds = 0, peak = 0, error = 0, iterations = 0;
    in >> seconds >> peak >> error >> iterations;
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["peak_MiB"] = peak;
    state.counters["rel_error"] = error;
    if (iterations > 0) state.counters["iterations"] = iterations;
  }
}

void BM_ArpackReference(benchmark::State &state) { peer(state, "arpack0"); }
void BM_ArpackTol1e6(benchmark::State &state) { peer(state, "arpack"); }
void BM_Randomized(benchmark::State &state) { peer(state, "randomized"); }
void BM_GensimLsi(benchmark::State &state) { peer(state, "gensim"); }

// Argument 0: the 200,000-document matrix; 1: the 2,000-document sample.
// The reference runs first: every error is measured against it.
#define ZXU_FACTOR_BENCH(fn)                                                                   \
  BENCHMARK(fn)->ArgName("dense")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(  \
      benchmark::kSecond)
ZXU_FACTOR_BENCH(BM_ArpackReference);
ZXU_FACTOR_BENCH(BM_Zxutil);
ZXU_FACTOR_BENCH(BM_ArpackTol1e6);
ZXU_FACTOR_BENCH(BM_Randomized);
ZXU_FACTOR_BENCH(BM_GensimLsi);

}  // namespace

BENCHMARK_MAIN();
