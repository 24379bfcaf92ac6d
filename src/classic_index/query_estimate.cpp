// Accumulation statistics of the fielded search and the estimate of the
// number of documents an accumulation matched.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "classic_index/query_bool.h"
#include "classic_index/query_fsearch.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

uint32_t clamp32(uint64_t v) { return v > kMax32 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(v); }

// Truncation toward zero into a count: negative and NaN give 0, values past
// the 32-bit range its top.
uint32_t count_of(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= static_cast<double>(kMax32)) return static_cast<uint32_t>(kMax32);
  return static_cast<uint32_t>(x);
}

int64_t day(int32_t d) {
  const int64_t v = d;
  return (v / 10000) * 365 + ((v % 10000) / 100) * 30 + v % 100;
}

// The comparison key: days since the end of 1899, unsigned.
uint32_t key(int32_t d) { return static_cast<uint32_t>(day(d) - 693530); }

struct terms {
  const query_statics *s;
  uint32_t at(const dl_tab *t, uint32_t i) const { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }
  uint32_t ft(uint32_t i) const { return at(s->ft, i); }
  uint32_t applied(uint32_t i) const { return at(s->at, i); }
  uint32_t adj(uint32_t i) const { return at(s->adj_at, i); }
  uint32_t adt(uint32_t i) const { return at(s->adt, i); }
  uint32_t dft(uint32_t i) const { return at(s->doc_ft, i); }
  uint32_t first(uint32_t i) const { return at(s->first_at, i); }
  uint32_t dp(uint32_t i) const { return at(s->date_passed, i); }
  uint32_t bp(uint32_t i) const { return at(s->bool_passed, i); }
  uint32_t window(uint32_t i) const { return adj(i) >= first(i) ? adj(i) - first(i) : 1; }
};

enum class form { plain, boolean, searchable };

// (ADT0 x M0) / W0, replaced by D0 when above DFT0 x t.
uint32_t first_term_estimate(const terms &x, float t) {
  const uint32_t e0 = count_of(static_cast<double>(static_cast<float>(x.ft(0)) * t));
  const uint32_t m0 = std::max(e0, x.window(0));
  const uint32_t w0 = x.window(0);
  uint32_t r = w0 != 0 ? clamp32(static_cast<uint64_t>(x.adt(0)) * m0 / w0) : 0;
  const float bound = static_cast<float>(x.dft(0)) * t;
  if (static_cast<float>(r) > bound) r = count_of(static_cast<double>(bound));
  return r;
}

// The boolean form's start: ADT0 x (M0 / W0) in float, bounded as above.
uint32_t first_term_estimate_float(const terms &x, float t) {
  const uint32_t e0 = count_of(static_cast<double>(static_cast<float>(x.ft(0)) * t));
  const uint32_t m0 = std::max(e0, x.window(0));
  const float w0 = static_cast<float>(x.window(0));
  uint32_t v = w0 > 0 ? count_of(static_cast<double>(static_cast<float>(x.adt(0)) * (static_cast<float>(m0) / w0))) : 0;
  const float bound = static_cast<float>(x.dft(0)) * t;
  if (static_cast<float>(v) > bound) v = count_of(static_cast<double>(bound));
  return v;
}

float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

uint32_t estimate(const internal_bool_query *q, query_statics *s, uint32_t capacity, form f) {
  const uint32_t n = s->nb_stat_terms > 0 ? static_cast<uint32_t>(s->nb_stat_terms) : 0;
  if (n == 0) return 0;
  const float t = compute_date_ratio(s->stat_start, s->stat_end, s->last_doc_date, s->first_doc_date);
  const int32_t all_terms = q != nullptr ? q->all_terms : 0;
  if (n > 1 && all_terms != 0 && all_terms != 1) return 0;
  const uint32_t res = static_cast<uint32_t>(std::max(0, s->nb_results));
  if (s->full == 0) return res;
  const terms x{s};
  auto e_of = [&](uint32_t i) { return count_of(static_cast<double>(static_cast<float>(x.ft(i)) * t)); };
  auto d_of = [&](uint32_t i) { return count_of(static_cast<double>(static_cast<float>(x.dft(i)) * t)); };
  const uint32_t cnf = static_cast<uint32_t>(std::max(0, s->cnf_bound));
  const float groups = static_cast<float>(std::max(0, s->nb_groups));
  const float excl = static_cast<float>(std::max(0, s->excluded_ft));
  const float cap = static_cast<float>(std::max(0, s->capacity));
  const uint32_t full_at = static_cast<uint32_t>(std::max(0, s->full_at));

  if (n == 1) {
    const uint32_t r = first_term_estimate(x, t);
    return f == form::searchable ? std::min(r, cnf) : r;
  }
  if (all_terms == 1) {
    uint32_t v;
    if (f != form::plain && full_at != 0) {
      v = res;
    } else {
      const uint32_t last = n - 1;
      const uint64_t product = static_cast<uint64_t>(x.adt(last)) * x.ft(last);
      const uint32_t xv = count_of(static_cast<double>(static_cast<float>(product) * t /
                                                       static_cast<float>(x.window(last))));
      v = std::min(xv, first_term_estimate(x, t));
    }
    if (x.applied(0) < capacity) s->full = 0;
    return v;
  }
  // Any term.
  if (f == form::plain) {
    uint64_t v = first_term_estimate(x, t);
    for (uint32_t i = 1; i < n; ++i) {
      const uint32_t c = std::min(x.adt(i), x.adt(0));
      const float product = static_cast<float>(static_cast<uint64_t>(c) * x.ft(i));
      uint32_t o = x.adj(i) > 0 ? count_of(static_cast<double>(product * t / static_cast<float>(x.adj(i))))
                                : count_of(static_cast<double>(product * t));
      o = std::min({o, e_of(i), static_cast<uint32_t>(std::min<uint64_t>(v, kMax32))});
      v = v + e_of(i) - o;
    }
    return clamp32(v);
  }
  auto step = [&](uint32_t v, uint32_t i, float k) {
    const float q = std::min(ratio(static_cast<float>(x.applied(i)), cap), 1.0f);
    const float m = (static_cast<float>(d_of(i)) - q * static_cast<float>(v)) * t;
    if (x.dp(i) > 0)
      return count_of(static_cast<double>(ratio(static_cast<float>(x.bp(i)), static_cast<float>(x.dp(i))) * m +
                                          static_cast<float>(v)));
    return count_of(static_cast<double>((k - ratio(excl, groups) * k) * m + static_cast<float>(v)));
  };
  auto k_of = [&](uint32_t i) {
    return f == form::boolean ? ratio(static_cast<float>(cnf), groups)
                              : std::min(ratio(static_cast<float>(cnf), static_cast<float>(x.ft(i))), 1.0f);
  };
  uint32_t v;
  uint32_t from;
  if (full_at > 0 && full_at < n && f == form::searchable) {
    const uint32_t i = full_at;
    const uint32_t big_i = e_of(i), c = x.window(i), p = std::max(big_i, c);
    const uint32_t lambda =
        p > 0 ? count_of(static_cast<double>(static_cast<float>(x.dft(i)) * t * static_cast<float>(p - c) /
                                             static_cast<float>(p)))
              : 0;
    if (x.dp(i) > 0) {
      v = count_of(static_cast<double>(static_cast<float>(res) + static_cast<float>(lambda) * t *
                                                                   ratio(static_cast<float>(x.bp(i)),
                                                                         static_cast<float>(x.dp(i)))));
    } else {
      const float k = k_of(i);
      v = count_of(static_cast<double>(static_cast<float>(res) +
                                       (k - ratio(excl, groups) * k) * static_cast<float>(lambda) * t));
    }
    from = full_at + 1;
  } else if (full_at > 0) {
    v = res;
    from = full_at;
  } else {
    v = first_term_estimate_float(x, t);
    from = 1;
  }
  for (uint32_t i = from; i < n; ++i) v = step(v, i, k_of(i));
  return f == form::searchable ? std::min(v, cnf) : v;
}

}  // namespace

query_statics *init_query_statics() {
  auto *s = static_cast<query_statics *>(kx_alloc0(sizeof(query_statics)));
  if (s == nullptr) return nullptr;
  for (dl_tab **t : {&s->ft, &s->at, &s->adj_at, &s->adt, &s->doc_ft, &s->first_at, &s->date_passed,
                     &s->bool_passed})
    *t = init_dl_tab(100);
  return s;
}

void free_query_statics(query_statics *s) {
  if (s == nullptr) return;
  for (dl_tab *t : {s->ft, s->at, s->adj_at, s->adt, s->doc_ft, s->first_at, s->date_passed, s->bool_passed})
    free_dl_tab(t);
  kx_free(s);
}

void display_query_statics(const query_statics *s) {
  for (int32_t i = 0; i < s->nb_stat_terms; ++i) {
    const uint32_t u = static_cast<uint32_t>(i);
    std::fprintf(stderr, "term %d: ft=%d at=%d adj_at=%d adt=%d doc_ft=%d\n", i, get_at_dl_tab(s->ft, u),
                 get_at_dl_tab(s->at, u), get_at_dl_tab(s->adj_at, u), get_at_dl_tab(s->adt, u),
                 get_at_dl_tab(s->doc_ft, u));
  }
}

uint32_t nb_days(int32_t a, int32_t b) {
  if (key(b) < key(a)) return 0;
  return static_cast<uint32_t>(day(b) - day(a) + 1);
}

float compute_date_ratio(int32_t a, int32_t b, int32_t c, int32_t e) {
  if (key(e) < key(c)) return 1.0f;
  const int32_t lo = static_cast<uint32_t>(a) > static_cast<uint32_t>(c) ? a : c;
  const int32_t hi = static_cast<uint32_t>(b) < static_cast<uint32_t>(e) ? b : e;
  const uint32_t span = nb_days(c, e);
  if (span == 0) return 1.0f;
  const float r = static_cast<float>(nb_days(lo, hi)) / static_cast<float>(span);
  return std::min(r, 1.0f);
}

uint32_t compute_total_nb_approximation_without_bool(const kx_index *, const internal_bool_query *q,
                                                     query_statics *s, uint32_t capacity) {
  return estimate(q, s, capacity, form::plain);
}

uint32_t compute_total_nb_approximation_with_bool(const kx_index *, const internal_bool_query *q,
                                                  query_statics *s, uint32_t capacity) {
  return estimate(q, s, capacity, form::boolean);
}

uint32_t compute_total_nb_approximation_with_searchable_bool(const kx_index *,
                                                             const internal_bool_query *q,
                                                             query_statics *s, uint32_t capacity) {
  return estimate(q, s, capacity, form::searchable);
}

uint32_t compute_total_nb_approximation(const kx_index *index, const internal_bool_query *q,
                                        query_statics *s, uint32_t capacity) {
  if (s->has_bool == 0) return compute_total_nb_approximation_without_bool(index, q, s, capacity);
  if (q != nullptr && q->searchable_bool != 0)
    return compute_total_nb_approximation_with_searchable_bool(index, q, s, capacity);
  return compute_total_nb_approximation_with_bool(index, q, s, capacity);
}
