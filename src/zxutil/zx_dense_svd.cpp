#include "zxutil/zx_dense_svd.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "host/host.h"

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

}  // namespace

double zsvd1(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a, double *v,
             double *w, double *rv1) {
  auto U = [&](int64_t i, int64_t j) -> double & { return a[i * lda + j]; };
  auto V = [&](int64_t i, int64_t j) -> double & { return v[i * ldv + j]; };
  double g = 0.0, scale = 0.0, x = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t l = i + 1;
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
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
        std::vector<double> t(static_cast<size_t>(n), 0.0);
        for (int64_t k = i; k < m; ++k) {
          const double uki = U(k, i);
          for (int64_t j = l; j < n; ++j) t[j] += uki * U(k, j);
        }
        for (int64_t j = l; j < n; ++j) t[j] = t[j] / h;
        for (int64_t k = i; k < m; ++k) {
          const double uki = U(k, i);
          for (int64_t j = l; j < n; ++j) U(k, j) += t[j] * uki;
        }
        for (int64_t k = i; k < m; ++k) U(k, i) *= scale;
      } else {
        scale = 0.0;
      }
    }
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
        for (int64_t j = l; j < m; ++j) {
          double t = 0.0;
          for (int64_t k = l; k < n; ++k) t += U(j, k) * U(i, k);
          for (int64_t k = l; k < n; ++k) U(j, k) += t * rv1[k];
        }
        for (int64_t k = l; k < n; ++k) U(i, k) *= scale;
      } else {
        scale = 0.0;
      }
    }
    x = std::fmax(x, std::fabs(w[i]) + std::fabs(rv1[i]));
  }
  if (flags & ZSVD_WANT_V) {
    int64_t l = n;
    for (int64_t i = n - 1; i >= 0; --i) {
      if (i != n - 1) {
        if (g != 0.0) {
          // Double division avoids a possible underflow.
          for (int64_t j = l; j < n; ++j) V(j, i) = (U(i, j) / U(i, l)) / g;
          // Row-wise: every column's sum still runs over k in order.
          std::vector<double> t(static_cast<size_t>(n), 0.0);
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
          std::vector<double> t(static_cast<size_t>(n), 0.0);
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
  return x;
}

// The sweeps rotate pairs of columns of U (m x n) and V (n x n), which lie
// row by row: a column walk touches one cache line per element. When there
// is room, the columns are copied out to lie contiguously for the sweeps
// and copied back at the end; every element sees the same operations in
// the same order, so the results are the same to the bit.
namespace {

class column_copy {
 public:
  column_copy(double *base, int64_t rows, int64_t cols, int64_t ld)
      : base_(base), rows_(rows), cols_(cols), ld_(ld) {
    if (rows < 64 || cols < 2) return;
    try {
      cols_data_.resize(static_cast<size_t>(rows * cols));
    } catch (const std::bad_alloc &) {
      return;  // the strided walk works, only slower
    }
    for (int64_t i = 0; i < rows; ++i)
      for (int64_t j = 0; j < cols; ++j) cols_data_[j * rows + i] = base[i * ld + j];
  }
  ~column_copy() {
    if (cols_data_.empty()) return;
    for (int64_t i = 0; i < rows_; ++i)
      for (int64_t j = 0; j < cols_; ++j) base_[i * ld_ + j] = cols_data_[j * rows_ + i];
  }
  column_copy(const column_copy &) = delete;
  column_copy &operator=(const column_copy &) = delete;

  // Columns c1 and c2 become y*c + z*s and -y*s + z*c.
  void rotate(int64_t c1, int64_t c2, double c, double s) {
    if (cols_data_.empty()) {
      for (int64_t j = 0; j < rows_; ++j) {
        double y = base_[j * ld_ + c1], z = base_[j * ld_ + c2];
        base_[j * ld_ + c1] = y * c + z * s;
        base_[j * ld_ + c2] = -y * s + z * c;
      }
      return;
    }
    double *p = cols_data_.data() + c1 * rows_, *q = cols_data_.data() + c2 * rows_;
    for (int64_t j = 0; j < rows_; ++j) {
      double y = p[j], z = q[j];
      p[j] = y * c + z * s;
      q[j] = -y * s + z * c;
    }
  }
  void negate(int64_t col) {
    if (cols_data_.empty()) {
      for (int64_t j = 0; j < rows_; ++j) base_[j * ld_ + col] = -base_[j * ld_ + col];
      return;
    }
    double *p = cols_data_.data() + col * rows_;
    for (int64_t j = 0; j < rows_; ++j) p[j] = -p[j];
  }

 private:
  double *base_;
  int64_t rows_, cols_, ld_;
  std::vector<double> cols_data_;
};

}  // namespace

int32_t zsvd2(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double anorm,
              double *a, double *v, double *w, double *rv1) {
  const bool wantU = flags & ZSVD_WANT_U, wantV = flags & ZSVD_WANT_V;
  const double tol = static_cast<double>(std::max(m, n)) * kEps * anorm;
  // A value that is not finite would pass or fail every test below at
  // random; no sweep can make it converge.
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(w[i]) || !std::isfinite(rv1[i]) || !std::isfinite(anorm))
      return -static_cast<int32_t>(n);
  column_copy ucols(wantU ? a : nullptr, wantU ? m : 0, n, lda);
  column_copy vcols(wantV ? v : nullptr, wantV ? n : 0, n, ldv);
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

void zsvdsor(int32_t flags, int64_t m, int64_t n, int64_t lda, int64_t ldv, double *a, double *v,
             double *s) {
  const bool wantU = flags & ZSVD_WANT_U, wantV = flags & ZSVD_WANT_V;
  const double clean = static_cast<double>(n) * 1.110223024625157e-14;
  for (int64_t j = 0; j < n; ++j) {
    double sigma = 0.0;
    if (wantU)
      for (int64_t i = 0; i < m; ++i) {
        double &x = a[i * lda + j];
        if (std::fabs(x) <= clean) x = 0.0;
        sigma += x;
      }
    if (wantV)
      for (int64_t i = 0; i < n; ++i) {
        double &x = v[i * ldv + j];
        if (std::fabs(x) <= clean) x = 0.0;
        sigma += x;
      }
    if (std::fabs(sigma) < kSqrtEps) {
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
      sigma = best;
    }
    if (sigma < 0.0) {
      if (wantU)
        for (int64_t i = 0; i < m; ++i) a[i * lda + j] = -a[i * lda + j];
      if (wantV)
        for (int64_t i = 0; i < n; ++i) v[i * ldv + j] = -v[i * ldv + j];
    }
  }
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
    if (wantU)
      for (int64_t k = 0; k < m; ++k) std::swap(a[k * lda + i], a[k * lda + r]);
    if (wantV)
      for (int64_t k = 0; k < n; ++k) std::swap(v[k * ldv + i], v[k * ldv + r]);
  }
}

int32_t zsvd(int64_t m, int64_t n, double *a, double *v, double *s, double *work) {
  const int32_t flags = ZSVD_WANT_U | ZSVD_WANT_V;
  double anorm = zsvd1(flags, m, n, n, n, a, v, s, work);
  int32_t rc = zsvd2(flags, m, n, n, n, anorm, a, v, s, work);
  if (rc != 0) {
    // The phase's code is only a detail; the caller gets a message number.
    xpmlog(710, ZSVD_FAILED, static_cast<int>(rc));
    return ZSVD_FAILED;
  }
  zsvdsor(flags, m, n, n, n, a, v, s);
  return 0;
}
