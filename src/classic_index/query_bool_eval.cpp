// Boolean query evaluation of the classic index and the selection of
// related-document terms.
#include <algorithm>
#include <string>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_ranked.h"
#include "classic_index/query_result.h"
#include "classic_index/query_texts.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;

bool stores_infos(const kx_index *index) {
  return index->docs != nullptr && index->docs->info_offsets != nullptr &&
         index->docs->info != nullptr;
}

bool stores_concordances(const kx_index *index) {
  return index->concpos != nullptr && index->concordance_file != nullptr;
}

// Replaces group 0 with the given terms, making the group tables when the
// record has none.
void set_ranking_group(internal_bool_query *q, const int32_t *terms, uint32_t n) {
  if (q->group_sizes == nullptr) alloc_groups_internal_bool_query(q, 0);
  q->group_sizes[0] = 0;
  for (uint32_t i = 0; i < n; ++i) add_term_internal_bool_query(q, 0, terms[i]);
}

bool in_set(const clmatcher *m, const char *word, d_string *scratch) {
  if (m == nullptr) return false;
  return get_info_lookup_clmatcher(scratch, word, m, 44) != 0;
}

}  // namespace

int32_t internal_bool_query_kx_index(query_result *result, internal_bool_query *q,
                                     kx_index *index, const query_context *context,
                                     query_engine *engine, int explain) {
  ALPH_O *alph = index->has_aux && index->aux != nullptr ? index->aux->alph : index->alph;
  if (q->text_set == 1) {
    dl_tab *ids = init_dl_tab(100);
    uint32_t excluded = kNone;
    dd_string *tokens = explain != 0 ? result->transparency->term_tokens : nullptr;
    const uint32_t n = text_analysis_kx_index(tokens, ids, q->text->buffer, alph, index,
                                              explain != 0 ? 1 : 0, 0, nullptr, &excluded, nullptr,
                                              engine);
    set_ranking_group(q, ids->cells, n);
    if (explain != 0) {
      idx_transparency *t = result->transparency;
      for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(t->term_ids, i, ids->cells[i]);
      t->nb_terms = static_cast<int32_t>(n);
    }
    free_dl_tab(ids);
  }
  if (q->group_sizes == nullptr) alloc_groups_internal_bool_query(q, 0);
  if (!(index->has_aux && index->aux != nullptr)) {
    accumulator_bool_query_kx_index(result, q, index, context, engine, nullptr, explain);
    if (stores_infos(index)) extract_info_kx_index(result, index, nullptr, nullptr, context, engine);
    if (stores_concordances(index))
      extract_concordance_kx_index(result, q, index, nullptr, nullptr, context, engine);
    return result->nb_entries;
  }
  kx_index *aux = index->aux;
  clear_query_result(engine->result1);
  clear_query_result(engine->result2);
  accumulator_bool_query_kx_index(engine->result1, q, index, context, engine, aux, 0);
  accumulator_bool_query_kx_index(engine->result2, q, aux, context, engine, index, 0);
  const int32_t n = merge_query_result_kx_index(result, engine->result1, engine->result2, engine,
                                                get_nb_doc_kx_index(index), context, index, aux,
                                                nullptr);
  if (stores_infos(index) && stores_infos(aux))
    extract_info_kx_index(result, index, aux, nullptr, context, engine);
  if (stores_concordances(index) && stores_concordances(aux))
    extract_concordance_kx_index(result, q, index, aux, nullptr, context, engine);
  return n;
}

int32_t bool_rank_query_kx_index(query_result *result, const char *text, kx_index *index,
                                 const query_context *context, query_engine *engine) {
  internal_bool_query *q = init_internal_bool_query();
  if (q == nullptr) return 0;
  preprocess_bool_query_kx_index(q, text, index, context, engine);
  const int32_t n = internal_bool_query_kx_index(result, q, index, context, engine, 0);
  rm_internal_bool_query(q);
  return n;
}

int32_t bool_standard_kx_index(d_string *out, const char *text, kx_index *index, void *) {
  query_result *result = init_query_result();
  query_context *context = init_query_context();
  query_engine *engine = init_query_engine();
  query_result_format *format = init_query_result_format();
  int32_t n = 0;
  if (result != nullptr && context != nullptr && engine != nullptr && format != nullptr) {
    n = bool_rank_query_kx_index(result, text, index, context, engine);
    format_query_result(out, result, index, format);
  }
  rm_query_result(result, 0);
  rm_query_context(context, 0);
  rm_query_result_format(format, 0);
  rm_query_engine(engine, nullptr, 0);
  return n;
}

uint32_t text_analysis_reldoc_kx_index(dd_string *tokens, dl_tab *ids, const char *text,
                                       ALPH_O *lookup, const kx_index *index, int collect) {
  struct record {
    uint32_t id;
    uint32_t ft;
    bool first_set;
    bool second_set;
    uint32_t occurrences;
    std::string text;
  };
  std::vector<record> records;
  tokenizer_o *tk = index->tokenizer;
  if (tk != nullptr && tk->getToken != nullptr && lookup != nullptr && text != nullptr) {
    token *t = tk->getToken(tk);
    d_string *scratch = init_d_string(100);
    if (t != nullptr) {
      for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text)) {
        const char *word = t->word != nullptr ? t->word->buffer : "";
        const uint32_t id = lookup->inString(lookup, word, nullptr);
        if (id == kNone) continue;
        auto known = std::find_if(records.begin(), records.end(),
                                  [id](const record &x) { return x.id == id; });
        if (known != records.end()) {
          ++known->occurrences;
          continue;
        }
        records.push_back({id, get_combined_ft_kx_index(id, index), in_set(index->set1, word, scratch),
                           in_set(index->set2, word, scratch), 1,
                           collect != 0 ? std::string(word) : std::string()});
      }
      if (tk->rmToken != nullptr) tk->rmToken(tk, t, t->owner);
    }
    free_d_string(scratch);
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const record &a, const record &b) { return a.ft < b.ft; });
  constexpr uint32_t kWanted = 15;
  uint32_t written = 0;
  auto write = [&](const record &x) {
    set_at_dl_tab(ids, written, static_cast<int32_t>(x.id));
    if (collect != 0 && tokens != nullptr) set_at_dd_string(tokens, written, x.text.c_str());
    ++written;
  };
  for (const record &x : records) {
    if (written >= 200) break;
    if (x.first_set) write(x);
  }
  for (const record &x : records)
    if (written < kWanted && !x.first_set && x.second_set && x.occurrences > 1) write(x);
  for (const record &x : records)
    if (written < kWanted && !x.first_set && x.second_set && x.occurrences == 1) write(x);
  for (const record &x : records)
    if (written < kWanted && !x.first_set && !x.second_set) write(x);
  return std::min<uint32_t>(static_cast<uint32_t>(records.size()), kWanted);
}
