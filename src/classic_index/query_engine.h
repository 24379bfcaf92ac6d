// Scratch and settings of ranked queries over the classic index.
//
// A `query_engine` holds, for one thread, everything a ranked query needs
// at a size independent of the collection: two score accumulators that the
// lookups swap between terms, two results for the halves of a split index,
// the prepared query, a 15000-entry term heap and tables, text buffers for
// concordances, seven accumulators of the fielded search, token slots, and
// the speller and concept objects it is created with. A `query_context`
// holds a query's settings; a `kx_query_heap` keeps the best-scoring
// documents, and the two flushes turn it into a result's entries.
#pragma once

#include <cstdint>

struct d_string;
struct dd_string;
struct dl_tab;
struct idx_transparency;
struct internal_query;
struct kx_index;
struct long_info_heap;
struct query_result;
struct query_speller_context;
struct query_speller_engine;
struct query_speller_result;
struct token;
struct tokenizer_o;
struct tx_context;
struct tx_engine;
struct tx_result;

// Scored documents, kept in document order by the lookups that fill them.
struct query_accumulator {
  int32_t ref_count;
  int32_t owner;
  uint32_t capacity;
  int32_t *doc_ids;
  double *scores;
  d_string *entry_bytes;  // capacity x 10 bytes
  char *entry_buffer;
  int32_t *term_counts;   // fielded search
  int32_t *result_ids;    // fielded search: the entries' documents
};

// Bounded heap of the best scores: positions 1..count are a minimum heap
// on the score, so a full heap holds the capacity highest scores pushed.
struct kx_query_heap {
  int32_t ref_count;
  int32_t owner;
  uint32_t count;
  uint32_t capacity;
  int32_t *doc_ids;  // capacity + 1; position 0 unused
  double *scores;
};

struct query_context {
  int32_t ref_count;
  int32_t owner;
  uint32_t max_accumulators;   // 1000
  uint32_t max_results;        // 200
  uint32_t normalise;          // 1: relevances / (top + 1)
  uint32_t long_query;         // 1: only the rarest terms rank
  uint32_t max_ranking_terms;  // 100000000 = all
  uint32_t min_docs_divisor;
  uint32_t restrict_types;
  unsigned char *type_mask;    // packed type bits of the document table's stride
  uint32_t sort_by_date;
  uint32_t date_order;         // 1 oldest first, 2 newest first
  int32_t date_from;
  uint32_t date_to;            // 100000000
  uint32_t ccd_width;
  uint32_t ccd_lines;
  int32_t relevance_first;
  int32_t banded_scores;
  uint32_t group_filter_term;
};

struct query_engine {
  int32_t ref_count;
  int32_t owner;
  kx_query_heap *heap;
  int32_t acc1_in_use;
  int32_t acc2_in_use;
  query_accumulator *acc1;
  query_accumulator *acc2;
  query_result *result1;  // main half of a split index
  query_result *result2;  // auxiliary half
  internal_query *iquery;
  long_info_heap *term_heap;  // 15000: query terms by document frequency
  dl_tab *term_tab1;
  dl_tab *term_tab2;
  dl_tab *term_tab3;
  d_string *doc_text;     // 100000 bytes
  d_string *concordance;  // 100000 bytes
  dd_string *ccd_words;
  query_accumulator *fielded[7];  // 15000 entries each
  // Created on first use by the boolean word analysis, with the tokenizer
  // that made each (so that it is released by it).
  token *index_token;
  tokenizer_o *index_token_tokenizer;
  token *simple_token;
  tokenizer_o *simple_token_tokenizer;
  query_speller_engine *speller_engine;
  query_speller_context *speller_context;
  query_speller_result *speller_result;
  tx_engine *concept_engine;
  tx_context *concept_context;
  tx_result *concept_result;
};

// ---- Engine -------------------------------------------------------------------------

query_engine *init_query_engine();
// Nothing unless owner is the engine's; a count above 1 is lowered; at the
// last reference everything the engine holds is released, then the record.
void rm_query_engine(query_engine *engine, void *x, int32_t owner);
// Accumulator 1 or 2 with at least size entries (both are recreated when
// smaller), or null while that one is handed out.
query_accumulator *get_accumulator_query_engine(query_engine *engine, int which, uint32_t size);
int release_accumulators_query_engine(query_engine *engine);
// The engine's heap when it has this capacity, else a new one kept instead.
kx_query_heap *get_tqheap_query_engine(query_engine *engine, uint32_t capacity);
void release_tqheap_query_engine(query_engine *engine, kx_query_heap *heap);

// ---- Accumulators -------------------------------------------------------------------

query_accumulator *init_query_accumulator(uint32_t capacity);
void rm_query_accumulator(query_accumulator *accumulator, int32_t owner);
int clear_query_accumulator(query_accumulator *accumulator);
void set_at_query_accumulator(query_accumulator *accumulator, uint32_t i, int32_t document,
                              double score);
// n entries per array, contents not kept.
void adjust_size_query_accumulator(query_accumulator *accumulator, uint32_t n);
// The first position after i and below count whose document is at least
// target; 0 when there is none.
uint32_t skip_pos_accumulator(const query_accumulator *accumulator, uint32_t count, uint32_t i,
                              int32_t target);

// ---- Heap ---------------------------------------------------------------------------

kx_query_heap *init_kx_query_heap(uint32_t capacity);
// 1 when stored; 0 when a full heap's lowest score is not strictly beaten.
int push_kx_query_heap(kx_query_heap *heap, int32_t document, double score);
// 0 when empty (outputs untouched); else 1 with the lowest entry removed.
int pop_kx_query_heap(int32_t *document, double *score, kx_query_heap *heap);
void exchange_kx_query_heap(kx_query_heap *heap, uint32_t i, uint32_t j);
// Every position to (0, 0); count is kept (callers pop heaps empty).
void clear_kx_query_heap(kx_query_heap *heap);
void rm_kx_query_heap(kx_query_heap *heap, int32_t owner);

// ---- Flushes ------------------------------------------------------------------------

// Pops the heap empty into the result in descending score; with normalise
// every relevance is divided by (top + 1), and with explain the
// explanation gets the entries and its contributions are scaled alike.
int32_t flush_tqheap_into_query_result(query_result *result, kx_query_heap *heap,
                                       const query_context *context, int explain);
// Pops the heap empty into the result in date order (date_order and the
// score flags); documents from split on take their date from other_dates.
int32_t flush_sortedbyDate_tqheap_into_query_result(query_result *result, kx_query_heap *heap,
                                                    const dl_tab *dates,
                                                    const dl_tab *other_dates, uint32_t split,
                                                    const query_context *context,
                                                    query_engine *engine, int explain);

// ---- Context ------------------------------------------------------------------------

query_context *init_query_context();
void clear_query_context(query_context *context);
void rm_query_context(query_context *context, int32_t owner);
// on: long queries of 15 (many) or 4 ranking terms, divisor 5; off: all terms.
void set_long_queries_query_context(query_context *context, int many, int on);
// Type restriction from n (field, values...) pairs: fields[j] names a type
// field, values holds its value lists one after the other, each ended by
// 100000001. 100000001 when n > 0, else 0.
uint32_t set_search_types_query_context(query_context *context, const kx_index *index, uint32_t n,
                                        const int32_t *fields, const int32_t *values);
