// The per-thread workspace: its members, made once and released together.
#include "kix/kix_engine.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/hash_long.h"
#include "foundation/heaps_keyed.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "foundation/pools.h"
#include "foundation/sockets.h"
#include "foundation/tables.h"
#include "foundation/trie.h"
#include "fst/layouts/codes/bit_vector.h"
#include "grammar/ty/ty_engine.h"
#include "kix/kix_context.h"
#include "kix/kix_loader.h"
#include "kix/kix_simple_command.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/query_speller/query_speller_result.h"

namespace {

void *make_member(kix_member m, void *base = nullptr) {
  const kix_member_entry &e = get_kix_services()->members[m];
  return e.make != nullptr ? e.make(base) : nullptr;
}

void release_member(kix_member m, void *object) {
  const kix_member_entry &e = get_kix_services()->members[m];
  if (object != nullptr && e.release != nullptr) e.release(object, 0);
}

void release_result_sets(kix_engine *e) {
  for (uint32_t i = 0; i < e->nb_result_sets; ++i) release_member(KIX_MEMBER_RESULT, e->result_sets[i]);
  kx_free(e->result_sets);
  e->result_sets = nullptr;
  e->nb_result_sets = 0;
}

void release_heap_set(kix_engine *e) {
  for (uint32_t i = 0; i < e->nb_heap_set; ++i) rm_sheap(e->heap_set[i], 0);
  kx_free(e->heap_set);
  e->heap_set = nullptr;
  e->nb_heap_set = 0;
}

}  // namespace

kix_trace *init_kix_trace() {
  auto *t = static_cast<kix_trace *>(kx_alloc0(sizeof(kix_trace)));
  if (t == nullptr) return nullptr;
  t->texts = init_d_strings(100);
  if (t->texts == nullptr) {
    kx_free(t);
    return nullptr;
  }
  return t;
}

void rm_kix_trace(kix_trace *t, int32_t) {
  if (t == nullptr) return;
  rm_d_strings(t->texts, t->texts->owner);
  kx_free(t);
}

void clear_kix_trace(kix_trace *t) {
  if (t == nullptr) return;
  t->nb_contexts = 0;
  clear_d_strings(t->texts);
}

int32_t get_nb_contexts_kix_trace(const kix_trace *t) { return t != nullptr ? t->nb_contexts : 0; }

const char *get_context_kix_trace(const kix_trace *t, uint32_t i) {
  if (t == nullptr || i >= static_cast<uint32_t>(t->nb_contexts)) return nullptr;
  return get_at_d_strings(nullptr, t->texts, i);
}

void add_context_kix_trace(kix_trace *t, const char *text) {
  if (t == nullptr || text == nullptr) return;
  if (set_at_d_strings(t->texts, static_cast<uint32_t>(t->nb_contexts), text)) ++t->nb_contexts;
}

unsigned char *init_boolean_return_f_measure_kix() {
  return static_cast<unsigned char *>(kx_alloc0(16));
}

void rm_boolean_return_f_measure_kix(unsigned char *record) { kx_free(record); }

kix_engine *init_kix_engine() {
  auto *e = static_cast<kix_engine *>(kx_alloc0(sizeof(kix_engine)));
  if (e == nullptr) return nullptr;
  e->f_measure = init_boolean_return_f_measure_kix();
  e->command = init_kix_simple_command();
  e->parsed_request = make_member(KIX_MEMBER_PARSED_REQUEST);
  e->result = static_cast<kix_result *>(make_member(KIX_MEMBER_RESULT));
  e->heap = init_sheap(10, nullptr);
  e->terms = init_trie(100);
  dl_tab **tables[] = {&e->token_ids, &e->token_starts, &e->token_ends, &e->hit_starts,
                       &e->hit_ends, &e->eval1, &e->eval2, &e->eval3};
  for (dl_tab **t : tables) *t = init_dl_tab(100);
  d_string **strings[] = {&e->ccd_text, &e->ccd_read, &e->eval_string1, &e->eval_string2, &e->eval_string3};
  for (d_string **s : strings) *s = init_d_string(100);
  e->dl_pool = init_dl_engine();
  e->ds_pool = init_ds_engine();
  e->strings = init_d_strings(100);
  e->numbers = init_hash_long(100);
  e->query_stat = make_member(KIX_MEMBER_QUERY_STAT);
  e->bsearch_result_engine = make_member(KIX_MEMBER_BSEARCH_RESULT_ENGINE);
  e->pair_heap = init_afpheap(200, nullptr, nullptr, nullptr);
  e->parser_engine = init_ty_engine();
  e->bsearch_parser = make_member(KIX_MEMBER_BSEARCH_PARSER);
  e->simple_parser = make_member(KIX_MEMBER_SIMPLE_PARSER);
  e->boolean_constraints_parser = make_member(KIX_MEMBER_BOOLEAN_CONSTRAINTS_PARSER);
  e->int_constraint_engine = make_member(KIX_MEMBER_INT_CONSTRAINT_ENGINE);
  e->int_constraints_parser = make_member(KIX_MEMBER_INT_CONSTRAINTS_PARSER, e->int_constraint_engine);
  e->bits = init_bit_vector(100);
  e->qa_engine = static_cast<tis_engine *>(make_member(KIX_MEMBER_TIS_ENGINE));
  e->speller_engine = init_query_speller_engine();
  if (e->speller_engine != nullptr) ++e->speller_engine->ref_count;
  e->speller_result = init_query_speller_result();
  if (e->speller_result != nullptr) ++e->speller_result->ref_count;
  e->qa_query = make_member(KIX_MEMBER_QA_QUERY);
  e->qa_result = make_member(KIX_MEMBER_QA_RESULT);
  e->context = init_kix_context();
  e->pools = init_dt_engine();
  e->query2 = static_cast<kix_query *>(make_member(KIX_MEMBER_QUERY));
  e->result2 = static_cast<kix_result *>(make_member(KIX_MEMBER_RESULT));
  e->global_info_result = make_member(KIX_MEMBER_GLOBAL_INFO_RESULT);
  e->loader = init_kix_loader();
  e->region = init_plmr(100);
  e->region2 = init_plmr(100);
  e->trace = init_kix_trace();
  e->socket_readers = init_bsockin_engine(4096);
  // The members every index operation reaches without a check.
  if (!e->f_measure || !e->command || !e->heap || !e->terms || !e->token_ids || !e->token_starts ||
      !e->token_ends || !e->hit_starts || !e->hit_ends || !e->eval1 || !e->eval2 || !e->eval3 ||
      !e->ccd_text || !e->ccd_read || !e->eval_string1 || !e->eval_string2 || !e->eval_string3 ||
      !e->dl_pool || !e->ds_pool || !e->strings || !e->numbers || !e->pair_heap || !e->bits ||
      !e->context || !e->pools || !e->loader || !e->region || !e->region2 || !e->trace) {
    free_kix_engine(e, 0);
    return nullptr;
  }
  return e;
}

void rm_kix_engine(kix_engine *e, plmr *, int32_t) {
  if (e == nullptr) return;
  // Every member was made here under its own tag, which releases it.
  if (e->socket_readers != nullptr) free_bsockin_engine(e->socket_readers);
  rm_kix_trace(e->trace, 0);
  if (e->region2 != nullptr) free_plmr(e->region2);
  if (e->region != nullptr) free_plmr(e->region);
  rm_kix_loader(e->loader, 0);
  release_member(KIX_MEMBER_GLOBAL_INFO_RESULT, e->global_info_result);
  release_member(KIX_MEMBER_RESULT, e->result2);
  release_member(KIX_MEMBER_QUERY, e->query2);
  if (e->pools != nullptr) rm_dt_engine(e->pools, e->pools->owner);
  release_member(KIX_MEMBER_PROXIMITY, e->proximity);
  rm_kix_context(e->context, 0);
  release_member(KIX_MEMBER_QA_RESULT, e->qa_result);
  release_member(KIX_MEMBER_QA_QUERY, e->qa_query);
  // The workspace's reference is the only one: its release frees them.
  if (e->speller_result != nullptr) rm_query_speller_result(e->speller_result, e->speller_result->owner_tag);
  if (e->speller_engine != nullptr)
    rm_query_speller_engine(e->speller_engine, nullptr, e->speller_engine->owner_tag);
  if (e->speller_context != nullptr) rm_query_speller_context(e->speller_context, e->speller_context->owner_tag);
  release_member(KIX_MEMBER_TIS_ENGINE, e->qa_engine);
  if (e->bits != nullptr) free_bit_vector(e->bits);
  release_member(KIX_MEMBER_INT_CONSTRAINTS_PARSER, e->int_constraints_parser);
  release_member(KIX_MEMBER_INT_CONSTRAINT_ENGINE, e->int_constraint_engine);
  release_member(KIX_MEMBER_BOOLEAN_CONSTRAINTS_PARSER, e->boolean_constraints_parser);
  release_member(KIX_MEMBER_SIMPLE_PARSER, e->simple_parser);
  release_member(KIX_MEMBER_BSEARCH_PARSER, e->bsearch_parser);
  if (e->parser_engine != nullptr) rm_ty_engine(e->parser_engine, e->parser_engine->owner_tag);
  if (e->pair_heap != nullptr) free_afpheap(e->pair_heap);
  release_member(KIX_MEMBER_BSEARCH_RESULT_ENGINE, e->bsearch_result_engine);
  release_member(KIX_MEMBER_QUERY_STAT, e->query_stat);
  if (e->numbers != nullptr) rm_hash_long(e->numbers, 0);
  if (e->strings != nullptr) rm_d_strings(e->strings, e->strings->owner);
  if (e->ds_pool != nullptr) rm_ds_engine(e->ds_pool, 0);
  if (e->dl_pool != nullptr) rm_dl_engine(e->dl_pool, 0);
  d_string *strings[] = {e->ccd_text, e->ccd_read, e->eval_string1, e->eval_string2, e->eval_string3};
  for (d_string *s : strings) free_d_string(s);
  dl_tab *tables[] = {e->token_ids, e->token_starts, e->token_ends, e->hit_starts,
                      e->hit_ends, e->eval1, e->eval2, e->eval3};
  for (dl_tab *t : tables) free_dl_tab(t);
  if (e->terms != nullptr) rm_trie(e->terms, 0);
  release_heap_set(e);
  if (e->heap != nullptr) rm_sheap(e->heap, 0);
  release_result_sets(e);
  release_member(KIX_MEMBER_RESULT, e->result);
  release_member(KIX_MEMBER_PARSED_REQUEST, e->parsed_request);
  rm_kix_simple_command(e->command, 0);
  rm_boolean_return_f_measure_kix(e->f_measure);
  kx_free(e);
}

void free_kix_engine(kix_engine *e, int32_t owner) { rm_kix_engine(e, nullptr, owner); }

kix_result **get_kix_result_set_kix_engine(kix_engine *e, uint32_t n) {
  if (e == nullptr) return nullptr;
  if (e->nb_result_sets >= n && (e->result_sets != nullptr || n == 0)) return e->result_sets;
  release_result_sets(e);
  e->result_sets = static_cast<kix_result **>(kx_alloc0((n == 0 ? 1 : n) * sizeof(kix_result *)));
  if (e->result_sets == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) e->result_sets[i] = static_cast<kix_result *>(make_member(KIX_MEMBER_RESULT));
  e->nb_result_sets = n;
  return e->result_sets;
}

sheap **get_sheap_set_kix_engine(kix_engine *e, uint32_t capacity, uint32_t n) {
  if (e == nullptr) return nullptr;
  if (e->nb_heap_set >= n && (e->heap_set != nullptr || n == 0)) return e->heap_set;
  release_heap_set(e);
  e->heap_set = static_cast<sheap **>(kx_alloc0((n == 0 ? 1 : n) * sizeof(sheap *)));
  if (e->heap_set == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) e->heap_set[i] = init_sheap(capacity, nullptr);
  e->nb_heap_set = n;
  return e->heap_set;
}

void *get_kix_query_stat_kix_engine(kix_engine *e) { return e != nullptr ? e->query_stat : nullptr; }

void *get_prox_info_kix_engine(kix_engine *e) {
  if (e == nullptr) return nullptr;
  if (e->proximity == nullptr) {
    e->proximity = make_member(KIX_MEMBER_PROXIMITY);
    return e->proximity;
  }
  const kix_member_entry &entry = get_kix_services()->members[KIX_MEMBER_PROXIMITY];
  if (entry.clear != nullptr) entry.clear(e->proximity);
  return e->proximity;
}

void set_trace_kix_engine(kix_engine *e, int32_t value) {
  if (e == nullptr) return;
  e->trace_flag = value;
  kix_services *s = get_kix_services();
  if (e->qa_engine != nullptr && s->set_question_trace != nullptr) s->set_question_trace(e->qa_engine, value);
}

kix_trace *get_kix_trace_kix_engine(kix_engine *e) { return e != nullptr ? e->trace : nullptr; }

namespace {

void *question_part(kix_engine *e, int32_t which) {
  kix_services *s = get_kix_services();
  if (e == nullptr || e->qa_engine == nullptr || s->question_part == nullptr) return nullptr;
  return s->question_part(e->qa_engine, which);
}

}  // namespace

void *get_tqd_trace_kix_engine(kix_engine *e) { return question_part(e, 0); }
void *get_tqd_question_lei_result_kix_engine(kix_engine *e) { return question_part(e, 1); }
void *get_tqd_question_lei_engine_kix_engine(kix_engine *e) { return question_part(e, 2); }
