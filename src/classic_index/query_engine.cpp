// Query engine, accumulators, the bounded result heap, its flushes and the
// query context of the classic index.
#include "classic_index/query_engine.h"

#include <cstring>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_result.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/heaps.h"
#include "foundation/heaps_keyed.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr uint32_t kScratchTerms = 15000;

template <typename T>
T *alloc_array(uint32_t n) {
  return static_cast<T *>(kx_alloc0(static_cast<uint64_t>(n == 0 ? 1 : n) * sizeof(T)));
}

}  // namespace

// ---- Accumulators -------------------------------------------------------------------

query_accumulator *init_query_accumulator(uint32_t capacity) {
  auto *a = static_cast<query_accumulator *>(kx_alloc0(sizeof(query_accumulator)));
  if (a == nullptr) return nullptr;
  a->capacity = capacity;
  a->doc_ids = alloc_array<int32_t>(capacity);
  a->scores = alloc_array<double>(capacity);
  a->entry_bytes = init_d_string(static_cast<uint64_t>(capacity) * 10);
  a->entry_buffer = a->entry_bytes != nullptr ? a->entry_bytes->buffer : nullptr;
  a->term_counts = alloc_array<int32_t>(capacity);
  a->result_ids = alloc_array<int32_t>(capacity);
  return a;
}

void rm_query_accumulator(query_accumulator *a, int32_t owner) {
  if (a == nullptr || owner != a->owner) return;
  if (a->ref_count >= 2) {
    --a->ref_count;
    return;
  }
  kx_free(a->doc_ids);
  kx_free(a->scores);
  free_d_string(a->entry_bytes);
  kx_free(a->term_counts);
  kx_free(a->result_ids);
  kx_free(a);
}

int clear_query_accumulator(query_accumulator *a) {
  const uint64_t n = a->capacity;
  std::memset(a->scores, 0, n * sizeof(double));
  std::memset(a->doc_ids, 0, n * sizeof(int32_t));
  std::memset(a->result_ids, 0, n * sizeof(int32_t));
  std::memset(a->term_counts, 0, n * sizeof(int32_t));
  if (a->entry_bytes != nullptr) std::memset(a->entry_bytes->buffer, 0, a->entry_bytes->capacity);
  return 0;
}

void set_at_query_accumulator(query_accumulator *a, uint32_t i, int32_t document, double score) {
  if (i >= a->capacity) return;
  a->doc_ids[i] = document;
  a->scores[i] = score;
}

void adjust_size_query_accumulator(query_accumulator *a, uint32_t n) {
  kx_free(a->doc_ids);
  kx_free(a->scores);
  kx_free(a->term_counts);
  kx_free(a->result_ids);
  a->doc_ids = alloc_array<int32_t>(n);
  a->scores = alloc_array<double>(n);
  a->term_counts = alloc_array<int32_t>(n);
  a->result_ids = alloc_array<int32_t>(n);
  d_string_adjust_size(a->entry_bytes, static_cast<uint64_t>(n) * 10);
  a->entry_buffer = a->entry_bytes->buffer;
  a->capacity = n;
}

uint32_t skip_pos_accumulator(const query_accumulator *a, uint32_t count, uint32_t i,
                              int32_t target) {
  if (count > a->capacity) count = a->capacity;
  for (uint32_t k = i + 1; k < count; ++k)
    if (a->doc_ids[k] >= target) return k;
  return 0;
}

// ---- Heap ---------------------------------------------------------------------------

kx_query_heap *init_kx_query_heap(uint32_t capacity) {
  auto *h = static_cast<kx_query_heap *>(kx_alloc0(sizeof(kx_query_heap)));
  if (h == nullptr) return nullptr;
  h->capacity = capacity;
  h->doc_ids = alloc_array<int32_t>(capacity + 1);
  h->scores = alloc_array<double>(capacity + 1);
  return h;
}

void rm_kx_query_heap(kx_query_heap *h, int32_t owner) {
  if (h == nullptr || owner != h->owner) return;
  if (h->ref_count >= 2) {
    --h->ref_count;
    return;
  }
  kx_free(h->doc_ids);
  kx_free(h->scores);
  kx_free(h);
}

void exchange_kx_query_heap(kx_query_heap *h, uint32_t i, uint32_t j) {
  const int32_t d = h->doc_ids[i];
  const double s = h->scores[i];
  h->doc_ids[i] = h->doc_ids[j];
  h->scores[i] = h->scores[j];
  h->doc_ids[j] = d;
  h->scores[j] = s;
}

void clear_kx_query_heap(kx_query_heap *h) {
  for (uint32_t i = 0; i <= h->capacity; ++i) {
    h->doc_ids[i] = 0;
    h->scores[i] = 0.0;
  }
}

// Sifts position p down over positions 1..last: the left child when its
// score is at most the right one's, swapped while strictly below.
static void sift_down(kx_query_heap *h, uint32_t p, uint32_t last) {
  for (;;) {
    const uint32_t l = 2 * p;
    if (l > last) return;
    uint32_t c = l;
    if (l + 1 <= last && h->scores[l] > h->scores[l + 1]) c = l + 1;
    if (!(h->scores[c] < h->scores[p])) return;
    exchange_kx_query_heap(h, p, c);
    p = c;
  }
}

int push_kx_query_heap(kx_query_heap *h, int32_t document, double score) {
  if (h->capacity == 0) return 0;
  if (h->count < h->capacity) {
    uint32_t p = ++h->count;
    h->doc_ids[p] = document;
    h->scores[p] = score;
    while (p > 1 && h->scores[p / 2] > h->scores[p]) {
      exchange_kx_query_heap(h, p, p / 2);
      p /= 2;
    }
    return 1;
  }
  if (!(score > h->scores[1])) return 0;
  h->doc_ids[1] = document;
  h->scores[1] = score;
  sift_down(h, 1, h->capacity);
  return 1;
}

int pop_kx_query_heap(int32_t *document, double *score, kx_query_heap *h) {
  if (h->count == 0) return 0;
  *document = h->doc_ids[1];
  *score = h->scores[1];
  h->doc_ids[1] = 0;
  h->scores[1] = 0.0;
  exchange_kx_query_heap(h, 1, h->count);
  --h->count;
  sift_down(h, 1, h->count);
  return 1;
}

// ---- Flushes ------------------------------------------------------------------------

static float relevance_at(const query_result *r, uint32_t i) {
  float v = 0.0f;
  get_df_tab(r->relevances, i, &v);
  return v;
}

int32_t flush_tqheap_into_query_result(query_result *result, kx_query_heap *heap,
                                       const query_context *context, int explain) {
  const uint32_t n = heap->count;
  adjust_size_query_result(result, n);
  for (uint32_t i = 0; i < n; ++i) {
    int32_t doc = 0;
    double score = 0.0;
    pop_kx_query_heap(&doc, &score, heap);
    set_at_dl_tab(result->internal_ids, n - 1 - i, doc);
    set_at_df_tab(result->relevances, n - 1 - i, static_cast<float>(score));
  }
  if (context != nullptr && context->normalise != 0 && n > 0) {
    const float divisor = relevance_at(result, 0) + 1.0f;
    for (uint32_t i = 0; i < n; ++i)
      set_at_df_tab(result->relevances, i, relevance_at(result, i) / divisor);
    if (explain != 0 && result->transparency != nullptr) {
      idx_transparency *t = result->transparency;
      t->nb_docs = static_cast<int32_t>(n);
      for (uint32_t i = 0; i < n; ++i) set_at_df_tab(t->doc_relevances, i, relevance_at(result, i));
      for (int32_t k = 0; k < t->nb_terms; ++k) {
        const int32_t m = get_at_dl_tab(t->term_nb_docs, static_cast<uint32_t>(k));
        df_tab *c = get_term_contributions_idx_transparency(t, static_cast<uint32_t>(k));
        for (int32_t j = 0; j < m; ++j) {
          float v = 0.0f;
          get_df_tab(c, static_cast<uint32_t>(j), &v);
          set_at_df_tab(c, static_cast<uint32_t>(j), v / divisor);
        }
      }
    }
  }
  result->nb_entries = static_cast<int32_t>(n);
  return result->nb_entries;
}

namespace {

struct date_record {
  uint32_t date;
  uint32_t pop_index;
  uint32_t int_score;
};

int cmp_u(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Newest first with scores: integer score descending, then date descending.
int by_score_then_newest(const void *a, const void *b) {
  const auto *x = static_cast<const date_record *>(a);
  const auto *y = static_cast<const date_record *>(b);
  const int c = cmp_u(y->int_score, x->int_score);
  return c != 0 ? c : cmp_u(y->date, x->date);
}
int newest_first(const void *a, const void *b) {
  const auto *x = static_cast<const date_record *>(a);
  const auto *y = static_cast<const date_record *>(b);
  const int c = cmp_u(y->date, x->date);
  return c != 0 ? c : cmp_u(y->pop_index, x->pop_index);
}
int by_score_then_oldest(const void *a, const void *b) {
  const auto *x = static_cast<const date_record *>(a);
  const auto *y = static_cast<const date_record *>(b);
  const int c = cmp_u(y->int_score, x->int_score);
  return c != 0 ? c : cmp_u(x->date, y->date);
}
int oldest_first(const void *a, const void *b) {
  const auto *x = static_cast<const date_record *>(a);
  const auto *y = static_cast<const date_record *>(b);
  const int c = cmp_u(x->date, y->date);
  return c != 0 ? c : cmp_u(x->pop_index, y->pop_index);
}

}  // namespace

int32_t flush_sortedbyDate_tqheap_into_query_result(query_result *result, kx_query_heap *heap,
                                                    const dl_tab *dates,
                                                    const dl_tab *other_dates, uint32_t split,
                                                    const query_context *context,
                                                    query_engine *, int) {
  const uint32_t n = heap->count;
  auto *records = alloc_array<date_record>(n);
  auto *docs = alloc_array<int32_t>(n);
  auto *scores = alloc_array<double>(n);
  double highest = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t doc = 0;
    double score = 0.0;
    pop_kx_query_heap(&doc, &score, heap);
    const uint32_t d = static_cast<uint32_t>(doc);
    uint32_t date;
    if (other_dates != nullptr && d >= split)
      date = static_cast<uint32_t>(get_at_dl_tab(other_dates, d - split));
    else
      date = static_cast<uint32_t>(get_at_dl_tab(dates, d));
    records[i].date = date;
    records[i].pop_index = i;
    records[i].int_score = score > 0.0 && score < 4294967295.0 ? static_cast<uint32_t>(score) : 0;
    docs[i] = doc;
    scores[i] = score;
    if (i == 0 || score > highest) highest = score;
  }
  const bool score_flag = context->relevance_first != 0 || context->banded_scores != 0;
  pheap_comparison comp = nullptr;
  if (context->date_order == 2) comp = score_flag ? by_score_then_newest : newest_first;
  if (context->date_order == 1) comp = score_flag ? by_score_then_oldest : oldest_first;
  if (comp != nullptr && n > 1) hsort(records, n, sizeof(date_record), comp, nullptr);
  adjust_size_query_result(result, n);
  const bool normalise = !score_flag && context->normalise != 0 && other_dates == nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t k = records[i].pop_index;
    set_at_dl_tab(result->internal_ids, i, docs[k]);
    const double s = normalise ? scores[k] / (highest + 1.0) : scores[k];
    set_at_df_tab(result->relevances, i, static_cast<float>(s));
  }
  kx_free(records);
  kx_free(docs);
  kx_free(scores);
  result->nb_entries = static_cast<int32_t>(n);
  return result->nb_entries;
}

// ---- Engine -------------------------------------------------------------------------

query_engine *init_query_engine() {
  auto *e = static_cast<query_engine *>(kx_alloc0(sizeof(query_engine)));
  if (e == nullptr) return nullptr;
  e->acc1 = init_query_accumulator(1000);
  e->acc2 = init_query_accumulator(1000);
  e->result1 = init_query_result();
  e->result2 = init_query_result();
  e->iquery = init_internal_query();
  e->term_heap = init_min_long_info_heap(kScratchTerms);
  e->term_tab1 = init_dl_tab(kScratchTerms);
  e->term_tab2 = init_dl_tab(kScratchTerms);
  e->term_tab3 = init_dl_tab(kScratchTerms);
  e->doc_text = init_d_string(100000);
  e->concordance = init_d_string(100000);
  e->ccd_words = init_dd_string(100);
  for (auto &f : e->fielded) f = init_query_accumulator(kScratchTerms);
  e->speller_engine = init_query_speller_engine();
  if (e->speller_engine != nullptr) ++e->speller_engine->ref_count;
  e->speller_result = init_query_speller_result();
  if (e->speller_result != nullptr) ++e->speller_result->ref_count;
  e->concept_engine = init_tx_engine();
  e->concept_context = init_tx_context();
  if (e->concept_context != nullptr) {
    set_tagging_tx_context(e->concept_context, 0);
    set_analysis_tx_context(e->concept_context, 0);
  }
  e->concept_result = init_tx_result();
  return e;
}

void rm_query_engine(query_engine *e, void *, int32_t owner) {
  if (e == nullptr || owner != e->owner) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  if (e->heap != nullptr) rm_kx_query_heap(e->heap, e->heap->owner);
  rm_query_accumulator(e->acc1, e->acc1 != nullptr ? e->acc1->owner : 0);
  rm_query_accumulator(e->acc2, e->acc2 != nullptr ? e->acc2->owner : 0);
  rm_query_result(e->result1, 0);
  rm_query_result(e->result2, 0);
  rm_internal_query(e->iquery, 0);
  rm_long_info_heap(e->term_heap, 0);
  free_dl_tab(e->term_tab1);
  free_dl_tab(e->term_tab2);
  free_dl_tab(e->term_tab3);
  free_d_string(e->doc_text);
  free_d_string(e->concordance);
  rm_dd_string(e->ccd_words, 0);
  for (auto &f : e->fielded) rm_query_accumulator(f, 0);
  if (e->index_token != nullptr && e->index_token_tokenizer != nullptr &&
      e->index_token_tokenizer->rmToken != nullptr)
    e->index_token_tokenizer->rmToken(e->index_token_tokenizer, e->index_token, 0);
  if (e->simple_token != nullptr && e->simple_token_tokenizer != nullptr &&
      e->simple_token_tokenizer->rmToken != nullptr)
    e->simple_token_tokenizer->rmToken(e->simple_token_tokenizer, e->simple_token, 0);
  if (e->speller_result != nullptr) rm_query_speller_result(e->speller_result, e->speller_result->owner_tag);
  if (e->speller_engine != nullptr)
    rm_query_speller_engine(e->speller_engine, nullptr, e->speller_engine->owner_tag);
  if (e->speller_context != nullptr) rm_query_speller_context(e->speller_context, 0);
  if (e->concept_result != nullptr) rm_tx_result(e->concept_result, 0);
  if (e->concept_context != nullptr) rm_tx_context(e->concept_context, 0);
  if (e->concept_engine != nullptr) rm_tx_engine(e->concept_engine, 0);
  kx_free(e);
}

query_accumulator *get_accumulator_query_engine(query_engine *e, int which, uint32_t size) {
  int32_t &in_use = which == 1 ? e->acc1_in_use : e->acc2_in_use;
  if (in_use != 0) return nullptr;
  if (e->acc1 == nullptr || e->acc1->capacity < size || e->acc2 == nullptr ||
      e->acc2->capacity < size) {
    if (e->acc1 != nullptr) rm_query_accumulator(e->acc1, e->acc1->owner);
    if (e->acc2 != nullptr) rm_query_accumulator(e->acc2, e->acc2->owner);
    e->acc1 = init_query_accumulator(size);
    e->acc2 = init_query_accumulator(size);
  }
  in_use = 1;
  return which == 1 ? e->acc1 : e->acc2;
}

int release_accumulators_query_engine(query_engine *e) {
  e->acc1_in_use = 0;
  e->acc2_in_use = 0;
  return 0;
}

kx_query_heap *get_tqheap_query_engine(query_engine *e, uint32_t capacity) {
  if (e->heap != nullptr && e->heap->capacity == capacity) return e->heap;
  if (e->heap != nullptr) rm_kx_query_heap(e->heap, e->owner);
  e->heap = init_kx_query_heap(capacity);
  if (e->heap != nullptr) {
    e->heap->owner = e->owner;
    ++e->heap->ref_count;
  }
  return e->heap;
}

void release_tqheap_query_engine(query_engine *, kx_query_heap *) {}

// ---- Context ------------------------------------------------------------------------

static void set_defaults(query_context *c) {
  c->max_accumulators = 1000;
  c->max_results = 200;
  c->normalise = 0;
  c->long_query = 0;
  c->max_ranking_terms = 0;
  c->min_docs_divisor = 0;
  c->restrict_types = 0;
  c->sort_by_date = 0;
  c->date_order = 0;
  c->date_from = 0;
  c->date_to = kNone;
  c->ccd_width = 0;
  c->ccd_lines = 0;
  c->relevance_first = 0;
  c->banded_scores = 0;
  c->group_filter_term = 0;
}

query_context *init_query_context() {
  auto *c = static_cast<query_context *>(kx_alloc0(sizeof(query_context)));
  if (c != nullptr) set_defaults(c);
  return c;
}

void clear_query_context(query_context *c) {
  // The mask stays allocated (its size is the index's stride); only the
  // restriction flag says whether it applies.
  set_defaults(c);
}

void rm_query_context(query_context *c, int32_t owner) {
  if (c == nullptr || owner != c->owner) return;
  if (c->ref_count >= 2) {
    --c->ref_count;
    return;
  }
  kx_free(c->type_mask);
  kx_free(c);
}

void set_long_queries_query_context(query_context *c, int many, int on) {
  if (on != 0) {
    c->long_query = 1;
    c->max_ranking_terms = many != 0 ? 15 : 4;
    c->min_docs_divisor = 5;
  } else {
    c->long_query = 0;
    c->max_ranking_terms = kNone;
  }
}

uint32_t set_search_types_query_context(query_context *c, const kx_index *index, uint32_t n,
                                        const int32_t *fields, const int32_t *values) {
  const kx_index_docs *docs = index != nullptr ? index->docs : nullptr;
  const uint32_t stride =
      docs != nullptr && docs->type_stride > 0 ? static_cast<uint32_t>(docs->type_stride) : 0;
  if (c->type_mask == nullptr) c->type_mask = static_cast<unsigned char *>(kx_alloc0(stride + 1));
  if (c->type_mask == nullptr) return 0;
  std::memset(c->type_mask, 0, stride + 1);
  if (n == 0) return 0;
  c->restrict_types = 1;
  const uint32_t nb_fields = docs != nullptr ? docs->nb_type_fields : 0;
  uint32_t v = 0;
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t f = static_cast<uint32_t>(fields[j]);
    uint64_t first = 0;
    for (uint32_t k = 0; k < f && k < nb_fields; ++k)
      first += static_cast<uint32_t>(docs->type_widths[k]);
    for (; values[v] != 100000001; ++v) {
      const uint64_t bit = first + static_cast<uint32_t>(values[v]);
      // A field or value beyond the document table's bits names nothing.
      if (f < nb_fields && bit / 8 < stride)
        c->type_mask[bit / 8] |= static_cast<unsigned char>(0x80u >> (bit % 8));
    }
    ++v;
  }
  return 100000001;
}
