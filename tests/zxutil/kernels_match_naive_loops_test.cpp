// The vector kernels against plain loops, at every alignment of the two
// vectors, and the a = 0 shortcuts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "zxutil/zx_kernels.h"

namespace {

// Buffers whose element 0 sits at a chosen 8-byte offset from 16-byte alignment.
struct Shifted {
  std::vector<double> raw;
  double *p;
  Shifted(int64_t n, int shift, unsigned seed) : raw(n + 4) {
    double *base = raw.data();
    while (reinterpret_cast<uintptr_t>(base) % 16) ++base;
    p = base + shift;
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int64_t i = 0; i < n; ++i) p[i] = u(g);
  }
};

double ulpsApart(double a, double b, double scale) {
  return std::fabs(a - b) / (std::numeric_limits<double>::epsilon() * scale);
}

class UnitStride : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(UnitStride, AgreesWithTheNaiveLoop) {
  auto [n, sx, sy] = GetParam();
  Shifted x(n, sx, 1), y(n, sy, 2), z(n, 0, 3);
  double naive = 0.0, scale = 0.0;
  for (int i = 0; i < n; ++i) naive += x.p[i] * y.p[i], scale += std::fabs(x.p[i] * y.p[i]);
  EXPECT_LE(ulpsApart(zinner(x.p, y.p, n), naive, std::max(scale, 1.0)), 4.0);

  std::vector<double> yy(y.p, y.p + n);
  zvxay11(y.p, x.p, n, 0.75);
  for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(y.p[i], yy[i] + 0.75 * x.p[i]) << i;

  zvaxpy(z.p, x.p, y.p, n, -1.5);
  for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(z.p[i], x.p[i] - 1.5 * y.p[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Alignments, UnitStride,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3, 5, 8, 17, 100),
                                            ::testing::Values(0, 1), ::testing::Values(0, 1)),
                         [](const auto &info) {
                           const auto &p = info.param;
                           return "n" + std::to_string(std::get<0>(p)) + "_x" +
                                  std::to_string(std::get<1>(p)) + "_y" +
                                  std::to_string(std::get<2>(p));
                         });

TEST(Kernels, StridedFormsMatchTheirDefinitions) {
  std::vector<double> x = {1, -2, 3, -4, 5, -6, 7}, y = {2, 1, 0.5, -1, 3, 2, 1};
  EXPECT_DOUBLE_EQ(zvdotj1(x.data(), 2, y.data(), 3), 1 * 2 + 3 * 1 + 5 * 0.5);
  EXPECT_DOUBLE_EQ(zvdotjj(x.data(), 3, y.data(), 2, 3), 1 * 2 + (-4) * 0.5 + 7 * 3);
  EXPECT_DOUBLE_EQ(zvasumj(x.data(), 2, 4), 1 + 3 + 5 + 7);
  EXPECT_EQ(zvdotj1(x.data(), 1, y.data(), 0), 0.0);
  std::vector<double> yy = y;
  zvxayjj(yy.data(), 2, x.data(), 3, 3, 2.0);
  EXPECT_DOUBLE_EQ(yy[0], 2 + 2 * 1);
  EXPECT_DOUBLE_EQ(yy[2], 0.5 + 2 * -4);
  EXPECT_DOUBLE_EQ(yy[4], 3 + 2 * 7);
  EXPECT_DOUBLE_EQ(yy[1], 1);
  std::vector<double> m = {-3, 2};
  EXPECT_EQ(zvamx(m.data(), 2), 3.0);
  EXPECT_EQ(zvamx(m.data(), 0), 0.0);
}

TEST(Kernels, PackedRowDotIsTheFullSymmetricRow) {
  const int n = 5;
  double full[n][n];
  std::vector<double> packed;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      full[i][j] = full[j][i] = 1.0 + i * 10 + j;
      packed.push_back(full[i][j]);
    }
  std::vector<double> x = {1, -1, 2, 0.5, 3};
  for (int r = 0; r < n; ++r) {
    double want = 0;
    for (int j = 0; j < n; ++j) want += full[r][j] * x[j];
    EXPECT_DOUBLE_EQ(zvdots1(packed.data() + r * (r + 1) / 2, r, x.data(), n), want) << r;
  }
}

TEST(Kernels, ZeroFactorLeavesYAloneEvenWithNaNInX) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x(9, nan), y = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> before = y;
  zvxay11(y.data(), x.data(), 9, 0.0);
  zvxayjj(y.data(), 1, x.data(), 1, 9, 0.0);
  EXPECT_EQ(y, before);
}

TEST(Kernels, ZeroFactorCopiesXIntoADistinctZ) {
  std::vector<double> x = {1, 2, 3, 4, 5}, y(5, 7.0), z(5, -1.0);
  zvaxpy(z.data(), x.data(), y.data(), 5, 0.0);
  EXPECT_EQ(z, x);
  zvaxpy(x.data(), x.data(), y.data(), 5, 0.0);
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(Kernels, RotationTurnsPairs) {
  std::vector<double> x = {1, 0, 2}, y = {0, 1, 2};
  double c = 0.6, s = 0.8;
  zvrotg(x.data(), 1, y.data(), 1, 3, &c, &s);
  EXPECT_DOUBLE_EQ(x[0], 0.6);
  EXPECT_DOUBLE_EQ(y[0], -0.8);
  EXPECT_DOUBLE_EQ(x[1], 0.8);
  EXPECT_DOUBLE_EQ(y[1], 0.6);
  EXPECT_DOUBLE_EQ(x[2], 2.8);
  EXPECT_DOUBLE_EQ(y[2], -0.4);
}

TEST(Kernels, IntegerMinMax) {
  EXPECT_EQ(max(int32_t{-3}, int32_t{2}), 2);
  EXPECT_EQ(min(int32_t{-3}, int32_t{2}), -3);
  EXPECT_EQ(lmin(int64_t{1} << 40, int64_t{5}), 5);
}

}  // namespace
