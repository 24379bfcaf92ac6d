// Projections of one document or one term onto the factors.
#include <cmath>
#include <cstring>

#include "zxutil/zx_maintenance.h"

namespace {

// Singular values at or below this take no part in a document projection.
constexpr double kTiny = 1.110223024625157e-14;

void unitLength(double *r, int32_t k) {
  double ss = 0;
  for (int32_t i = 0; i < k; ++i) ss += r[i] * r[i];
  if (ss > kTiny) {
    const double n = std::sqrt(ss);
    for (int32_t i = 0; i < k; ++i) r[i] /= n;
  } else {
    for (int32_t i = 0; i < k; ++i) r[i] = 0.0;
  }
}

}  // namespace

int32_t zxlprjDocs(double *r, int32_t k, const double *cells, int64_t cellCount, const double *U,
                   const double *s, int32_t normalise, int32_t mode) {
  std::memset(r, 0, sizeof(double) * static_cast<size_t>(k > 0 ? k : 0));
  for (int64_t c = 0; c < cellCount; ++c) {
    const double row = cells[2 * c], value = cells[2 * c + 1];
    if (row < 0 || value < 0) continue;
    const double *u = U + static_cast<int64_t>(row) * k;
    for (int32_t i = 0; i < k; ++i) {
      if (!s) r[i] += value * u[i];
      else if (s[i] > kTiny) r[i] += value * u[i] / s[i];
    }
  }
  if (normalise) unitLength(r, k);
  if (mode == 1) {
    for (int32_t i = 0; i < k; ++i) {
      r[i] = 2.0 / (std::exp(-(r[i] + 1.0) * 100.0 / (static_cast<double>(cellCount) + 2.0)) + 1.0) - 1.0;
      for (int64_t c = 0; c < cellCount; ++c) {
        const double row = cells[2 * c], value = cells[2 * c + 1];
        if (row >= 0 && value > 0 && U[static_cast<int64_t>(row) * k + i] == 1.0) {
          r[i] = 1.0;
          break;
        }
      }
    }
  }
  return 0;
}

int32_t zxlprjWords(double *r, int32_t k, int64_t docCount, docEntry *const *family,
                    const int64_t *accumulator, const docEntry *docs, const double *V,
                    const double *s, int32_t normalise) {
  std::memset(r, 0, sizeof(double) * static_cast<size_t>(k > 0 ? k : 0));
  for (int64_t j = 0; j < docCount; ++j) {
    const docEntry *d = family[j];
    const double a = static_cast<double>(accumulator[d - docs]);
    const double *v = V + d->column * k;
    for (int32_t i = 0; i < k; ++i) r[i] += a * v[i];
  }
  if (s)
    for (int32_t i = 0; i < k; ++i) r[i] /= s[i];
  if (normalise) unitLength(r, k);
  return 0;
}

int32_t getUVect(double threshold, int32_t k, const double *V, const int64_t *cellCounts,
                 int64_t term, const double *cells, const double *s, double *r, int64_t *cursor) {
  const int64_t n = cellCounts[term];
  for (int32_t i = 0; i < k; ++i) {
    double sum = 0;
    for (int64_t c = *cursor; c < *cursor + n; ++c)
      sum += cells[2 * c + 1] * V[static_cast<int64_t>(cells[2 * c]) * k + i];
    if (std::fabs(sum) < threshold) sum = 0;
    r[i] = sum / s[i];
  }
  *cursor += n;
  return 0;
}

int32_t getUVectFromMat(double *r, int64_t row, const double *matrix, int32_t k) {
  std::memcpy(r, matrix + row * k, sizeof(double) * static_cast<size_t>(k));
  return 0;
}
