#include "zxutil/zx_dense_svd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "host/host.h"
#include "zxutil/zx_householder.h"

namespace {

constexpr double kEps = 1.110223024625157e-16;
constexpr double kTiny = 2.225073858507202e-308;
constexpr double kSqrtEps = 1.053671212772351e-08;
constexpr int kMaxSweeps = 50;

double pythag(double a, double b) {
  double p = std::fmax(std::fabs(a), std::fabs(b));
  if (p <= kTiny) return 0.0;
  double r = std::fmin(std::fabs(a), std::fabs(b)) / p;
  return p * std::sqrt(1.0 + r * r);
}

// Sum of x[j] y[j] in eight interleaved partial sums, so that the loop
// runs in vector registers; the order is fixed, and so is the result.
__attribute__((always_inline)) inline double dot(const double *x, const double *y, int64_t n) {
  double acc[8] = {};
  int64_t j = 0;
  for (; j + 8 <= n; j += 8)
    for (int q = 0; q < 8; ++q) acc[q] += x[j + q] * y[j + q];
  double tail = 0.0;
  for (; j < n; ++j) tail += x[j] * y[j];
  return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7])) + tail;
}

// The reflections gathered into V and U one at a time, as the bidiagonal
// reduction's own loops do.
void accumulateOneByOne(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a, double *v,
                        const double *w, const double *rv1) {
  auto U = [&](int64_t i, int64_t j) -> double & { return a[i * lda + j]; };
  auto V = [&](int64_t i, int64_t j) -> double & { return v[i * ldv + j]; };
  double g = 0.0;  // set from rv1 before its first use
  std::vector<double> t(static_cast<size_t>(n), 0.0);
  if (flags & ZSVD_WANT_V) {
    int64_t l = n;
    for (int64_t i = n - 1; i >= 0; --i) {
      if (i != n - 1) {
        if (g != 0.0) {
          // Double division avoids a possible underflow.
          for (int64_t j = l; j < n; ++j) V(j, i) = (U(i, j) / U(i, l)) / g;
          // Row-wise: every column's sum still runs over k in order.
          std::fill(t.begin(), t.end(), 0.0);
          for (int64_t k = l; k < n; ++k) {
            const double uik = U(i, k);
            const double *vk = &V(k, 0);
            for (int64_t j = l; j < n; ++j) t[j] += uik * vk[j];
          }
          for (int64_t k = l; k < n; ++k) {
            const double vki = V(k, i);
            double *vk = &V(k, 0);
            for (int64_t j = l; j < n; ++j) vk[j] += t[j] * vki;
          }
        }
        for (int64_t j = l; j < n; ++j) {
          V(i, j) = 0.0;
          V(j, i) = 0.0;
        }
      }
      V(i, i) = 1.0;
      g = rv1[i];
      l = i;
    }
  }
  if (flags & ZSVD_WANT_U) {
    const int64_t mn = std::min(m, n);
    for (int64_t i = mn - 1; i >= 0; --i) {
      const int64_t l = i + 1;
      g = w[i];
      for (int64_t j = l; j < n; ++j) U(i, j) = 0.0;
      if (g != 0.0) {
        if (i != mn - 1) {
          std::fill(t.begin(), t.end(), 0.0);
          for (int64_t k = l; k < m; ++k) {
            const double uki = U(k, i);
            for (int64_t j = l; j < n; ++j) t[j] += uki * U(k, j);
          }
          for (int64_t j = l; j < n; ++j) t[j] = (t[j] / U(i, i)) / g;
          for (int64_t k = i; k < m; ++k) {
            const double uki = U(k, i);
            for (int64_t j = l; j < n; ++j) U(k, j) += t[j] * uki;
          }
        }
        for (int64_t j = i; j < m; ++j) U(j, i) /= g;
      } else {
        for (int64_t j = i; j < m; ++j) U(j, i) = 0.0;
      }
      U(i, i) += 1.0;
    }
  }
}

}  // namespace

// The left reflection of column i and the right one of row i are applied
// to each remaining row in one pass, the row in cache, instead of one pass
// over the trailing matrix for each: row i takes the left one first, as
// the right one is made from it.
ZX_VECTOR_CLONES double zsvd1(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a,
                              double *v, double *w, double *rv1) {
  auto U = [&](int64_t i, int64_t j) -> double & { return a[i * lda + j]; };
  auto V = [&](int64_t i, int64_t j) -> double & { return v[i * ldv + j]; };
  double g = 0.0, scale = 0.0, x = 0.0;
  std::vector<double> t(static_cast<size_t>(n), 0.0);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t l = i + 1;
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    bool left = false, right = false;
    if (i < m) {
      for (int64_t k = i; k < m; ++k) scale += std::fabs(U(k, i));
      if (!(scale <= kTiny)) {  // a NaN goes on and is caught by the QR phase
        for (int64_t k = i; k < m; ++k) {
          U(k, i) /= scale;
          s += U(k, i) * U(k, i);
        }
        double f = U(i, i);
        g = -std::copysign(std::sqrt(s), f);
        double h = f * g - s;
        U(i, i) = f - g;
        double *__restrict tt = t.data();
        for (int64_t j = l; j < n; ++j) tt[j] = 0.0;
        for (int64_t k = i; k < m; ++k) {
          const double uki = U(k, i);
          const double *__restrict row = &U(k, 0);
          for (int64_t j = l; j < n; ++j) tt[j] += uki * row[j];
        }
        for (int64_t j = l; j < n; ++j) tt[j] = tt[j] / h;
        const double uii = U(i, i);
        double *__restrict row = &U(i, 0);
        for (int64_t j = l; j < n; ++j) row[j] += tt[j] * uii;
        left = true;
      } else {
        scale = 0.0;
      }
    }
    const double leftScale = scale;
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i < m && i != n - 1) {
      for (int64_t k = l; k < n; ++k) scale += std::fabs(U(i, k));
      if (!(scale <= kTiny)) {  // a NaN goes on and is caught by the QR phase
        for (int64_t k = l; k < n; ++k) {
          U(i, k) /= scale;
          s += U(i, k) * U(i, k);
        }
        double f = U(i, l);
        g = -std::copysign(std::sqrt(s), f);
        double h = f * g - s;
        U(i, l) = f - g;
        for (int64_t k = l; k < n; ++k) rv1[k] = U(i, k) / h;
        right = true;
      } else {
        scale = 0.0;
      }
    }
    if (left || right) {
      const double *__restrict tt = t.data(), *__restrict ri = &U(i, 0), *__restrict r1 = rv1;
      for (int64_t j = l; j < m; ++j) {
        double *__restrict row = &U(j, 0);
        if (left) {
          const double uji = row[i];
          for (int64_t k = l; k < n; ++k) row[k] += tt[k] * uji;
        }
        if (right) {
          const double d = dot(row + l, ri + l, n - l);
          for (int64_t k = l; k < n; ++k) row[k] += d * r1[k];
        }
      }
    }
    if (left)
      for (int64_t k = i; k < m; ++k) U(k, i) *= leftScale;
    if (right)
      for (int64_t k = l; k < n; ++k) U(i, k) *= scale;
    x = std::fmax(x, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  // The reflections are gathered into V and U as products of blocks of
  // them (matrix products); one at a time when the work buffers cannot be
  // had.
  std::unique_ptr<zxqr_space> ws;
  std::vector<double> tau;
  if (flags & (ZSVD_WANT_U | ZSVD_WANT_V)) try {
      ws = std::make_unique<zxqr_space>(std::max(m, n), n);
      tau.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
      ws.reset();
    }
  if (!ws) {
    accumulateOneByOne(flags, m, n, lda, ldv, a, v, w, rv1);
    return x;
  }
  if (flags & ZSVD_WANT_V) {
    // Row i's reflection acts on V's rows and columns i + 1 to n - 1:
    // v = U(i, i+1:) / U(i, i+1), tau = -U(i, i+1) / rv1[i+1]. They go
    // below the diagonal of Y, V without its first row and column.
    V(0, 0) = 1.0;
    for (int64_t j = 1; j < n; ++j) V(0, j) = V(j, 0) = 0.0;
    if (n > 1) {
      const int64_t k = n - 1;
      double *Y = v + ldv + 1;
      for (int64_t c = 0; c < k; ++c) {
        const double gc = rv1[c + 1], f = c < m ? U(c, c + 1) : 0.0;
        tau[c] = gc != 0.0 && f != 0.0 ? -f / gc : 0.0;
        for (int64_t j = c + 2; j < n; ++j) Y[(j - 1) * ldv + c] = tau[c] != 0.0 ? U(c, j) / f : 0.0;
      }
      zxqrorg(*ws, k, k, k, Y, ldv, tau.data(), nullptr);
    }
  }
  if (flags & ZSVD_WANT_U) {
    // Column i's: v = U(i:, i) / U(i, i), tau = -U(i, i) / w[i].
    const int64_t mn = std::min(m, n);
    for (int64_t i = 0; i < mn; ++i) {
      const double f = U(i, i);
      tau[i] = w[i] != 0.0 && f != 0.0 ? -f / w[i] : 0.0;
      for (int64_t k = i + 1; k < m; ++k) U(k, i) = tau[i] != 0.0 ? U(k, i) / f : 0.0;
    }
    zxqrorg(*ws, m, n, mn, a, lda, tau.data(), nullptr);
  }
  return x;
}

// The sweeps' rotations depend only on the bidiagonal matrix, never on U
// or V. They are logged and applied in batches: a strip of a few rows of U
// or V is copied out column by column, takes every logged rotation while it
// stays in cache, and goes back. Each element sees the same operations in
// the same order as when the rotations are applied one by one.
namespace {

class rotation_log {
 public:
  rotation_log(double *base, int64_t rows, int64_t cols, int64_t ld)
      : base_(base), rows_(rows), cols_(cols), ld_(ld) {
    if (rows <= 0 || cols < 2) return;
    const int64_t budget = int64_t{1} << 17;  // values of one strip: about a core's L2 cache
    strip_ = std::clamp<int64_t>(budget / cols / 8 * 8, 8, 256);
    strip_ = std::min(strip_, rows);
    try {
      ops_.reserve(static_cast<size_t>(std::max<int64_t>(64 * cols, 1 << 16)));
      buf_.resize(static_cast<size_t>(strip_ * cols));
    } catch (const std::bad_alloc &) {
      ops_ = std::vector<op>();
      buf_ = std::vector<double>();  // applied one by one: slower
    }
  }
  ~rotation_log() { flush(); }
  rotation_log(const rotation_log &) = delete;
  rotation_log &operator=(const rotation_log &) = delete;

  // Columns c1 and c2 become y*c + z*s and -y*s + z*c.
  void rotate(int64_t c1, int64_t c2, double c, double s) { add({c1, c2, c, s}); }
  void negate(int64_t col) { add({col, -1, 0.0, 0.0}); }

  void flush() {
    if (ops_.empty()) return;
    for (int64_t r0 = 0; r0 < rows_; r0 += strip_) {
      const int64_t n = std::min(strip_, rows_ - r0);
      double *b = buf_.data();
      for (int64_t r = 0; r < n; ++r) {
        const double *row = base_ + (r0 + r) * ld_;
        for (int64_t j = 0; j < cols_; ++j) b[j * n + r] = row[j];
      }
      applyAll(ops_.data(), ops_.size(), b, n);
      for (int64_t r = 0; r < n; ++r) {
        double *row = base_ + (r0 + r) * ld_;
        for (int64_t j = 0; j < cols_; ++j) row[j] = b[j * n + r];
      }
    }
    ops_.clear();
  }

 private:
  struct op {
    int64_t c1, c2;  // c2 < 0: negate c1
    double c, s;
  };
  // Every logged operation on the strip b (its columns n values apart).
  ZX_VECTOR_CLONES static void applyAll(const op *ops, size_t count, double *b, int64_t n) {
    for (size_t k = 0; k < count; ++k) {
      const op &o = ops[k];
      double *__restrict p = b + o.c1 * n;
      if (o.c2 < 0) {
        for (int64_t j = 0; j < n; ++j) p[j] = -p[j];
        continue;
      }
      double *__restrict q = b + o.c2 * n;
      const double c = o.c, s = o.s;
      for (int64_t j = 0; j < n; ++j) {
        const double y = p[j], z = q[j];
        p[j] = y * c + z * s;
        q[j] = -y * s + z * c;
      }
    }
  }
  // One operation straight on the matrix, when no log could be had.
  void applyOne(const op &o) {
    double *p = base_ + o.c1;
    if (o.c2 < 0) {
      for (int64_t j = 0; j < rows_; ++j) p[j * ld_] = -p[j * ld_];
      return;
    }
    double *q = base_ + o.c2;
    for (int64_t j = 0; j < rows_; ++j) {
      const double y = p[j * ld_], z = q[j * ld_];
      p[j * ld_] = y * o.c + z * o.s;
      q[j * ld_] = -y * o.s + z * o.c;
    }
  }
  void add(const op &o) {
    if (!base_ || rows_ <= 0) return;
    if (buf_.empty()) {
      applyOne(o);
      return;
    }
    ops_.push_back(o);
    if (ops_.size() == ops_.capacity()) flush();
  }

  double *base_;
  int64_t rows_, cols_, ld_, strip_ = 0;
  std::vector<op> ops_;
  std::vector<double> buf_;
};

// The QR phase with the tolerance reckoned from tol_dim (the larger side
// of the matrix first given, also when U and V come from a reduced one).
int32_t sweeps(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, int64_t tol_dim, double anorm,
               double *a, double *v, double *w, double *rv1);

}  // namespace

int32_t zsvd2(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double anorm,
              double *a, double *v, double *w, double *rv1) {
  return sweeps(flags, m, n, lda, ldv, std::max(m, n), anorm, a, v, w, rv1);
}

namespace {

int32_t sweeps(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, int64_t tol_dim, double anorm,
               double *a, double *v, double *w, double *rv1) {
  const bool wantU = flags & ZSVD_WANT_U, wantV = flags & ZSVD_WANT_V;
  const double tol = static_cast<double>(tol_dim) * kEps * anorm;
  // A value that is not finite would pass or fail every test below at
  // random; no sweep can make it converge.
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(w[i]) || !std::isfinite(rv1[i]) || !std::isfinite(anorm))
      return -static_cast<int32_t>(n);
  rotation_log ucols(wantU ? a : nullptr, wantU ? m : 0, n, lda);
  rotation_log vcols(wantV ? v : nullptr, wantV ? n : 0, n, ldv);
  for (int64_t k = n - 1; k >= 0; --k) {
    int its = 0;
    for (;;) {
      // Split test: rv1[0] is always 0, so l stops at 0 at the latest.
      int64_t l = k;
      bool cancel = false;
      for (; l > 0; --l) {
        if (std::fabs(rv1[l]) <= tol) break;
        if (std::fabs(w[l - 1]) <= tol) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // w[l-1] is negligible: chase rv1[l] out with rotations from the left.
        const int64_t l1 = l - 1;
        double c = 0.0, s = 1.0;
        for (int64_t i = l; i <= k; ++i) {
          double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) <= tol) break;
          double g = w[i];
          double h = pythag(f, g);
          if (h == 0.0) return -static_cast<int32_t>(k + 1);
          w[i] = h;
          c = g / h;
          s = -f / h;
          if (wantU) ucols.rotate(l1, i, c, s);
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          if (wantV) vcols.negate(k);
        }
        break;
      }
      if (its == kMaxSweeps) return -static_cast<int32_t>(k + 1);
      ++its;
      // Shift from the bottom 2 x 2 minor.
      double x = w[l];
      double y = w[k - 1];
      double g = rv1[k - 1];
      double h = rv1[k];
      double f = 0.5 * (((g + z) / h) * ((g - z) / y) + y / h - h / y);
      g = pythag(f, 1.0);
      f = x - (z / x) * z + (h / x) * (y / (f + std::copysign(g, f)) - h);
      double c = 1.0, s = 1.0;
      for (int64_t i1 = l; i1 < k; ++i1) {
        const int64_t i = i1 + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[i1] = z;
        if (z == 0.0) return -static_cast<int32_t>(k + 1);
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        if (wantV) vcols.rotate(i1, i, c, s);
        z = pythag(f, h);
        w[i1] = z;
        // The rotation can be arbitrary when z is zero.
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        if (wantU) ucols.rotate(i1, i, c, s);
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  double left = 0.0;
  for (int64_t i = 0; i < n; ++i) left = std::fmax(left, std::fabs(rv1[i]));
  return left > std::sqrt(tol) ? 1 : 0;
}

}  // namespace

// Row by row, so that the long U is walked along its rows; every column's
// sum still runs over U's rows, then V's, in order, and the exchanges of
// the selection sort are replayed on an index first.
void zsvdsor(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a, double *v,
             double *s) {
  const bool wantU = flags & ZSVD_WANT_U, wantV = flags & ZSVD_WANT_V;
  const double clean = static_cast<double>(n) * 1.110223024625157e-14;
  std::vector<double> sigma(static_cast<size_t>(n), 0.0);
  auto sum = [&](double *base, int64_t rows, int64_t ld) {
    for (int64_t i = 0; i < rows; ++i) {
      double *row = base + i * ld;
      for (int64_t j = 0; j < n; ++j) {
        if (std::fabs(row[j]) <= clean) row[j] = 0.0;
        sigma[j] += row[j];
      }
    }
  };
  if (wantU) sum(a, m, lda);
  if (wantV) sum(v, n, ldv);
  std::vector<char> flip(static_cast<size_t>(n), 0);
  for (int64_t j = 0; j < n; ++j) {
    if (std::fabs(sigma[j]) < kSqrtEps) {
      // The sum cancels: the first entry of clearly largest magnitude decides.
      double best = 0.0, big = 0.0;
      auto consider = [&](double x) {
        if (std::fabs(x) > big + kSqrtEps) {
          big = std::fabs(x);
          best = x;
        }
      };
      if (wantU)
        for (int64_t i = 0; i < m; ++i) consider(a[i * lda + j]);
      if (wantV)
        for (int64_t i = 0; i < n; ++i) consider(v[i * ldv + j]);
      sigma[j] = best;
    }
    flip[j] = sigma[j] < 0.0;
  }
  std::vector<int64_t> from(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) from[j] = j;
  for (int64_t i = 0; i + 1 < n; ++i) {
    int64_t r = -1;
    double top = s[i];
    for (int64_t t = i + 1; t < n; ++t)
      if (s[t] > top) {
        top = s[t];
        r = t;
      }
    if (r < 0) continue;
    std::swap(s[i], s[r]);
    std::swap(from[i], from[r]);
  }
  std::vector<double> tmp(static_cast<size_t>(n));
  auto place = [&](double *base, int64_t rows, int64_t ld) {
    for (int64_t i = 0; i < rows; ++i) {
      double *row = base + i * ld;
      for (int64_t j = 0; j < n; ++j) tmp[j] = flip[from[j]] ? -row[from[j]] : row[from[j]];
      std::copy(tmp.begin(), tmp.end(), row);
    }
  };
  if (wantU) place(a, m, lda);
  if (wantV) place(v, n, ldv);
}

namespace {

// Row i of a (rows x cols, row stride ld) becomes the row from[i] was,
// one cycle of the permutation at a time through the buffer line.
void gatherRows(double *a, int64_t rows, int64_t cols, int64_t ld, const int64_t *from, double *line,
                std::vector<char> &done) {
  std::fill(done.begin(), done.end(), 0);
  for (int64_t i = 0; i < rows; ++i) {
    if (done[i] || from[i] == i) continue;
    std::copy(a + i * ld, a + i * ld + cols, line);
    int64_t j = i;
    for (;;) {
      done[j] = 1;
      const int64_t src = from[j];
      if (src == i) {
        std::copy(line, line + cols, a + j * ld);
        break;
      }
      std::copy(a + src * ld, a + src * ld + cols, a + j * ld);
      j = src;
    }
  }
}

// A long matrix (m > n) is first reduced by QR, A = Q R; the SVD of the
// n x n factor R = U_R diag(s) V^T gives U = Q U_R. A wide one (m < n) is
// reduced the same way through its transpose, A^T = Q R: then the SVD of R
// gives V's first m columns as Q U_R and U as R's right vectors, and Q's
// other columns complete V. Either way the QR phase tests against the
// tolerance of the matrix first given. Returns false when the buffers
// cannot be had (nothing changed then); rc gets the QR phase's code.
bool reduced(int64_t m, int64_t n, double *a, double *v, double *s, double *work, int32_t *rc) {
  const bool wide = m < n;
  const int64_t k = std::min(m, n), rows = std::max(m, n);
  std::vector<double> r, rv, tau, t, line;
  std::vector<int64_t> order, first;
  std::vector<char> done;
  std::unique_ptr<zxqr_space> ws;
  try {
    order.resize(static_cast<size_t>(rows));
    first.resize(static_cast<size_t>(rows));
    done.resize(static_cast<size_t>(rows));
    line.resize(static_cast<size_t>(n));
    r.resize(static_cast<size_t>(k * k));
    if (wide) rv.resize(static_cast<size_t>(k * k));  // a long matrix's V_R is V itself
    tau.resize(static_cast<size_t>(k));
    t.resize(static_cast<size_t>((k + ZXQR_BLOCK - 1) / ZXQR_BLOCK * ZXQR_BLOCK * ZXQR_BLOCK));
    ws = std::make_unique<zxqr_space>(rows, wide ? n : k);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // The matrix to reduce: A itself, or A^T laid into V's first m columns.
  double *q = a;
  if (wide) {
    q = v;
    for (int64_t i = 0; i < m; ++i)
      for (int64_t j = 0; j < n; ++j) v[j * n + i] = a[i * n + j];
  }
  // Rows ordered by their first non-zero column: the reflectors of the
  // first columns then reach only the first rows, and Q keeps that
  // staircase. Term-by-document matrices gain much from it.
  for (int64_t i = 0; i < rows; ++i) {
    int64_t j = 0;
    while (j < k && q[i * n + j] == 0.0) ++j;
    first[i] = j;
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](int64_t x, int64_t y) { return first[x] < first[y]; });
  gatherRows(q, rows, k, n, order.data(), line.data(), done);
  zxqrfac(*ws, rows, k, q, n, tau.data(), t.data());
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j < k; ++j) r[i * k + j] = j < i ? 0.0 : q[i * n + j];
  const int32_t flags = ZSVD_WANT_U | ZSVD_WANT_V;
  double *vr = wide ? rv.data() : v;
  const double anorm = zsvd1(flags, k, k, k, k, r.data(), vr, s, work);
  *rc = sweeps(flags, k, k, k, k, rows, anorm, r.data(), vr, s, work);
  zxqrorg(*ws, rows, wide ? n : k, k, q, n, tau.data(), t.data());
  zxtimesright(*ws, rows, k, q, n, r.data(), k);
  for (int64_t i = 0; i < rows; ++i) first[order[i]] = i;  // now the inverse order
  gatherRows(q, rows, wide ? n : k, n, first.data(), line.data(), done);
  if (wide) {
    for (int64_t i = 0; i < m; ++i) {
      std::copy(rv.data() + i * k, rv.data() + (i + 1) * k, a + i * n);
      std::fill(a + i * n + k, a + (i + 1) * n, 0.0);
    }
    std::fill(s + k, s + n, 0.0);
    std::fill(work + k, work + n, 0.0);
  }
  return true;
}

}  // namespace

int32_t zsvd(int64_t m, int64_t n, double *a, double *v, double *s, double *work) {
  const int32_t flags = ZSVD_WANT_U | ZSVD_WANT_V;
  int32_t rc = 0;
  if (m == n || std::min(m, n) < 1 || !reduced(m, n, a, v, s, work, &rc)) {
    double anorm = zsvd1(flags, m, n, n, n, a, v, s, work);
    rc = zsvd2(flags, m, n, n, n, anorm, a, v, s, work);
  }
  if (rc != 0) {
    // The phase's code is only a detail; the caller gets a message number.
    xpmlog(710, ZSVD_FAILED, static_cast<int>(rc));
    return ZSVD_FAILED;
  }
  zsvdsor(flags, m, n, n, n, a, v, s);
  return 0;
}
