// ALPHA_N: choosing the table, building the code, coding and costs.
#include "fst/layouts/codes/alpha_n.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/codes/number_lists.h"
#include "foundation/hooks.h"

alpha_n *init_alpha_n(uint32_t k, const int32_t *table) {
  if (k > ALPHA_N_MAX_TABLE) return nullptr;
  auto *a = static_cast<alpha_n *>(kx_alloc0(sizeof(alpha_n)));
  if (a == nullptr) return nullptr;
  a->k = k;
  a->positive = 1;
  if (k > 0) {
    a->table = static_cast<int32_t *>(kx_alloc(4ull * k));
    if (a->table == nullptr) {
      kx_free(a);
      return nullptr;
    }
    memcpy(a->table, table, 4ull * k);
  }
  return a;
}

void free_alpha_n(alpha_n *a) {
  if (a == nullptr) return;
  if (a->hf != nullptr) free_hf_ascii(a->hf);
  if (a->owner == -1) {
    // The table lies in the image; a region record goes with its region.
    if (a->region == nullptr) kx_free(a);
    return;
  }
  kx_free(a->table);
  kx_free(a);
}

int assert_struct_alpha_n(const alpha_n *) { return 1; }

uint32_t m_most_frequent_l(int32_t *table, uint32_t count, const int32_t *values, uint32_t n) {
  std::unordered_map<int32_t, uint32_t> running;
  std::vector<std::pair<int32_t, uint32_t>> top;  // value, count when last updated
  top.reserve(n);
  // Moves entry i towards the end past every entry with a smaller count.
  auto sink = [&top](size_t i) {
    while (i + 1 < top.size() && top[i + 1].second < top[i].second) {
      std::swap(top[i], top[i + 1]);
      ++i;
    }
  };
  for (uint32_t j = 0; j < count && n > 0; ++j) {
    const int32_t v = values[j];
    const uint32_t e = ++running[v];
    auto at = std::find_if(top.begin(), top.end(), [v](const auto &t) { return t.first == v; });
    if (at != top.end()) {
      at->second = e;
      sink(static_cast<size_t>(at - top.begin()));
    } else if (top.size() < n) {
      auto before = std::find_if(top.begin(), top.end(), [e](const auto &t) { return t.second >= e; });
      top.insert(before, {v, e});
    } else if (e > top.front().second) {
      top.front() = {v, e};
      sink(0);
    }
  }
  for (size_t i = 0; i < top.size(); ++i) table[i] = top[i].first;
  return static_cast<uint32_t>(top.size());
}

namespace {

// First table index holding v, or k.
uint32_t symbol_of(const alpha_n *a, int32_t v) {
  for (uint32_t i = 0; i < a->k; ++i)
    if (a->table[i] == v) return i;
  return a->k;
}

int32_t bit_length(uint32_t m) { return m == 0 ? 1 : my_log_2_floor_long(static_cast<int32_t>(m)) + 1; }

}  // namespace

alpha_n *build_given_S1_alpha_n(const int32_t *values, uint32_t count, uint32_t k,
                                const int32_t *table) {
  alpha_n *a = init_alpha_n(k, table);
  if (a == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (values[i] < 0) a->positive = 0;
  int32_t freq[256] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t s = symbol_of(a, values[i]);
    ++freq[s];
    if (s == k) a->width = std::max(a->width, bit_length(elias_magnitude(values[i])));
  }
  a->hf = make_hf_code_hf_ascii(freq);
  if (a->hf == nullptr) {
    free_alpha_n(a);
    return nullptr;
  }
  a->state = 1;
  return a;
}

alpha_n *build_given_n_alpha_n(uint32_t count, const int32_t *values, uint32_t n) {
  std::vector<int32_t> table(std::min(n, ALPHA_N_MAX_TABLE));
  const uint32_t k = m_most_frequent_l(table.data(), count, values, static_cast<uint32_t>(table.size()));
  return build_given_S1_alpha_n(values, count, k, table.data());
}

static const uint32_t kCandidates[] = {2, 5, 10, 100};

alpha_n *build_alpha_n(uint32_t count, const int32_t *values) {
  uint32_t best_n = kCandidates[0];
  uint64_t best = UINT64_MAX;
  for (uint32_t n : kCandidates) {
    const uint64_t cost = bitcost_given_n_alpha_n(count, values, n);
    if (cost < best) {
      best = cost;
      best_n = n;
    }
  }
  return build_given_n_alpha_n(count, values, best_n);
}

int32_t encode_long_bv_alpha_n(bit_vector *bv, const alpha_n *a, uint32_t position, int32_t v) {
  const uint32_t s = symbol_of(a, v);
  int32_t bits = encode_bv_hf_ascii(bv, position, static_cast<int32_t>(s), a->hf);
  if (s < a->k) return bits;
  uint32_t m = static_cast<uint32_t>(v);
  if (!a->positive) {
    set_bit_at_bv(bv, position + static_cast<uint32_t>(bits), v > 0 ? 0 : 1);
    ++bits;
    m = elias_magnitude(v);
  }
  encode_ulong_binary_bv(bv, position + static_cast<uint32_t>(bits), static_cast<uint32_t>(a->width),
                         static_cast<int32_t>(m));
  return bits + a->width;
}

int32_t l_decode_bv_alpha_n(const alpha_n *a, const bit_vector *bv, uint32_t position,
                            int32_t *bits) {
  int32_t b = 0;
  const auto s = static_cast<uint32_t>(decode_bv_hf_ascii(a->hf, bv, position, &b));
  *bits = b;
  if (s < a->k) return a->table[s];
  if (s > a->k) return 0;
  int negative = 0;
  if (!a->positive) negative = bit_at_bv(bv, position + static_cast<uint32_t>(b++));
  const uint32_t m = decode_ulong_binary_bv(bv, position + static_cast<uint32_t>(b),
                                            static_cast<uint32_t>(a->width));
  *bits = b + a->width;
  return static_cast<int32_t>(negative ? 0u - m : m);
}

uint32_t bitcost_model_alpha_n(const alpha_n *a) {
  return bitcost_model_for_decode_hf_ascii(a->hf) + 4 * a->k + 40;
}

int32_t bitcost_encode_num_alpha_n(const alpha_n *a, int32_t v) {
  const uint32_t s = symbol_of(a, v);
  const int32_t word = encode_length_hf_ascii(static_cast<int32_t>(s), a->hf);
  if (s < a->k) return word;
  return word + (a->positive ? 0 : 1) + a->width;
}

static uint64_t total_cost(alpha_n *a, const int32_t *values, uint32_t count) {
  if (a == nullptr) return UINT64_MAX;
  uint64_t total = bitcost_model_alpha_n(a);
  for (uint32_t i = 0; i < count; ++i)
    total += static_cast<uint64_t>(bitcost_encode_num_alpha_n(a, values[i]));
  free_alpha_n(a);
  return total;
}

uint64_t bitcost_given_S1_alpha_n(const int32_t *values, uint32_t count, uint32_t k,
                                  const int32_t *table) {
  return total_cost(build_given_S1_alpha_n(values, count, k, table), values, count);
}

uint64_t bitcost_given_n_alpha_n(uint32_t count, const int32_t *values, uint32_t n) {
  return total_cost(build_given_n_alpha_n(count, values, n), values, count);
}

uint64_t bitcost_alpha_n(const int32_t *values, uint32_t count) {
  return total_cost(build_alpha_n(count, values), values, count);
}

alpha_n *build_file_given_S1_alpha_n(FILE *file, uint32_t k, const int32_t *table) {
  const std::vector<int32_t> v = read_number_lines(file);
  return build_given_S1_alpha_n(v.data(), static_cast<uint32_t>(v.size()), k, table);
}

alpha_n *build_file_alpha_n(FILE *file) {
  const std::vector<int32_t> v = read_number_lines(file);
  return build_alpha_n(static_cast<uint32_t>(v.size()), v.data());
}

alpha_n *build_file_given_n_alpha_n(FILE *file, uint32_t n) {
  const std::vector<int32_t> v = read_number_lines(file);
  return build_given_n_alpha_n(static_cast<uint32_t>(v.size()), v.data(), n);
}

uint64_t bitcost_file_given_n_alpha_n(FILE *file, uint32_t n, uint32_t *count) {
  const std::vector<int32_t> v = read_number_lines(file);
  *count = static_cast<uint32_t>(v.size());
  return bitcost_given_n_alpha_n(*count, v.data(), n);
}

uint64_t bitcost_file_alpha_n(FILE *file, uint32_t *count) {
  const std::vector<int32_t> v = read_number_lines(file);
  *count = static_cast<uint32_t>(v.size());
  return bitcost_alpha_n(v.data(), *count);
}

int is_exact_on_array_alpha_n(const int32_t *values, uint32_t count, const alpha_n *a,
                              uint32_t *index) {
  bit_vector *bv = init_bit_vector(64);
  int exact = 1;
  for (uint32_t i = 0; i < count && exact; ++i) {
    clear_bit_vector(bv);
    const int32_t written = encode_long_bv_alpha_n(bv, a, 0, values[i]);
    int32_t read = 0;
    if (l_decode_bv_alpha_n(a, bv, 0, &read) != values[i] || read != written) {
      exact = 0;
      *index = i;
    }
  }
  free_bit_vector(bv);
  return exact;
}
