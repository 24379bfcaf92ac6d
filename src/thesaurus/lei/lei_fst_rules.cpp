// Fact rules and the match table: records.
#include "thesaurus/lei/lei_fst_rules.h"

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/lei_rule_index.h"
#include "tokenize/fpat.h"

lei_fst_rules *init_lei_fst_rules() {
  auto *r = static_cast<lei_fst_rules *>(kx_alloc0(sizeof(lei_fst_rules)));
  if (r == nullptr) return nullptr;
  r->concept_label = init_dl_tab(100);
  r->arg_number = init_dl_tab(100);
  r->predicate_label = init_dl_tab(100);
  r->predicate_id = init_dl_tab(100);
  return r;
}

void rm_lei_fst_rules(lei_fst_rules *r, int32_t owner) {
  if (r == nullptr || r->owner_tag != owner) return;
  if (r->ref_count > 1) {
    --r->ref_count;
    return;
  }
  rm_fpat(r->patterns, 0);
  rm_fsobject(r->fso);
  rm_lei_rule_index(r->index);
  free_dl_tab(r->concept_label);
  free_dl_tab(r->arg_number);
  free_dl_tab(r->predicate_label);
  free_dl_tab(r->predicate_id);
  kx_free(r);
}

lei_fs_matches *init_lei_fs_matches() {
  auto *m = static_cast<lei_fs_matches *>(kx_alloc0(sizeof(lei_fs_matches)));
  if (m == nullptr) return nullptr;
  m->elements = init_dl2_tab(1000);
  m->nb_elements = init_dl_tab(100);
  m->start = init_dl_tab(100);
  m->end = init_dl_tab(100);
  return m;
}

void rm_lei_fs_matches(lei_fs_matches *m, int32_t owner) {
  if (m == nullptr || m->owner_tag != owner) return;
  if (m->ref_count > 1) {
    --m->ref_count;
    return;
  }
  free_dl2_tab(m->elements);
  free_dl_tab(m->nb_elements);
  free_dl_tab(m->start);
  free_dl_tab(m->end);
  kx_free(m);
}

void clear_lei_fs_matches(lei_fs_matches *m) { m->nb_matches = 0; }

uint32_t add_match_lei_fs_matches(lei_fs_matches *m) { return m->nb_matches++; }
