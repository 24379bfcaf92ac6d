// Uniform generators of the utility procedure and the variates drawn from
// them: a Mersenne twister in its own host pool (document sampling; its
// seed is published in SYSRANDOM) and a multiplicative congruential
// generator on one state (random restart vectors of the Lanczos method).
#pragma once

#include <cstdint>

struct quv_pool;

// The generator record. Every variate keeps the constants derived from its
// last parameters and recomputes them only when the parameters change.
struct zrndGenerator {
  // twister state
  uint64_t mt[624];
  int32_t mti;
  uint64_t mag01[2];
  // beta cache
  double betaA, betaB;
  double betaAlpha, betaBeta, betaGamma, betaDelta, betaK1, betaK2;
  // gamma cache
  double gamShape, gamInt, gamFrac;
  double gamA, gamB, gamC, gamBreak;
  // binomial cache
  double binP;
  int64_t binN;
  double binP0, binR, binQ;
  int32_t binUnderflowWritten;
  // Poisson cache
  double poiMean;
  int64_t poiM;
  double poiEmRest, poiEmMean, poiTermM, poiCumM, poiCap;
  int32_t poiMethod;
  // normal cache
  int32_t norHave;
  double norSpare;
  // output
  int32_t count;
  double *output;
  quv_pool *pool;
};

// New generator in its own host pool; none when the pool or an allocation
// fails. A seed below 1 or above 4294967295 is taken from the clock.
// SYSRANDOM is set to the seed used.
zrndGenerator *zrndalo(int64_t seed);
// Reseeds the twister state (and SYSRANDOM) the same way.
void zrndmti(int64_t seed, zrndGenerator *gen);
// Deletes the generator's pool; nothing for none.
void zrndfre(zrndGenerator *gen);
// One uniform in (0, 1) when count is 1 and there is no output buffer; with
// a buffer it fills count uniforms and returns 0; else returns 1.
double zrndmt(zrndGenerator *gen);
// Multiplicative congruential step x = 397204094 x mod (2^31 - 1); returns
// x / (2^31 - 1).
double zranuni(int64_t *state);

double zrndbet(zrndGenerator *gen, double a, double b);
double zrndgam(zrndGenerator *gen, double shape);
double zrndbin(int64_t n, zrndGenerator *gen, double p);
double zrndpoi(zrndGenerator *gen, double mean);
double zrndcau(zrndGenerator *gen);
// Class 1..n by the cumulative weights; n + 1 when the weights fall short.
double zrndtbl(int64_t n, const double *weights, zrndGenerator *gen);
double zrndnor(zrndGenerator *gen);
