// The Lanczos SVD gives the same factors whatever the scale of the matrix,
// finds repeated values, stops at a rank below k, and runs on the smaller
// of the two operators with the same results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fake_host.h"
#include "lanczos_matrices.h"
#include "zxutil/zx_dense_svd.h"
#include "zxutil/zx_lanczos.h"

namespace {

using zxtest::columnDot;
using zxtest::eigenResidual;
using zxtest::lowRank;
using zxtest::Matrix;
using zxtest::orthogonalityLoss;
using zxtest::Result;
using zxtest::run;

// Singular values of a small matrix, largest first, by the dense SVD.
std::vector<double> denseValues(const Matrix &a) {
  const Matrix t = a.m >= a.n ? a : a.transposed();
  std::vector<double> u = t.dense, v(t.n * t.n), s(t.n), w(t.n);
  EXPECT_EQ(zsvd(static_cast<int>(t.m), static_cast<int>(t.n), u.data(), v.data(), s.data(), w.data()), 0);
  return s;
}

// A full-rank matrix with well separated leading values from about 10 down
// to 1, as weighted and normalised term counts give; `wide` gives more
// documents than terms, so the method runs on the term side.
Matrix separated(bool wide) {
  Matrix a = lowRank(90, 70, {.4, .3, .22, .16, .12, .09, .07, .05, .04, .03, .022, .016}, 21, 0.003);
  return wide ? a.transposed() : a;
}

// The operator B wrapped so that its applications are counted.
struct Counting {
  zxLanczosOperator inner;
  int64_t applies = 0;
  static void apply(void *ctx, const double *x, double *y, double *z) {
    auto *c = static_cast<Counting *>(ctx);
    ++c->applies;
    c->inner.apply(c->inner.context, x, y, z);
  }
};

class LanczosShape : public ::testing::TestWithParam<bool> {
 protected:
  zxtest::FakeHost host;
};

std::string sideName(const ::testing::TestParamInfo<bool> &i) {
  return i.param ? "more_documents" : "more_terms";
}

struct ScaleCase {
  double scale;
  bool wide;
};

class LanczosScale : public ::testing::TestWithParam<ScaleCase> {
 protected:
  zxtest::FakeHost host;
};

TEST_P(LanczosScale, SameValuesAndVectorsAsAtScaleOne) {
  const ScaleCase c = GetParam();
  const Matrix a = separated(c.wide);
  const int32_t k = 8;
  Result base = run(a, k, 0);
  ASSERT_EQ(base.rc, 0);
  Result r = run(a.scaled(c.scale), k, 0);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.k, k);
  EXPECT_FALSE(host.logged(6)) << "converged well before the restart limit";
  for (int j = 0; j < k; ++j) {
    EXPECT_NEAR(r.S[j] / c.scale, base.S[j], 1e-10 * base.S[j]) << "value " << j;
    EXPECT_GT(std::fabs(columnDot(r, j, base, j, a.n)), 1 - 1e-9) << "vector " << j << " up to sign";
  }
  EXPECT_LT(orthogonalityLoss(r, a.n), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, LanczosScale,
    ::testing::Values(ScaleCase{1e-3, false}, ScaleCase{1e-2, false}, ScaleCase{0.1, false},
                      ScaleCase{10, false}, ScaleCase{1e3, false}, ScaleCase{1e4, false},
                      ScaleCase{1e8, false},
                      ScaleCase{1e-3, true}, ScaleCase{1e-2, true}, ScaleCase{1e4, true}),
    [](const ::testing::TestParamInfo<ScaleCase> &i) {
      std::string s = std::to_string(static_cast<int>(std::lround(std::log10(i.param.scale))));
      if (s[0] == '-') s = "m" + s.substr(1);
      return "times_1e" + s + (i.param.wide ? "_more_documents" : "_more_terms");
    });

TEST_P(LanczosShape, ValuesMatchTheDenseSvdWithOrthonormalVectors) {
  const Matrix a = separated(GetParam());
  const std::vector<double> s = denseValues(a);
  Result r = run(a, 8, 0);
  ASSERT_EQ(r.rc, 0);
  for (int j = 0; j < r.k; ++j) {
    EXPECT_NEAR(r.S[j], s[j], 1e-10 * s[j]) << j;
    EXPECT_LT(eigenResidual(a, r, j), 1e-7) << j;
  }
  EXPECT_LT(orthogonalityLoss(r, a.n), 1e-8);
}

class LanczosSides : public ::testing::Test {
 protected:
  zxtest::FakeHost host;
};

TEST_F(LanczosSides, TheTermSideGivesTheDocumentSidesFactors) {
  // More documents than terms: zxlsplanc runs on M Mᵀ; the operator form
  // runs on MᵀM. After the sign rule the columns agree, signs included.
  const Matrix a = separated(true);
  ASSERT_LT(a.m, a.n);
  Result terms = run(a, 8, 0);
  ASSERT_EQ(terms.rc, 0);
  zxSparseMatrix sm = a.sparse();
  Result docs{0, 8, 0, std::vector<double>(a.n * 8), std::vector<double>(8)};
  docs.rc = zxlsplancOp(zxSparseOperator(&sm, a.n), a.m, docs.V.data(), 1e-6, docs.S.data(),
                        &docs.k, &docs.p);
  ASSERT_EQ(docs.rc, 0);
  for (int j = 0; j < 8; ++j) {
    EXPECT_NEAR(terms.S[j], docs.S[j], 1e-10 * docs.S[j]) << j;
    EXPECT_GT(columnDot(terms, j, docs, j, a.n), 1 - 1e-9) << j;
  }
}

TEST_P(LanczosShape, TwoRunsGiveBitIdenticalFactors) {
  // The equal blocks take the random directions too.
  const Matrix a = separated(GetParam()).doubled();
  Result r1 = run(a, 6, 0), r2 = run(a, 6, 0);
  ASSERT_EQ(r1.rc, 0);
  EXPECT_EQ(r1.S, r2.S);
  EXPECT_EQ(r1.V, r2.V);
}

struct BlockCase {
  const char *name;
  int64_t m, n;
  int rank;  // of the block; 0: full
  bool wide;
};

class LanczosEqualBlocks : public ::testing::TestWithParam<BlockCase> {
 protected:
  zxtest::FakeHost host;
};

TEST_P(LanczosEqualBlocks, GiveEveryValueTwice) {
  const BlockCase c = GetParam();
  std::vector<double> weights = {9, 7, 5.5, 4, 3, 2.2, 1.6, 1.2};
  if (c.rank) weights.resize(c.rank);
  Matrix block = lowRank(c.m, c.n, weights, 33, c.rank ? 0.0 : 0.2);
  if (c.wide) block = block.transposed();
  const std::vector<double> s = denseValues(block);
  const Matrix a = block.doubled();
  Result r = run(a, 8, 0);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.k, 8);
  for (int j = 0; j < 8; ++j) {
    EXPECT_NEAR(r.S[j], s[j / 2], 1e-10 * s[0]) << j;
    EXPECT_LT(eigenResidual(a, r, j), 1e-7) << j;
  }
  EXPECT_LT(orthogonalityLoss(r, a.n), 1e-8) << "two directions for each value";
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, LanczosEqualBlocks,
    ::testing::Values(
        // The start vector's space is spent after a few steps: a breakdown.
        BlockCase{"low_rank_blocks", 30, 20, 6, false},
        // Large blocks: no breakdown; the check of the locked pairs finds the copies.
        BlockCase{"large_blocks", 150, 100, 0, false},
        BlockCase{"large_blocks_more_documents", 150, 100, 0, true}),
    [](const ::testing::TestParamInfo<BlockCase> &i) { return std::string(i.param.name); });

// A diagonal operator with few distinct values, each many times over.
struct FewValues {
  int64_t n;
  int distinct;
  double scale;
  int64_t nonzero;  // entries past this one are 0
  static void apply(void *ctx, const double *x, double *y, double *) {
    auto *f = static_cast<FewValues *>(ctx);
    for (int64_t i = 0; i < f->nonzero; ++i) y[i] += f->scale * (1 + i % f->distinct) * x[i];
  }
};

class LanczosRank : public ::testing::Test {
 protected:
  zxtest::FakeHost host;
};

TEST_F(LanczosRank, ARepeatedValueIsFoundAsOftenAsAsked) {
  FewValues f{60, 3, 1e6, 60};
  zxLanczosOperator op{&f, FewValues::apply, f.n, 1};
  std::vector<double> V(60 * 5), S(5);
  int32_t k = 5, p = 0;
  ASSERT_EQ(zxlsplancOp(op, 60, V.data(), 1e-6, S.data(), &k, &p), 0);
  EXPECT_EQ(k, 5);
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(S[j], std::sqrt(3e6), 1e-10 * std::sqrt(3e6)) << j;
  EXPECT_FALSE(host.logged(ZXL_RANK_TOO_LOW));
}

TEST_F(LanczosRank, ARankSixteenMatrixGivesTenFactorsPromptly) {
  std::vector<double> weights;
  for (int i = 0; i < 16; ++i) weights.push_back(20.0 * std::pow(0.8, i));
  const Matrix a = lowRank(120, 100, weights, 16);
  const std::vector<double> s = denseValues(a);
  zxSparseMatrix sm = a.sparse();
  Counting op{zxSparseOperator(&sm, a.n)};
  Result r{0, 10, 0, std::vector<double>(a.n * 10), std::vector<double>(10)};
  r.rc = zxlsplancOp(zxLanczosOperator{&op, Counting::apply, a.n, a.m}, a.m, r.V.data(), 1e-6,
                     r.S.data(), &r.k, &r.p);
  ASSERT_EQ(r.rc, 0);
  ASSERT_EQ(r.k, 10);
  for (int j = 0; j < 10; ++j) EXPECT_NEAR(r.S[j], s[j], 1e-10 * s[j]) << j;
  EXPECT_LE(op.applies, 3 * (r.k + r.p)) << "a few passes over the basis, not thousands";
}

TEST_F(LanczosRank, ARankBelowKLowersKToTheRankWithANote) {
  const Matrix a = lowRank(60, 50, {8, 5, 3, 2, 1.5}, 5);
  const std::vector<double> s = denseValues(a);
  Result r = run(a, 9, 0);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.k, 5);
  EXPECT_EQ(host.insertOf(54), 5);
  EXPECT_FALSE(host.logged(ZXL_RANK_TOO_LOW));
  for (int j = 0; j < 5; ++j) {
    EXPECT_NEAR(r.S[j], s[j], 1e-10 * s[j]) << j;
    EXPECT_LT(eigenResidual(a, r, j), 1e-7) << j;
  }
  EXPECT_EQ(r.S[5], 0.0) << "values past the rank are left alone";

  // The operator form: the rank of a diagonal operator with 3 non-zero entries.
  host.messages.clear();
  FewValues f{60, 3, 1.0, 3};
  std::vector<double> V(60 * 5), S(5);
  int32_t k = 5, p = 0;
  ASSERT_EQ(zxlsplancOp(zxLanczosOperator{&f, FewValues::apply, f.n, 1}, 60, V.data(), 1e-6,
                        S.data(), &k, &p),
            0);
  EXPECT_EQ(k, 3);
  EXPECT_NEAR(S[0], std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(S[2], 1.0, 1e-12);
  EXPECT_EQ(host.livePools(), 0u);
}

TEST_F(LanczosRank, AZeroMatrixHasNothingToFactor) {
  Matrix a = lowRank(30, 40, {}, 1);
  Result r = run(a, 4, 0);
  EXPECT_EQ(r.rc, ZXL_RANK_TOO_LOW);
  EXPECT_EQ(host.insertOf(ZXL_RANK_TOO_LOW), 0);
  EXPECT_EQ(host.livePools(), 0u);
}

TEST_F(LanczosRank, AFullRankMatrixAtOneHundredThousandthIsFactored) {
  const Matrix a = zxtest::randomSparse(70, 50, 0.2, 8);
  Result base = run(a, 6, 0);
  ASSERT_EQ(base.rc, 0);
  Result r = run(a.scaled(1e-5), 6, 0);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.k, 6);
  EXPECT_FALSE(host.logged(ZXL_RANK_TOO_LOW));
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(r.S[j], 1e-5 * base.S[j], 1e-15 * base.S[j]) << j;
}

INSTANTIATE_TEST_SUITE_P(Sides, LanczosShape, ::testing::Values(false, true), sideName);

}  // namespace
