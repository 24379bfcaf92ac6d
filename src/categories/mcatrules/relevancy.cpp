#include "categories/mcatrules/relevancy.h"

#include <algorithm>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcat_tables.h"
#include "categories/mcatrules/mcatrules.h"

namespace {

constexpr int32_t kAbsent = 100000000;

// Rows by text size: up to 100, 500, 1000, 2000, 5000, 10000 words, more.
const double kGlobal[7][21] = {
    {0, 0.2, 0.5, 0.6, 0.6, 0.6, 0.8, 0.8, 0.8, 0.8, 0.8, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95,
     0.95, 0.95, 0.95, 1.0},
    {0, 0.1, 0.4, 0.6, 0.7, 0.8, 0.8, 0.8, 0.8, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95, 0.95,
     0.95, 0.95, 0.95, 1.0},
    {0, 0.05, 0.1, 0.3, 0.5, 0.5, 0.65, 0.65, 0.65, 0.65, 0.75, 0.75, 0.75, 0.75, 0.95, 0.95,
     0.95, 0.95, 0.95, 0.95, 1.0},
    {0, 0.05, 0.1, 0.1, 0.3, 0.3, 0.5, 0.5, 0.5, 0.65, 0.65, 0.65, 0.75, 0.75, 0.95, 0.95, 0.95,
     0.95, 0.95, 0.95, 1.0},
    {0, 0.05, 0.1, 0.1, 0.3, 0.3, 0.5, 0.5, 0.5, 0.65, 0.65, 0.65, 0.75, 0.75, 0.95, 0.95, 0.95,
     0.95, 0.95, 0.95, 1.0},
    {0, 0.05, 0.05, 0.05, 0.1, 0.1, 0.2, 0.2, 0.3, 0.3, 0.3, 0.5, 0.5, 0.5, 0.6, 0.6, 0.6, 0.7,
     0.7, 0.7, 0.9},
    {0, 0.01, 0.01, 0.01, 0.01, 0.01, 0.05, 0.05, 0.05, 0.05, 0.05, 0.1, 0.1, 0.1, 0.1, 0.1, 0.2,
     0.2, 0.2, 0.2, 0.2},
};

// Rows by zone size: up to 50, 200, 500, 1000, 2000, 5000 words, more.
const double kLocal[7][7] = {
    {0, 0.4, 0.6, 0.9, 0.9, 0.9, 1.0},   {0, 0.2, 0.6, 0.7, 0.8, 0.9, 1.0},
    {0, 0.25, 0.4, 0.5, 0.7, 0.8, 1.0},  {0, 0.2, 0.3, 0.5, 0.6, 0.7, 1.0},
    {0, 0.2, 0.25, 0.3, 0.35, 0.4, 0.6}, {0, 0.05, 0.1, 0.1, 0.2, 0.2, 0.6},
    {0, 0.01, 0.01, 0.05, 0.05, 0.1, 0.5},
};

int size_row(uint32_t s, const uint32_t (&limits)[6]) {
  int row = 0;
  while (row < 6 && s > limits[row]) ++row;
  return row;
}

}  // namespace

float compute_global_relevancy(uint32_t n, uint32_t s) {
  static const uint32_t limits[6] = {100, 500, 1000, 2000, 5000, 10000};
  uint32_t c = std::min<uint32_t>(n, 20);
  if (n > 0 && n >= 2 * c) return 1.0f;
  return static_cast<float>(kGlobal[size_row(s, limits)][c]);
}

float compute_local_relevancy(uint32_t n, uint32_t s) {
  static const uint32_t limits[6] = {50, 200, 500, 1000, 2000, 5000};
  uint32_t c = std::min<uint32_t>(n, 6);
  if (n > 0 && n >= 2 * c) return 1.0f;
  return static_cast<float>(kLocal[size_row(s, limits)][c]);
}

uint32_t max3(uint32_t a, uint32_t b, uint32_t c) { return std::max(a, std::max(b, c)); }

int compare_ints(const int32_t *a, const int32_t *b) { return *a < *b ? -1 : *a > *b ? 1 : 0; }

float rule_relevancy_mcatrules(mcat_result *result, uint32_t row, const int32_t *records,
                               uint32_t count, uint32_t W, const mcatrules *rules,
                               const mcatrules_context *context, mcat_engine *engine) {
  const uint32_t Z = 3;
  if (row == 0)
    for (uint32_t i = 0; i < Z; ++i)
      result->zone_bounds[i] = static_cast<int32_t>((W / Z) * (i + 1));
  for (uint32_t i = 0; i < Z; ++i)
    if (float *cell = set_mcat_float_rows(&result->zone_scores, row, i)) *cell = 0.0f;
  if (count > engine->starts_capacity) {
    uint32_t n = mcat_tables::next_size(engine->starts_capacity, count);
    if (!mcat_tables::grow(&engine->starts, engine->starts_capacity, n)) return 0.0f;
    engine->starts_capacity = n;
  }
  uint32_t u = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const int32_t *r = records + static_cast<size_t>(k) * MCAT_RECORD_SIZE;
    int32_t term = r[0];
    if (rules->term_zero_marks && term >= 0 && static_cast<uint32_t>(term) < rules->term_count &&
        rules->term_zero_marks[term] == 1)
      continue;
    engine->starts[u++] = r[1];
    uint32_t w = static_cast<uint32_t>(r[1]);
    if (w < 11) continue;  // the opening words count in no zone
    for (uint32_t i = 0; i < Z; ++i) {
      if (w >= static_cast<uint32_t>(result->zone_bounds[i])) continue;
      float add = 1.0f;
      int32_t index = r[8];
      if (index != kAbsent && context && index >= 0 &&
          static_cast<uint32_t>(index) < context->field_weight_count)
        add = context->field_weights[index];
      *set_mcat_float_rows(&result->zone_scores, row, i) += add;
      break;
    }
  }
  int32_t *starts = engine->starts;
  std::sort(starts, starts + u, [](int32_t a, int32_t b) { return compare_ints(&a, &b) < 0; });
  int32_t first = u ? starts[0] : 0;
  uint32_t k = 4 * u / 5;
  float f = 1.0f;
  if (k >= 1) {
    int64_t best = -1;
    int32_t best_start = 0;
    for (uint32_t i = 0; i + k <= u; ++i) {
      int64_t d = static_cast<int64_t>(starts[i + k - 1]) - starts[i];
      if (best < 0 || d < best) {
        best = d;
        best_start = starts[i];
      }
    }
    if (W > 0 && best_start > result->zone_bounds[0] &&
        static_cast<float>(best) / static_cast<float>(W) < 0.1f)
      f = 0.5f;
  }
  auto zone = [&](uint32_t i) {
    return static_cast<uint32_t>(get_mcat_float_rows(&result->zone_scores, row, i));
  };
  uint32_t z1 = zone(0), z2 = zone(1), z3 = zone(2);
  uint32_t total = z1 + z2 + z3, top = max3(z1, z2, z3);
  float G = compute_global_relevancy(total, W);
  float L1 = compute_local_relevancy(z1, W / 3), L2 = compute_local_relevancy(z2, W / 3),
        L3 = compute_local_relevancy(z3, W / 3), Lt = compute_local_relevancy(top, W / 3);
  bool small = W < 200;
  float global = small ? 1.0f : 0.5f, zone1 = small ? 0.0f : 0.25f, zone2 = small ? 0.0f : 0.15f,
        zone3 = small ? 0.0f : 0.1f, mix = small ? 1.0f : 0.6f;
  float mixed = (G * global + L1 * zone1 + L2 * zone2 + L3 * zone3) * mix;
  auto r = static_cast<float>((mixed + (1.0 - static_cast<double>(mix)) * Lt) * 10.0);
  r = r * f;
  if (first <= 11) {
    double bonus = r >= 10.0f ? 0.0 : r >= 9.5f ? 0.1 : r >= 9.0f ? 0.2 : r >= 7.0f ? 0.5 : 1.0;
    r = static_cast<float>(static_cast<double>(r) + bonus);
  }
  return r;
}
