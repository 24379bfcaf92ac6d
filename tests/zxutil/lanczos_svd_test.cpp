// The sparse Lanczos SVD against the dense SVD and ARPACK, its parameter
// rules, its sign rule and its ways of ending.
#include <gtest/gtest.h>

#include <arpack/arpack.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fake_host.h"
#include "lanczos_matrices.h"
#include "zxutil/zx_dense_svd.h"
#include "zxutil/zx_lanczos.h"

namespace {

using zxtest::eigenResidual;
using zxtest::lowRank;
using zxtest::Matrix;
using zxtest::randomSparse;
using zxtest::Result;
using zxtest::run;

class Lanczos : public ::testing::Test {
 protected:
  zxtest::FakeHost host;
};

TEST_F(Lanczos, SmallMatrixMatchesTheDenseSvd) {
  Matrix a = randomSparse(40, 30, 0.3, 7);
  std::vector<double> u = a.dense, v(30 * 30), s(30), w(30);
  ASSERT_EQ(zsvd(40, 30, u.data(), v.data(), s.data(), w.data()), 0);
  Result r = run(a, 5, 0);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.k, 5);
  for (int j = 0; j < r.k; ++j) {
    bool separated = (j == 0 || s[j - 1] - s[j] > 1e-3 * s[0]) && s[j] - s[j + 1] > 1e-3 * s[0];
    EXPECT_NEAR(r.S[j], s[j], 1e-6 * s[j]) << j;
    EXPECT_LT(eigenResidual(a, r, j), 1e-6) << j;
    if (!separated) continue;
    double dot = 0;
    for (int c = 0; c < 30; ++c) dot += r.V[c * r.k + j] * v[c * 30 + j];
    EXPECT_GT(std::fabs(dot), 1 - 1e-8) << "V column " << j << " up to sign";
  }
  EXPECT_TRUE(host.logged(19));
  EXPECT_TRUE(host.logged(5));
  EXPECT_EQ(host.livePools(), 0u) << "every pool of the run is released";
}

// Eigenpairs of B = A Aᵀ through the same operator, by ARPACK.
void arpackReference(zxLanczosOperator op, int nev, std::vector<double> &values, std::vector<double> &vectors) {
  const a_int n = op.n, ncv = std::min<a_int>(n, 4 * nev + 10);
  std::vector<double> resid(n), v(n * ncv), workd(3 * n), workl(ncv * (ncv + 8)), z(n * nev), d(nev);
  std::vector<double> scratch(op.inner);
  a_int iparam[11] = {1, 0, 3000, 1, 0, 0, 1, 0, 0, 0, 0}, ipntr[11] = {0}, ido = 0, info = 0;
  for (;;) {
    dsaupd_c(&ido, "I", n, "LA", nev, 1e-13, resid.data(), ncv, v.data(), n, iparam, ipntr,
             workd.data(), workl.data(), static_cast<a_int>(workl.size()), &info);
    if (ido != 1 && ido != -1) break;
    double *y = &workd[ipntr[1] - 1];
    std::fill(y, y + n, 0.0);
    op.apply(op.context, &workd[ipntr[0] - 1], y, scratch.data());
  }
  ASSERT_EQ(info, 0);
  std::vector<a_int> select(ncv);
  dseupd_c(1, "A", select.data(), d.data(), z.data(), n, 0.0, "I", n, "LA", nev, 1e-13, resid.data(),
           ncv, v.data(), n, iparam, ipntr, workd.data(), workl.data(), static_cast<a_int>(workl.size()), &info);
  ASSERT_EQ(info, 0);
  // Ascending from ARPACK: turn to largest first.
  values.assign(nev, 0);
  vectors.assign(n * nev, 0);
  for (int j = 0; j < nev; ++j) {
    values[j] = d[nev - 1 - j];
    for (a_int i = 0; i < n; ++i) vectors[i * nev + j] = z[(nev - 1 - j) * n + i];
  }
}

TEST_F(Lanczos, LargerSparseMatrixMatchesArpack) {
  Matrix a = randomSparse(600, 400, 0.03, 11);
  zxSparseMatrix sm{a.entries.data(), a.counts.data(), static_cast<int64_t>(a.entries.size()), a.m};
  zxLanczosOperator op = zxSparseOperator(&sm, a.n);
  const int k = 8;
  std::vector<double> theta, y;
  arpackReference(op, k + 1, theta, y);
  Result r = run(a, k, 0);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.k, k);
  for (int j = 0; j < k; ++j) {
    double sref = std::sqrt(theta[j]);
    bool separated = (j == 0 || theta[j - 1] - theta[j] > 1e-3 * theta[0]) && theta[j] - theta[j + 1] > 1e-3 * theta[0];
    if (!separated) continue;
    EXPECT_NEAR(r.S[j], sref, 1e-6 * sref) << j;
    double dot = 0;
    for (int64_t c = 0; c < a.n; ++c) dot += r.V[c * k + j] * y[c * (k + 1) + j];
    EXPECT_GT(std::fabs(dot), 1 - 1e-6) << j;
    EXPECT_LT(eigenResidual(a, r, j), 1e-6) << j;
  }
}

TEST_F(Lanczos, TwoRunsGiveBitIdenticalFactors) {
  Matrix a = randomSparse(80, 60, 0.1, 5);
  Result r1 = run(a, 6, 0), r2 = run(a, 6, 0);
  ASSERT_EQ(r1.rc, 0);
  EXPECT_EQ(r1.S, r2.S);
  EXPECT_EQ(r1.V, r2.V);
}

TEST_F(Lanczos, SignsFollowTheColumnRuleAndColumnsKeepTheirDirection) {
  Matrix a = lowRank(50, 40, {40, 20, 10, 5, 2.5, 1.2, 0.6, 0.3, 0.15, 0.07, 0.03, 0.01}, 3);
  Result r = run(a, 4, 0);
  ASSERT_EQ(r.rc, 0);
  for (int j = 0; j < r.k; ++j) {
    int64_t first = 0;
    while (first < a.n && r.V[first * r.k + j] == 0.0) ++first;
    ASSERT_LT(first, a.n);
    if (j % 2 == 0)
      EXPECT_GT(r.V[first * r.k + j], 0.0) << j;
    else
      EXPECT_LT(r.V[first * r.k + j], 0.0) << j;
    // Still a unit eigenvector: no entry had its sign changed on its own.
    EXPECT_LT(eigenResidual(a, r, j), 1e-6) << j;
  }
  // The first column of this matrix has entries of both signs.
  bool neg = false;
  for (int64_t c = 0; c < a.n; ++c) neg |= r.V[c * r.k] < 0;
  EXPECT_TRUE(neg);
}

TEST_F(Lanczos, AnEmptyDocumentColumnGivesAZeroRow) {
  Matrix a = randomSparse(40, 30, 0.3, 9);
  for (int64_t i = 0; i < a.m; ++i) a.dense[i * a.n + 4] = 0.0;
  a.layout();
  Result r = run(a, 4, 0);
  ASSERT_EQ(r.rc, 0);
  for (int j = 0; j < r.k; ++j) EXPECT_EQ(r.V[4 * r.k + j], 0.0);
}

TEST_F(Lanczos, NoPoolNoRun) {
  Matrix a = randomSparse(40, 30, 0.3, 7);
  host.failAllocAfter = 2;
  Result r = run(a, 4, 0);
  EXPECT_EQ(r.rc, 800);
  EXPECT_TRUE(host.logged(800));
  EXPECT_EQ(host.livePools(), 0u);
}

TEST_F(Lanczos, OperatorIsAAtTimesX) {
  Matrix a = randomSparse(7, 5, 0.5, 2);
  std::vector<double> x = {1, -2, 0.5, 3, -1}, y(5, 1.0), z(7);
  spATA(a.entries.data(), a.counts.data(), x.data(), y.data(), z.data(), static_cast<int64_t>(a.entries.size()), 7);
  for (int c = 0; c < 5; ++c) {
    double want = 1.0;
    for (int i = 0; i < 7; ++i) {
      double mx = 0;
      for (int t = 0; t < 5; ++t) mx += a.dense[i * 5 + t] * x[t];
      want += a.dense[i * 5 + c] * mx;
    }
    EXPECT_NEAR(y[c], want, 1e-12) << "y is added to, not cleared";
  }
}

TEST(LanczosHelpers, NormalizeZeroesTinyVectors) {
  std::vector<double> x = {3, 4}, t = {1e-9, 0};
  EXPECT_DOUBLE_EQ(normalize(x.data(), 2), 5.0);
  EXPECT_DOUBLE_EQ(x[0], 0.6);
  normalize(t.data(), 2);
  EXPECT_EQ(t[0], 0.0);
  std::vector<double> q = {1, 0, 0, 1}, v = {2, 3};
  orthogonalize(v.data(), q.data(), 2, 1);
  EXPECT_EQ(v, (std::vector<double>{0, 3}));
  std::vector<double> out(2), coef = {2, -1};
  computeritz(q.data(), coef.data(), out.data(), 2, 2);
  EXPECT_EQ(out, (std::vector<double>{2, -1}));
}

struct PK {
  int32_t k, p;
  int64_t m, n;
  int32_t rc, k2, p2, msg54, msg30;  // -1: message not written
};

class Parameters : public ::testing::TestWithParam<PK> {
 protected:
  zxtest::FakeHost host;
};

TEST_P(Parameters, SetPK) {
  PK c = GetParam();
  int32_t k = c.k, p = c.p;
  EXPECT_EQ(setPK(&p, &k, c.m, c.n), c.rc);
  // A refusal leaves the caller's values as they were.
  EXPECT_EQ(k, c.rc == 0 ? c.k2 : c.k);
  EXPECT_EQ(p, c.rc == 0 ? c.p2 : c.p);
  if (c.rc != 0) return;
  EXPECT_EQ(host.insertOf(54), c.msg54);
  EXPECT_EQ(host.insertOf(30), c.msg30);
}

INSTANTIATE_TEST_SUITE_P(Table, Parameters,
                         ::testing::Values(PK{1, 0, 100, 200, 0, 2, 25, 2, 25},
                                           PK{10, 0, 40, 60, 0, 10, 10, -1, 10},
                                           PK{5, 8, 300, 100, 0, 5, 8, -1, -1},
                                           PK{5, 0, 2000, 1500, 0, 5, 75, -1, 75},
                                           PK{5, 0, 7, 100, 53, 0, 0, 0, 0},
                                           PK{5, 0, 100, 7, 53, 0, 0, 0, 0},
                                           // k becomes c - p = -17, then p < 6.
                                           PK{4, 0, 8, 100, 53, 0, 0, 0, 0},
                                           // k becomes c - p = -50 with p then 25.
                                           PK{98, 150, 100, 100, 53, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<PK> &i) {
                           const PK &c = i.param;
                           return "k" + std::to_string(c.k) + "_p" + std::to_string(c.p) + "_m" +
                                  std::to_string(c.m) + "_n" + std::to_string(c.n);
                         });

TEST_F(Lanczos, BadParametersFailTheRun) {
  Matrix a = randomSparse(7, 30, 0.5, 1);
  Result r = run(a, 3, 0);
  EXPECT_EQ(r.rc, 869);
  EXPECT_TRUE(host.logged(869));
}

TEST_F(Lanczos, TooManyFactorsEndTheStep) {
  int32_t k = 36, p = 0;
  try {
    setPK(&p, &k, 40, 40);
    FAIL() << "the step should have ended";
  } catch (const zxtest::StepExit &e) {
    EXPECT_EQ(e.code, 3000);
  }
  EXPECT_TRUE(host.logged(21));
}

}  // namespace
