// The tridiagonal eigen routines against LAPACK's dstev and dstein, and the
// packed reduction against the eigenvalues of its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "zxutil/zx_tridiag.h"

extern "C" {
void dstev_(const char *jobz, const int *n, double *d, double *e, double *z, const int *ldz,
            double *work, int *info);
void dspev_(const char *jobz, const char *uplo, const int *n, double *ap, double *w, double *z,
            const int *ldz, double *work, int *info);
}

namespace {

constexpr double kEps = 1.110223024625157e-16;

struct Tri {
  const char *name;
  std::vector<double> d, e;  // e[0] unused
};

// Reference eigenpairs from dstev, largest first.
void reference(const Tri &t, std::vector<double> &w, std::vector<double> &z) {
  int n = static_cast<int>(t.d.size()), info = 0;
  w = t.d;
  std::vector<double> off(std::max(n - 1, 1));
  for (int i = 1; i < n; ++i) off[i - 1] = t.e[i];
  std::vector<double> zz(n * n), work(std::max(1, 2 * n - 2));
  dstev_("V", &n, w.data(), off.data(), zz.data(), &n, work.data(), &info);
  ASSERT_EQ(info, 0);
  std::reverse(w.begin(), w.end());
  z.assign(n * n, 0);
  for (int r = 0; r < n; ++r)
    for (int i = 0; i < n; ++i) z[r * n + i] = zz[(n - 1 - r) * n + i];
}

class Tridiagonal : public ::testing::TestWithParam<Tri> {};

TEST_P(Tridiagonal, EigenpairsMatchLapack) {
  Tri t = GetParam();
  const int n = static_cast<int>(t.d.size());
  std::vector<double> wref, zref;
  reference(t, wref, zref);
  double tnorm = 0;
  for (int i = 0; i < n; ++i)
    tnorm = std::max(tnorm, std::fabs(t.d[i]) + std::fabs(t.e[i]) + (i + 1 < n ? std::fabs(t.e[i + 1]) : 0));

  std::vector<double> e = t.e, w(n), work(5 * n), z(n * n);
  std::vector<int16_t> ind(n);
  ASSERT_EQ(zxlzimtq(n, t.d.data(), e.data(), w.data(), ind.data(), work.data()), 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(w[i], wref[i], std::max(n, 1) * kEps * tnorm * 4 + 1e-300) << t.name << " " << i;
    if (i) {
      EXPECT_GE(w[i - 1], w[i]);
    }
  }
  EXPECT_GE(zxlztinv(n, n, t.d.data(), e.data(), w.data(), ind.data(), z.data(), work.data()), -10);
  for (int r = 0; r < n; ++r) {
    // Only separated values have a well-defined vector.
    bool separated = true;
    for (int s = 0; s < n; ++s)
      if (s != r && std::fabs(wref[s] - wref[r]) < 1e-6 * std::max(tnorm, 1.0)) separated = false;
    double dot = 0, len = 0;
    for (int i = 0; i < n; ++i) dot += z[r * n + i] * zref[r * n + i], len += z[r * n + i] * z[r * n + i];
    EXPECT_NEAR(len, 1.0, 1e-12) << t.name << " vector " << r;
    if (separated) {
      EXPECT_GE(std::fabs(dot), 1 - 1e-10) << t.name << " vector " << r;
    }
    // Residual ‖T y − λ y‖ holds for clustered values as well.
    double res = 0;
    for (int i = 0; i < n; ++i) {
      double ty = t.d[i] * z[r * n + i];
      if (i > 0) ty += t.e[i] * z[r * n + i - 1];
      if (i + 1 < n) ty += t.e[i + 1] * z[r * n + i + 1];
      res = std::max(res, std::fabs(ty - w[r] * z[r * n + i]));
    }
    EXPECT_LE(res, 1e-10 * std::max(tnorm, 1.0)) << t.name << " vector " << r;
  }
}

Tri randomTri(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Tri t{"random", std::vector<double>(n), std::vector<double>(n, 0.0)};
  for (int i = 0; i < n; ++i) t.d[i] = 3 * u(g);
  for (int i = 1; i < n; ++i) t.e[i] = u(g);
  return t;
}

Tri wilkinson(int n) {
  Tri t{"wilkinson", std::vector<double>(n), std::vector<double>(n, 1.0)};
  for (int i = 0; i < n; ++i) t.d[i] = std::fabs((n - 1) / 2.0 - i);
  t.e[0] = 0;
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tridiagonal,
    ::testing::Values(Tri{"order1", {4.5}, {0.0}}, Tri{"two_by_two", {2, 2}, {0, 1}},
                      Tri{"split", {1, 2, 5, 7}, {0, 0.5, 0, 0.25}}, randomTri(12, 1),
                      randomTri(40, 2), wilkinson(21), Tri{"scaled", {1e6, 2e6, 3e6}, {0, 1e5, 1e5}}),
    [](const auto &info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST(Tridiagonal, SplitMatrixNumbersItsSubmatrices) {
  std::vector<double> d = {1, 2, 5, 7}, e = {0, 0.5, 0, 0.25}, w(4), work(20);
  std::vector<int16_t> ind(4);
  ASSERT_EQ(zxlzimtq(4, d.data(), e.data(), w.data(), ind.data(), work.data()), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ind[i], w[i] > 4 ? 2 : 1) << w[i];
  EXPECT_GT(w[0], w[1]);
}

TEST(Tridiagonal, OrderOneAndTwoByTwo) {
  std::vector<double> d = {2, 2}, e = {0, 1}, w(2), work(10), z(4);
  std::vector<int16_t> ind(2);
  ASSERT_EQ(zxlzimtq(2, d.data(), e.data(), w.data(), ind.data(), work.data()), 0);
  EXPECT_NEAR(w[0], 3, 1e-15);
  EXPECT_NEAR(w[1], 1, 1e-15);
  ASSERT_EQ(zxlztinv(2, 2, d.data(), e.data(), w.data(), ind.data(), z.data(), work.data()), 0);
  EXPECT_NEAR(std::fabs(z[0] + z[1]), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(std::fabs(z[2] - z[3]), std::sqrt(2.0), 1e-12);

  double d1 = 4.5, e1 = 0, w1, z1, work1[5];
  int16_t ind1;
  ASSERT_EQ(zxlzimtq(1, &d1, &e1, &w1, &ind1, work1), 0);
  EXPECT_EQ(w1, 4.5);
  EXPECT_EQ(ind1, 1);
  ASSERT_EQ(zxlztinv(1, 1, &d1, &e1, &w1, &ind1, &z1, work1), 0);
  EXPECT_EQ(z1, 1.0);
}

// Reference eigenvalues of a packed symmetric matrix, largest first.
std::vector<double> packedEigenvalues(std::vector<double> ap, int n) {
  // dspev wants the packed upper triangle by columns, the same numbers as
  // the lower triangle by rows.
  std::vector<double> w(n), z(1), work(3 * n);
  int one = 1, info = 0;
  dspev_("N", "U", &n, ap.data(), w.data(), z.data(), &one, work.data(), &info);
  EXPECT_EQ(info, 0);
  std::reverse(w.begin(), w.end());
  return w;
}

TEST(PackedReduction, KeepsTheEigenvaluesAndTheLastCoordinate) {
  for (int n : {1, 2, 5, 13}) {
    std::mt19937 g(n);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> ap(n * (n + 1) / 2);
    for (double &x : ap) x = u(g);
    std::vector<double> ref = packedEigenvalues(ap, n);
    double anorm = 0;
    for (double x : ap) anorm = std::max(anorm, std::fabs(x));
    const double lastDiag = ap.back();
    std::vector<double> d(n), e(n), w(n), work(5 * n);
    std::vector<int16_t> ind(n);
    std::vector<double> packed = ap;
    zxlztred(n, packed.data(), d.data(), e.data());
    EXPECT_EQ(e[0], 0.0);
    EXPECT_EQ(d[n - 1], lastDiag) << "the last row is reduced first and keeps its diagonal";
    ASSERT_EQ(zxlzimtq(n, d.data(), e.data(), w.data(), ind.data(), work.data()), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], ref[i], 20 * n * kEps * n * anorm) << n << " " << i;
  }
}

}  // namespace
