// The parsed fielded request record.
#include "classic_index/query_fsearch.h"

#include <initializer_list>

#include "classic_index/query_result.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dd_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

fsearch_parsed_query *init_fsearch_parsed_query() {
  auto *p = static_cast<fsearch_parsed_query *>(kx_alloc0(sizeof(fsearch_parsed_query)));
  if (p == nullptr) return nullptr;
  p->text1 = init_d_string(100);
  p->text2 = init_d_string(100);
  p->text3 = init_d_string(100);
  p->text4 = init_d_string(100);
  p->text5 = init_d_string(100);
  dl_tab **tables[] = {&p->field_type_starts, &p->field_type_counts, &p->field_types,
                       &p->rank_terms,        &p->field_rank_counts, &p->field_rank_starts,
                       &p->bool_terms,        &p->field_bool_counts, &p->field_bool_starts,
                       &p->excluded_terms,    &p->phrase_starts};
  for (dl_tab **t : tables) *t = init_dl_tab(100);
  p->field_weights = init_df_tab(100);
  p->strings = init_dd_string(100);
  p->bool_term_strings = init_boolean_term_result();
  p->missing_words = init_d_strings(100);
  p->phrase_text = init_d_string(100);
  p->cnf = init_norm_bool_query();
  return p;
}

void rm_fsearch_parsed_query(fsearch_parsed_query *p) {
  if (p == nullptr) return;
  for (d_string *s : {p->text1, p->text2, p->text3, p->text4, p->text5, p->phrase_text})
    free_d_string(s);
  for (dl_tab *t : {p->field_type_starts, p->field_type_counts, p->field_types, p->rank_terms,
                    p->field_rank_counts, p->field_rank_starts, p->bool_terms,
                    p->field_bool_counts, p->field_bool_starts, p->excluded_terms,
                    p->phrase_starts})
    free_dl_tab(t);
  free_df_tab(p->field_weights);
  rm_dd_string(p->strings, 0);
  free_boolean_term_result(p->bool_term_strings);
  rm_d_strings(p->missing_words, 0);
  free_norm_bool_query(p->cnf);
  kx_free(p);
}
