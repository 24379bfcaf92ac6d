#include "zxutil/zx_kernels.h"

#include <cmath>
#include <cstring>

namespace {

typedef double v2d __attribute__((vector_size(16)));

inline bool aligned16(const void *p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

inline v2d load2(const double *p) {
  v2d v;
  std::memcpy(&v, p, sizeof v);  // p is 16-byte aligned here; memcpy keeps the access well defined
  return v;
}
inline void store2(double *p, v2d v) { std::memcpy(p, &v, sizeof v); }

// Elements to step singly until p is 16-byte aligned (0 or 1 for doubles;
// n when p can never be aligned).
inline int64_t lead(const double *p, int64_t n) {
  if (aligned16(p)) return 0;
  if ((reinterpret_cast<uintptr_t>(p) & 7u) != 0) return n;
  return n < 1 ? n : 1;
}

}  // namespace

double zinner(const double *x, const double *y, int64_t n) {
  if (n <= 0) return 0.0;
  int64_t i = 0;
  double sum = 0.0;
  int64_t h = lead(x, n);
  for (; i < h; ++i) sum += x[i] * y[i];
  if (i < n && aligned16(x + i) && aligned16(y + i)) {
    v2d acc = {0.0, 0.0};
    for (; i + 4 <= n; i += 4) {
      acc += load2(x + i) * load2(y + i);
      acc += load2(x + i + 2) * load2(y + i + 2);
    }
    for (; i + 2 <= n; i += 2) acc += load2(x + i) * load2(y + i);
    sum += acc[0] + acc[1];
  } else {
    for (; i + 4 <= n; i += 4) {
      sum += x[i] * y[i];
      sum += x[i + 1] * y[i + 1];
      sum += x[i + 2] * y[i + 2];
      sum += x[i + 3] * y[i + 3];
    }
  }
  for (; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

double zvdotj1(const double *x, int64_t sx, const double *y, int64_t n) {
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += x[i * sx] * y[i];
  return sum;
}

double zvdotjj(const double *x, int64_t sx, const double *y, int64_t sy, int64_t n) {
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += x[i * sx] * y[i * sy];
  return sum;
}

double zvdots1(const double *row, int64_t r, const double *x, int64_t n) {
  if (n <= 0) return 0.0;
  if (r > n - 1) r = n - 1;
  if (r < 0) r = 0;
  double sum = 0.0;
  for (int64_t i = 0; i <= r; ++i) sum += row[i] * x[i];
  // Below the diagonal: element (i, r) of packed row i sits i steps after (i-1, r).
  int64_t off = r;
  for (int64_t i = r + 1; i < n; ++i) {
    off += i;
    sum += row[off] * x[i];
  }
  return sum;
}

double zvasumj(const double *x, int64_t s, int64_t n) {
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += std::fabs(x[i * s]);
  return sum;
}

double zvamx(const double *x, int64_t n) {
  double m = 0.0;
  for (int64_t i = 0; i < n; ++i) m = std::fmax(m, std::fabs(x[i]));
  return m;
}

void zvxay11(double *y, const double *x, int64_t n, double a) {
  if (n <= 0 || a == 0.0) return;
  int64_t i = 0;
  int64_t h = lead(y, n);
  for (; i < h; ++i) y[i] += a * x[i];
  if (i < n && aligned16(y + i) && aligned16(x + i)) {
    const v2d av = {a, a};
    for (; i + 4 <= n; i += 4) {
      store2(y + i, load2(y + i) + av * load2(x + i));
      store2(y + i + 2, load2(y + i + 2) + av * load2(x + i + 2));
    }
    for (; i + 2 <= n; i += 2) store2(y + i, load2(y + i) + av * load2(x + i));
  } else {
    for (; i + 4 <= n; i += 4) {
      y[i] += a * x[i];
      y[i + 1] += a * x[i + 1];
      y[i + 2] += a * x[i + 2];
      y[i + 3] += a * x[i + 3];
    }
  }
  for (; i < n; ++i) y[i] += a * x[i];
}

void zvxayjj(double *y, int64_t sy, const double *x, int64_t sx, int64_t n, double a) {
  if (n <= 0 || a == 0.0) return;
  for (int64_t i = 0; i < n; ++i) y[i * sy] += a * x[i * sx];
}

void zvaxpy(double *z, const double *x, const double *y, int64_t n, double a) {
  if (n <= 0) return;
  if (a == 0.0) {
    if (z != x) std::memmove(z, x, static_cast<size_t>(n) * sizeof(double));
    return;
  }
  int64_t i = 0;
  int64_t h = lead(z, n);
  for (; i < h; ++i) z[i] = x[i] + a * y[i];
  if (i < n && aligned16(z + i) && aligned16(x + i) && aligned16(y + i)) {
    const v2d av = {a, a};
    for (; i + 4 <= n; i += 4) {
      store2(z + i, load2(x + i) + av * load2(y + i));
      store2(z + i + 2, load2(x + i + 2) + av * load2(y + i + 2));
    }
    for (; i + 2 <= n; i += 2) store2(z + i, load2(x + i) + av * load2(y + i));
  } else {
    for (; i + 4 <= n; i += 4) {
      z[i] = x[i] + a * y[i];
      z[i + 1] = x[i + 1] + a * y[i + 1];
      z[i + 2] = x[i + 2] + a * y[i + 2];
      z[i + 3] = x[i + 3] + a * y[i + 3];
    }
  }
  for (; i < n; ++i) z[i] = x[i] + a * y[i];
}

void zvrotg(double *x, int64_t sx, double *y, int64_t sy, int64_t n, double *c, double *s) {
  const double cc = *c, ss = *s;
  for (int64_t i = 0; i < n; ++i) {
    double xi = x[i * sx], yi = y[i * sy];
    x[i * sx] = cc * xi + ss * yi;
    y[i * sy] = cc * yi - ss * xi;
  }
}

int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }
int64_t lmin(int64_t a, int64_t b) { return a < b ? a : b; }
