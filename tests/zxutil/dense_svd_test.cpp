// The dense SVD against LAPACK's dgesdd, with the same cleaning and sign
// rule applied to the reference vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fake_host.h"
#include "zxutil/zx_dense_svd.h"
#include "zxutil/zx_householder.h"

extern "C" void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda,
                        double *s, double *u, const int *ldu, double *vt, const int *ldvt,
                        double *work, const int *lwork, int *iwork, int *info);

namespace {

constexpr double kEps = 1.110223024625157e-16;

struct Case {
  std::string name;
  int m, n;
  std::vector<double> a;  // row by row
};

// Thin reference: U (m x n, row by row, zero columns beyond min(m, n)),
// V (n x n), s (n, zeros beyond min(m, n)).
void reference(const Case &c, std::vector<double> &u, std::vector<double> &v, std::vector<double> &s) {
  const int m = c.m, n = c.n, mn = std::min(m, n);
  std::vector<double> a(m * n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[j * m + i] = c.a[i * n + j];  // column major
  std::vector<double> ss(mn), uu(m * m), vt(n * n);
  std::vector<int> iwork(8 * mn);
  int lwork = -1, info = 0;
  double q;
  dgesdd_("A", &m, &n, a.data(), &m, ss.data(), uu.data(), &m, vt.data(), &n, &q, &lwork,
          iwork.data(), &info);
  lwork = static_cast<int>(q);
  std::vector<double> work(lwork);
  dgesdd_("A", &m, &n, a.data(), &m, ss.data(), uu.data(), &m, vt.data(), &n, work.data(), &lwork,
          iwork.data(), &info);
  ASSERT_EQ(info, 0);
  u.assign(m * n, 0.0);
  v.assign(n * n, 0.0);
  s.assign(n, 0.0);
  for (int j = 0; j < mn; ++j) {
    s[j] = ss[j];
    for (int i = 0; i < m; ++i) u[i * n + j] = uu[j * m + i];
  }
  // vt is n x n column major: V(i, j) = VT(j, i) = vt[i * n + j].
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) v[i * n + j] = vt[i * n + j];
  // Cleaning and sign rule as the routine applies them.
  const double clean = n * 1.110223024625157e-14;
  for (int j = 0; j < n; ++j) {
    double sigma = 0;
    for (int i = 0; i < m; ++i) {
      if (std::fabs(u[i * n + j]) <= clean) u[i * n + j] = 0;
      sigma += u[i * n + j];
    }
    for (int i = 0; i < n; ++i) {
      if (std::fabs(v[i * n + j]) <= clean) v[i * n + j] = 0;
      sigma += v[i * n + j];
    }
    if (std::fabs(sigma) < 1.053671212772351e-08) {
      double best = 0, big = 0;
      for (int i = 0; i < m; ++i)
        if (std::fabs(u[i * n + j]) > big + 1.053671212772351e-08) big = std::fabs(u[i * n + j]), best = u[i * n + j];
      for (int i = 0; i < n; ++i)
        if (std::fabs(v[i * n + j]) > big + 1.053671212772351e-08) big = std::fabs(v[i * n + j]), best = v[i * n + j];
      sigma = best;
    }
    if (sigma < 0) {
      for (int i = 0; i < m; ++i) u[i * n + j] = -u[i * n + j];
      for (int i = 0; i < n; ++i) v[i * n + j] = -v[i * n + j];
    }
  }
}

Case randomCase(const std::string &name, int m, int n, int rank, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Case c{name, m, n, std::vector<double>(m * n, 0.0)};
  if (rank >= std::min(m, n)) {
    for (double &x : c.a) x = u(g);
    return c;
  }
  for (int r = 0; r < rank; ++r) {
    std::vector<double> x(m), y(n);
    for (double &t : x) t = u(g);
    for (double &t : y) t = u(g);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) c.a[i * n + j] += x[i] * y[j];
  }
  return c;
}

// About `density` of the entries non-zero, some rows and columns empty.
Case sparseCase(const std::string &name, int m, int n, double density, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Case c{name, m, n, std::vector<double>(m * n, 0.0)};
  for (double &x : c.a)
    if (u(g) < density) x = u(g) + 0.5;
  return c;
}

// Every third column (or row) set to zero.
Case withZeroLines(Case c, bool rows) {
  for (int i = 0; i < c.m; ++i)
    for (int j = 0; j < c.n; ++j)
      if ((rows ? i : j) % 3 == 1) c.a[i * c.n + j] = 0.0;
  return c;
}

class DenseSvd : public ::testing::TestWithParam<Case> {
 protected:
  zxtest::FakeHost host;
};

TEST_P(DenseSvd, MatchesLapack) {
  const Case &c = GetParam();
  const int m = c.m, n = c.n, mn = std::min(m, n);
  std::vector<double> u = c.a, v(n * n), s(n), work(n);
  ASSERT_EQ(zsvd(m, n, u.data(), v.data(), s.data(), work.data()), 0);
  std::vector<double> ur, vr, sr;
  reference(c, ur, vr, sr);
  const double s0 = std::max(sr[0], 1e-300);
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(s[j], sr[j], 10 * std::max(m, n) * kEps * s0) << c.name << " s" << j;
    if (j) {
      EXPECT_GE(s[j - 1], s[j]);
    }
  }
  // Rank: the columns with a clearly non-zero value.
  int rank = 0;
  while (rank < mn && sr[rank] > 1e-10 * s0) ++rank;
  // Orthonormality of V, and of U's columns that belong to non-zero values.
  double vo = 0, uo = 0;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double dv = 0;
      for (int i = 0; i < n; ++i) dv += v[i * n + a] * v[i * n + b];
      vo = std::max(vo, std::fabs(dv - (a == b)));
      if (a < rank && b < rank) {
        double du = 0;
        for (int i = 0; i < m; ++i) du += u[i * n + a] * u[i * n + b];
        uo = std::max(uo, std::fabs(du - (a == b)));
      }
    }
  EXPECT_LT(vo, 1e-12) << c.name;
  EXPECT_LT(uo, 1e-12) << c.name;
  // Reconstruction.
  double err = 0, total = 0;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double x = 0;
      for (int k = 0; k < n; ++k) x += u[i * n + k] * s[k] * v[j * n + k];
      err += (x - c.a[i * n + j]) * (x - c.a[i * n + j]);
      total += c.a[i * n + j] * c.a[i * n + j];
    }
  if (total > 0)
    EXPECT_LT(std::sqrt(err / total), 1e-12) << c.name;
  else
    EXPECT_EQ(err, 0.0);
  // Vectors of separated non-zero values equal the reference's after its signs are fixed.
  for (int j = 0; j < rank; ++j) {
    bool separated = (j == 0 || sr[j - 1] - sr[j] > 1e-6 * s0) && (j + 1 >= n || sr[j] - sr[j + 1] > 1e-6 * s0);
    if (!separated) continue;
    for (int i = 0; i < m; ++i) EXPECT_NEAR(u[i * n + j], ur[i * n + j], 1e-9) << c.name << " U" << i << "," << j;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v[i * n + j], vr[i * n + j], 1e-9) << c.name << " V" << i << "," << j;
  }
  // Cleaned entries are exact zeros.
  for (double x : u) EXPECT_TRUE(x == 0.0 || std::fabs(x) > n * 1.110223024625157e-14);
  for (double x : v) EXPECT_TRUE(x == 0.0 || std::fabs(x) > n * 1.110223024625157e-14);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DenseSvd,
    ::testing::Values(Case{"one_by_one", 1, 1, {5}}, Case{"diag_1_3", 2, 2, {1, 0, 0, 3}},
                      Case{"diag_minus2_1", 2, 2, {-2, 0, 0, 1}}, Case{"all_zero", 3, 4, std::vector<double>(12, 0.0)},
                      randomCase("tall", 30, 12, 99, 1), randomCase("wide", 9, 25, 99, 2),
                      randomCase("rank_deficient", 20, 15, 4, 3), randomCase("wide_rank_deficient", 8, 14, 3, 4),
                      randomCase("square_100", 100, 100, 999, 5), randomCase("tall_100_60", 100, 60, 999, 6),
                      // Several reflector panels, a last one that is not full,
                      // and zero columns or rows that give no reflection.
                      randomCase("tall_300_75", 300, 75, 999, 7), randomCase("wide_70_150", 70, 150, 999, 8),
                      withZeroLines(randomCase("tall_zero_columns", 120, 40, 999, 9), false),
                      withZeroLines(randomCase("wide_zero_rows", 40, 90, 999, 10), true),
                      // Sparse, as term-by-document matrices are: the rows are
                      // reordered by their first non-zero column.
                      sparseCase("sparse_tall", 400, 70, 0.04, 12), sparseCase("sparse_wide", 60, 300, 0.04, 13),
                      randomCase("one_row", 1, 7, 99, 14), randomCase("one_column", 7, 1, 99, 15)),
    [](const auto &info) { return info.param.name; });

TEST(DenseSvdEdges, SmallCasesComeOutExactly) {
  zxtest::FakeHost host;
  double a1 = 5, v1, s1, w1;
  ASSERT_EQ(zsvd(1, 1, &a1, &v1, &s1, &w1), 0);
  EXPECT_EQ(s1, 5);
  EXPECT_EQ(a1, 1);
  EXPECT_EQ(v1, 1);

  std::vector<double> a = {1, 0, 0, 3}, v(4), s(2), w(2);
  ASSERT_EQ(zsvd(2, 2, a.data(), v.data(), s.data(), w.data()), 0);
  EXPECT_EQ(s, (std::vector<double>{3, 1}));
  EXPECT_EQ(a, (std::vector<double>{0, 1, 1, 0})) << "columns follow their values";
  EXPECT_EQ(v, (std::vector<double>{0, 1, 1, 0}));

  a = {-2, 0, 0, 1};
  ASSERT_EQ(zsvd(2, 2, a.data(), v.data(), s.data(), w.data()), 0);
  EXPECT_EQ(s, (std::vector<double>{2, 1}));
  // The sum cancels for the value 2: the entry in U decides, U +1 and V -1.
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(v[0], -1);
}

TEST(DenseSvdEdges, NonConvergenceIsAFailureCodeWithItsMessage) {
  zxtest::FakeHost host;
  std::vector<double> a = {1, 2, std::nan(""), 4}, v(4), s(2), w(2);
  int32_t rc = zsvd(2, 2, a.data(), v.data(), s.data(), w.data());
  EXPECT_EQ(rc, ZSVD_FAILED);
  EXPECT_GT(rc, 0) << "a positive code that names the message";
  ASSERT_TRUE(host.logged(ZSVD_FAILED));
  EXPECT_LT(host.insertOf(ZSVD_FAILED), 0) << "the message carries the phase's code";
}

TEST(DenseSvdEdges, ANanOrInfinityInALongOrWideMatrixFails) {
  // Long and wide matrices are reduced to a square one first: the value
  // must still reach the QR phase, wherever it stands.
  for (double bad : {std::nan(""), HUGE_VAL})
    for (auto [m, n] : {std::pair{40, 6}, std::pair{6, 40}})
      for (int at : {0, 7, m * n - 1}) {
        zxtest::FakeHost host;
        Case c = randomCase("bad", m, n, 99, 11);
        c.a[at] = bad;
        std::vector<double> v(n * n), s(n), w(n);
        EXPECT_EQ(zsvd(m, n, c.a.data(), v.data(), s.data(), w.data()), ZSVD_FAILED)
            << m << "x" << n << " value " << bad << " at " << at;
        EXPECT_TRUE(host.logged(ZSVD_FAILED));
      }
}

// The blocked product against plain loops, with both operands read
// transposed or not, on sizes that leave partial tiles and cross every
// cache block (MC 128, KC 256, NC 1024).
TEST(BlockedProduct, MatchesPlainLoopsForEveryTransposition) {
  const int M = 131, N = 1029, K = 259;
  std::mt19937 g(21);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> a(M * K), b(K * N), c0(M * N);
  for (double &x : a) x = u(g);
  for (double &x : b) x = u(g);
  for (double &x : c0) x = u(g);
  for (bool at : {false, true})
    for (bool bt : {false, true}) {
      // A stored M x K row by row, or K x M and read transposed; B stored
      // K x N, or N x K and read transposed.
      const int64_t ars = at ? 1 : K, acs = at ? M : 1, brs = bt ? 1 : N, bcs = bt ? K : 1;
      std::vector<double> c = c0;
      zxgemm(M, N, K, -0.5, a.data(), ars, acs, b.data(), brs, bcs, c.data(), N);
      double worst = 0;
      for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
          double sum = 0;
          for (int p = 0; p < K; ++p) sum += a[i * ars + p * acs] * b[p * brs + j * bcs];
          worst = std::max(worst, std::fabs(c[i * N + j] - (c0[i * N + j] - 0.5 * sum)));
        }
      EXPECT_LT(worst, 1e-12) << "A transposed " << at << ", B transposed " << bt;
    }
}

}  // namespace
