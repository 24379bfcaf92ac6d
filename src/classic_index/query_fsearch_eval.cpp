// The fielded search: preparation of a parsed request, the accumulation of
// one sub-query over a date range, date tiers, weighting and merging of the
// sub-queries, and the final stage into a result.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/postings.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "classic_index/query_ranked.h"
#include "classic_index/query_result.h"
#include "classic_index/query_texts.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr uint32_t kFlagStride = 10;  // flag bytes per entry: the first 10 ranking terms

uint32_t parent_of(const kx_index *index, uint32_t d) {
  const kx_index_docs *docs = index->docs;
  if (docs == nullptr || docs->parent_ids == nullptr || d >= docs->parent_ids->size) return d;
  return static_cast<uint32_t>(docs->parent_ids->cells[d]);
}

int32_t date_of(const kx_index *index, uint32_t d) {
  return index->docs != nullptr ? get_at_dl_tab(index->docs->dates, d) : 0;
}

void ensure(query_accumulator *a, uint32_t capacity) {
  if (a->capacity < capacity) adjust_size_query_accumulator(a, capacity);
}

unsigned char *flags(const query_accumulator *a, uint32_t i) {
  return reinterpret_cast<unsigned char *>(a->entry_bytes->buffer) + static_cast<uint64_t>(i) * kFlagStride;
}

// The boolean-term list of the document's owner, from this index or, for
// an owner past its documents, from its auxiliary index.
bool list_has(const kx_index *index, uint32_t doc, const int32_t *terms, uint32_t n) {
  const kx_index_docs *docs = index->docs;
  if (docs == nullptr) return false;
  uint32_t owner = static_cast<uint32_t>(get_at_dl_tab(docs->bt_owners, doc));
  if (owner >= docs->n && index->aux != nullptr) docs = index->aux->docs;
  return bt_list_holds_any_kx_index_docs(docs, owner, terms, n);
}

bool passes_bool(const kx_index *index, uint32_t doc, const fsearch_query *fq,
                 const internal_bool_query *sub) {
  const norm_bool_query *cnf = fq->cnf;
  if (cnf != nullptr)
    for (int32_t c = 0; c < cnf->nb_clauses; ++c) {
      const uint32_t size = static_cast<uint32_t>(std::max(0, get_at_dl_tab(cnf->clause_sizes, static_cast<uint32_t>(c))));
      // Never more cells than the clause's row holds.
      const auto *line = static_cast<const dl_tab *>(get_at_dp_tab(cnf->clause_terms->rows, static_cast<uint32_t>(c)));
      const uint32_t held = std::min<uint32_t>(size, line != nullptr ? line->size : 0);
      if (held == 0) return false;
      std::vector<int32_t> row(held);
      for (uint32_t t = 0; t < held; ++t)
        row[t] = get_at_dl2_tab(cnf->clause_terms, static_cast<uint32_t>(c), t);
      if (!list_has(index, doc, row.data(), held)) return false;
    }
  if (fq->excluded_terms != nullptr && fq->nb_excluded > 0) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(fq->nb_excluded), fq->excluded_terms->size);
    if (list_has(index, doc, fq->excluded_terms->cells, n)) return false;
  }
  if (sub->nb_bool_groups >= 1 && sub->group_sizes != nullptr)
    if (sub->group_sizes[1] == 0 || !list_has(index, doc, sub->group_terms[1], sub->group_sizes[1]))
      return false;
  return true;
}

// The next YYYYMMDD value (the day after, for comparisons), saturating.
int32_t day_after(int32_t date) { return date == INT32_MAX ? date : date + 1; }

}  // namespace

int32_t add_months_to_date(int32_t date, int32_t months) {
  const int64_t year = date / 10000, month = (date / 100) % 100, day = date % 100;
  int64_t moved;
  if (month < 1 || month > 12 || date < 0) {
    moved = static_cast<int64_t>(date) + static_cast<int64_t>(months) * 100;  // not a date: plain arithmetic
  } else {
    const int64_t total = year * 12 + (month - 1) + months;
    moved = (total / 12) * 10000 + (total % 12 + 1) * 100 + day;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

fsearch_query *init_fsearch_query() {
  return static_cast<fsearch_query *>(kx_alloc0(sizeof(fsearch_query)));
}

void rm_fsearch_query(fsearch_query *q) {
  if (q == nullptr) return;
  for (int32_t i = 0; i < q->nb_queries; ++i) rm_internal_bool_query(q->queries[i]);
  kx_free(q->queries);
  kx_free(q);
}

uint32_t nb_ranking_terms_for_field(const internal_bool_query *q, uint32_t i) {
  if (q->fsearch == nullptr || i >= static_cast<uint32_t>(q->fsearch->nb_queries)) return 0;
  const internal_bool_query *sub = q->fsearch->queries[i];
  return sub->group_sizes != nullptr ? sub->group_sizes[0] : 0;
}

int32_t term_for_field(const internal_bool_query *q, uint32_t i, uint32_t j) {
  if (j >= nb_ranking_terms_for_field(q, i)) return static_cast<int32_t>(kNone);
  return q->fsearch->queries[i]->group_terms[0][j];
}

void apply_weight_field_accumulator(query_accumulator *a, uint32_t n, float weight) {
  for (uint32_t i = 0; i < n && i < a->capacity; ++i) a->scores[i] *= weight;
}

uint32_t cp_accumulator_kx_index(query_accumulator *dst, const query_accumulator *src, uint32_t n) {
  ensure(dst, n);
  for (uint32_t i = 0; i < n; ++i) {
    dst->doc_ids[i] = src->doc_ids[i];
    dst->scores[i] = src->scores[i];
    dst->result_ids[i] = src->result_ids[i];
    dst->term_counts[i] = src->term_counts[i];
    std::memcpy(flags(dst, i), flags(src, i), kFlagStride);
  }
  return n;
}

uint32_t merge_accumulators_kx_index(query_accumulator *dst, const query_accumulator *a, uint32_t na,
                                     const query_accumulator *b, uint32_t nb, uint32_t, uint32_t) {
  ensure(dst, na + nb);
  uint32_t i = 0, j = 0, k = 0;
  auto put = [&](const query_accumulator *s, uint32_t x) {
    dst->doc_ids[k] = s->doc_ids[x];
    dst->scores[k] = s->scores[x];
    dst->result_ids[k] = s->result_ids[x];
    dst->term_counts[k] = s->term_counts[x];
    ++k;
  };
  while (i < na && j < nb) {
    const uint32_t ra = static_cast<uint32_t>(a->result_ids[i]), rb = static_cast<uint32_t>(b->result_ids[j]);
    if (ra == rb || a->doc_ids[i] == b->doc_ids[j]) {
      put(a, i);
      dst->scores[k - 1] += b->scores[j];
      dst->term_counts[k - 1] += b->term_counts[j];
      ++i;
      ++j;
    } else if (ra < rb) {
      put(a, i++);
    } else {
      put(b, j++);
    }
  }
  while (i < na) put(a, i++);
  while (j < nb) put(b, j++);
  return k;
}

uint32_t fsearch_accumulator_kx_index(query_accumulator *out, internal_bool_query *q,
                                      const kx_index *index, const query_context *context,
                                      uint32_t qi, query_engine *engine, const kx_index *other,
                                      int32_t start, int32_t end, uint32_t *total, int32_t *full) {
  if (q->fsearch == nullptr || qi >= static_cast<uint32_t>(q->fsearch->nb_queries)) return 0;
  const fsearch_query *fq = q->fsearch;
  internal_bool_query *sub = fq->queries[qi];
  const kx_index_docs *docs = index->docs;
  const uint32_t n_docs = get_nb_doc_kx_index(index);
  query_statics *s = init_query_statics();
  const bool date_test = static_cast<uint32_t>(start) != kNone;
  s->stat_start = date_test ? start : 0;
  s->stat_end = end;
  s->last_doc_date = n_docs > 0 ? date_of(index, n_docs - 1) : 0;
  s->first_doc_date = n_docs > 0 ? date_of(index, 0) : 0;
  const bool descending = s->last_doc_date < s->first_doc_date;
  const norm_bool_query *cnf = fq->cnf;
  s->has_bool = (cnf != nullptr && cnf->nb_clauses > 0) || fq->nb_excluded > 0 ? 1 : 0;
  const uint32_t cap = context->max_accumulators;
  s->capacity = static_cast<int32_t>(cap);
  const uint32_t block = docs != nullptr ? docs->block_size : 0;
  const uint64_t groups = block != 0 ? n_docs / block : n_docs;
  uint64_t cnf_bound = 0;
  if (cnf != nullptr && cnf->nb_clauses > 0) {
    cnf_bound = UINT64_MAX;
    for (int32_t c = 0; c < cnf->nb_clauses; ++c) {
      uint64_t sum = 0;
      const auto *line = static_cast<const dl_tab *>(get_at_dp_tab(cnf->clause_terms->rows, static_cast<uint32_t>(c)));
      const uint32_t size = std::min<uint32_t>(
          static_cast<uint32_t>(std::max(0, get_at_dl_tab(cnf->clause_sizes, static_cast<uint32_t>(c)))),
          line != nullptr ? line->size : 0);
      for (uint32_t t = 0; t < size; ++t)
        sum += get_ft_kx_index(static_cast<uint32_t>(get_at_dl2_tab(cnf->clause_terms, static_cast<uint32_t>(c), t)), index);
      cnf_bound = std::min(cnf_bound, sum);
    }
  }
  uint64_t excluded_ft = 0;
  if (fq->excluded_terms != nullptr)
    for (int32_t e = 0; e < fq->nb_excluded && static_cast<uint32_t>(e) < fq->excluded_terms->size; ++e)
      excluded_ft += get_ft_kx_index(static_cast<uint32_t>(fq->excluded_terms->cells[e]), index);
  s->nb_groups = static_cast<int32_t>(std::min<uint64_t>(groups, INT32_MAX));
  s->cnf_bound = static_cast<int32_t>(std::min<uint64_t>(cnf_bound, groups));
  s->excluded_ft = static_cast<int32_t>(std::min<uint64_t>(excluded_ft, groups));

  query_accumulator *x = get_accumulator_query_engine(engine, 1, cap);
  query_accumulator *w = get_accumulator_query_engine(engine, 2, cap);
  if (x == nullptr || w == nullptr) {
    release_accumulators_query_engine(engine);
    free_query_statics(s);
    return 0;
  }
  clear_query_accumulator(x);
  clear_query_accumulator(w);
  const double n_all = static_cast<double>(n_docs) + (other != nullptr ? get_nb_doc_kx_index(other) : 0) + 1;
  const uint32_t nterms = sub->group_sizes != nullptr ? sub->group_sizes[0] : 0;
  const uint32_t width = index->posting_width < 2 ? 2 : index->posting_width;
  td_list *cursor = init_td_list(20000, width);
  uint32_t count = 0;
  for (uint32_t j = 0; j < nterms && cursor != nullptr; ++j) {
    const uint32_t term = static_cast<uint32_t>(sub->group_terms[0][j]);
    const uint32_t ft = get_ft_kx_index(term, index);
    if (ft == 0) continue;
    const uint32_t r = static_cast<uint32_t>(s->nb_stat_terms++);
    set_at_dl_tab(s->ft, r, static_cast<int32_t>(ft));
    set_at_dl_tab(s->doc_ft, r, index->doc_ft != nullptr ? get_at_dl_tab(index->doc_ft, term) : 0);
    set_at_dl_tab(s->first_at, r, static_cast<int32_t>(kNone));
    double f_all = ft;
    if (other != nullptr) f_all += get_ft_kx_index(term, other);
    const double l = std::log(n_all / f_all);
    const double weight = l * l;
    const uint32_t np = get_first_td_list_kx_index(cursor, term, index) > 0 ? cursor->nb_postings : 0;
    uint32_t i = 0, k = 0, made = 0, inserted = 0, at = 0, adt = 0, dp = 0, bp = 0;
    uint32_t previous_parent = kNone;
    bool stopped = false;
    auto apply = [&](uint32_t d, uint32_t position) {
      ++at;
      const uint32_t p = parent_of(index, d);
      if (p != previous_parent) ++adt;
      previous_parent = p;
      if (static_cast<uint32_t>(get_at_dl_tab(s->first_at, r)) == kNone)
        set_at_dl_tab(s->first_at, r, static_cast<int32_t>(position));
    };
    auto copy_entry = [&](uint32_t from) {
      w->doc_ids[made] = x->doc_ids[from];
      w->scores[made] = x->scores[from];
      std::memcpy(flags(w, made), flags(x, from), kFlagStride);
      ++made;
    };
    while (k < np && count + inserted < cap) {
      const uint32_t d = get_doc_td_list(cursor, k);
      if (d == kNone) {
        k = np;
        break;
      }
      const uint32_t f = get_freq_td_list(cursor, k);
      while (i < count && static_cast<uint32_t>(x->doc_ids[i]) < d) copy_entry(i++);
      if (is_disabled_kx_index_docs(d, index) == 1) {
        ++k;
        continue;
      }
      if (date_test) {
        const int32_t date = date_of(index, d);
        if (date < start || date > end) {
          if ((date < start && descending && date > 0) || (date > end && !descending && date > 0)) {
            stopped = true;
            break;
          }
          ++k;
          continue;
        }
      }
      ++dp;
      if (sub->nb_doc_types > 0) {
        const int32_t type = docs != nullptr && docs->doc_types != nullptr && d < docs->doc_types->length
                                 ? static_cast<unsigned char>(docs->doc_types->buffer[d])
                                 : 0;
        bool found = false;
        for (int32_t t = 0; t < sub->nb_doc_types && !found; ++t) found = sub->doc_types[t] == type;
        if (!found) {
          ++k;
          continue;
        }
      }
      if (!passes_bool(index, d, fq, sub)) {
        ++k;
        continue;
      }
      ++bp;
      const double c = weight * f;
      if (i < count && static_cast<uint32_t>(x->doc_ids[i]) == d) {
        copy_entry(i++);
        w->scores[made - 1] += c;
      } else {
        w->doc_ids[made] = static_cast<int32_t>(d);
        w->scores[made] = c;
        std::memset(flags(w, made), 0, kFlagStride);
        ++made;
        ++inserted;
      }
      if (j < kFlagStride) flags(w, made - 1)[j] = 1;
      apply(d, k);
      ++k;
    }
    // Full, or the list ended or was cut: the rest of the list only updates.
    for (; i < count; ++i) {
      copy_entry(i);
      if (stopped || k >= np) continue;
      const uint32_t d = static_cast<uint32_t>(x->doc_ids[i]);
      const uint32_t at_k = skip_doc_td_list(cursor, k, d);
      if (at_k == kNone) {
        k = np;
        continue;
      }
      k = at_k;
      if (get_doc_td_list(cursor, k) == d) {
        w->scores[made - 1] += weight * get_freq_td_list(cursor, k);
        if (j < kFlagStride) flags(w, made - 1)[j] = 1;
        apply(d, k);
      }
    }
    set_at_dl_tab(s->at, r, static_cast<int32_t>(at));
    set_at_dl_tab(s->adj_at, r, static_cast<int32_t>(stopped ? k : std::min(k, np)));
    set_at_dl_tab(s->adt, r, static_cast<int32_t>(adt));
    set_at_dl_tab(s->date_passed, r, static_cast<int32_t>(dp));
    set_at_dl_tab(s->bool_passed, r, static_cast<int32_t>(bp));
    if (made >= cap && s->full == 0) {
      s->full = 1;
      s->full_at = static_cast<int32_t>(r);
    }
    std::swap(x, w);
    count = made;
  }
  rm_td_list(cursor);
  ensure(out, std::max<uint32_t>(count, 1));
  cp_accumulator_kx_index(out, x, count);
  release_accumulators_query_engine(engine);
  // One entry per parent document.
  uint32_t kept = 0, previous = kNone;
  for (uint32_t e = 0; e < count; ++e) {
    const uint32_t d = static_cast<uint32_t>(out->doc_ids[e]);
    const uint32_t p = parent_of(index, d);
    if (kept > 0 && p == previous) {
      out->scores[kept - 1] += out->scores[e];
      for (uint32_t b = 0; b < kFlagStride; ++b) flags(out, kept - 1)[b] |= flags(out, e)[b];
      continue;
    }
    const double score = out->scores[e];
    unsigned char f[kFlagStride];
    std::memcpy(f, flags(out, e), kFlagStride);
    out->result_ids[kept] = static_cast<int32_t>(d);
    out->doc_ids[kept] = static_cast<int32_t>(p);
    out->scores[kept] = score;
    std::memcpy(flags(out, kept), f, kFlagStride);
    ++kept;
    previous = p;
  }
  for (uint32_t e = 0; e < kept; ++e) {
    int32_t n = 0;
    for (uint32_t b = 0; b < kFlagStride; ++b) n += flags(out, e)[b] != 0 ? 1 : 0;
    out->term_counts[e] = n;
  }
  if (q->all_terms != 0) {
    // Terms past the flags are counted as found.
    const int32_t want = static_cast<int32_t>(std::min(nterms, kFlagStride));
    uint32_t k = 0;
    for (uint32_t e = 0; e < kept; ++e)
      if (out->term_counts[e] == want) {
        out->doc_ids[k] = out->doc_ids[e];
        out->result_ids[k] = out->result_ids[e];
        out->scores[k] = out->scores[e];
        out->term_counts[k] = out->term_counts[e];
        std::memcpy(flags(out, k), flags(out, e), kFlagStride);
        ++k;
      }
    kept = k;
  }
  s->nb_results = static_cast<int32_t>(kept);
  const uint64_t sum = static_cast<uint64_t>(*total) + compute_total_nb_approximation(index, q, s, cap);
  *total = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
  *full = s->full;
  free_query_statics(s);
  return kept;
}

int32_t fsearch_preprocess_query_kx_index(internal_bool_query *q, const fsearch_parsed_query *parsed,
                                          const kx_index *, query_context *context) {
  clear_internal_bool_query(q);
  if (q->fsearch != nullptr) rm_fsearch_query(q->fsearch);
  fsearch_query *fq = init_fsearch_query();
  q->fsearch = fq;
  const uint32_t fields = std::min<uint32_t>(parsed->nb_fields, 100000);
  fq->queries = static_cast<internal_bool_query **>(kx_alloc0((static_cast<uint64_t>(fields) + 1) * sizeof(void *)));
  auto slice = [](const dl_tab *values, const dl_tab *starts, const dl_tab *counts, uint32_t i) {
    std::vector<int32_t> v;
    const uint32_t from = static_cast<uint32_t>(get_at_dl_tab(starts, i));
    const uint32_t n = static_cast<uint32_t>(std::max(0, get_at_dl_tab(counts, i)));
    // Only what the table holds is read.
    for (uint64_t k = from; k < static_cast<uint64_t>(from) + n && values != nullptr && k < values->size; ++k)
      v.push_back(values->cells[k]);
    return v;
  };
  for (uint32_t i = 0; i < fields && fq->queries != nullptr; ++i) {
    internal_bool_query *sub = init_internal_bool_query();
    const auto rank = slice(parsed->rank_terms, parsed->field_rank_starts, parsed->field_rank_counts, i);
    const auto boolean = slice(parsed->bool_terms, parsed->field_bool_starts, parsed->field_bool_counts, i);
    const auto types = slice(parsed->field_types, parsed->field_type_starts, parsed->field_type_counts, i);
    alloc_groups_internal_bool_query(sub, boolean.empty() ? 0 : 1);
    for (int32_t t : rank) add_term_internal_bool_query(sub, 0, t);
    for (int32_t t : boolean) add_term_internal_bool_query(sub, 1, t);
    if (!types.empty()) {
      sub->doc_types = static_cast<int32_t *>(kx_alloc0(types.size() * sizeof(int32_t)));
      std::copy(types.begin(), types.end(), sub->doc_types);
      sub->nb_doc_types = static_cast<int32_t>(types.size());
    }
    sub->text_set = 0;
    fq->queries[fq->nb_queries++] = sub;
  }
  context->relevance_first = 0;
  context->banded_scores = 0;
  context->date_from = 0;
  context->max_results = 200;
  if (parsed->date_start > 0) context->date_from = parsed->date_start;
  if (parsed->date_end > 0) context->date_to = static_cast<uint32_t>(parsed->date_end);
  if ((parsed->rank_type == 1 || parsed->rank_type == 3 || parsed->rank_type == 5) && parsed->date_mode <= 1)
    context->relevance_first = 1;
  if (parsed->rank_type == 2) context->banded_scores = 1;
  fq->cnf = parsed->cnf;
  fq->excluded_terms = parsed->excluded_terms;
  fq->nb_excluded = std::max(0, parsed->nb_excluded);
  q->all_terms = parsed->match_mode > 1 ? 1 : 0;
  q->searchable_bool = parsed->searchable_bool;
  context->max_accumulators = parsed->date_mode == 2 || parsed->date_mode == 5
                                  ? 15000
                                  : std::max<uint32_t>(1000, parsed->wanted);
  return q->searchable_bool;
}

void fsearch_accumulator_to_result_kx_index(query_result *result, const query_accumulator *acc,
                                            uint32_t n, const kx_index *index,
                                            const query_context *context) {
  adjust_size_query_result(result, n);
  const uint32_t filter = context->group_filter_term;
  const uint32_t block = index->docs != nullptr ? index->docs->block_size : 0;
  td_list *cursor = nullptr;
  uint32_t np = 0;
  if (filter != 0 && filter != kNone && get_ft_kx_index(filter, index) > 0) {
    cursor = init_td_list(20000, index->posting_width < 2 ? 2 : index->posting_width);
    if (cursor != nullptr && get_first_td_list_kx_index(cursor, filter, index) > 0) np = cursor->nb_postings;
  }
  uint32_t kept = 0, dropped = 0, k = 0;
  bool exhausted = np == 0;
  for (uint32_t e = 0; e < n; ++e) {
    uint32_t id = static_cast<uint32_t>(acc->result_ids[e]);
    if (!exhausted) {
      const uint32_t start = block != 0 ? id - id % block : id;
      id = start;
      const uint32_t at = k < np ? skip_doc_td_list(cursor, k, start) : kNone;
      if (at == kNone) {
        exhausted = true;
      } else {
        k = at;
        if (parent_of(index, get_doc_td_list(cursor, k)) == parent_of(index, start)) {
          ++dropped;
          continue;
        }
      }
    }
    set_at_dl_tab(result->internal_ids, kept, static_cast<int32_t>(id));
    set_at_df_tab(result->relevances, kept, static_cast<float>(acc->scores[e]));
    set_at_dl_tab(result->matched_terms, kept, acc->term_counts[e]);
    ++kept;
  }
  rm_td_list(cursor);
  result->nb_entries = static_cast<int32_t>(kept);
  if (index->docs != nullptr && index->docs->extern_ids != nullptr)
    for (uint32_t e = 0; e < kept; ++e)
      set_at_dl_tab(result->external_ids, e,
                    static_cast<int32_t>(get_extern_doc_id_kx_index(
                        index, static_cast<uint32_t>(get_at_dl_tab(result->internal_ids, e)))));
  const uint64_t total = static_cast<uint32_t>(result->total_hits);
  uint64_t scaled = kept == 0 ? 0 : total * kept / (static_cast<uint64_t>(kept) + dropped);
  if (scaled < kept) scaled = kept;
  result->total_hits = static_cast<int32_t>(std::min<uint64_t>(scaled, INT32_MAX));
}

int32_t fsearch_multi_acc_kx_index(query_result *result, internal_bool_query *q, kx_index *index,
                                   query_context *context, query_engine *engine, kx_index *other,
                                   int32_t, const fsearch_parsed_query *parsed) {
  result->total_hits = 0;
  uint32_t total = 0;
  int32_t any_full = 0;
  const uint32_t cap = context->max_accumulators;
  query_accumulator **acc = engine->fielded;
  for (int a = 0; a < 7; ++a) ensure(acc[a], cap);
  const uint32_t n_docs = get_nb_doc_kx_index(index);
  uint32_t running = 5, running_n = 0;
  const uint32_t fields = q->fsearch != nullptr ? static_cast<uint32_t>(q->fsearch->nb_queries) : 0;
  const int32_t from = context->date_from;
  const int32_t to = static_cast<int32_t>(context->date_to);
  for (uint32_t i = 0; i < fields; ++i) {
    uint32_t n = 0;
    int32_t full = 0;
    if (parsed->date_mode != 1 && parsed->date_mode != 4) {
      n = fsearch_accumulator_kx_index(acc[0], q, index, context, i, engine, other, from, to, &total, &full);
      any_full |= full;
      apply_weight_field_accumulator(acc[0], n, get_at_df_tab(parsed->field_weights, i) != nullptr
                                                    ? *get_at_df_tab(parsed->field_weights, i)
                                                    : 0.0f);
    } else {
      const int32_t first = n_docs > 0 ? date_of(index, 0) : 0;
      const int32_t last = n_docs > 0 ? date_of(index, n_docs - 1) : 0;
      const int32_t start1 = std::max(std::min(first, last), parsed->date_start);
      // Tiers of one calendar month and one calendar year.
      const int32_t end1 = std::min(add_months_to_date(start1, 1), to);
      const int32_t end2 = std::min(add_months_to_date(start1, 12), to);
      const bool every = parsed->match_mode > 1;
      const uint32_t n1 = fsearch_accumulator_kx_index(acc[1], q, index, context, i, engine, other, start1, end1,
                                                       &total, &full);
      any_full |= full;
      uint32_t n2 = 0, n3 = 0;
      if (n1 < cap || every) {
        n2 = fsearch_accumulator_kx_index(acc[2], q, index, context, i, engine, other, day_after(end1), end2,
                                          &total, &full);
        any_full |= full;
        if (n1 + n2 < cap || every) {
          n3 = fsearch_accumulator_kx_index(acc[3], q, index, context, i, engine, other, day_after(end2), to,
                                            &total, &full);
          any_full |= full;
        }
      }
      auto merge = [&](query_accumulator *dst, query_accumulator *a, uint32_t na, query_accumulator *b, uint32_t nb) {
        if (na == 0) return cp_accumulator_kx_index(dst, b, nb);
        if (nb == 0) return cp_accumulator_kx_index(dst, a, na);
        return merge_accumulators_kx_index(dst, a, na, b, nb, parsed->wanted, parsed->date_mode);
      };
      const uint32_t later = merge(acc[4], acc[2], n2, acc[3], n3);
      n = merge(acc[0], acc[1], n1, acc[4], later);
    }
    if (i == 0) {
      running_n = cp_accumulator_kx_index(acc[running], acc[0], n);
    } else {
      const uint32_t into = running == 5 ? 6 : 5;
      running_n = merge_accumulators_kx_index(acc[into], acc[running], running_n, acc[0], n, parsed->wanted,
                                              parsed->date_mode);
      running = into;
    }
  }
  result->total_hits = static_cast<int32_t>(std::min<uint32_t>(total, INT32_MAX));
  fsearch_accumulator_to_result_kx_index(result, acc[running], running_n, index, context);
  if (any_full == 0 && static_cast<uint32_t>(result->nb_entries) < context->max_results)
    result->total_hits = result->nb_entries;
  return result->nb_entries;
}

int32_t fsearch_query_kx_index(query_result *result, const fsearch_parsed_query *parsed, kx_index *index,
                               query_context *context, query_engine *engine) {
  copy_norm_bool_query(result->bool_query, parsed->cnf);
  internal_bool_query *q = init_internal_bool_query();
  fsearch_preprocess_query_kx_index(q, parsed, index, context);
  int32_t n;
  if (!(index->has_aux && index->aux != nullptr)) {
    n = fsearch_multi_acc_kx_index(result, q, index, context, engine, nullptr, 0, parsed);
    if (index->concpos != nullptr && index->concordance_file != nullptr)
      extract_concordance_kx_index(result, q, index, nullptr, nullptr, context, engine);
  } else {
    kx_index *aux = index->aux;
    clear_query_result(engine->result1);
    clear_query_result(engine->result2);
    fsearch_multi_acc_kx_index(engine->result1, q, index, context, engine, aux, 0, parsed);
    fsearch_multi_acc_kx_index(engine->result2, q, aux, context, engine, index, 0, parsed);
    n = merge_query_result_kx_index(result, engine->result1, engine->result2, engine, get_nb_doc_kx_index(index),
                                    context, index, aux, nullptr);
    if (index->concpos != nullptr && index->concordance_file != nullptr && aux->concpos != nullptr &&
        aux->concordance_file != nullptr)
      extract_concordance_kx_index(result, q, index, aux, nullptr, context, engine);
  }
  rm_internal_bool_query(q);
  return n;
}
