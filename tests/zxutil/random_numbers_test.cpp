// The twister against an independent oracle, the multiplicative generator,
// seeding and SYSRANDOM, and the variates' first two moments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_host.h"
#include "zxutil/zx_random.h"

namespace {

// Oracle: MT19937 on 32-bit words with the 69069 seeding.
class Mt32 {
 public:
  explicit Mt32(uint32_t seed) {
    s_[0] = seed;
    for (int i = 1; i < 624; ++i) s_[i] = 69069u * s_[i - 1];
  }
  uint32_t next() {
    if (i_ == 624) {
      for (int k = 0; k < 624; ++k) {
        uint32_t y = (s_[k] & 0x80000000u) | (s_[(k + 1) % 624] & 0x7fffffffu);
        s_[k] = s_[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
      }
      i_ = 0;
    }
    uint32_t y = s_[i_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  uint32_t s_[624];
  int i_ = 624;
};

class Random : public ::testing::Test {
 protected:
  zxtest::FakeHost host;
};

TEST_F(Random, TwisterMatchesTheOracleAndPublishesItsSeed) {
  zrndGenerator *g = zrndalo(1234);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(host.symbols["SYSRANDOM"], "1234");
  Mt32 oracle(1234);
  for (int i = 0; i < 2000; ++i) {
    uint32_t w;
    do w = oracle.next();
    while (w == 0);
    double u = zrndmt(g);
    ASSERT_EQ(u, w * 2.328306436538696e-10) << i;
    ASSERT_GT(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  zrndGenerator *h = zrndalo(1234);
  zrndGenerator *k = zrndalo(1234);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(zrndmt(h), zrndmt(k));
  zrndfre(g);
  zrndfre(h);
  zrndfre(k);
  zrndfre(nullptr);
  EXPECT_EQ(host.livePools(), 0u);
}

TEST_F(Random, ClockSeedIsPublishedAndReproducesTheSequence) {
  host.clock = 1234567.891;
  zrndGenerator *g = zrndalo(0);
  ASSERT_NE(g, nullptr);
  const std::string seed = host.symbols["SYSRANDOM"];
  // m = 1234.567891: the seed is floor(1e9 * 0.567891) + 1.
  EXPECT_NEAR(std::stod(seed), 567891000.0 + 1.0, 2.0);
  zrndGenerator *again = zrndalo(std::stoll(seed));
  for (int i = 0; i < 50; ++i) ASSERT_EQ(zrndmt(g), zrndmt(again));
  zrndmti(4294967296LL, again);  // beyond 32 bits: from the clock as well
  EXPECT_EQ(host.symbols["SYSRANDOM"], seed);
  zrndfre(g);
  zrndfre(again);
}

TEST_F(Random, OutputBufferAndCount) {
  zrndGenerator *g = zrndalo(7);
  zrndGenerator *ref = zrndalo(7);
  double buf[5];
  g->count = 5;
  EXPECT_EQ(zrndmt(g), 1.0) << "several values need a buffer";
  g->output = buf;
  EXPECT_EQ(zrndmt(g), 0.0);
  for (double v : buf) EXPECT_EQ(v, zrndmt(ref));
  zrndfre(g);
  zrndfre(ref);
}

TEST_F(Random, PoolFailureGivesNoGenerator) {
  host.failPools = true;
  EXPECT_EQ(zrndalo(5), nullptr);
  host.failPools = false;
  host.failAllocAfter = 0;
  EXPECT_EQ(zrndalo(5), nullptr);
  EXPECT_EQ(host.livePools(), 0u) << "the pool made is deleted";
}

TEST(Lehmer, StepsByTheMultiplier) {
  int64_t x = 100;
  double u = zranuni(&x);
  EXPECT_EQ(x, (397204094LL * 100) % 2147483647LL);
  EXPECT_EQ(u, static_cast<double>(x) / 2147483647.0);
  int64_t y = x;
  for (int i = 0; i < 1000; ++i) {
    int64_t want = (397204094LL * y) % 2147483647LL;
    zranuni(&y);
    ASSERT_EQ(y, want);
  }
}

struct Moments {
  const char *name;
  std::function<double(zrndGenerator *)> draw;
  double mean, variance;
};

class Variates : public ::testing::TestWithParam<Moments> {
 protected:
  zxtest::FakeHost host;
};

TEST_P(Variates, MeanAndVarianceAtAFixedSeed) {
  const Moments &m = GetParam();
  zrndGenerator *g = zrndalo(20240601);
  const int n = 40000;
  double sum = 0, sq = 0;
  for (int i = 0; i < n; ++i) {
    double x = m.draw(g);
    sum += x;
    sq += x * x;
  }
  double mean = sum / n, var = sq / n - mean * mean;
  double sd = std::sqrt(m.variance);
  EXPECT_NEAR(mean, m.mean, 5 * sd / std::sqrt(n) + 1e-12) << m.name;
  EXPECT_NEAR(var, m.variance, 0.06 * m.variance + 1e-12) << m.name;
  zrndfre(g);
}

double betaVar(double a, double b) { return a * b / ((a + b) * (a + b) * (a + b + 1)); }

INSTANTIATE_TEST_SUITE_P(
    Table, Variates,
    ::testing::Values(
        Moments{"uniform", [](zrndGenerator *g) { return zrndmt(g); }, 0.5, 1.0 / 12},
        Moments{"beta_ab_below_1", [](zrndGenerator *g) { return zrndbet(g, 0.5, 0.7); },
                0.5 / 1.2, betaVar(0.5, 0.7)},
        Moments{"beta_ab_above_1", [](zrndGenerator *g) { return zrndbet(g, 2.0, 5.0); },
                2.0 / 7, betaVar(2, 5)},
        Moments{"beta_mixed", [](zrndGenerator *g) { return zrndbet(g, 0.5, 3.0); }, 0.5 / 3.5,
                betaVar(0.5, 3)},
        Moments{"beta_mixed_swapped", [](zrndGenerator *g) { return zrndbet(g, 3.0, 0.5); },
                3.0 / 3.5, betaVar(3, 0.5)},
        Moments{"beta_a1", [](zrndGenerator *g) { return zrndbet(g, 1.0, 3.0); }, 0.25,
                betaVar(1, 3)},
        Moments{"gamma_3_5", [](zrndGenerator *g) { return zrndgam(g, 3.5); }, 3.5, 3.5},
        Moments{"gamma_0_4", [](zrndGenerator *g) { return zrndgam(g, 0.4); }, 0.4, 0.4},
        Moments{"gamma_1", [](zrndGenerator *g) { return zrndgam(g, 1.0); }, 1.0, 1.0},
        Moments{"binomial_small", [](zrndGenerator *g) { return zrndbin(20, g, 0.3); }, 6.0, 4.2},
        Moments{"binomial_high_p", [](zrndGenerator *g) { return zrndbin(20, g, 0.8); }, 16.0,
                3.2},
        Moments{"binomial_normal", [](zrndGenerator *g) { return zrndbin(1000, g, 0.4); }, 400.0,
                240.0},
        Moments{"poisson_small", [](zrndGenerator *g) { return zrndpoi(g, 3.3); }, 3.3, 3.3},
        Moments{"poisson_whole", [](zrndGenerator *g) { return zrndpoi(g, 4.0); }, 4.0, 4.0},
        Moments{"poisson_mode", [](zrndGenerator *g) { return zrndpoi(g, 20.5); }, 20.5, 20.5},
        Moments{"poisson_normal", [](zrndGenerator *g) { return zrndpoi(g, 100.0); }, 100.0,
                100.0 + 1.0 / 12},
        Moments{"normal", [](zrndGenerator *g) { return zrndnor(g); }, 0.0, 1.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Random, CauchyIsCentredOnZero) {
  zrndGenerator *g = zrndalo(99);
  int below = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) below += zrndcau(g) < 0.0;
  EXPECT_NEAR(below / double(n), 0.5, 0.02);
  zrndfre(g);
}

TEST_F(Random, TableGivesTheFirstClassReachingTheUniform) {
  zrndGenerator *g = zrndalo(11);
  zrndGenerator *ref = zrndalo(11);
  const double w[] = {0.2, 0.3};
  for (int i = 0; i < 200; ++i) {
    double u = zrndmt(ref);
    double want = u <= 0.2 ? 1 : u <= 0.5 ? 2 : 3;
    ASSERT_EQ(zrndtbl(2, w, g), want) << u;
  }
  zrndfre(g);
  zrndfre(ref);
}

TEST_F(Random, NormalsComeInPairsAlsoThroughTheBuffer) {
  zrndGenerator *g = zrndalo(3);
  zrndGenerator *ref = zrndalo(3);
  double buf[3];
  g->count = 3;
  g->output = buf;
  EXPECT_EQ(zrndnor(g), 0.0);
  g->output = nullptr;
  g->count = 1;
  double a = zrndnor(ref), b = zrndnor(ref), c = zrndnor(ref), d = zrndnor(ref);
  EXPECT_EQ(buf[0], a);
  EXPECT_EQ(buf[1], b);
  EXPECT_EQ(buf[2], c);
  EXPECT_EQ(zrndnor(g), d) << "the odd buffer keeps the pair's second variate";
  zrndfre(g);
  zrndfre(ref);
}

TEST_F(Random, InvalidParametersGiveMissing) {
  zrndGenerator *g = zrndalo(5);
  EXPECT_TRUE(std::isnan(zrndbet(g, 0.0, 2.0)));
  EXPECT_TRUE(std::isnan(zrndbet(g, 2.0, -1.0)));
  EXPECT_TRUE(std::isnan(zrndgam(g, 0.0)));
  EXPECT_TRUE(std::isnan(zrndbin(10, g, 1.5)));
  EXPECT_TRUE(std::isnan(zrndpoi(g, -1.0)));
  EXPECT_EQ(zrndbin(10, g, 0.0), 0.0);
  EXPECT_EQ(zrndbin(10, g, 1.0), 10.0);
  EXPECT_EQ(zrndpoi(g, 0.0), 0.0);
  zrndfre(g);
}

}  // namespace
