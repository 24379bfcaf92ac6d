// Code selection and its display.
#include "fst/layouts/codes/code_selection.h"

#include "fst/layouts/codes/alpha0.h"
#include "fst/layouts/codes/alpha_n.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/elias_codes.h"

namespace {

constexpr uint32_t kAlphaNChoices[] = {2, 5, 10, 100};

double per_value(uint64_t bits, uint32_t count) {
  return static_cast<double>(bits) / static_cast<double>(count);
}

}  // namespace

code_o *build_best_code_nb_code_o_level(const int32_t *values, uint32_t count, int32_t level) {
  if (count == 0) return alpha0_to_code_o(build_code_nb_alpha0(values, 0));
  enum { kAlpha0, kGamma, kDelta, kAlphaN } kind = kAlpha0;
  uint32_t best_n = 0;
  double best = per_value(cost_encode_nb_alpha0(values, count), count);
  if (const double c = gamma_average_length(values, count); c < best) {
    best = c;
    kind = kGamma;
  }
  if (const double c = delta_average_length(values, count); c < best) {
    best = c;
    kind = kDelta;
  }
  // Level 1 tries the first two table sizes, level 2 all four.
  const int tries = level >= 2 ? 4 : level >= 1 ? 2 : 0;
  for (int t = 0; t < tries; ++t) {
    const double c = per_value(bitcost_given_n_alpha_n(count, values, kAlphaNChoices[t]), count);
    if (c < best) {
      best = c;
      kind = kAlphaN;
      best_n = kAlphaNChoices[t];
    }
  }
  switch (kind) {
    case kGamma:
      return gamma_to_code_o(build_gamma(values, count));
    case kDelta:
      return delta_to_code_o(build_delta(values, count));
    case kAlphaN:
      return alpha_n_to_code_o(build_given_n_alpha_n(count, values, best_n));
    default:
      return alpha0_to_code_o(build_code_nb_alpha0(values, count));
  }
}

code_o *build_best_code_nb_code_o(const int32_t *values, uint32_t count) {
  return build_best_code_nb_code_o_level(values, count, 2);
}

void display_cost_num(FILE *file, const int32_t *values, uint32_t count) {
  const uint32_t d = count == 0 ? 1 : count;
  fprintf(file, "ALPHA : %f\n", alpha_average_length(values, count));
  fprintf(file, "ALPHA0 : %f\n", per_value(cost_encode_nb_alpha0(values, count), d));
  fprintf(file, "DELTA : %f\n", delta_average_length(values, count));
  fprintf(file, "GAMMA : %f\n", gamma_average_length(values, count));
  for (uint32_t n : kAlphaNChoices)
    fprintf(file, "ALPHA_N (N=%u) : %f\n", n, per_value(bitcost_given_n_alpha_n(count, values, n), d));
}
