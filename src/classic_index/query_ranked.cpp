// Ranked lookup, half merges and the boolean-filtered accumulation of the
// classic index.
#include "classic_index/query_ranked.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "classic_index/fast_sets.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/postings.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/heaps_keyed.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;

hash_string *g_stop_words = nullptr;

const char *const kStopWords[] = {
    "I", "a", "able", "about", "abroad", "across", "actually", "after", "again", "against", "ago",
    "ahead", "almost", "alone", "along", "already", "also", "although", "always", "am", "among",
    "an", "and", "another", "any", "apart", "are", "around", "as", "at", "available", "aware",
    "away", "badly", "barely", "be", "because", "before", "below", "between", "beyond", "big",
    "bigger", "biggest", "both", "but", "by", "can", "cannot", "certain", "certainly", "civil",
    "clearly", "closely", "completely", "could", "de", "deeply", "during", "each", "effectively",
    "either", "else", "elsewhere", "entirely", "especially", "eventually", "ever", "every",
    "everybody", "everyone", "everything", "exactly", "expensive", "extremely", "faster",
    "finally", "find", "for", "from", "fully", "generally", "had", "has", "have", "her",
    "herself", "him", "himself", "his", "however", "i", "in", "indeed", "instead", "into", "it",
    "itself", "largely", "likely", "mainly", "me", "merely", "more", "mostly", "much", "my",
    "myself", "nearly", "neither", "never", "newly", "non", "nor", "not", "obvious", "of",
    "often", "on", "only", "onto", "or", "other", "otherwise", "our", "overall", "overseas",
    "particularly", "partly", "per", "perhaps", "quite", "rather", "really", "roughly", "same",
    "should", "since", "slightly", "slowly", "some", "someone", "sometimes", "soon", "such",
    "sure", "than", "that", "the", "their", "there", "these", "them", "themselves", "therefore",
    "they", "this", "though", "through", "throughout", "thus", "to", "too", "toward", "under",
    "unless", "unlikely", "until", "up", "upon", "us", "usual", "usually", "various", "very",
    "was", "we", "weak", "were", "what", "whatever", "when", "where", "whether", "which", "who",
    "whom", "whose", "with", "would", "yet", "you", "younger", "your"};

// A term's postings as (document, frequency, ...) of `stride` integers.
struct term_postings {
  dl_tab *table = nullptr;
  uint32_t count = 0;
  uint32_t stride = 2;
  ~term_postings() { free_dl_tab(table); }
  int32_t doc(uint32_t k) const { return table->cells[static_cast<uint64_t>(k) * stride]; }
  int32_t freq(uint32_t k) const { return table->cells[static_cast<uint64_t>(k) * stride + 1]; }
};

bool has_patch_list(const kx_index *index, uint32_t term) {
  return index->postings_patch_flag != 0 &&
         (term <= index->highest_term_id || term <= index->patched_term_count);
}

// The term's postings (merged with the patch when the index has one),
// at most `limit` of them when limit is not 0 and there is no patch.
void read_postings(term_postings &p, const kx_index *index, uint32_t term, uint32_t limit) {
  p.table = init_dl_tab(16);
  const bool patch = has_patch_list(index, term);
  uint32_t n = term_doc_list_kx_index(p.table, index, term, patch ? 0 : limit);
  const uint32_t w = index->posting_width < 2 ? 2 : index->posting_width;
  p.stride = patch ? 2 : (index->blocked_flag ? std::min<uint32_t>(w, 3) : w);
  if (!patch && limit != 0 && n > limit) n = limit;
  // Never read past what the reader wrote.
  if (p.table == nullptr) n = 0;
  else if (static_cast<uint64_t>(n) * p.stride > p.table->size) n = p.table->size / p.stride;
  p.count = n;
}

uint32_t patch_count_of(const kx_index *index, uint32_t term) {
  if (index->postings_patch_flag == 0) return 0;
  return static_cast<uint32_t>(std::max(0, get_at_dl_tab(index->patch_counts, term)));
}

// Documents of the index and of the other half; the term's frequency in both.
uint64_t documents_of(const kx_index *index, const kx_index *other) {
  return static_cast<uint64_t>(get_nb_doc_kx_index(index)) +
         (other != nullptr ? get_nb_doc_kx_index(other) : 0);
}

uint64_t df_of(const kx_index *index, const kx_index *other, uint32_t term) {
  uint64_t df = static_cast<uint64_t>(get_ft_kx_index(term, index)) + patch_count_of(index, term);
  if (other != nullptr) df += get_ft_kx_index(term, other);
  return df;
}

double weight_of(uint64_t n_docs, uint64_t df) {
  const double l = std::log(static_cast<double>(n_docs + 1) / static_cast<double>(df));
  return l * l;
}

void set_external_ids(query_result *r, const kx_index *index) {
  if (index->docs == nullptr || index->docs->extern_ids == nullptr) return;
  for (int32_t i = 0; i < r->nb_entries; ++i)
    set_at_dl_tab(r->external_ids, static_cast<uint32_t>(i),
                  static_cast<int32_t>(get_extern_doc_id_kx_index(
                      index, static_cast<uint32_t>(get_at_dl_tab(r->internal_ids, i)))));
}

uint32_t stride_of(const kx_index *index) {
  return index->docs != nullptr && index->docs->type_stride > 0
             ? static_cast<uint32_t>(index->docs->type_stride)
             : 0;
}

// Fills the heap from the list and flushes it; returns the entries.
int32_t flush_list(query_result *result, const query_accumulator *list, uint32_t count,
                   const query_context *context, query_engine *engine, const kx_index *index,
                   bool by_date, int explain) {
  kx_query_heap *heap = get_tqheap_query_engine(engine, context->max_results);
  if (heap == nullptr) return 0;
  clear_kx_query_heap(heap);
  heap->count = 0;
  for (uint32_t i = 0; i < count; ++i) push_kx_query_heap(heap, list->doc_ids[i], list->scores[i]);
  int32_t n;
  if (by_date)
    n = flush_sortedbyDate_tqheap_into_query_result(
        result, heap, index->docs != nullptr ? index->docs->dates : nullptr, nullptr, 0, context,
        engine, explain);
  else
    n = flush_tqheap_into_query_result(result, heap, context, 0);
  release_tqheap_query_engine(engine, heap);
  return n;
}

// The engine's two accumulators for one evaluation, cleared. false when
// either cannot be had; the engine's accumulators are then released.
bool take_accumulators(query_engine *engine, uint32_t max_acc, query_accumulator **cur, query_accumulator **next) {
  *cur = get_accumulator_query_engine(engine, 1, max_acc);
  *next = get_accumulator_query_engine(engine, 2, max_acc);
  if (*cur == nullptr || *next == nullptr) {
    release_accumulators_query_engine(engine);
    return false;
  }
  clear_query_accumulator(*cur);
  clear_query_accumulator(*next);
  return true;
}

}  // namespace

// ---- Stop list ----------------------------------------------------------------------

void create_stop_words_list() {
  if (g_stop_words != nullptr) return;
  g_stop_words = init_hash_string(400, 0);
  for (const char *w : kStopWords) add_elt_hash_string(g_stop_words, w, 1);
}

int is_stop_word(const char *word) {
  return g_stop_words != nullptr && get_info_hash_string(word, g_stop_words) != kNone ? 1 : 0;
}

// ---- Preprocessing ------------------------------------------------------------------

void preprocess_query_kx_index(internal_query *q, const char *text, kx_index *index,
                               const query_context *context, query_engine *engine) {
  clear_internal_query(q);
  clear_d_string(q->term_texts);
  tokenizer_o *tk = index->tokenizer;
  const kx_index *lookup_index = index->has_aux && index->aux != nullptr ? index->aux : index;
  ALPH_O *alph = lookup_index->alph;
  if (tk != nullptr && alph != nullptr && text != nullptr && tk->getToken != nullptr) {
    token *t = tk->getToken(tk);
    bool marked = false;
    if (t != nullptr) {
      for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
        const char *word = t->word != nullptr ? t->word->buffer : "";
        if (word[0] == '+' || word[0] == '-') {
          marked = true;
          continue;
        }
        if (is_stop_word(word)) continue;
        const uint32_t id = alph->inString(alph, word, nullptr);
        if (id == kNone) continue;
        const bool was_marked = marked;
        marked = false;
        if (was_marked) continue;
        const uint32_t k = static_cast<uint32_t>(q->nb_terms);
        set_at_dl_tab(q->term_offsets, k, static_cast<int32_t>(q->term_texts->length));
        strcat_d_string(q->term_texts, word);
        set_at_dl_tab(q->term_ids, k, static_cast<int32_t>(id));
        set_at_dl_tab(q->term_weights, k, 1);
        ++q->nb_terms;
      }
      if (tk->rmToken != nullptr) tk->rmToken(tk, t, t->owner);
    }
  }
  const uint32_t k = static_cast<uint32_t>(q->nb_terms);
  set_at_dl_tab(q->term_offsets, k, static_cast<int32_t>(q->term_texts->length));
  set_at_dl_tab(q->term_offsets, k + 1, 0);
  if (context != nullptr && context->long_query != 0)
    sort_ranking_terms_internal_query(q, index, context, engine);
}

void sort_ranking_terms_internal_query(internal_query *q, kx_index *index,
                                       const query_context *context, query_engine *engine) {
  const uint32_t n = static_cast<uint32_t>(q->nb_terms);
  if (n == 0) return;
  long_info_heap *heap = engine->term_heap;
  clear_long_info_heap(heap);
  for (uint32_t i = 0; i < n; ++i)
    push_long_info_heap(heap,
                        get_global_ft_from_id_kx_index(static_cast<uint32_t>(get_at_dl_tab(q->term_ids, i)),
                                                       index),
                        static_cast<int32_t>(i));
  const uint32_t m = std::min(context->max_ranking_terms, n);
  dl_tab *order = engine->term_tab1;
  uint64_t sum = 0;
  uint32_t kept = 0;
  for (; kept < m; ++kept) {
    int32_t pos = 0;
    const uint32_t ft = pop_long_info_heap(heap, &pos);
    set_at_dl_tab(order, kept, pos);
    set_at_dl_tab(q->term_fts, kept, static_cast<int32_t>(ft));
    sum += ft;
  }
  if (context->min_docs_divisor != 0 && kept < n) {
    uint64_t threshold = get_nb_doc_kx_index(index) / context->min_docs_divisor;
    threshold = std::max<uint64_t>(20, std::min<uint64_t>(100, threshold));
    if (sum < threshold) {
      for (uint32_t left = n - kept; left > 0; --left) {
        int32_t pos = 0;
        const uint32_t ft = pop_long_info_heap(heap, &pos);
        if (sum + ft >= threshold || left == 1) {
          set_at_dl_tab(order, kept, pos);
          set_at_dl_tab(q->term_fts, kept, static_cast<int32_t>(ft));
          ++kept;
          break;
        }
      }
    }
  }
  clear_long_info_heap(heap);
  // Write back in the new order through copies of the old tables.
  dl_tab *ids = engine->term_tab2;
  dl_tab *rest = engine->term_tab3;
  for (uint32_t i = 0; i < n; ++i) {
    set_at_dl_tab(ids, i, get_at_dl_tab(q->term_ids, i));
    set_at_dl_tab(rest, 2 * i, get_at_dl_tab(q->term_offsets, i));
    set_at_dl_tab(rest, 2 * i + 1, get_at_dl_tab(q->term_weights, i));
  }
  for (uint32_t i = 0; i < kept; ++i) {
    const uint32_t p = static_cast<uint32_t>(get_at_dl_tab(order, i));
    set_at_dl_tab(q->term_ids, i, get_at_dl_tab(ids, p));
    set_at_dl_tab(q->term_offsets, i, get_at_dl_tab(rest, 2 * p));
    set_at_dl_tab(q->term_weights, i, get_at_dl_tab(rest, 2 * p + 1));
  }
  q->nb_terms = static_cast<int32_t>(kept);
}

// ---- Type restriction ---------------------------------------------------------------

int is_doc_relevant_kx_index(const query_context *context, const kx_index *index,
                             uint32_t document, unsigned char *scratch) {
  if (context == nullptr || context->restrict_types == 0) return 1;
  const kx_index_docs *docs = index->docs;
  const uint32_t stride = stride_of(index);
  if (docs == nullptr || stride == 0 || context->type_mask == nullptr) return 0;
  const uint64_t at = static_cast<uint64_t>(document) * stride;
  const unsigned char *bits = nullptr;
  if (docs->type_bits != nullptr && at + stride <= docs->type_bits->capacity &&
      at + stride <= docs->type_length)
    bits = reinterpret_cast<const unsigned char *>(docs->type_bits->buffer) + at;
  if (scratch != nullptr) {
    if (bits != nullptr) std::memcpy(scratch, bits, stride);
    else std::memset(scratch, 0, stride);
  }
  if (bits == nullptr) return 0;
  uint64_t first = 0;
  for (uint32_t f = 0; f < docs->nb_type_fields; ++f) {
    const uint64_t width = static_cast<uint32_t>(std::max(0, docs->type_widths[f]));
    bool common = false;
    for (uint64_t b = first; b < first + width && b / 8 < stride; ++b) {
      const unsigned char m = static_cast<unsigned char>(0x80u >> (b % 8));
      if ((bits[b / 8] & m) != 0 && (context->type_mask[b / 8] & m) != 0) {
        common = true;
        break;
      }
    }
    if (!common) return 0;
    first += width;
  }
  return 1;
}

double get_doc_weight_kx_index(const kx_index *, uint32_t) { return 1.0; }

int32_t next_doc_internal_kx_index() { return 1; }

// ---- Ranked evaluation --------------------------------------------------------------

int32_t accumulator_query_simple_kx_index(query_result *result, internal_query *q,
                                          kx_index *index, const query_context *context,
                                          query_engine *engine, kx_index *other) {
  const uint32_t max_acc = context->max_accumulators;
  query_accumulator *cur = nullptr, *next = nullptr;
  if (!take_accumulators(engine, max_acc, &cur, &next)) return 0;
  std::vector<unsigned char> scratch(stride_of(index) + 1);
  uint32_t count = 0;
  const uint64_t n_docs = documents_of(index, other);
  for (int32_t t = 0; t < q->nb_terms; ++t) {
    const uint32_t term = static_cast<uint32_t>(get_at_dl_tab(q->term_ids, static_cast<uint32_t>(t)));
    const bool patch = has_patch_list(index, term);
    const uint32_t limit =
        t == 0 && context->restrict_types == 0 && !patch && max_acc != 0 ? max_acc : 0;
    term_postings p;
    read_postings(p, index, term, limit);
    uint64_t df = df_of(index, other, term);
    if (df == 0) df = p.count;
    if (p.count == 0 || df == 0) continue;
    const double w = weight_of(n_docs, df);
    uint32_t i = 0, k = 0, made = 0;
    while (i < count || k < p.count) {
      const int64_t dc = i < count ? cur->doc_ids[i] : INT64_MAX;
      const int64_t dp = k < p.count ? p.doc(k) : INT64_MAX;
      if (dc < dp) {
        next->doc_ids[made] = cur->doc_ids[i];
        next->scores[made++] = cur->scores[i++];
      } else if (dc == dp) {
        next->doc_ids[made] = cur->doc_ids[i];
        next->scores[made++] = cur->scores[i++] + w * p.freq(k++);
      } else {
        // A new entry only while the list, with the current entries still
        // to be carried over, stays within max_accumulators.
        if (made + (count - i) < max_acc &&
            is_doc_relevant_kx_index(context, index, static_cast<uint32_t>(dp), scratch.data())) {
          next->doc_ids[made] = static_cast<int32_t>(dp);
          next->scores[made++] = w * p.freq(k);
        }
        ++k;
      }
    }
    std::swap(cur, next);
    count = made;
  }
  const int32_t n = flush_list(result, cur, count, context, engine, index, false, 0);
  result->total_hits = static_cast<int32_t>(count);
  release_accumulators_query_engine(engine);
  set_external_ids(result, index);
  return n;
}

int32_t merge_query_result_kx_index(query_result *out, const query_result *a,
                                    const query_result *b, query_engine *, uint32_t split,
                                    const query_context *, const kx_index *main,
                                    const kx_index *aux, void *) {
  const int32_t na = a->nb_entries, nb = b->nb_entries;
  adjust_size_query_result(out, static_cast<uint32_t>(na + nb));
  const bool ids = main != nullptr && aux != nullptr && main->docs != nullptr &&
                   aux->docs != nullptr && main->docs->extern_ids != nullptr &&
                   aux->docs->extern_ids != nullptr;
  for (int32_t h = 0; h < 2; ++h) {
    const query_result *r = h == 0 ? a : b;
    const uint32_t base = h == 0 ? 0 : static_cast<uint32_t>(na);
    for (int32_t i = 0; i < r->nb_entries; ++i) {
      const uint32_t at = base + static_cast<uint32_t>(i);
      const int32_t id = get_at_dl_tab(r->internal_ids, static_cast<uint32_t>(i));
      set_at_dl_tab(out->internal_ids, at, h == 0 ? id : id + static_cast<int32_t>(split));
      float v = 0.0f;
      get_df_tab(r->relevances, static_cast<uint32_t>(i), &v);
      set_at_df_tab(out->relevances, at, v);
      set_at_dl_tab(out->matched_terms, at, get_at_dl_tab(r->matched_terms, static_cast<uint32_t>(i)));
      if (ids)
        set_at_dl_tab(out->external_ids, at,
                      static_cast<int32_t>(get_extern_doc_id_kx_index(h == 0 ? main : aux,
                                                                      static_cast<uint32_t>(id))));
    }
  }
  out->nb_entries = na + nb;
  out->total_hits = a->total_hits + b->total_hits;
  return out->nb_entries;
}

int32_t merge_query_result_kx_index_old(query_result *out, const query_result *a,
                                        const query_result *b, query_engine *engine,
                                        uint32_t split, const query_context *context,
                                        const kx_index *main, const kx_index *aux, int explain) {
  kx_query_heap *heap = get_tqheap_query_engine(engine, context->max_results);
  if (heap == nullptr) return 0;
  clear_kx_query_heap(heap);
  heap->count = 0;
  for (int32_t h = 1; h >= 0; --h) {
    const query_result *r = h == 0 ? a : b;
    for (int32_t i = 0; i < r->nb_entries; ++i) {
      float v = 0.0f;
      get_df_tab(r->relevances, static_cast<uint32_t>(i), &v);
      const int32_t id = get_at_dl_tab(r->internal_ids, static_cast<uint32_t>(i));
      push_kx_query_heap(heap, h == 0 ? id : id + static_cast<int32_t>(split), v);
    }
  }
  const dl_tab *main_dates = main != nullptr && main->docs != nullptr ? main->docs->dates : nullptr;
  const dl_tab *aux_dates = aux != nullptr && aux->docs != nullptr ? aux->docs->dates : nullptr;
  flush_sortedbyDate_tqheap_into_query_result(out, heap, main_dates, aux_dates, split, context,
                                              engine, explain);
  out->nb_entries = static_cast<int32_t>(
      std::min<int64_t>(context->max_results, static_cast<int64_t>(a->nb_entries) + b->nb_entries));
  const bool ids = main != nullptr && aux != nullptr && main->docs != nullptr &&
                   aux->docs != nullptr && main->docs->extern_ids != nullptr &&
                   aux->docs->extern_ids != nullptr;
  if (ids)
    for (int32_t i = 0; i < out->nb_entries; ++i) {
      const uint32_t id = static_cast<uint32_t>(get_at_dl_tab(out->internal_ids, static_cast<uint32_t>(i)));
      const uint32_t ext = id < split ? get_extern_doc_id_kx_index(main, id)
                                      : get_extern_doc_id_kx_index(aux, id - split);
      set_at_dl_tab(out->external_ids, static_cast<uint32_t>(i), static_cast<int32_t>(ext));
    }
  if (explain != 0 && out != a) {
    // Statistics of the kept terms from a; contributions of a then b.
    idx_transparency *to = out->transparency;
    const idx_transparency *ta = a->transparency, *tb = b->transparency;
    to->nb_terms = ta->nb_terms;
    for (int32_t i = 0; i < ta->nb_terms; ++i) {
      const uint32_t u = static_cast<uint32_t>(i);
      set_at_dl_tab(to->term_ids, u, get_at_dl_tab(ta->term_ids, u));
      const char *token = get_at_dd_string(ta->term_tokens, u);
      set_at_dd_string(to->term_tokens, u, token != nullptr ? token : "");
      set_at_dl_tab(to->term_fts, u, get_at_dl_tab(ta->term_fts, u));
      float wv = 0.0f;
      get_df_tab(ta->term_weights, u, &wv);
      set_at_df_tab(to->term_weights, u, wv);
      set_at_dl_tab(to->term_nb_docs, u, 0);
      for (const idx_transparency *src : {ta, tb}) {
        if (i >= src->nb_terms) continue;
        const int32_t m = get_at_dl_tab(src->term_nb_docs, u);
        const auto *docs = static_cast<const dl_tab *>(get_at_dp_tab(src->term_docs, u));
        const auto *c = static_cast<const df_tab *>(get_at_dp_tab(src->term_contributions, u));
        for (int32_t j = 0; j < m; ++j) {
          float v = 0.0f;
          get_df_tab(c, static_cast<uint32_t>(j), &v);
          add_contribution_idx_transparency(to, u, get_at_dl_tab(docs, static_cast<uint32_t>(j)), v);
        }
      }
    }
  }
  release_tqheap_query_engine(engine, heap);
  return out->nb_entries;
}

int32_t internal_query_kx_index(query_result *result, internal_query *q, kx_index *index,
                                const query_context *context, query_engine *engine) {
  if (index->has_aux && index->aux != nullptr) {
    clear_query_result(engine->result1);
    clear_query_result(engine->result2);
    accumulator_query_simple_kx_index(engine->result1, q, index, context, engine, index->aux);
    accumulator_query_simple_kx_index(engine->result2, q, index->aux, context, engine, index);
    return merge_query_result_kx_index(result, engine->result1, engine->result2, engine,
                                       get_nb_doc_kx_index(index), context, index, index->aux,
                                       nullptr);
  }
  return accumulator_query_simple_kx_index(result, q, index, context, engine, nullptr);
}

int32_t query_kx_index(query_result *result, const char *text, kx_index *index,
                       const query_context *context, query_engine *engine) {
  preprocess_query_kx_index(engine->iquery, text, index, context, engine);
  return internal_query_kx_index(result, engine->iquery, index, context, engine);
}

int32_t query_standard_kx_index(d_string *out, const char *text, kx_index *index, void *) {
  query_result *result = init_query_result();
  query_context *context = init_query_context();
  query_result_format *format = init_query_result_format();
  query_engine *engine = init_query_engine();
  int32_t n = 0;
  if (result != nullptr && context != nullptr && format != nullptr && engine != nullptr) {
    n = query_kx_index(result, text, index, context, engine);
    format_query_result(out, result, index, format);
  }
  rm_query_engine(engine, nullptr, 0);
  rm_query_result_format(format, 0);
  rm_query_context(context, 0);
  rm_query_result(result, 0);
  return n;
}

// ---- Boolean-filtered evaluation ----------------------------------------------------

namespace {

// Whether the document meets every boolean group, the types and the sets.
bool passes_bool_filters(const internal_bool_query *q, const kx_index *index,
                         const kx_index *other, uint32_t doc) {
  const kx_index_docs *docs = index->docs;
  for (uint32_t g = 1; g <= q->nb_bool_groups; ++g) {
    const uint32_t size = q->group_sizes != nullptr ? q->group_sizes[g] : 0;
    if (size == 0 || docs == nullptr || docs->bt_list == nullptr || docs->btpos == nullptr ||
        doc >= docs->btpos->size)
      return false;
    bool met = false;
    const dl_tab *list = docs->bt_list;
    for (uint32_t at = static_cast<uint32_t>(get_btpos_kx_index_docs(doc, docs));
         at < list->size && static_cast<uint32_t>(list->cells[at]) != kNone && !met; ++at)
      for (uint32_t j = 0; j < size; ++j)
        if (list->cells[at] == q->group_terms[g][j]) {
          met = true;
          break;
        }
    if (!met) return false;
  }
  if (q->nb_doc_types != 0) {
    int32_t type = 0;
    if (docs != nullptr && docs->doc_types != nullptr && doc < docs->doc_types->length)
      type = static_cast<unsigned char>(docs->doc_types->buffer[doc]);
    bool found = false;
    for (int32_t j = 0; j < q->nb_doc_types && !found; ++j) found = q->doc_types[j] == type;
    if (!found) return false;
  }
  if (q->nb_doc_sets != 0) {
    if (index->sets == nullptr) return false;
    if (!is_doc_in_fast_sets(doc, q->nb_doc_sets, q->doc_sets->cells, index->sets)) return false;
  }
  return is_doc_disabled_kx_index_docs(doc, index, other != nullptr ? other->docs : nullptr) == 0;
}

}  // namespace

int32_t accumulator_bool_query_kx_index(query_result *result, internal_bool_query *q,
                                        kx_index *index, const query_context *context,
                                        query_engine *engine, kx_index *other, int explain) {
  const uint32_t max_acc = context->max_accumulators;
  query_accumulator *cur = nullptr, *next = nullptr;
  if (!take_accumulators(engine, max_acc, &cur, &next)) return 0;
  std::vector<unsigned char> scratch(stride_of(index) + 1);
  idx_transparency *t = explain != 0 ? result->transparency : nullptr;
  const uint64_t n_docs = documents_of(index, other);
  const uint32_t nb_terms = q->group_sizes != nullptr ? q->group_sizes[0] : 0;
  const uint32_t width = index->posting_width < 2 ? 2 : index->posting_width;
  td_list *cursor = init_td_list(20000, width);
  uint32_t count = 0;
  for (uint32_t ti = 0; ti < nb_terms; ++ti) {
    const uint32_t term = static_cast<uint32_t>(q->group_terms[0][ti]);
    clear_pos_bool_query(q, index);
    const uint64_t df = df_of(index, other, term);
    const double w = df != 0 ? weight_of(n_docs, df) : 0.0;
    if (t != nullptr) {
      set_at_dl_tab(t->term_fts, ti, static_cast<int32_t>(std::min<uint64_t>(df, INT32_MAX)));
      set_at_df_tab(t->term_weights, ti, static_cast<float>(w));
      set_at_dl_tab(t->term_nb_docs, ti, 0);
    }
    const uint32_t np =
        cursor != nullptr && term <= index->highest_term_id && df != 0
            ? get_first_td_list_kx_index(cursor, term, index)
            : 0;
    if (np == 0) continue;
    const uint32_t total = cursor->nb_postings;
    auto contribute = [&](int32_t doc, double c) {
      if (t != nullptr)
        add_contribution_idx_transparency(
            t, ti, static_cast<int32_t>(get_extern_doc_id_kx_index(index, static_cast<uint32_t>(doc))),
            static_cast<float>(c));
    };
    uint32_t i = 0, k = 0, made = 0;
    while (i < count || k < total) {
      if (made + (count - i) >= max_acc && i < count) {
        // Full: the rest of the list only takes updates, found by skips.
        for (; i < count; ++i) {
          double s = cur->scores[i];
          const int32_t doc = cur->doc_ids[i];
          if (k < total) {
            k = skip_doc_td_list(cursor, k, static_cast<uint32_t>(doc));
            if (k != kNone && get_doc_td_list(cursor, k) == static_cast<uint32_t>(doc)) {
              const double c = w * get_freq_td_list(cursor, k);
              s += c;
              contribute(doc, c);
            }
            if (k == kNone) k = total;
          }
          next->doc_ids[made] = doc;
          next->scores[made++] = s;
        }
        break;
      }
      if (i == count && made >= max_acc) break;
      const uint32_t pd = k < total ? get_doc_td_list(cursor, k) : kNone;
      if (k < total && pd == kNone) k = total;  // the list ended early
      const int64_t dc = i < count ? cur->doc_ids[i] : INT64_MAX;
      const int64_t dp = k < total ? static_cast<int64_t>(pd) : INT64_MAX;
      if (dc == INT64_MAX && dp == INT64_MAX) break;
      if (dc < dp) {
        next->doc_ids[made] = cur->doc_ids[i];
        next->scores[made++] = cur->scores[i++];
      } else if (dc == dp) {
        const double c = w * get_freq_td_list(cursor, k++);
        contribute(cur->doc_ids[i], c);
        next->doc_ids[made] = cur->doc_ids[i];
        next->scores[made++] = cur->scores[i++] + c;
      } else {
        const uint32_t doc = static_cast<uint32_t>(dp);
        if (made < max_acc && is_doc_relevant_kx_index(context, index, doc, scratch.data()) &&
            passes_bool_filters(q, index, other, doc)) {
          const double c = w * get_freq_td_list(cursor, k);
          contribute(static_cast<int32_t>(doc), c);
          next->doc_ids[made] = static_cast<int32_t>(doc);
          next->scores[made++] = c;
        }
        ++k;
      }
    }
    std::swap(cur, next);
    count = made;
  }
  rm_td_list(cursor);
  if (t != nullptr) t->nb_terms = static_cast<int32_t>(nb_terms);
  flush_list(result, cur, count, context, engine, index, context->sort_by_date != 0, explain);
  result->total_hits = static_cast<int32_t>(count);
  release_accumulators_query_engine(engine);
  set_external_ids(result, index);
  if (t != nullptr) {
    t->nb_docs = result->nb_entries;
    for (int32_t i = 0; i < result->nb_entries; ++i) {
      set_at_dl_tab(t->doc_ids, static_cast<uint32_t>(i),
                    get_at_dl_tab(result->external_ids, static_cast<uint32_t>(i)));
      float v = 0.0f;
      get_df_tab(result->relevances, static_cast<uint32_t>(i), &v);
      set_at_df_tab(t->doc_relevances, static_cast<uint32_t>(i), v);
    }
  }
  return 0;
}
