#include "kix/kix_global.h"

#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_docs.h"
#include "kix/kix_error_log.h"
#include "kix/kix_loader.h"

void compute_doc_garbage_break_kix(kix *index) {
  if (index == nullptr || index->docs == nullptr) return;
  kix_docs *d = index->docs;
  d->garbage_break = d->nb_docs;
  d->lowest_date = KIX_ABSENT;
  d->highest_date = 0;
  bool broken = false;
  for (uint32_t v = 0; v < d->nb_vdocs; ++v) {
    const uint32_t date = static_cast<uint32_t>(d->dates[v]);
    if (date < d->lowest_date) d->lowest_date = date;
    if (date > d->highest_date) d->highest_date = date;
    if (d->has_to_dates) {
      const uint32_t to = static_cast<uint32_t>(d->to_dates[v]);
      if (to < d->lowest_date) d->lowest_date = to;
      if (to > d->highest_date) d->highest_date = to;
    }
    if (!broken && v > 0) {
      const int32_t *column = d->has_to_dates ? d->to_dates : d->dates;
      const uint32_t here = static_cast<uint32_t>(column[v]), before = static_cast<uint32_t>(column[v - 1]);
      if (here != 0 && here < before) {
        d->garbage_break = static_cast<uint32_t>(d->first_doc_id[v]);
        broken = true;
      }
    }
  }
}

int32_t global_update_multi_kix(kix *set, plmr *region) {
  if (set == nullptr || set->kind != KIX_SET) {
    end_process_kix("I can only update a set of index\n");
    return 0;
  }
  uint64_t total = 0;
  uint32_t terms = 0;
  for (uint32_t i = 0; i < set->nb_members; ++i) {
    const kix *m = set->members[i];
    if (m == nullptr || m->kind != KIX_LOCAL) {
      end_process_kix("can't apply global update on non-local index\n");
      return 0;
    }
    total += get_nb_docs_kix(m);
    if (m->nb_terms > terms) terms = m->nb_terms;
  }
  for (uint32_t i = 0; i < set->nb_members; ++i) {
    kix *m = set->members[i];
    kx_free(m->global_ft);
    m->global_ft = static_cast<int32_t *>(kx_alloc0((terms == 0 ? 1 : terms) * sizeof(int32_t)));
    m->global_ft_length = m->global_ft != nullptr ? terms : 0;
    if (m->docs != nullptr)
      m->docs->global_nb_docs = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
  }
  (void)region;  // builder members would take their tables from it
  for (uint32_t i = 0; i < set->nb_members; ++i) {
    const kix *m = set->members[i];
    for (uint32_t t = 0; t < m->nb_terms; ++t)
      for (uint32_t j = 0; j < set->nb_members; ++j)
        if (set->members[j]->global_ft != nullptr) set->members[j]->global_ft[t] += m->ft[t];
  }
  return 1;
}

int32_t global_update_kix(kix_loader *l) {
  if (l == nullptr || l->kind != KIX_LOAD_SET) {
    end_process_kix("I can only update a set of local index\n");
    return -1;
  }
  const int32_t n = l->nb_set_prefixes;
  auto load = [&](int32_t i) -> kix * {
    // Each member is loaded with its own alphabet.
    if (l->alph != nullptr) rm_kix_alph(l->alph, 0);
    l->alph = nullptr;
    l->kind = KIX_LOAD_SINGLE;
    strcpy_d_string(l->prefix, get_at_d_strings(nullptr, l->set_prefixes, static_cast<uint32_t>(i)));
    kix *x = load_single_from_loader_kix(l, nullptr, nullptr);
    l->kind = KIX_LOAD_SET;
    return x;
  };
  uint64_t total = 0;
  for (int32_t i = 0; i < n; ++i) {
    kix *x = load(i);
    if (x == nullptr) return -1;
    total += get_nb_docs_kix(x);
    rm_kix(x, 0);
  }
  int32_t answer = 0;
  for (int32_t i = 0; i < n; ++i) {
    kix *x = load(i);
    if (x == nullptr) return -1;
    if (x->docs != nullptr) x->docs->global_nb_docs = static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
    if (save_kix(x->prefix->buffer, x) != 0) answer = -1;
    rm_kix(x, 0);
  }
  if (l->alph != nullptr) rm_kix_alph(l->alph, 0);
  l->alph = nullptr;
  return answer;
}
