#include "zxutil/zx_tridiag.h"

#include <algorithm>
#include <cmath>

#include "zxutil/zx_kernels.h"

namespace {

constexpr double kEps = 1.110223024625157e-16;
constexpr double kSplitFloor = 1.491668147e-154;
constexpr double kTiny = 2.225073858507202e-308;
constexpr double kBig = 1.3407807929943e154;
constexpr int kMaxSweeps = 50;

// sqrt(a^2 + b^2) without destructive overflow; magnitudes at or below the
// smallest normal count as zero.
double pythag(double a, double b) {
  double p = std::fmax(std::fabs(a), std::fabs(b));
  if (p <= kTiny) return 0.0;
  double r = std::fmin(std::fabs(a), std::fabs(b)) / p;
  return p * std::sqrt(1.0 + r * r);
}

}  // namespace

int32_t zxlzimtq(int32_t n, const double *d, double *e, double *w, int16_t *ind, double *rv1) {
  if (n <= 0) return 0;
  // rv1[i] couples i and i+1 in the working copy.
  for (int32_t i = 0; i < n; ++i) {
    w[i] = d[i];
    rv1[i] = i + 1 < n ? e[i + 1] : 0.0;
  }
  int32_t k = -1, tag = 0;
  for (int32_t l = 0; l < n; ++l) {
    int its = 0;
    for (;;) {
      int32_t m = l;
      for (; m < n - 1; ++m) {
        double tst = std::fabs(rv1[m]);
        if (tst <= kEps * (std::fabs(w[m]) + std::fabs(w[m + 1])) || tst <= kSplitFloor) break;
      }
      if (m > k) {
        if (m < n - 1) e[m + 1] = 0.0;
        k = m;
        ++tag;
      }
      double p = w[l];
      if (m == l) {
        // Insert p among the values found so far, largest first.
        int32_t i = l;
        for (; i > 0 && p > w[i - 1]; --i) {
          w[i] = w[i - 1];
          ind[i] = ind[i - 1];
        }
        w[i] = p;
        ind[i] = static_cast<int16_t>(tag);
        break;
      }
      if (its == kMaxSweeps) return -(l + 1);
      ++its;
      double g = (w[l + 1] - p) / (2.0 * rv1[l]);
      double r = pythag(g, 1.0);
      g = w[m] - p + rv1[l] / (g + std::copysign(r, g));
      double s = 1.0, c = 1.0;
      p = 0.0;
      bool underflow = false;
      for (int32_t i = m - 1; i >= l; --i) {
        double f = s * rv1[i];
        double b = c * rv1[i];
        r = pythag(f, g);
        rv1[i + 1] = r;
        if (r == 0.0) {
          w[i + 1] -= p;
          rv1[m] = 0.0;
          underflow = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = w[i + 1] - p;
        r = (w[i] - g) * s + 2.0 * c * b;
        p = s * r;
        w[i + 1] = g + p;
        g = c * r - b;
      }
      if (!underflow) {
        w[l] -= p;
        rv1[l] = g;
        rv1[m] = 0.0;
      }
    }
  }
  return 0;
}

int32_t zxlztinv(int32_t n, int32_t count, const double *d, const double *e, const double *w,
                 const int16_t *ind, double *z, double *work) {
  if (n <= 0 || count <= 0) return 0;
  double *rv1 = work, *rv2 = work + n, *rv3 = work + 2 * n, *rv4 = work + 3 * n,
         *rv6 = work + 4 * n;
  int32_t result = 0;
  int32_t tag = 0;
  int32_t q = -1;
  while (q < n - 1) {
    const int32_t p = q + 1;
    for (q = p; q < n - 1; ++q)
      if (e[q + 1] == 0.0) break;
    ++tag;
    int32_t s = -1;  // -1: no vector of this submatrix made yet
    int32_t group = 0;
    double x0 = 0.0, eps2 = 0.0, eps3 = 0.0, eps4 = 0.0, uk = 0.0;
    for (int32_t r = 0; r < count; ++r) {
      if (ind[r] != tag) continue;
      double x1 = w[r];
      double xu = 1.0;
      if (p == q) {
        rv6[p] = 1.0;
      } else {
        if (s < 0) {
          double norm = std::fabs(d[p]);
          for (int32_t i = p + 1; i <= q; ++i) norm = std::fmax(norm, std::fabs(d[i]) + std::fabs(e[i]));
          eps2 = 1.0e-3 * norm;
          eps3 = kEps * norm;
          double order = q - p + 1;
          eps4 = order * eps3;
          uk = eps4 / std::sqrt(order);
          s = p;
          group = 0;
        } else if (std::fabs(x1 - x0) >= eps2) {
          group = 0;
        } else {
          ++group;
          // Values come largest first: a value not below the previous one
          // is moved just under it so that the two solves differ.
          if (x1 >= x0) x1 = x0 - eps3;
        }
        // Elimination with interchanges; start vector uk everywhere.
        double u = 0.0, v = 0.0;
        for (int32_t i = p; i <= q; ++i) {
          rv6[i] = uk;
          if (i != p) {
            if (std::fabs(e[i]) >= std::fabs(u)) {
              xu = u / e[i];
              rv4[i] = xu;
              rv1[i - 1] = e[i];
              rv2[i - 1] = d[i] - x1;
              rv3[i - 1] = i != q ? e[i + 1] : 0.0;
              u = v - xu * rv2[i - 1];
              v = -xu * rv3[i - 1];
              continue;
            }
            xu = e[i] / u;
            rv4[i] = xu;
            rv1[i - 1] = u;
            rv2[i - 1] = v;
            rv3[i - 1] = 0.0;
          }
          u = d[i] - x1 - xu * v;
          if (i != q) v = e[i + 1];
        }
        if (u == 0.0) u = eps3;
        rv1[q] = u;
        rv2[q] = 0.0;
        rv3[q] = 0.0;
        for (int its = 1;; ++its) {
          // Back substitution.
          double uu = 0.0, vv = 0.0;
          for (int32_t i = q; i >= p; --i) {
            rv6[i] = (rv6[i] - uu * rv2[i] - vv * rv3[i]) / rv1[i];
            vv = uu;
            uu = rv6[i];
          }
          // Orthogonalise against the earlier members of the group.
          int32_t j = r;
          for (int32_t jj = 0; jj < group; ++jj) {
            do --j;
            while (ind[j] != tag);
            double dot = 0.0;
            for (int32_t i = p; i <= q; ++i) dot += rv6[i] * z[static_cast<int64_t>(j) * n + i];
            for (int32_t i = p; i <= q; ++i) rv6[i] -= dot * z[static_cast<int64_t>(j) * n + i];
          }
          double norm = 0.0;
          for (int32_t i = p; i <= q; ++i) norm += std::fabs(rv6[i]);
          if (norm >= 1.0) break;
          if (its >= 3 && norm >= 0.01) {
            result = std::min(result, -10);
            break;
          }
          if (its >= 10 && norm >= 1e-4) {
            result = std::min(result, -20);
            break;
          }
          if (its >= 10 && norm > 0.0) {
            result = std::min(result, -30);
            break;
          }
          if (its >= 100 || std::isnan(norm)) {
            // Nothing usable came out; the vector is left zero.
            for (int32_t i = p; i <= q; ++i) rv6[i] = 0.0;
            result = std::min(result, -30);
            break;
          }
          if (norm == 0.0) {
            rv6[s] = eps4;
            if (++s > q) s = p;
          } else {
            const double scale = eps4 / norm;
            for (int32_t i = p; i <= q; ++i) rv6[i] *= scale;
          }
          // Elimination operations on the next iterate.
          for (int32_t i = p + 1; i <= q; ++i) {
            double t = rv6[i];
            if (rv1[i - 1] == e[i]) {
              t = rv6[i - 1];
              rv6[i - 1] = rv6[i];
            }
            rv6[i] = t - rv4[i] * rv6[i - 1];
          }
        }
        // Unit length; very large vectors are first brought down.
        double big = 0.0;
        for (int32_t i = p; i <= q; ++i) big = std::fmax(big, std::fabs(rv6[i]));
        if (big > kBig / std::sqrt(static_cast<double>(q - p + 1)))
          for (int32_t i = p; i <= q; ++i) rv6[i] /= big;
        double ss = 0.0;
        for (int32_t i = p; i <= q; ++i) ss += rv6[i] * rv6[i];
        xu = ss > 0.0 ? 1.0 / std::sqrt(ss) : 0.0;
      }
      double *out = z + static_cast<int64_t>(r) * n;
      for (int32_t i = 0; i < n; ++i) out[i] = 0.0;
      for (int32_t i = p; i <= q; ++i) out[i] = rv6[i] * xu;
      x0 = x1;
    }
  }
  return result;
}

void zxlztred(int32_t n, double *a, double *d, double *e) {
  // 1-based rows i; a[] is addressed 0-based.
  for (int32_t i = n; i >= 1; --i) {
    const int32_t l = i - 1;
    int64_t iz = static_cast<int64_t>(i) * l / 2;  // offset of row i
    double h = 0.0, scale = 0.0;
    for (int32_t k = 0; k < l; ++k) {
      d[k] = a[iz + k];
      scale += std::fabs(d[k]);
    }
    if (l < 1 || scale <= kTiny) {
      e[i - 1] = 0.0;
    } else {
      for (int32_t k = 0; k < l; ++k) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      double f = d[l - 1];
      double g = -std::copysign(std::sqrt(h), f);
      e[i - 1] = scale * g;
      h -= f * g;
      d[l - 1] = f - g;
      a[iz + l - 1] = scale * d[l - 1];
      if (l > 1) {
        // p = A u / h into e[0..l-1], using the lower triangle only.
        int64_t jk = 0;
        for (int32_t j = 0; j < l; ++j) e[j] = 0.0;
        for (int32_t j = 0; j < l; ++j) {
          f = d[j];
          g = 0.0;
          for (int32_t k = 0; k < j; ++k) {
            g += a[jk] * d[k];
            e[k] += a[jk] * f;
            ++jk;
          }
          e[j] += g + a[jk] * f;
          ++jk;
        }
        f = 0.0;
        for (int32_t j = 0; j < l; ++j) {
          e[j] /= h;
          f += e[j] * d[j];
        }
        double hh = f / (h + h);
        for (int32_t j = 0; j < l; ++j) e[j] -= hh * d[j];
        jk = 0;
        for (int32_t j = 0; j < l; ++j) {
          f = d[j];
          g = e[j];
          for (int32_t k = 0; k <= j; ++k) {
            a[jk] -= f * e[k] + g * d[k];
            ++jk;
          }
        }
      }
    }
    d[i - 1] = a[iz + i - 1];
    a[iz + i - 1] = scale * std::sqrt(h);
  }
  if (n > 0) e[0] = 0.0;
}
