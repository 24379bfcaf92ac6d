// The numerical core beside its references: the sparse Lanczos SVD against
// ARPACK (symmetric mode on the same B = A Aᵀ operator, same basis size,
// same start vector) and the dense SVD against LAPACK's dgesdd.
//
// Counters:
//   restarts   ours: the restart count the method reports with 710/5;
//              ARPACK: iparam(3), its implicit-restart iterations
//   op_applies applications of B (each one is two passes over the cells)
//   peak_MB    highest heap in use during one solve above what was in use
//              when it began, from this program's own allocation counter
//              (operator new and the host pools go through it; ARPACK
//              allocates nothing itself, its work arrays are made here).
//              The input matrix and the output arrays are made beforehand
//              and are not in it.
//   rel_resid  max over the k pairs of ‖B v − θ v‖ / θ, recomputed after the
//              run from the vectors returned: with u = Aᵀv / s this is
//              ‖A u − s v‖ / s. Ours has V's entries below 1e-8 set to 0
//              (the layout asks for it), which sets a floor of about 1e-8.
//   rel_diff   max over the k values of |s_ours − s_ref| / s_ref
//
// ARPACK's test is relative (‖r‖ ≤ tol'·θ); ours is ‖r‖ ≤ max(tol·min(1, θ),
// 100 ε θ₁), absolute for the values above 1 as here, so ARPACK is given
// tol' = tol / θ₁: no pair is held to a looser bound than ours is. With a
// second argument of 1 it gets tol' = tol / θ_k instead: the same bound as
// ours for the k-th pair and looser ones above it.
//
// Ours here runs through the operator form, on the document side as ARPACK
// does; zxlsplanc itself would take the term side of these matrices.
#include <arpack/arpack.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <memory>
#include <new>
#include <vector>

#include <malloc.h>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "host/host.h"
#include "zxutil/zx_dense_svd.h"
#include "zxutil/zx_lanczos.h"

extern "C" void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda,
                        double *s, double *u, const int *ldu, double *vt, const int *ldvt,
                        double *work, const int *lwork, int *iwork, int *info);

// ---------------------------------------------------------------------------
// Heap counter: sizes come from the allocator itself (malloc_usable_size),
// so blocks need no header of ours.
namespace {

std::atomic<int64_t> gLive{0}, gPeak{0};

void *countedAlloc(size_t size, bool zero) {
  void *p = zero ? std::calloc(1, size) : std::malloc(size);
  if (!p) return nullptr;
  const auto used = static_cast<int64_t>(malloc_usable_size(p));
  int64_t now = gLive.fetch_add(used) + used;
  int64_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

// The replaced global operators below hand malloc'ed blocks back to free,
// which GCC cannot see through once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void countedFree(void *p) {
  if (!p) return;
  gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}

// Peak heap above the level at construction.
struct HeapWatch {
  int64_t base;
  HeapWatch() : base(gLive.load()) { gPeak.store(base); }
  double peakMB() const { return static_cast<double>(gPeak.load() - base) / (1024.0 * 1024.0); }
};

}  // namespace

void *operator new(size_t size) {
  if (void *p = countedAlloc(size, false)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t size) {
  if (void *p = countedAlloc(size, false)) return p;
  throw std::bad_alloc();
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  return countedAlloc(size, false);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return countedAlloc(size, false);
}
void operator delete(void *p) noexcept { countedFree(p); }
void operator delete[](void *p) noexcept { countedFree(p); }
void operator delete(void *p, size_t) noexcept { countedFree(p); }
void operator delete[](void *p, size_t) noexcept { countedFree(p); }

namespace {

// ---------------------------------------------------------------------------
// The host the routines need: pools on the counted heap, and the integer
// inserts of the method's messages.
class BenchHost {
 public:
  BenchHost() {
    self() = this;
    table_.size = sizeof table_;
    table_.version = QUV_HOST_TABLE_VERSION;
    table_.vpmlog = [](int32_t set, int32_t number, va_list ap) -> int32_t {
      if (set == 710 &&
          (number == 5 || number == 7 || number == 30 || number == 54 || number == 60))
        self()->inserts[number] = va_arg(ap, int);
      return 0;
    };
    table_.step_exit = [](int32_t code, int32_t) {
      std::fprintf(stderr, "step ended with %d\n", code);
      std::abort();
    };
    table_.pool_create = [](const char *, size_t, int32_t, int32_t) -> quv_pool * {
      auto *p = new Pool;
      self()->pools.push_back(p);
      return reinterpret_cast<quv_pool *>(p);
    };
    table_.pool_alloc = [](quv_pool *pool, size_t size, int32_t flags) -> void * {
      void *b = countedAlloc(size ? size : 1, flags & QUV_ALLOC_ZERO);
      if (b) reinterpret_cast<Pool *>(pool)->blocks.push_back(b);
      return b;
    };
    table_.pool_free = [](quv_pool *pool, void *b) {
      auto &v = reinterpret_cast<Pool *>(pool)->blocks;
      auto it = std::find(v.begin(), v.end(), b);
      if (it == v.end()) return;
      countedFree(b);
      v.erase(it);
    };
    table_.pool_delete = [](quv_pool *pool) {
      auto *p = reinterpret_cast<Pool *>(pool);
      for (void *b : p->blocks) countedFree(b);
      auto &all = self()->pools;
      all.erase(std::find(all.begin(), all.end(), p));
      delete p;
    };
    anchor_ = {QUV_ANCHOR_MAGIC, 1, &table_, nullptr, nullptr};
    quv_host_attach(&anchor_, &anchor_);
  }
  int insert(int number) const {
    auto it = inserts.find(number);
    return it == inserts.end() ? -1 : it->second;
  }
  std::map<int, int> inserts;

 private:
  struct Pool {
    std::vector<void *> blocks;
  };
  static BenchHost *&self() {
    static BenchHost *h = nullptr;
    return h;
  }
  std::vector<Pool *> pools;
  quv_host_table table_{};
  quv_anchor anchor_{};
};

BenchHost &host() {
  static BenchHost h;
  return h;
}

// ---------------------------------------------------------------------------
// Test matrices. A deterministic generator so every run and both sides see
// the same cells.
struct Rng {
  uint64_t s;
  uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1DULL;
  }
  double uniform() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }  // (0, 1)
};

// m term rows x n document columns in the sparse layout. Row r holds about
// c (r+1)^-0.6 cells (term frequencies falling off as in text), at random
// columns, with values (0.5 + u) times a per-column weight in [0.5, 1.5].
// The row sizes give the top singular values a steady decay, so the leading
// ones are separated.
struct SparseCase {
  int64_t m, n;
  std::vector<lanczosEntry> entries;
  std::vector<int64_t> counts;
};

SparseCase makeSparse(int64_t m, int64_t n, int64_t nnz, uint64_t seed) {
  SparseCase a{m, n, {}, std::vector<int64_t>(m, 0)};
  double total = 0;
  for (int64_t r = 0; r < m; ++r) total += std::pow(r + 1.0, -0.6);
  const double c = static_cast<double>(nnz) / total;
  Rng g{seed};
  std::vector<double> colWeight(n);
  for (double &w : colWeight) w = 0.5 + g.uniform();
  a.entries.reserve(static_cast<size_t>(nnz * 1.05));
  for (int64_t r = 0; r < m; ++r) {
    // Bernoulli choice of each column, walked by geometric gaps.
    const double p = std::min(0.5, std::max(3.0, c * std::pow(r + 1.0, -0.6)) / n);
    const double lq = std::log1p(-p);
    for (int64_t col = static_cast<int64_t>(std::log(g.uniform()) / lq); col < n;
         col += 1 + static_cast<int64_t>(std::log(g.uniform()) / lq)) {
      a.entries.push_back({col, (0.5 + g.uniform()) * colWeight[col]});
      ++a.counts[r];
    }
  }
  return a;
}

// A case as the benchmarks share it: made once, with the results of both
// sides kept for the comparisons.
struct LanczosCase {
  SparseCase a;
  zxSparseMatrix sm;
  int32_t k, p;              // as the method settles them
  std::vector<double> ours;  // singular values of our last run
  std::vector<double> ref;   // of ARPACK's last run (strict tolerance)
};

struct Counting {
  zxLanczosOperator inner;
  int64_t applies = 0;
  static void apply(void *ctx, const double *x, double *y, double *z) {
    auto *c = static_cast<Counting *>(ctx);
    ++c->applies;
    c->inner.apply(c->inner.context, x, y, z);
  }
};

constexpr double kTol = 1e-6;  // the method's default tolerance

LanczosCase &lanczosCase(int which) {
  static std::unique_ptr<LanczosCase> cases[3];
  static const struct {
    int64_t m, n, nnz;
    int32_t k;
  } shapes[3] = {
      {50000, 100000, 5000000, 100}, {10000, 20000, 1000000, 50}, {2000, 4000, 100000, 20}};
  if (!cases[which]) {
    host();
    auto c = std::make_unique<LanczosCase>();
    c->a = makeSparse(shapes[which].m, shapes[which].n, shapes[which].nnz,
                      0x9E3779B97F4A7C15ULL + which);
    c->sm = {c->a.entries.data(), c->a.counts.data(), static_cast<int64_t>(c->a.entries.size()),
             c->a.m};
    c->k = shapes[which].k;
    c->p = 0;
    setPK(&c->p, &c->k, c->a.m, c->a.n);
    cases[which] = std::move(c);
  }
  return *cases[which];
}

// max over pairs of ‖B v − θ v‖ / θ; V holds n rows of `stride` values,
// pair j in column j.
double maxResidual(LanczosCase &c, const double *V, int64_t stride, const double *theta, int k) {
  const int64_t n = c.a.n;
  std::vector<double> v(n), bv(n), z(c.a.m);
  double worst = 0;
  for (int j = 0; j < k; ++j) {
    for (int64_t i = 0; i < n; ++i) v[i] = V[i * stride + j];
    std::fill(bv.begin(), bv.end(), 0.0);
    spATA(c.sm.entries, c.sm.counts, v.data(), bv.data(), z.data(), c.sm.count, c.sm.m);
    double r = 0;
    for (int64_t i = 0; i < n; ++i) r += (bv[i] - theta[j] * v[i]) * (bv[i] - theta[j] * v[i]);
    worst = std::max(worst, std::sqrt(r) / theta[j]);
  }
  return worst;
}

double maxRelDiff(const std::vector<double> &a, const std::vector<double> &b) {
  double d = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    d = std::max(d, std::fabs(a[i] - b[i]) / b[i]);
  return d;
}

void caseCounters(benchmark::State &state, const LanczosCase &c) {
  state.counters["nnz"] = static_cast<double>(c.sm.count);
  state.counters["k"] = c.k;
  state.counters["basis"] = c.k + c.p;
}

// ---------------------------------------------------------------------------
void BM_lanczos_ours(benchmark::State &state) {
  LanczosCase &c = lanczosCase(static_cast<int>(state.range(0)));
  const int64_t n = c.a.n;
  std::vector<double> V(n * c.k), S(c.k);
  int32_t k = 0, p = 0;
  double peak = 0;
  int64_t applies = 0;
  for (auto _ : state) {
    k = c.k;
    p = c.p;
    std::fill(S.begin(), S.end(), 0.0);
    Counting op{zxSparseOperator(&c.sm, n)};
    zxLanczosOperator counted{&op, Counting::apply, n, c.a.m};
    HeapWatch watch;
    int32_t rc = zxlsplancOp(counted, c.a.m, V.data(), kTol, S.data(), &k, &p);
    peak = watch.peakMB();
    applies = op.applies;
    if (rc != 0 || k != c.k) {
      state.SkipWithError("the method did not finish");
      return;
    }
    benchmark::DoNotOptimize(V.data());
  }
  c.ours = S;
  std::vector<double> theta(k);
  for (int j = 0; j < k; ++j) theta[j] = S[j] * S[j];
  caseCounters(state, c);
  state.counters["restarts"] = host().insert(5);
  state.counters["op_applies"] = static_cast<double>(applies);
  state.counters["peak_MB"] = peak;
  state.counters["rel_resid"] = maxResidual(c, V.data(), k, theta.data(), k);
  if (!c.ref.empty()) state.counters["rel_diff"] = maxRelDiff(c.ours, c.ref);
}

// ARPACK on the same operator: nev = k, ncv = k + p (our basis size), the
// start vector ours uses (all ones), exact shifts, vectors formed.
void BM_lanczos_arpack(benchmark::State &state) {
  LanczosCase &c = lanczosCase(static_cast<int>(state.range(0)));
  const bool kth = state.range(1) != 0;
  if (c.ours.empty()) {
    // The tolerance needs θ₁ and θ_k: one run of ours first.
    std::vector<double> V(c.a.n * c.k), S(c.k);
    int32_t k = c.k, p = c.p;
    zxlsplanc(c.sm.entries, c.sm.count, c.sm.counts, c.a.m, c.a.n, V.data(), kTol, S.data(), &k,
              &p);
    c.ours = S;
  }
  const double theta = kth ? c.ours[c.k - 1] * c.ours[c.k - 1] : c.ours[0] * c.ours[0];
  const double tol = kTol / theta;
  const a_int n = c.a.n, nev = c.k, ncv = c.k + c.p;
  std::vector<double> z(n * nev), d(nev);  // outputs
  a_int iparam[11] = {0}, ipntr[11] = {0}, info = 0;
  double peak = 0;
  for (auto _ : state) {
    HeapWatch watch;
    std::vector<double> resid(n, 1.0), v(n * ncv), workd(3 * n), workl(ncv * (ncv + 8)),
        scratch(c.a.m);
    std::vector<a_int> select(ncv);
    Counting op{zxSparseOperator(&c.sm, n)};
    std::fill(std::begin(iparam), std::end(iparam), 0);
    iparam[0] = 1;     // exact shifts
    iparam[2] = 3000;  // restart limit
    iparam[6] = 1;     // mode: B x = λ x
    a_int ido = 0;
    info = 1;  // resid holds the start vector
    for (;;) {
      dsaupd_c(&ido, "I", n, "LA", nev, tol, resid.data(), ncv, v.data(), n, iparam, ipntr,
               workd.data(), workl.data(), static_cast<a_int>(workl.size()), &info);
      if (ido != 1 && ido != -1) break;
      double *y = &workd[ipntr[1] - 1];
      std::fill(y, y + n, 0.0);
      Counting::apply(&op, &workd[ipntr[0] - 1], y, scratch.data());
    }
    if (info != 0) {
      state.SkipWithError("dsaupd failed");
      return;
    }
    dseupd_c(1, "A", select.data(), d.data(), z.data(), n, 0.0, "I", n, "LA", nev, tol,
             resid.data(), ncv, v.data(), n, iparam, ipntr, workd.data(), workl.data(),
             static_cast<a_int>(workl.size()), &info);
    if (info != 0) {
      state.SkipWithError("dseupd failed");
      return;
    }
    peak = watch.peakMB();
    benchmark::DoNotOptimize(z.data());
  }
  // ARPACK returns the values ascending: largest first for the comparisons.
  std::vector<double> values(nev), thetaDesc(nev), Vdesc(static_cast<size_t>(n) * nev);
  for (a_int j = 0; j < nev; ++j) {
    thetaDesc[j] = d[nev - 1 - j];
    values[j] = std::sqrt(std::max(0.0, thetaDesc[j]));
    for (a_int i = 0; i < n; ++i) Vdesc[i * nev + j] = z[(nev - 1 - j) * n + i];
  }
  if (!kth) c.ref = values;
  caseCounters(state, c);
  state.counters["tol"] = tol;
  state.counters["restarts"] = static_cast<double>(iparam[2]);
  state.counters["op_applies"] = static_cast<double>(iparam[8]);
  state.counters["peak_MB"] = peak;
  state.counters["rel_resid"] =
      maxResidual(c, Vdesc.data(), nev, thetaDesc.data(), static_cast<int>(nev));
  state.counters["rel_diff"] = maxRelDiff(c.ours, values);
}

// Case 0: 50,000 x 100,000, 5M cells, k = 100 (the goal case; one
// iteration, each side runs for tens of seconds). Case 1: 10,000 x 20,000,
// 1M cells, k = 50. Case 2: 2,000 x 4,000, 100k cells, k = 20 (small enough
// for a profiler).
BENCHMARK(BM_lanczos_ours)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_lanczos_arpack)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_lanczos_ours)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_lanczos_arpack)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_lanczos_ours)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_lanczos_arpack)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---------------------------------------------------------------------------
// Real term-document matrices: the fortunes collection (Debian's fortunes
// package), tokenised into lower-case ASCII words of two letters or more, in
// two shapes:
//   terms  : 954 documents of 16 consecutive fortunes each, every word found
//            in two of them or more (about 15,000 terms): terms >> documents
//   lines  : every line with a kept word is a document (about 52,000), the
//            words found in 20 lines or more (about 2,200): documents >> terms
// and two weightings:
//   logent : log(1 + tf) x (1 + sum_j p_j log p_j / log N), p_j = tf_j / gf
//   tfidf  : tf x log(N / df), each document scaled to unit length
// Ours (zxlsplanc, which runs on the smaller of the two operators) beside
// scipy's svds (ARPACK) run by /usr/bin/python3 on the same matrix, one
// thread each. svds gets the tolerance that holds every pair to a bound no
// looser than ours: ours accepts a pair when ‖B v − θ v‖ ≤ max(tol min(1, θ),
// 100 ε θ₁); ARPACK when ‖r‖ ≤ tol_e θ, and svds squares its tol, so
// tol_svds = sqrt(min over pairs of our bound / θ). Counters:
//   rel_resid  max over pairs of ‖Mᵀu − s v‖ / s with u = M v / s, i.e.
//              ‖MᵀM v − s² v‖ / s² (ours after the zeroing of V's entries
//              below 1e-8, which the layout asks for)
//   rel_diff   max over pairs of |s_ours − s_svds| / s_svds
//   ratio      our time over svds's (in the svds rows)
namespace fortunes_bench {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> readCollection() {
  const char *env = std::getenv("FORTUNES_DIR");
  const fs::path dir = env ? env : "/usr/share/games/fortunes";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec))
    if (!e.is_symlink() && e.is_regular_file() && e.path().extension() != ".dat" &&
        e.path().extension() != ".u8")
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::string>> out;
  for (const fs::path &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
      if (line == "%") {
        if (!lines.empty()) out.push_back(std::move(lines));
        lines.clear();
      } else {
        lines.push_back(line);
      }
    }
    if (!lines.empty()) out.push_back(std::move(lines));
  }
  return out;
}

std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> out;
  std::string w;
  for (char ch : text + " ") {
    const char c = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    if (c >= 'a' && c <= 'z') {
      w += c;
      continue;
    }
    if (w.size() >= 2) out.push_back(w);
    w.clear();
  }
  return out;
}

struct TextMatrix {
  std::string name;
  int64_t m = 0, n = 0;
  std::vector<lanczosEntry> entries;  // by term row
  std::vector<int64_t> counts;
  zxSparseMatrix sm{};
  int32_t k = 100;
  std::vector<double> ours;  // singular values of our run
  double oursSeconds = 0;
  double tightSeconds = 0;  // with SVDTOL=1e-10
  double svdsTol = 0;
};

// Documents as word lists -> weighted matrix in the sparse layout.
void build(TextMatrix &t, const std::vector<std::vector<std::string>> &docsIn, int minDf, bool tfidf) {
  std::map<std::string, int64_t> df;
  for (const auto &d : docsIn) {
    std::vector<std::string> u = d;
    std::sort(u.begin(), u.end());
    u.erase(std::unique(u.begin(), u.end()), u.end());
    for (const auto &w : u) ++df[w];
  }
  std::map<std::string, int64_t> termId;
  for (const auto &[w, f] : df)
    if (f >= minDf) termId.emplace(w, static_cast<int64_t>(termId.size()));
  // tf per (term, document), documents without a kept word left out.
  std::vector<std::vector<std::pair<int64_t, double>>> rows(termId.size());
  int64_t n = 0;
  for (const auto &d : docsIn) {
    std::map<int64_t, double> tf;
    for (const auto &w : d) {
      auto it = termId.find(w);
      if (it != termId.end()) tf[it->second] += 1.0;
    }
    if (tf.empty()) continue;
    for (const auto &[term, f] : tf) rows[term].push_back({n, f});
    ++n;
  }
  const double N = static_cast<double>(n);
  std::vector<double> colNorm(n, 0.0);
  for (auto &row : rows) {
    if (tfidf) {
      const double idf = std::log(N / static_cast<double>(row.size()));
      for (auto &[doc, v] : row) v *= idf;
    } else {
      double gf = 0, ent = 0;
      for (const auto &[doc, v] : row) gf += v;
      for (const auto &[doc, v] : row) ent += (v / gf) * std::log(v / gf);
      const double g = 1.0 + ent / std::log(N);
      for (auto &[doc, v] : row) v = std::log1p(v) * g;
    }
    for (const auto &[doc, v] : row) colNorm[doc] += v * v;
  }
  t.m = static_cast<int64_t>(rows.size());
  t.n = n;
  for (const auto &row : rows) {
    int64_t c = 0;
    for (const auto &[doc, v0] : row) {
      const double v = tfidf && colNorm[doc] > 0 ? v0 / std::sqrt(colNorm[doc]) : v0;
      if (v == 0.0) continue;
      t.entries.push_back({doc, v});
      ++c;
    }
    t.counts.push_back(c);
  }
  t.sm = {t.entries.data(), t.counts.data(), static_cast<int64_t>(t.entries.size()), t.m};
}

constexpr const char *kNames[4] = {"terms_logent", "terms_tfidf", "lines_logent", "lines_tfidf"};

TextMatrix &textMatrix(int which) {
  static std::unique_ptr<TextMatrix> made[4];
  if (made[which]) return *made[which];
  host();
  static const std::vector<std::vector<std::string>> collection = readCollection();
  auto t = std::make_unique<TextMatrix>();
  t->name = kNames[which];
  std::vector<std::vector<std::string>> docs;
  const bool lines = which >= 2;
  if (lines) {
    for (const auto &f : collection)
      for (const auto &l : f) docs.push_back(words(l));
  } else {
    for (size_t i = 0; i < collection.size(); i += 16) {
      std::vector<std::string> d;
      for (size_t j = i; j < std::min(collection.size(), i + 16); ++j)
        for (const auto &l : collection[j])
          for (auto &w : words(l)) d.push_back(std::move(w));
      docs.push_back(std::move(d));
    }
  }
  build(*t, docs, lines ? 20 : 2, which % 2 == 1);
  made[which] = std::move(t);
  return *made[which];
}

// max over the k columns of V (n rows of k) of ‖MᵀM v − s² v‖ / s².
double maxRelResidual(const TextMatrix &t, const std::vector<double> &V, const std::vector<double> &S, int k) {
  std::vector<double> v(t.n), bv(t.n), z(t.m);
  double worst = 0;
  for (int j = 0; j < k; ++j) {
    for (int64_t i = 0; i < t.n; ++i) v[i] = V[i * k + j];
    std::fill(bv.begin(), bv.end(), 0.0);
    spATA(t.sm.entries, t.sm.counts, v.data(), bv.data(), z.data(), t.sm.count, t.sm.m);
    const double th = S[j] * S[j];
    double r = 0;
    for (int64_t i = 0; i < t.n; ++i) r += (bv[i] - th * v[i]) * (bv[i] - th * v[i]);
    worst = std::max(worst, std::sqrt(r) / th);
  }
  return worst;
}

void textCounters(benchmark::State &state, const TextMatrix &t) {
  state.counters["m_terms"] = static_cast<double>(t.m);
  state.counters["n_docs"] = static_cast<double>(t.n);
  state.counters["nnz"] = static_cast<double>(t.sm.count);
  state.counters["k"] = t.k;
}

// range(0): the matrix; range(1): 0 for zxlsplanc with the default
// tolerance, 1 to force the document side (the operator form), 2 for
// zxlsplanc with SVDTOL=1e-10 (residuals as small as svds's).
constexpr double kTightTol = 1e-10;

void BM_text_ours(benchmark::State &state) {
  TextMatrix &t = textMatrix(static_cast<int>(state.range(0)));
  const bool docSide = state.range(1) == 1, tight = state.range(1) == 2;
  const double tol = tight ? kTightTol : kTol;
  std::vector<double> V(t.n * t.k), S(t.k);
  int32_t k = 0, p = 0;
  int64_t applies = 0;
  double peak = 0;
  std::vector<double> seconds;
  for (auto _ : state) {
    k = t.k;
    p = 0;
    std::fill(S.begin(), S.end(), 0.0);
    HeapWatch watch;
    const auto start = std::chrono::steady_clock::now();
    int32_t rc;
    if (docSide) {
      Counting op{zxSparseOperator(&t.sm, t.n)};
      rc = zxlsplancOp(zxLanczosOperator{&op, Counting::apply, t.n, t.m}, t.m, V.data(), tol,
                       S.data(), &k, &p);
      applies = op.applies;
    } else {
      rc = zxlsplanc(t.sm.entries, t.sm.count, t.sm.counts, t.m, t.n, V.data(), tol, S.data(), &k, &p);
    }
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    peak = watch.peakMB();
    if (rc != 0 || k != t.k) {
      state.SkipWithError("the method did not finish");
      return;
    }
    benchmark::DoNotOptimize(V.data());
  }
  textCounters(state, t);
  std::sort(seconds.begin(), seconds.end());
  if (tight) {
    state.counters["rel_diff"] = maxRelDiff(S, t.ours);
    state.counters["tol"] = tol;
    t.tightSeconds = seconds[seconds.size() / 2];
  } else if (!docSide) {
    t.ours = S;
    t.oursSeconds = seconds[seconds.size() / 2];
    double bound = 1.0;
    for (int j = 0; j < k; ++j) {
      const double th = S[j] * S[j];
      bound = std::min(bound, std::max(kTol * std::min(1.0, th), 100 * 1.110223024625157e-16 * S[0] * S[0]) / th);
    }
    t.svdsTol = std::sqrt(bound);
  } else {
    state.counters["op_applies"] = static_cast<double>(applies);
    state.counters["rel_diff"] = maxRelDiff(S, t.ours);
  }
  state.counters["restarts"] = host().insert(5);
  state.counters["peak_MB"] = peak;
  state.counters["rel_resid"] = maxRelResidual(t, V, S, k);
}

// scipy's svds on the same matrix, timed inside the child process (the
// matrix load is not counted), three runs whose times feed the iterations.
const char *kSvdsScript = R"PY(
import sys, time
import numpy as np, scipy.sparse as sp
from scipy.sparse.linalg import svds
d, m, n, k, tol, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6])
indptr = np.fromfile(d + "/indptr", dtype=np.int64)
indices = np.fromfile(d + "/indices", dtype=np.int64)
data = np.fromfile(d + "/data", dtype=np.float64)
A = sp.csr_matrix((data, indices, indptr), shape=(m, n))
times = []
for r in range(reps):
    t0 = time.perf_counter()
    u, s, vt = svds(A, k=k, tol=tol, random_state=0)
    times.append(time.perf_counter() - t0)
order = np.argsort(-s)
s, V = s[order], vt[order].T
R = A.T @ (A @ V) - V * s**2
rel = np.linalg.norm(R, axis=0) / s**2
print("times", *times)
print("values", *["%.17g" % x for x in s])
print("resid", *["%.17g" % x for x in rel])
)PY";

void BM_text_svds(benchmark::State &state) {
  TextMatrix &t = textMatrix(static_cast<int>(state.range(0)));
  if (t.ours.empty()) {
    state.SkipWithError("run BM_text_ours first (its values set the tolerance)");
    return;
  }
  d_string *dirPath = init_d_string(256);
  const std::string dir = kx_tempdir(dirPath);
  free_d_string(dirPath);
  if (dir.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  {
    std::vector<int64_t> indptr(t.m + 1, 0), indices;
    std::vector<double> data;
    for (int64_t r = 0; r < t.m; ++r) indptr[r + 1] = indptr[r] + t.counts[r];
    for (const lanczosEntry &e : t.entries) {
      indices.push_back(e.column);
      data.push_back(e.value);
    }
    auto put = [&](const char *name, const void *p, size_t bytes) {
      std::ofstream out(dir + "/" + name, std::ios::binary);
      out.write(static_cast<const char *>(p), static_cast<std::streamsize>(bytes));
    };
    put("indptr", indptr.data(), indptr.size() * sizeof(int64_t));
    put("indices", indices.data(), indices.size() * sizeof(int64_t));
    put("data", data.data(), data.size() * sizeof(double));
    std::ofstream(dir + "/svds.py") << kSvdsScript;
  }
  char tol[64];
  std::snprintf(tol, sizeof tol, "%.17g", t.svdsTol);
  const int reps = static_cast<int>(state.max_iterations);
  const std::string cmd = "OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 /usr/bin/python3 " + dir +
                          "/svds.py " + dir + " " + std::to_string(t.m) + " " +
                          std::to_string(t.n) + " " + std::to_string(t.k) + " " + tol + " " +
                          std::to_string(reps);
  std::map<std::string, std::vector<double>> got;
  if (FILE *pipe = popen(cmd.c_str(), "r")) {
    char line[1 << 16];
    while (std::fgets(line, sizeof line, pipe)) {
      std::istringstream in(line);
      std::string key;
      in >> key;
      for (double x; in >> x;) got[key].push_back(x);
    }
    pclose(pipe);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  const std::vector<double> &times = got["times"];
  if (static_cast<int>(times.size()) != reps || got["values"].size() != static_cast<size_t>(t.k)) {
    state.SkipWithError("svds did not run (python3-scipy missing?)");
    return;
  }
  size_t i = 0;
  for (auto _ : state) state.SetIterationTime(times[i++]);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  textCounters(state, t);
  state.counters["tol"] = t.svdsTol;
  state.counters["rel_resid"] = *std::max_element(got["resid"].begin(), got["resid"].end());
  state.counters["rel_diff"] = maxRelDiff(t.ours, got["values"]);
  state.counters["ratio"] = t.oursSeconds / sorted[sorted.size() / 2];
  if (t.tightSeconds > 0) state.counters["ratio_tight"] = t.tightSeconds / sorted[sorted.size() / 2];
}

}  // namespace fortunes_bench

// Ours (own side choice), ours with SVDTOL=1e-10, ours forced onto the
// document side, then svds:
// in that order, as the svds rows need our values and times.
BENCHMARK(fortunes_bench::BM_text_ours)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(fortunes_bench::BM_text_ours)
    ->ArgsProduct({{0, 1, 2, 3}, {2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(fortunes_bench::BM_text_ours)
    ->ArgsProduct({{2, 3}, {1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(fortunes_bench::BM_text_svds)
    ->DenseRange(0, 3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// ---------------------------------------------------------------------------
// Dense SVD: full U (m x n) and V (n x n) from ours; from dgesdd the same
// sets (thin U and VT when m >= n, all of VT when m < n). peak_MB: ours
// works in the caller's arrays and allocates nothing; dgesdd's workspace is
// allocated in the timed call, as a caller would.
struct DenseCase {
  int m, n;
  std::vector<double> rowMajor, colMajor;
  std::vector<double> ours, ref;
};

DenseCase &denseCase(int m, int n) {
  static std::map<std::pair<int, int>, std::unique_ptr<DenseCase>> cases;
  auto &slot = cases[{m, n}];
  if (!slot) {
    host();
    slot = std::make_unique<DenseCase>();
    slot->m = m;
    slot->n = n;
    // Uniform entries plus a few rank-one parts of falling weight.
    Rng g{0xD1B54A32D192ED03ULL + static_cast<uint64_t>(m) * 7 + n};
    slot->rowMajor.resize(static_cast<size_t>(m) * n);
    for (double &x : slot->rowMajor) x = g.uniform() - 0.5;
    for (int r = 0; r < 10; ++r) {
      std::vector<double> a(m), b(n);
      for (double &t : a) t = g.uniform() - 0.5;
      for (double &t : b) t = g.uniform() - 0.5;
      const double w = 8.0 / (r + 1);
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
          slot->rowMajor[static_cast<size_t>(i) * n + j] += w * a[i] * b[j];
    }
    slot->colMajor.resize(slot->rowMajor.size());
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j)
        slot->colMajor[static_cast<size_t>(j) * m + i] =
            slot->rowMajor[static_cast<size_t>(i) * n + j];
  }
  return *slot;
}

void BM_dense_ours(benchmark::State &state) {
  DenseCase &c = denseCase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int m = c.m, n = c.n;
  std::vector<double> a(c.rowMajor.size()), v(static_cast<size_t>(n) * n), s(n), work(n);
  double peak = 0;
  for (auto _ : state) {
    std::copy(c.rowMajor.begin(), c.rowMajor.end(), a.begin());
    HeapWatch watch;
    if (zsvd(m, n, a.data(), v.data(), s.data(), work.data()) != 0) {
      state.SkipWithError("zsvd failed");
      return;
    }
    peak = watch.peakMB();
    benchmark::DoNotOptimize(v.data());
  }
  c.ours.assign(s.begin(), s.begin() + std::min(m, n));
  state.counters["peak_MB"] = peak;
  if (!c.ref.empty()) state.counters["rel_diff"] = maxRelDiff(c.ours, c.ref);
}

void BM_dense_dgesdd(benchmark::State &state) {
  DenseCase &c = denseCase(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // Column-major m x n is what dgesdd reads.
  const int m = c.m, n = c.n, mn = std::min(m, n);
  const char *job = m >= n ? "S" : "A";
  const int ldu = m, ucols = m >= n ? n : m, ldvt = n;
  std::vector<double> a(c.colMajor.size()), s(mn), u(static_cast<size_t>(ldu) * ucols),
      vt(static_cast<size_t>(ldvt) * n);
  double peak = 0;
  int info = 0;
  for (auto _ : state) {
    std::copy(c.colMajor.begin(), c.colMajor.end(), a.begin());
    HeapWatch watch;
    std::vector<int> iwork(8 * mn);
    int lwork = -1;
    double q = 0;
    dgesdd_(job, &m, &n, a.data(), &m, s.data(), u.data(), &ldu, vt.data(), &ldvt, &q, &lwork,
            iwork.data(), &info);
    lwork = static_cast<int>(q);
    std::vector<double> work(lwork);
    dgesdd_(job, &m, &n, a.data(), &m, s.data(), u.data(), &ldu, vt.data(), &ldvt, work.data(),
            &lwork, iwork.data(), &info);
    peak = watch.peakMB();
    if (info != 0) {
      state.SkipWithError("dgesdd failed");
      return;
    }
    benchmark::DoNotOptimize(vt.data());
  }
  c.ref = s;
  state.counters["peak_MB"] = peak;
  if (!c.ours.empty()) state.counters["rel_diff"] = maxRelDiff(c.ours, c.ref);
}

BENCHMARK(BM_dense_ours)
    ->Args({500, 2000})
    ->Args({2000, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_dense_dgesdd)
    ->Args({500, 2000})
    ->Args({2000, 500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
