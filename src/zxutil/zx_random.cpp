#include "zxutil/zx_random.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/dataset_routines.h"
#include "host/host.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint64_t kUpper = 0x80000000ull;
constexpr uint64_t kLower = 0x7fffffffull;
// The largest double below 2^-32: a tempered word never maps to 1.
constexpr double kScale = 2.328306436538696e-10;
constexpr double kCap = 0.9999999999999999;
constexpr double kEps = 1.110223024625157e-16;
constexpr double kTiny = 2.2250738585072018e-307;
constexpr double kTwoPi = 6.283185307179586;

uint64_t clockSeed() {
  double m = 0.001 * wzdtime();
  return static_cast<uint64_t>(std::floor(1e9 * (m - std::floor(m)))) + 1;
}

void publishSeed(uint64_t seed) {
  char text[32];
  int len = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(seed));
  static const char kName[] = "SYSRANDOM";
  xjsympc(xalanch(), kName, static_cast<int32_t>(sizeof kName - 1), text, len, 71, 0);
}

// One uniform in (0, 1) from the twister, whatever the output settings.
double uniform(zrndGenerator *g) {
  for (;;) {
    if (g->mti >= kN) {
      int k = 0;
      uint64_t y;
      for (; k < kN - kM; ++k) {
        y = (g->mt[k] & kUpper) | (g->mt[k + 1] & kLower);
        g->mt[k] = g->mt[k + kM] ^ (y >> 1) ^ g->mag01[y & 1];
      }
      for (; k < kN - 1; ++k) {
        y = (g->mt[k] & kUpper) | (g->mt[k + 1] & kLower);
        g->mt[k] = g->mt[k + (kM - kN)] ^ (y >> 1) ^ g->mag01[y & 1];
      }
      y = (g->mt[kN - 1] & kUpper) | (g->mt[0] & kLower);
      g->mt[kN - 1] = g->mt[kM - 1] ^ (y >> 1) ^ g->mag01[y & 1];
      g->mti = 0;
    }
    uint64_t y = g->mt[g->mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680ull;
    y ^= (y << 15) & 0xefc60000ull;
    y ^= y >> 18;
    y &= 0xffffffffull;
    if (y != 0) return static_cast<double>(y) * kScale;  // 0 would fall outside (0, 1)
  }
}

void resetCaches(zrndGenerator *g) {
  // NaN parameters never compare equal, so the first call of each variate
  // derives its constants.
  const double nan = std::nan("");
  g->betaA = g->betaB = nan;
  g->gamShape = nan;
  g->binP = nan;
  g->binN = -1;
  g->binUnderflowWritten = 0;
  g->poiMean = nan;
  g->poiCap = kCap;
  g->norHave = 0;
}

}  // namespace

void zrndmti(int64_t seed, zrndGenerator *gen) {
  uint64_t s = (seed < 1 || seed > 4294967295LL) ? clockSeed() : static_cast<uint64_t>(seed);
  publishSeed(s);
  gen->mt[0] = s & 0xffffffffull;
  for (int i = 1; i < kN; ++i) gen->mt[i] = (69069ull * gen->mt[i - 1]) & 0xffffffffull;
  gen->mti = kN;
  gen->mag01[0] = 0;
  gen->mag01[1] = 0x9908b0dfull;
}

zrndGenerator *zrndalo(int64_t seed) {
  quv_pool *pool = xmpoolcr(nullptr, sizeof(zrndGenerator), 1024, 0);
  if (!pool) return nullptr;
  auto *gen = static_cast<zrndGenerator *>(xmpalloc(pool, sizeof(zrndGenerator), QUV_ALLOC_ZERO));
  if (!gen) {
    xmpooldl(pool);
    return nullptr;
  }
  std::memset(gen, 0, sizeof *gen);
  gen->pool = pool;
  gen->count = 1;
  gen->output = nullptr;
  resetCaches(gen);
  zrndmti(seed, gen);
  return gen;
}

void zrndfre(zrndGenerator *gen) {
  if (gen) xmpooldl(gen->pool);
}

double zrndmt(zrndGenerator *gen) {
  if (gen->output) {
    for (int32_t i = 0; i < gen->count; ++i) gen->output[i] = uniform(gen);
    return 0.0;
  }
  if (gen->count != 1) return 1.0;
  return uniform(gen);
}

double zranuni(int64_t *state) {
  // 397204094 * x stays below 2^60, so the product is exact in 64 bits.
  int64_t x = (397204094LL * *state) % 2147483647LL;
  if (x < 0) x += 2147483647LL;
  *state = x;
  return static_cast<double>(x) / 2147483647.0;
}

double zrndbet(zrndGenerator *g, double a, double b) {
  if (!(a > 0.0) || !(b > 0.0)) return quv_missing();
  if (a == 1.0) {
    double u = uniform(g);
    return b == 1.0 ? u : 1.0 - std::pow(u, 1.0 / b);
  }
  if (b == 1.0) return std::pow(uniform(g), 1.0 / a);
  const bool fresh = !(g->betaA == a && g->betaB == b);
  if (a < 1.0 && b < 1.0) {
    // Atkinson and Whittaker's switching algorithm.
    if (fresh) {
      double t = 1.0 / (1.0 + std::sqrt(b * (1.0 - b) / (a * (1.0 - a))));
      g->betaAlpha = t;
      g->betaBeta = b * t / (b * t + a * (1.0 - t));
      g->betaA = a, g->betaB = b;
    }
    const double t = g->betaAlpha, p = g->betaBeta;
    for (;;) {
      double u = uniform(g);
      double e = -std::log(uniform(g));
      if (u <= p) {
        double x = t * std::pow(u / p, 1.0 / a);
        if (e >= (1.0 - b) * std::log((1.0 - x) / (1.0 - t))) return x;
      } else {
        double x = 1.0 - (1.0 - t) * std::pow((1.0 - u) / (1.0 - p), 1.0 / b);
        if (e >= (1.0 - a) * std::log(x / t)) return x;
      }
    }
  }
  const double lo = std::fmin(a, b), hi = std::fmax(a, b);
  if (a > 1.0 && b > 1.0) {
    // Cheng's BB.
    if (fresh) {
      g->betaAlpha = lo + hi;
      g->betaBeta = std::sqrt((g->betaAlpha - 2.0) / (2.0 * lo * hi - g->betaAlpha));
      g->betaGamma = lo + 1.0 / g->betaBeta;
      g->betaA = a, g->betaB = b;
    }
    const double alpha = g->betaAlpha, beta = g->betaBeta, gamma = g->betaGamma;
    for (;;) {
      double u1 = uniform(g), u2 = uniform(g);
      double v = beta * std::log(u1 / (1.0 - u1));
      double w = lo * std::exp(v);
      double z = u1 * u1 * u2;
      double r = gamma * v - 1.38629436;
      double s = lo + r - w;
      if (s + 2.60943791 < 5.0 * z) {
        double t = std::log(z);
        if (s <= t && r + alpha * std::log(alpha / (hi + w)) < t) continue;
      }
      return a == lo ? w / (hi + w) : hi / (hi + w);
    }
  }
  // Cheng's BC: one parameter below 1, the other above.
  if (fresh) {
    g->betaAlpha = lo + hi;
    g->betaBeta = 1.0 / lo;
    g->betaDelta = 1.0 + hi - lo;
    g->betaK1 = g->betaDelta * (0.0138888889 + 0.0416666667 * lo) / (hi * g->betaBeta - 0.777777778);
    g->betaK2 = 0.25 + (0.5 + 0.25 / g->betaDelta) * lo;
    g->betaA = a, g->betaB = b;
  }
  const double alpha = g->betaAlpha, beta = g->betaBeta, k1 = g->betaK1, k2 = g->betaK2;
  for (;;) {
    double u1 = uniform(g), u2 = uniform(g);
    double z;
    bool direct = false;
    if (u1 < 0.5) {
      double y = u1 * u2;
      z = u1 * y;
      if (0.25 * u2 + z - y >= k1) continue;
    } else {
      z = u1 * u1 * u2;
      if (z <= 0.25) {
        direct = true;
      } else if (z >= k2) {
        continue;
      }
    }
    double v = beta * std::log(u1 / (1.0 - u1));
    double w = v > 709.782712893384 ? 1.7976931348623157e308 : hi * std::exp(v);
    if (!direct && alpha * (std::log(alpha / (lo + w)) + v) - 1.38629436 < std::log(z)) continue;
    return a == hi ? w / (lo + w) : lo / (lo + w);
  }
}

double zrndgam(zrndGenerator *g, double shape) {
  if (!(shape > 0.0)) return quv_missing();
  if (!(g->gamShape == shape)) {
    g->gamShape = shape;
    g->gamInt = std::floor(shape);
    g->gamFrac = shape - g->gamInt;
    if (shape > 1.0) {
      g->gamA = 1.0 / std::sqrt(2.0 * shape - 1.0);
      g->gamB = shape - 1.38629436;
      g->gamC = shape + 1.0 / g->gamA;
    } else {
      g->gamBreak = 0.5 / (0.606530659712633 * g->gamFrac + 0.5);
    }
  }
  if (shape > 1.0) {
    // Cheng's GB.
    for (;;) {
      double u1 = uniform(g), u2 = uniform(g);
      double v = g->gamA * std::log(u1 / (1.0 - u1));
      double x = shape * std::exp(v);
      double z = u1 * u1 * u2;
      double r = g->gamB + g->gamC * v - x;
      if (r + 2.504077396776274 - 4.5 * z >= 0.0 || r >= std::log(z)) return x;
    }
  }
  double x = 0.0;
  const double f = g->gamFrac;
  if (f > 0.0) {
    for (;;) {
      double u1 = uniform(g), u2 = uniform(g), u3 = uniform(g);
      if (u1 > g->gamBreak) {
        x = 0.5 - std::log(u2);
        if (u3 <= std::pow(2.0 * x, f - 1.0)) break;
      } else {
        x = 0.5 * std::pow(u2, 1.0 / f);
        if (u3 <= std::exp(-x)) break;
      }
    }
  }
  double prod = 1.0;
  for (int64_t i = 0; i < static_cast<int64_t>(g->gamInt); ++i) prod *= uniform(g);
  return x - std::log(prod);
}

double zrndbin(int64_t n, zrndGenerator *g, double p) {
  if (n < 0 || !(p >= 0.0 && p <= 1.0)) return quv_missing();
  const double dn = static_cast<double>(n);
  if (n > 300 && dn * p > 5.0 && dn * (1.0 - p) > 5.0) {
    const double sd = std::sqrt(dn * p * (1.0 - p));
    for (;;) {
      double u1 = uniform(g), u2 = uniform(g);
      double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
      double x = std::floor(sd * z + dn * p + 0.5);
      if (x >= 0.0 && x <= dn) return x;
    }
  }
  if (!(g->binP == p && g->binN == n)) {
    g->binP = p;
    g->binN = n;
    g->binQ = std::fmin(p, 1.0 - p);
    g->binR = g->binQ < 1.0 ? g->binQ / (1.0 - g->binQ) : 0.0;
    g->binP0 = std::pow(1.0 - g->binQ, dn);
  }
  if (g->binP0 < kTiny) {
    if (!g->binUnderflowWritten) {
      g->binUnderflowWritten = 1;
      xpslog("%s",
             "%1zThe RANBIN function has underflowed. Try multiple smaller values for the "
             "number of trials and add the variates.");
    }
    return quv_missing();
  }
  const double u = uniform(g);
  double term = g->binP0, cum = term;
  int64_t k = 0;
  while (cum < u && cum <= kCap && term >= kTiny && k < n) {
    term *= g->binR * (dn + 1.0) / static_cast<double>(k + 1) - g->binR;
    ++k;
    cum += term;
  }
  return static_cast<double>(p > 0.5 ? n - k : k);
}

double zrndpoi(zrndGenerator *g, double mean) {
  if (!(mean >= 0.0)) return quv_missing();
  if (mean >= 85.0) {
    double u1 = uniform(g), u2 = uniform(g);
    double x = std::sqrt(-2.0 * mean * std::log(u1)) * std::cos(kTwoPi * u2) + mean + 0.5;
    x = std::trunc(x);
    return x < 0.0 ? 0.0 : x;
  }
  const double cap = g->poiCap;
  if (!(g->poiMean == mean)) {
    g->poiMean = mean;
    g->poiM = static_cast<int64_t>(std::floor(mean));
    const double m = static_cast<double>(g->poiM);
    g->poiEmRest = std::exp(m - mean);
    g->poiEmMean = std::exp(-mean);
    g->poiMethod = (mean >= 8.0 || m == mean) ? 1 : 0;
    if (g->poiMethod == 1) {
      double term = std::exp(-m), cum = term;
      for (int64_t k = 1; k <= g->poiM; ++k) {
        term *= m / static_cast<double>(k);
        cum += term;
      }
      g->poiTermM = term;
      g->poiCumM = cum;
    }
  }
  // Inversion from 0 with first term p0 and ratio lambda / (k + 1).
  auto invert = [&](double p0, double lambda) {
    const double u = uniform(g);
    double term = p0, cum = p0;
    int64_t k = 0;
    while (cum < u && cum <= cap && term >= kEps) {
      ++k;
      term *= lambda / static_cast<double>(k);
      cum += term;
    }
    return static_cast<double>(k);
  };
  if (g->poiMethod == 0) return invert(g->poiEmMean, mean);
  const int64_t m = g->poiM;
  const double dm = static_cast<double>(m);
  const double u = uniform(g);
  int64_t k = m;
  double term = g->poiTermM, cum = g->poiCumM;
  if (u <= cum) {
    while (k > 0) {
      double below = cum - term;
      if (below < u) break;
      term = term * static_cast<double>(k) / dm;
      --k;
      cum = below;
    }
  } else {
    while (cum < u && cum <= cap && term >= kEps) {
      term *= dm / static_cast<double>(k + 1);
      ++k;
      cum += term;
    }
  }
  double x = static_cast<double>(k);
  if (dm != mean) x += invert(g->poiEmRest, mean - dm);
  return x;
}

double zrndcau(zrndGenerator *g) {
  for (;;) {
    double x = uniform(g) - 0.5, y = uniform(g) - 0.5;
    if (x * x + y * y <= 0.25 && y != 0.0) return x / y;
  }
}

double zrndtbl(int64_t n, const double *weights, zrndGenerator *g) {
  const double u = uniform(g);
  double cum = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    cum += weights[i];
    if (cum >= u) return static_cast<double>(i + 1);
  }
  return static_cast<double>(n + 1);
}

namespace {
void normalPair(zrndGenerator *g, double *a, double *b) {
  for (;;) {
    double x = 2.0 * uniform(g) - 1.0, y = 2.0 * uniform(g) - 1.0;
    double s = x * x + y * y;
    if (s < 1.0 && s > 0.0) {
      double f = std::sqrt(-2.0 * std::log(s) / s);
      *a = x * f;
      *b = y * f;
      return;
    }
  }
}
}  // namespace

double zrndnor(zrndGenerator *g) {
  if (g->output) {
    int32_t i = 0;
    for (; i + 1 < g->count; i += 2) normalPair(g, &g->output[i], &g->output[i + 1]);
    if (i < g->count) {
      normalPair(g, &g->output[i], &g->norSpare);
      g->norHave = 1;
    }
    return 0.0;
  }
  if (g->norHave) {
    g->norHave = 0;
    return g->norSpare;
  }
  double a, b;
  normalPair(g, &a, &b);
  g->norSpare = b;
  g->norHave = 1;
  return a;
}
