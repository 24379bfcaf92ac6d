#include "zxutil/zx_lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "zxutil/zx_kernels.h"
#include "zxutil/zx_random.h"
#include "zxutil/zx_tridiag.h"

namespace {

// One threshold both zeroes a vector and declares a breakdown, so the basis
// never takes in a zero vector.
constexpr double kZeroNorm = 1e-8;
constexpr int kBreakdownLimit = 100;
constexpr int kRestartLimit = 250;
constexpr char kTempPool[] = "Temporary Pool";

void sparseApply(void *context, const double *x, double *y, double *z) {
  auto *a = static_cast<zxSparseMatrix *>(context);
  spATA(a->entries, a->counts, x, y, z, a->count, a->m);
}

// The pools of one run; whatever was made is released on every way out.
struct RunPools {
  quv_pool *temp = nullptr;
  bool tempOwned = false;
  double *ritz = nullptr;
  quv_pool *pools[4] = {nullptr, nullptr, nullptr, nullptr};
  ~RunPools() {
    for (quv_pool *p : pools)
      if (p) cleanUp(p);
    if (temp) {
      if (tempOwned)
        cleanUp(temp);
      else if (ritz)
        xmpfree(temp, ritz);
    }
  }
  void *take(int slot, size_t bytes) {
    pools[slot] = xmpoolcr(nullptr, bytes, 1024, 0);
    if (!pools[slot]) return nullptr;
    return xmpalloc(pools[slot], bytes, QUV_ALLOC_ZERO);
  }
};

// out_i = sum over l < order of Y[i][l] q_l for `count` consecutive rows of
// Y (row stride `order`) into consecutive vectors of `length` values: what
// computeritz does for one vector, done for all of them one block of
// components at a time, so the block of the basis is read from memory once
// instead of once per output. Each component gets the same terms in the same
// order (zero coefficients skipped as zvxay11 skips them), so the values are
// those of computeritz, bit for bit.
void ritzVectors(const double *Q, const double *Y, int64_t order, double *out, int64_t length,
                 int64_t count) {
  constexpr int64_t kBlock = 256;  // order x kBlock values of the basis stay in L2
  for (int64_t c0 = 0; c0 < length; c0 += kBlock) {
    const int64_t len = std::min(kBlock, length - c0);
    for (int64_t i = 0; i < count; ++i) {
      double *o = out + i * length + c0;
      const double *y = Y + i * order;
      std::memset(o, 0, static_cast<size_t>(len) * sizeof(double));
      for (int64_t l = 0; l < order; ++l) {
        const double a = y[l];
        if (a == 0.0) continue;
        const double *q = Q + l * length + c0;
        for (int64_t t = 0; t < len; ++t) o[t] += a * q[t];
      }
    }
  }
}

}  // namespace

zxLanczosOperator zxSparseOperator(zxSparseMatrix *matrix, int64_t n) {
  return zxLanczosOperator{matrix, sparseApply, n, matrix->m};
}

void spATA(const lanczosEntry *entries, const int64_t *counts, const double *x, double *y,
           double *z, int64_t count, int64_t m) {
  int64_t at = 0;
  for (int64_t r = 0; r < m; ++r) {
    double sum = 0.0;
    int64_t end = std::min(count, at + counts[r]);
    for (int64_t e = at; e < end; ++e) sum += entries[e].value * x[entries[e].column];
    z[r] = sum;
    at = end;
  }
  at = 0;
  for (int64_t r = 0; r < m; ++r) {
    int64_t end = std::min(count, at + counts[r]);
    const double zr = z[r];
    for (int64_t e = at; e < end; ++e) y[entries[e].column] += entries[e].value * zr;
    at = end;
  }
}

double norm(const double *x, int64_t length) { return std::sqrt(zinner(x, x, length)); }

double normalize(double *x, int64_t length) {
  double v = norm(x, length);
  if (v > kZeroNorm) {
    const double f = 1.0 / v;
    for (int64_t i = 0; i < length; ++i) x[i] *= f;
  } else {
    std::memset(x, 0, static_cast<size_t>(length) * sizeof(double));
  }
  return v;
}

void orthogonalize(double *x, const double *block, int64_t length, int64_t count) {
  for (int64_t c = 0; c < count; ++c) {
    const double *q = block + c * length;
    zvxay11(x, q, length, -zinner(x, q, length));
  }
}

void computeritz(const double *Q, const double *y, double *out, int64_t length, int64_t count) {
  std::memset(out, 0, static_cast<size_t>(length) * sizeof(double));
  for (int64_t l = 0; l < count; ++l) zvxay11(out, Q + l * length, length, y[l]);
}

void houseq(int32_t order, int64_t length, const double *packed, double *Q) {
  // Eight components at a time, held as four pairs, so the basis is read and
  // written in short runs and the reflections run two lanes wide. Every lane
  // sees exactly the operations of the one-component form.
  typedef double v2d __attribute__((vector_size(16)));
  constexpr int64_t kLanes = 8;
  const int64_t ord = std::max(order, 0);
  std::vector<v2d> x(static_cast<size_t>(ord * kLanes / 2));
  double lane[kLanes];
  for (int64_t c0 = 0; c0 < length; c0 += kLanes) {
    const int64_t lanes = std::min(kLanes, length - c0);
    for (int64_t t = 0; t < ord; ++t) {
      std::memset(lane, 0, sizeof lane);
      std::memcpy(lane, Q + t * length + c0, static_cast<size_t>(lanes) * sizeof(double));
      std::memcpy(&x[t * 4], lane, sizeof lane);
    }
    for (int32_t l = order; l >= 2; --l) {
      const double *row = packed + static_cast<int64_t>(l) * (l - 1) / 2;
      const double h = row[l - 1];
      if (h == 0.0) continue;
      v2d s0 = {0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
      for (int32_t t = 0; t < l - 1; ++t) {
        const v2d r = {row[t], row[t]};
        const v2d *xt = &x[t * 4];
        s0 += r * xt[0];
        s1 += r * xt[1];
        s2 += r * xt[2];
        s3 += r * xt[3];
      }
      const v2d hv = {h, h};
      s0 = (s0 / hv) / hv;
      s1 = (s1 / hv) / hv;
      s2 = (s2 / hv) / hv;
      s3 = (s3 / hv) / hv;
      for (int32_t t = 0; t < l - 1; ++t) {
        const v2d r = {row[t], row[t]};
        v2d *xt = &x[t * 4];
        xt[0] -= s0 * r;
        xt[1] -= s1 * r;
        xt[2] -= s2 * r;
        xt[3] -= s3 * r;
      }
    }
    for (int64_t t = 0; t < ord; ++t) {
      std::memcpy(lane, &x[t * 4], sizeof lane);
      std::memcpy(Q + t * length + c0, lane, static_cast<size_t>(lanes) * sizeof(double));
    }
  }
}

void cleanUp(quv_pool *pool) {
  if (pool) xmpooldl(pool);
}

int32_t setPK(int32_t *pp, int32_t *kp, int64_t m, int64_t n) {
  const int64_t c = std::min(m, n);
  if (c < 8) return 53;
  int64_t p = *pp, k = *kp;
  bool kChanged = false, pChanged = false;
  if (p <= 0) {
    p = c > 1000 ? 75 : c > 500 ? 50 : 25;
    pChanged = true;
  }
  if (k == 1) {
    k = 2;
    kChanged = true;
    if (!(p >= 6 && p <= c - 2)) {
      p = c >= 1000 ? std::min<int64_t>(75, c - 4) : c >= 500 ? std::min<int64_t>(50, c - 4) : 2;
      pChanged = true;
    }
  } else if (k >= 2 && k <= c - 6) {
    if (!(p >= 6 && p <= c - k)) {
      p = c >= 1000   ? std::min<int64_t>(75, c - k - 2)
          : c >= 500 ? std::min<int64_t>(50, c - k - 2)
                     : std::min<int64_t>({k, 25, c - k - 2});
      pChanged = true;
    }
  } else if (k > c - 6) {
    if (p > 6 && p > c - 2) {
      k = c - p;
    } else {
      p = 6;
      if (k + 6 >= c) {
        xpmlog(710, 21);
        xexit(3000, 0);
      }
    }
  }
  if (k > c - 6) {
    k = c / 2;
    kChanged = true;
  }
  if (p > c / 4 && k + p > c - 10) {
    p = c / 4;
    pChanged = true;
  }
  *pp = static_cast<int32_t>(p);
  *kp = static_cast<int32_t>(k);
  if (p < 6) return 53;
  if (kChanged) xpmlog(710, 54, static_cast<int>(k));
  if (pChanged) xpmlog(710, 30, static_cast<int>(p));
  return 0;
}

int32_t zxlsplanc(const lanczosEntry *entries, int64_t count, const int64_t *counts, int64_t m,
                  int64_t n, double *V, double tol, double *S, int32_t *k, int32_t *p) {
  zxSparseMatrix a{entries, counts, count, m};
  zxLanczosOperator op = zxSparseOperator(&a, n);
  return zxlsplancOp(op, m, V, tol, S, k, p);
}

int32_t zxlsplancOp(const zxLanczosOperator &op, int64_t m, double *V, double tol, double *S,
                    int32_t *kp, int32_t *pp) {
  const int64_t n = op.n;
  // The pool sizes follow k and p, so the parameters are settled first.
  if (setPK(pp, kp, m, n) != 0) {
    xpmlog(710, 869);
    return 869;
  }
  const int64_t K0 = *kp, L0 = *kp + *pp;
  RunPools pools;
  pools.temp = xmpoolfd(kTempPool);
  if (!pools.temp) {
    pools.temp = xmpoolcr(kTempPool, 0, 1024, 0);
    pools.tempOwned = pools.temp != nullptr;
  }
  const size_t nb = static_cast<size_t>(n) * sizeof(double);
  double *W = pools.temp ? static_cast<double *>(xmpalloc(pools.temp, K0 * nb, QUV_ALLOC_ZERO)) : nullptr;
  pools.ritz = W;
  auto *Q = W ? static_cast<double *>(pools.take(0, (L0 + 1) * nb)) : nullptr;
  auto *z = Q ? static_cast<double *>(pools.take(1, std::max<int64_t>(op.inner, 1) * sizeof(double))) : nullptr;
  // T arrays: alpha, beta (2L + 1), theta (L), work (5L), submatrix numbers (L).
  const size_t tBytes = (2 * L0 + 1 + L0 + 5 * L0) * sizeof(double) + L0 * sizeof(int16_t);
  auto *tArrays = z ? static_cast<double *>(pools.take(2, tBytes)) : nullptr;
  auto *Y = tArrays ? static_cast<double *>(pools.take(3, L0 * L0 * sizeof(double))) : nullptr;
  if (!Y) {
    xpmlog(710, 800);
    return 800;
  }
  double *alpha = tArrays, *beta = tArrays + L0;
  double *theta = tArrays + 2 * L0 + 1, *work = theta + L0;
  auto *ind = reinterpret_cast<int16_t *>(work + 5 * L0);
  std::vector<double> d(L0 + 1), e(L0 + 1);

  int64_t K = K0, L = L0;
  auto slot = [&](int64_t s) { return Q + (s - 1) * n; };  // basis slots from 1
  auto ritz = [&](int64_t i) { return W + (i - 1) * n; };
  auto applyB = [&](const double *x, double *y) {
    std::memset(y, 0, nb);
    op.apply(op.context, x, y, z);
  };

  int64_t converged = 0, restarts = 0, breakdowns = 0, lastBreakdownStep = 0;
  bool goOn = true, wrote52 = false;
  int64_t randState = 100;

  // Start vector: all ones; after a breakdown, uniforms from the restart generator.
  for (int64_t i = 0; i < n; ++i) slot(1)[i] = 1.0;
  normalize(slot(1), n);

  bool fresh = true;  // run steps 3 on
  int64_t j = 2;
  while (goOn) {
    bool brokeDown = false;
    if (fresh) {
      double *w = slot(2);
      applyB(slot(1), w);
      alpha[0] = zinner(slot(1), w, n);
      zvxay11(w, slot(1), n, -alpha[0]);
      beta[0] = normalize(w, n);
      if (beta[0] <= kZeroNorm) {
        brokeDown = true;
        lastBreakdownStep = 1;
      }
      j = 2;
      fresh = false;
    }
    for (; !brokeDown && j <= L; ++j) {
      double *w = slot(j + 1);
      applyB(slot(j), w);
      alpha[j - 1] = zinner(slot(j), w, n);
      zvxay11(w, slot(j), n, -alpha[j - 1]);
      zvxay11(w, slot(j - 1), n, -beta[j - 2]);
      orthogonalize(w, Q, n, j);
      beta[j - 1] = normalize(w, n);
      if (beta[j - 1] <= kZeroNorm) {
        brokeDown = true;
        lastBreakdownStep = j;
      }
    }
    if (brokeDown) {
      if (++breakdowns >= kBreakdownLimit) {
        if (K < 3 && *pp < 5) {
          // Lowering k and p can go no further: the operator's rank is below
          // what the basis needs, and starting again would never end.
          xpmlog(710, ZXL_RANK_TOO_LOW, static_cast<int>(lastBreakdownStep));
          return ZXL_RANK_TOO_LOW;
        }
        if (!wrote52) {
          xpmlog(710, 52);
          wrote52 = true;
        }
        if (K > 2) K = (3 * K) / 4;
        if (*pp > 4) *pp = (3 * *pp) / 4;
        *kp = static_cast<int32_t>(K);
        L = K + *pp;
        converged = std::min(converged, K);
        breakdowns = 0;
      }
      std::memset(Q, 0, static_cast<size_t>(L0 + 1) * nb);
      for (int64_t i = 0; i < n; ++i) slot(1)[i] = zranuni(&randState);
      normalize(slot(1), n);
      fresh = true;
      continue;
    }
    // The basis is full (j = L + 1 here): convergence test.
    std::copy(alpha, alpha + L, d.begin());
    e[0] = 0.0;
    for (int64_t i = 1; i < L; ++i) e[i] = beta[i - 1];
    zxlzimtq(static_cast<int32_t>(L), d.data(), e.data(), theta, ind, work);
    zxlztinv(static_cast<int32_t>(L), static_cast<int32_t>(L), d.data(), e.data(), theta, ind, Y, work);
    const double betaL = beta[L - 1];
    const int64_t firstNew = converged + 1;
    for (int64_t i = firstNew; i <= L && i <= K; ++i) {
      const double *y = Y + (i - 1) * L;
      if (!(std::fabs(y[L - 1] * betaL) < tol)) break;
      converged = i;
      if (theta[i - 1] < 0.0) return 53;
      S[i - 1] = std::sqrt(theta[i - 1]);
      if (i == K) {
        xpmlog(710, 19);
        xpmlog(710, 5, static_cast<int>(restarts));
        goOn = false;
        break;
      }
    }
    // The Ritz vectors of the pairs accepted here. When the run goes on, the
    // restart below forms all k of them from this same basis and Y, so they
    // are only needed now when the run ends.
    if (!goOn) {
      const int64_t accepted = K - firstNew + 1;
      ritzVectors(Q, Y + (firstNew - 1) * L, L, ritz(firstNew), n, accepted);
      break;
    }

    // Restart with the k leading Ritz vectors and the residual.
    if (restarts > kRestartLimit) {
      xpmlog(710, 6);
      goOn = false;
    }
    ritzVectors(Q, Y, L, ritz(1), n, K);
    double *r = slot(L + 1);
    orthogonalize(r, Q, n, L);
    // Arrowhead matrix of order K + 1, packed by rows, in Y's storage.
    const int64_t order = K + 1;
    // The coupling values come from Y's eigenvectors, which the packed rows overwrite.
    std::vector<double> coupling(K);
    for (int64_t i = 1; i <= K; ++i) coupling[i - 1] = betaL * Y[(i - 1) * L + (L - 1)];
    std::memset(Y, 0, static_cast<size_t>(order * (order + 1) / 2) * sizeof(double));
    for (int64_t i = 1; i <= K; ++i) Y[i * (i - 1) / 2 + (i - 1)] = theta[i - 1];
    double *last = Y + order * (order - 1) / 2;
    for (int64_t i = 1; i <= K; ++i) last[i - 1] = coupling[i - 1];
    double *rk = slot(K + 1);
    std::memmove(rk, r, nb);
    double *v = slot(K + 2);
    applyB(rk, v);
    const double a = zinner(rk, v, n);
    last[K] = a;
    zvxay11(v, rk, n, -a);
    for (int64_t i = 1; i <= K; ++i) zvxay11(v, ritz(i), n, -last[i - 1]);
    const double bK1 = normalize(v, n);
    for (int64_t s = K + 3; s <= L0 + 1; ++s) std::memset(slot(s), 0, nb);
    std::memcpy(Q, W, static_cast<size_t>(K) * nb);
    zxlztred(static_cast<int32_t>(order), Y, d.data(), e.data());
    for (int64_t i = 0; i < order; ++i) alpha[i] = d[i];
    for (int64_t i = 1; i < order; ++i) beta[i - 1] = e[i];
    beta[K] = bK1;
    houseq(static_cast<int32_t>(order), n, Y, Q);
    for (int64_t s = 1; s <= K + 2; ++s) {
      orthogonalize(slot(s), Q, n, s - 1);
      normalize(slot(s), n);
    }
    ++restarts;
    if (goOn) xpmlog(710, 7, static_cast<int>(restarts), static_cast<int>(converged));
    j = K + 2;
  }

  // Finish: V from the Ritz vectors, tiny values cleared, signs fixed.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t c = 0; c < K; ++c) {
      double x = ritz(c + 1)[i];
      V[i * K + c] = std::fabs(x) < kZeroNorm ? 0.0 : x;
    }
  for (int64_t c = 0; c < K; ++c) {
    // A column keeps its direction; only its sign is chosen: the first
    // non-zero entry is positive for even columns, negative for odd ones.
    int64_t first = 0;
    while (first < n && V[first * K + c] == 0.0) ++first;
    if (first == n) continue;
    const double x = V[first * K + c];
    if ((c % 2 == 0 && x < 0.0) || (c % 2 == 1 && x > 0.0))
      for (int64_t i = 0; i < n; ++i) V[i * K + c] = -V[i * K + c];
  }
  return 0;
}
