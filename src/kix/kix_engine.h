// The per-thread index workspace `kix_engine`: every scratch object and
// reusable engine a thread needs to build, load or query an index, made
// once and reused from request to request, so that nothing is shared
// between threads but the read-only indexes. Every index operation that
// needs scratch space takes the calling thread's workspace last.
//
// Members of the query side and of question answering come from the entry
// table of kix_services.h; a member whose entry is empty stays null.
#pragma once

#include <cstdint>

#include "kix/kix_services.h"

struct afpheap;
struct bit_vector;
struct bsockin_engine;
struct d_string;
struct d_strings;
struct dl_engine;
struct dl_tab;
struct ds_engine;
struct dt_engine;
struct hash_long;
struct kix;
struct kix_context;
struct kix_loader;
struct kix_simple_command;
struct plmr;
struct query_speller_context;
struct query_speller_engine;
struct query_speller_result;
struct sheap;
struct trie;
struct ty_engine;

struct kix_trace {
  d_strings *texts;         // capacity 100
  int32_t nb_contexts;
};

kix_trace *init_kix_trace();
void rm_kix_trace(kix_trace *trace, int32_t owner);
// Count 0, texts emptied.
void clear_kix_trace(kix_trace *trace);
int32_t get_nb_contexts_kix_trace(const kix_trace *trace);
// Text i, or null.
const char *get_context_kix_trace(const kix_trace *trace, uint32_t i);
// Appends a text and counts it.
void add_context_kix_trace(kix_trace *trace, const char *text);

struct kix_engine {
  unsigned char *f_measure;            // 16 zeroed bytes
  kix_simple_command *command;
  void *parsed_request;
  kix_result **result_sets;
  uint32_t nb_result_sets;
  kix_result *result;
  sheap *heap;                         // capacity 10
  sheap **heap_set;
  uint32_t nb_heap_set;
  trie *terms;                         // capacity 100
  // Scratch: token ids, token start and end offsets, hit start and end
  // token indexes, and one for query evaluation.
  dl_tab *token_ids;
  dl_tab *token_starts;
  dl_tab *token_ends;
  dl_tab *hit_starts;
  dl_tab *hit_ends;
  dl_tab *eval1;
  dl_tab *eval2;
  dl_tab *eval3;
  // Scratch: the decoded concordance text and its read buffer, and three
  // for query evaluation.
  d_string *ccd_text;
  d_string *ccd_read;
  d_string *eval_string1;
  d_string *eval_string2;
  d_string *eval_string3;
  dl_engine *dl_pool;
  ds_engine *ds_pool;
  d_strings *strings;                  // capacity 100
  hash_long *numbers;                  // capacity 100
  void *query_stat;
  void *bsearch_result_engine;
  afpheap *pair_heap;                  // capacity 200
  ty_engine *parser_engine;
  void *bsearch_parser;
  void *simple_parser;
  void *boolean_constraints_parser;
  void *int_constraints_parser;
  void *int_constraint_engine;
  bit_vector *bits;                    // capacity 100
  tis_engine *qa_engine;
  query_speller_context *speller_context;  // not made here; released when present
  query_speller_engine *speller_engine;    // one reference held
  query_speller_result *speller_result;    // one reference held
  void *qa_query;
  void *qa_result;
  kix_context *context;
  void *proximity;                     // made on first use
  dt_engine *pools;
  kix_query *query2;
  kix_result *result2;
  void *global_info_result;
  kix_loader *loader;
  plmr *region;                        // initial block 100
  plmr *region2;
  kix *on_demand;                      // the index of the current request (not owned here)
  int32_t trace_flag;
  kix_trace *trace;
  bsockin_engine *socket_readers;      // buffers of 4096 bytes
  void *query_mapping;                 // not owned
  int32_t owner_tag;
};

kix_engine *init_kix_engine();
// Releases every member and the workspace. The members were made here and
// are released under the tags they were made with.
void rm_kix_engine(kix_engine *engine, plmr *region, int32_t owner);
void free_kix_engine(kix_engine *engine, int32_t owner);

// The result-set array when it holds at least n; otherwise the held sets
// are released and n new ones made (null entries when the entry table has
// no result maker).
kix_result **get_kix_result_set_kix_engine(kix_engine *engine, uint32_t n);
// The same for bounded heaps of the given capacity.
sheap **get_sheap_set_kix_engine(kix_engine *engine, uint32_t capacity, uint32_t n);
void *get_kix_query_stat_kix_engine(kix_engine *engine);
// Made on first use, cleared on every later one.
void *get_prox_info_kix_engine(kix_engine *engine);
void set_trace_kix_engine(kix_engine *engine, int32_t value);
kix_trace *get_kix_trace_kix_engine(kix_engine *engine);
void *get_tqd_trace_kix_engine(kix_engine *engine);
void *get_tqd_question_lei_result_kix_engine(kix_engine *engine);
void *get_tqd_question_lei_engine_kix_engine(kix_engine *engine);

unsigned char *init_boolean_return_f_measure_kix();
void rm_boolean_return_f_measure_kix(unsigned char *record);

// A cleared scratch string from the workspace's pool (a new heap string
// without workspace); give it back with release_ds_kix_engine.
d_string *get_ds_kix_engine(kix_engine *engine);
void release_ds_kix_engine(kix_engine *engine, d_string *s);
