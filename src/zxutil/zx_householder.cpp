#include "zxutil/zx_householder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Register tile and cache blocks of the product: an MR x NR tile of C is
// summed in registers over a KC slice; an MC x KC block of A and a KC x NC
// block of B are copied into tile order first.
constexpr int64_t MR = 4, NR = 8, KC = 256, MC = 128, NC = 1024;
static_assert(MC % MR == 0 && NC % NR == 0, "packed blocks hold whole panels");

struct gemm_space {
  double *pa, *pb;
};

// Rows of the row blocks of zxtimesright: about 8 MB of result.
int64_t timesBlock(int64_t rows, int64_t k) {
  return std::min(rows, std::max<int64_t>(MC, (int64_t{1} << 20) / std::max<int64_t>(k, 1)));
}

__attribute__((always_inline)) inline void micro(int64_t kc, const double *__restrict ap, const double *__restrict bp, double *c, int64_t ldc,
           int64_t mr, int64_t nr, double alpha) {
  double acc[MR][NR] = {};
  for (int64_t p = 0; p < kc; ++p) {
    const double *x = ap + p * MR, *y = bp + p * NR;
    for (int i = 0; i < MR; ++i)
      for (int j = 0; j < NR; ++j) acc[i][j] += x[i] * y[j];
  }
  for (int64_t i = 0; i < mr; ++i)
    for (int64_t j = 0; j < nr; ++j) c[i * ldc + j] += alpha * acc[i][j];
}

// Copies `lines` lines (rows of A, columns of B) of a kc-long slice into
// panels of W lines, the W values of each step together, zero-padded.
template <int64_t W>
__attribute__((always_inline)) inline void pack(double *dst, int64_t lines, int64_t kc, const double *src,
                                                int64_t lineStride, int64_t stepStride) {
  for (int64_t l0 = 0; l0 < lines; l0 += W) {
    double *d = dst + l0 * kc;
    const int64_t w = std::min(W, lines - l0);
    for (int64_t p = 0; p < kc; ++p) {
      const double *x = src + l0 * lineStride + p * stepStride;
      int64_t i = 0;
      for (; i < w; ++i) d[p * W + i] = x[i * lineStride];
      for (; i < W; ++i) d[p * W + i] = 0.0;
    }
  }
}

ZX_VECTOR_CLONES void gemm(gemm_space &w, int64_t M, int64_t N, int64_t K, double alpha, const double *a, int64_t ars,
          int64_t acs, const double *b, int64_t brs, int64_t bcs, double *c, int64_t ldc) {
  if (M <= 0 || N <= 0 || K <= 0) return;
  double *pa = w.pa, *pb = w.pb;
  for (int64_t jc = 0; jc < N; jc += NC) {
    const int64_t nc = std::min(NC, N - jc);
    for (int64_t pc = 0; pc < K; pc += KC) {
      const int64_t kc = std::min(KC, K - pc);
      pack<NR>(pb, nc, kc, b + pc * brs + jc * bcs, bcs, brs);
      for (int64_t ic = 0; ic < M; ic += MC) {
        const int64_t mc = std::min(MC, M - ic);
        pack<MR>(pa, mc, kc, a + ic * ars + pc * acs, ars, acs);
        for (int64_t jr = 0; jr < nc; jr += NR)
          for (int64_t ir = 0; ir < mc; ir += MR)
            micro(kc, pa + ir * kc, pb + jr * kc, c + (ic + ir) * ldc + jc + jr, ldc, std::min(MR, mc - ir),
                  std::min(NR, nc - jr), alpha);
      }
    }
  }
}

// The panel of b reflectors as a column-major block V (rows x b, unit
// diagonal, zeros above) and its triangular factor T (b x b, row-major,
// upper): H_0 ... H_(b-1) = I - V T V^T.
void formT(int64_t rows, int64_t b, const double *V, const double *tau, double *T) {
  for (int64_t j = 0; j < b; ++j) {
    for (int64_t i = 0; i < j; ++i) {
      double d = 0.0;
      const double *vi = V + i * rows, *vj = V + j * rows;
      for (int64_t r = j; r < rows; ++r) d += vi[r] * vj[r];
      T[i * b + j] = -tau[j] * d;
    }
    // T(0:j, j) = T(0:j, 0:j) * that column; upper triangular, so in place
    // from the top.
    for (int64_t i = 0; i < j; ++i) {
      double d = 0.0;
      for (int64_t q = i; q < j; ++q) d += T[i * b + q] * T[q * b + j];
      T[i * b + j] = d;
    }
    T[j * b + j] = tau[j];
    for (int64_t i = j + 1; i < b; ++i) T[i * b + j] = 0.0;
  }
}

// C (rows x cols, row-major, stride ldc) becomes (I - V T' V^T) C with T'
// = T (transposed = false) or T^T; W holds b x cols values.
void applyBlock(gemm_space &g, int64_t rows, int64_t cols, int64_t b, const double *V, const double *T,
                bool transposed, double *C, int64_t ldc, double *W) {
  if (cols <= 0) return;
  std::fill(W, W + b * cols, 0.0);
  gemm(g, b, cols, rows, 1.0, V, rows, 1, C, ldc, 1, W, cols);
  if (transposed) {
    // Row i of T^T W sums T(k, i) W(k) over k <= i: from the bottom.
    for (int64_t i = b - 1; i >= 0; --i) {
      double *wi = W + i * cols;
      const double tii = T[i * b + i];
      for (int64_t j = 0; j < cols; ++j) wi[j] *= tii;
      for (int64_t k = 0; k < i; ++k) {
        const double tki = T[k * b + i];
        const double *wk = W + k * cols;
        for (int64_t j = 0; j < cols; ++j) wi[j] += tki * wk[j];
      }
    }
  } else {
    for (int64_t i = 0; i < b; ++i) {
      double *wi = W + i * cols;
      const double tii = T[i * b + i];
      for (int64_t j = 0; j < cols; ++j) wi[j] *= tii;
      for (int64_t k = i + 1; k < b; ++k) {
        const double tik = T[i * b + k];
        const double *wk = W + k * cols;
        for (int64_t j = 0; j < cols; ++j) wi[j] += tik * wk[j];
      }
    }
  }
  gemm(g, rows, cols, b, -1.0, V, 1, rows, W, cols, 1, C, ldc);
}

// Reflector that takes x (len values) to (beta, 0, ..., 0): x[0] becomes
// beta, x[1..] the tail of v (v[0] = 1); returns tau (0: H = I).
double reflector(int64_t len, double *x) {
  double big = 0.0, probe = x[0] * 0.0;
  for (int64_t r = 1; r < len; ++r) {
    big = std::fmax(big, std::fabs(x[r]));
    probe += x[r] * 0.0;
  }
  if (probe != 0.0) {
    // NaN or infinity: handed on, for the QR phase to refuse.
    x[0] = std::nan("");
    return std::nan("");
  }
  if (big == 0.0) return 0.0;
  double ss = 0.0;
  for (int64_t r = 1; r < len; ++r) {
    const double q = x[r] / big;
    ss += q * q;
  }
  const double alpha = x[0];
  const double top = std::fmax(big, std::fabs(alpha));
  const double a = alpha / top, xn = big / top * std::sqrt(ss);
  const double beta = -std::copysign(top * std::sqrt(a * a + xn * xn), alpha);
  const double tau = (beta - alpha) / beta;
  const double f = 1.0 / (alpha - beta);
  for (int64_t r = 1; r < len; ++r) x[r] *= f;
  x[0] = beta;
  return tau;
}

// Columns j+1 to b-1 of the column-major panel P (rows x b) take
// H_j = I - tau v v^T, v being column j from row j on (its first value 1).
void reflectPanel(double *P, int64_t rows, int64_t b, int64_t j, double tau) {
  const double *x = P + j * rows + j;
  for (int64_t c = j + 1; c < b; ++c) {
    double *y = P + c * rows + j;
    double d = 0.0;
    for (int64_t r = 0; r < rows - j; ++r) d += x[r] * y[r];
    d *= tau;
    for (int64_t r = 0; r < rows - j; ++r) y[r] -= d * x[r];
  }
}

// One past the last row below the panel's own b rows in which its b
// columns (from p0) hold a non-zero: the reflectors are 0 beyond it, so
// neither they nor their products need touch the rows there. Matrices
// whose rows are ordered by their first non-zero column end early.
int64_t lastRow(int64_t m, int64_t p0, int64_t b, const double *a, int64_t lda) {
  for (int64_t r = m - 1; r >= p0 + b; --r) {
    const double *row = a + r * lda + p0;
    for (int64_t j = 0; j < b; ++j)
      if (row[j] != 0.0) return r + 1;
  }
  return p0 + b;
}

// Copies rows x b of the row-major a into the column-major P, and back.
void panelIn(int64_t rows, int64_t b, const double *a, int64_t lda, double *P) {
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t j = 0; j < b; ++j) P[j * rows + r] = a[r * lda + j];
}
void panelOut(int64_t rows, int64_t b, const double *P, double *a, int64_t lda) {
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t j = 0; j < b; ++j) a[r * lda + j] = P[j * rows + r];
}

// Unit diagonal and zeros above it, so that P serves as V.
void unitLower(int64_t rows, int64_t b, double *P) {
  for (int64_t j = 0; j < b; ++j) {
    for (int64_t i = 0; i < j; ++i) P[j * rows + i] = 0.0;
    P[j * rows + j] = 1.0;
  }
}

}  // namespace

zxqr_space::zxqr_space(int64_t rows, int64_t cols)
    : panel(static_cast<size_t>(std::max<int64_t>(rows, 1) * ZXQR_BLOCK)),
      w(static_cast<size_t>(ZXQR_BLOCK * std::max<int64_t>(cols, 1))),
      tmp(static_cast<size_t>(timesBlock(std::max<int64_t>(rows, 1), cols) * std::max<int64_t>(cols, 1))),
      tri(ZXQR_BLOCK * ZXQR_BLOCK),
      pa(MC * KC),
      pb(KC * NC) {}

void zxgemm(int64_t M, int64_t N, int64_t K, double alpha, const double *a, int64_t ars, int64_t acs,
            const double *b, int64_t brs, int64_t bcs, double *c, int64_t ldc) {
  std::vector<double> pa(MC * KC), pb(KC * NC);
  gemm_space g{pa.data(), pb.data()};
  gemm(g, M, N, K, alpha, a, ars, acs, b, brs, bcs, c, ldc);
}

void zxqrfac(zxqr_space &ws, int64_t m, int64_t n, double *a, int64_t lda, double *tau, double *t) {
  const int64_t nb = ZXQR_BLOCK;
  gemm_space g{ws.pa.data(), ws.pb.data()};
  double *P = ws.panel.data();
  for (int64_t p0 = 0; p0 < n; p0 += nb) {
    const int64_t b = std::min(nb, n - p0), rows = lastRow(m, p0, b, a, lda) - p0;
    double *panel = a + p0 * lda + p0;
    panelIn(rows, b, panel, lda, P);
    for (int64_t j = 0; j < b; ++j) {
      double *x = P + j * rows + j;
      const double tj = reflector(rows - j, x);
      tau[p0 + j] = tj;
      if (tj == 0.0) continue;
      // The columns to the right take H_j = I - tau v v^T.
      const double beta = x[0];
      x[0] = 1.0;
      reflectPanel(P, rows, b, j, tj);
      x[0] = beta;
    }
    panelOut(rows, b, P, panel, lda);
    double *T = t + (p0 / nb) * nb * nb;
    unitLower(rows, b, P);
    formT(rows, b, P, tau + p0, T);
    applyBlock(g, rows, n - p0 - b, b, P, T, true, panel + b, lda, ws.w.data());
  }
}

void zxqrorg(zxqr_space &ws, int64_t m, int64_t ncols, int64_t k, double *a, int64_t lda, const double *tau,
             const double *t) {
  const int64_t nb = ZXQR_BLOCK;
  gemm_space g{ws.pa.data(), ws.pb.data()};
  double *P = ws.panel.data();
  // Columns beyond the reflectors start as those of the identity; above
  // the diagonal everything starts as 0 (R is no longer needed).
  for (int64_t i = 0; i < m; ++i) {
    double *row = a + i * lda;
    for (int64_t j = std::max<int64_t>(k, i + 1); j < ncols; ++j) row[j] = 0.0;
    for (int64_t j = k; j < std::min(i + 1, ncols); ++j) row[j] = i == j ? 1.0 : 0.0;
    for (int64_t j = i + 1; j < k; ++j) row[j] = 0.0;
  }
  const int64_t panels = (k + nb - 1) / nb;
  for (int64_t q = panels - 1; q >= 0; --q) {
    const int64_t p0 = q * nb, b = std::min(nb, k - p0), rows = lastRow(m, p0, b, a, lda) - p0;
    double *panel = a + p0 * lda + p0;
    panelIn(rows, b, panel, lda, P);
    unitLower(rows, b, P);
    const double *T = t ? t + q * nb * nb : ws.tri.data();
    if (!t) formT(rows, b, P, tau + p0, ws.tri.data());
    applyBlock(g, rows, ncols - p0 - b, b, P, T, false, panel + b, lda, ws.w.data());
    // The panel's own columns: H_j applied to e_j and to the columns
    // already made to its right.
    for (int64_t j = b - 1; j >= 0; --j) {
      double *x = P + j * rows + j;
      const double tj = tau[p0 + j];
      reflectPanel(P, rows, b, j, tj);
      for (int64_t r = 1; r < rows - j; ++r) x[r] *= -tj;
      x[0] = 1.0 - tj;
      for (int64_t r = 0; r < j; ++r) P[j * rows + r] = 0.0;
    }
    panelOut(rows, b, P, panel, lda);
  }
}

void zxtimesright(zxqr_space &ws, int64_t m, int64_t k, double *a, int64_t lda, const double *b, int64_t ldb) {
  gemm_space g{ws.pa.data(), ws.pb.data()};
  const int64_t block = timesBlock(m, k);
  double *tmp = ws.tmp.data();
  for (int64_t r0 = 0; r0 < m; r0 += block) {
    const int64_t rows = std::min(block, m - r0);
    // Leading columns that are 0 in every row of the block add nothing.
    int64_t c0 = k;
    for (int64_t r = 0; r < rows; ++r) {
      const double *row = a + (r0 + r) * lda;
      int64_t j = 0;
      while (j < c0 && row[j] == 0.0) ++j;
      c0 = j;
    }
    std::fill(tmp, tmp + rows * k, 0.0);
    gemm(g, rows, k, k - c0, 1.0, a + r0 * lda + c0, lda, 1, b + c0 * ldb, ldb, 1, tmp, k);
    for (int64_t r = 0; r < rows; ++r) std::copy(tmp + r * k, tmp + (r + 1) * k, a + (r0 + r) * lda);
  }
}
