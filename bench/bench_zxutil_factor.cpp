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
// The dense SVD alone (zsvd, all n triplets) beside LAPACK's dgesdd (thin
// U and V^T) on the same matrix: a random 5,000 x 800 matrix at 5%
// density, and the sample's weighted matrix as a dense 12,815 x 2,174
// array. Counters: seconds, extra_MiB (the peak resident size the call
// adds over the arrays it is given) and, on the second of the pair, the
// largest relative difference of the first 100 singular values and the
// largest difference of all over the largest value.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zxutil/zx_dense_svd.h"

extern "C" void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda,
                        double *s, double *u, const int *ldu, double *vt, const int *ldvt,
                        double *work, const int *lwork, int *iwork, int *info);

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

// --- The dense SVD alone --------------------------------------------------

struct DenseMatrix {
  int64_t m = 0, n = 0;
  std::vector<double> rows;  // row by row
  std::vector<double> zsvdValues, lapackValues;
};

DenseMatrix randomMatrix() {
  DenseMatrix d;
  d.m = 5000;
  d.n = 800;
  d.rows.assign(static_cast<size_t>(d.m * d.n), 0.0);
  std::mt19937_64 g(18);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (double &x : d.rows)
    if (u(g) < 0.05) x = u(g);
  return d;
}

DenseMatrix sampleMatrix() {
  DenseMatrix d;
  const fs::path file = denseWork() / "wout.bin";
  python({"dense", (denseWork() / "work.db").string(), file.string()});
  std::ifstream in(file, std::ios::binary);
  int64_t dims[2] = {0, 0};
  in.read(reinterpret_cast<char *>(dims), sizeof dims);  // little-endian, as the peer writes
  d.m = dims[0];
  d.n = dims[1];
  d.rows.resize(static_cast<size_t>(d.m * d.n));
  in.read(reinterpret_cast<char *>(d.rows.data()), static_cast<std::streamsize>(d.rows.size() * sizeof(double)));
  if (!in) std::abort();
  return d;
}

DenseMatrix &dense(int64_t which) {
  static std::map<int64_t, DenseMatrix> cache;
  auto it = cache.find(which);
  if (it == cache.end()) it = cache.emplace(which, which ? sampleMatrix() : randomMatrix()).first;
  return it->second;
}

// Peak resident size since the last reset, in KiB (VmHWM); writing 5 to
// clear_refs sets it back to the current size.
long peakKiB(bool reset) {
  if (reset) std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
long currentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Largest relative difference of the first `count` values, and largest
// difference of all of them over the largest value (the measure for values
// near 0, which a rank-deficient matrix has).
double maxRelDiff(const std::vector<double> &a, const std::vector<double> &b, size_t count) {
  double worst = 0;
  for (size_t i = 0; i < count && i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::fabs(a[i] - b[i]) / std::max(std::fabs(b[i]), 1e-300));
  return worst;
}
double maxDiffOverTop(const std::vector<double> &a, const std::vector<double> &b) {
  double worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return b.empty() ? 0.0 : worst / std::max(b[0], 1e-300);
}
void compareValues(benchmark::State &state, const std::vector<double> &ours, const std::vector<double> &lapack) {
  state.counters["rel_diff_top100"] = maxRelDiff(ours, lapack, std::min<size_t>(100, lapack.size()));
  state.counters["diff_over_s0"] = maxDiffOverTop(ours, lapack);
}

// Times one call and the resident size it adds; false when it failed.
template <typename Call>
bool measured(benchmark::State &state, Call call) {
  const long base = currentKiB();
  peakKiB(true);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = call();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return false;
  state.SetIterationTime(seconds);
  state.counters["seconds"] = seconds;
  state.counters["extra_MiB"] = static_cast<double>(peakKiB(false) - base) / 1024.0;
  return true;
}

void BM_Zsvd(benchmark::State &state) {
  DenseMatrix &d = dense(state.range(0));
  std::vector<double> a(d.rows.size()), v(static_cast<size_t>(d.n * d.n)), s(d.n), work(d.n);
  for (auto _ : state) {
    std::copy(d.rows.begin(), d.rows.end(), a.begin());
    if (!measured(state, [&] { return zsvd(d.m, d.n, a.data(), v.data(), s.data(), work.data()) == 0; })) {
      state.SkipWithError("zsvd failed");
      return;
    }
  }
  d.zsvdValues = s;
  state.counters["rows"] = static_cast<double>(d.m);
  state.counters["columns"] = static_cast<double>(d.n);
  if (!d.lapackValues.empty()) compareValues(state, s, d.lapackValues);
}

void BM_Dgesdd(benchmark::State &state) {
  DenseMatrix &d = dense(state.range(0));
  const int m = static_cast<int>(d.m), n = static_cast<int>(d.n), mn = std::min(m, n);
  std::vector<double> a(d.rows.size()), s(mn), u(static_cast<size_t>(m) * mn), vt(static_cast<size_t>(mn) * n);
  for (auto _ : state) {
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) a[static_cast<size_t>(j) * m + i] = d.rows[static_cast<size_t>(i) * n + j];
    // The workspace is taken in the timed call, as a caller would.
    const bool ok = measured(state, [&] {
      std::vector<int> iwork(8 * static_cast<size_t>(mn));
      int lwork = -1, info = 0, ldvt = mn;
      double q = 0;
      dgesdd_("S", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &ldvt, &q, &lwork, iwork.data(), &info);
      lwork = static_cast<int>(q);
      std::vector<double> w(static_cast<size_t>(lwork));
      dgesdd_("S", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &ldvt, w.data(), &lwork, iwork.data(),
              &info);
      return info == 0;
    });
    if (!ok) {
      state.SkipWithError("dgesdd failed");
      return;
    }
  }
  d.lapackValues = s;
  if (!d.zsvdValues.empty()) compareValues(state, d.zsvdValues, s);
}

// Argument 0: the random 5,000 x 800 matrix; 1: the sample's matrix.
BENCHMARK(BM_Dgesdd)->ArgName("sample")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Zsvd)->ArgName("sample")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
