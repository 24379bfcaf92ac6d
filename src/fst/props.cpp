#include "fst/props.h"

#include <algorithm>
#include <cstddef>

#include "foundation/hooks.h"
#include "fst/labels.h"

static_assert(offsetof(props, global_p) == 12 && offsetof(props, ambiguous) == 16 &&
                  offsetof(props, trash_state) == 24 && offsetof(props, subsequential) == 32 &&
                  offsetof(props, defaults) == 56 && offsetof(props, default_band) == 64 &&
                  offsetof(props, anchor_mark) == 76 && sizeof(props) == 80,
              "the record is the head of its image");

namespace {

void reset_fields(props *p) {
  p->det = p->epsilon_trans = p->pruned = PROP_UNKNOWN;
  p->accessible = p->coaccessible = p->tree = p->acyclic = PROP_UNKNOWN;
  p->global_p = 0;
  p->ambiguous = p->minimal = PROP_UNKNOWN;
  p->trans_ordered = PROP_TRUE;
  p->functional = p->ambiguous_trans = PROP_UNKNOWN;
  p->output_space = 0;
  p->trash_state = FSO_ABSENT;
  for (uint32_t b = 0; b < p->dim; ++b) {
    p->subsequential[b] = PROP_UNKNOWN;
    p->p[b] = 0;
    p->epsilon[b] = FSO_ABSENT;
    p->defaults[b] = FSO_ABSENT;
  }
  p->default_band = FSO_ABSENT;
  p->start_anchor = p->end_anchor = p->anchor_mark = 0;
}

}  // namespace

props *init_props(uint32_t bands) {
  auto *p = static_cast<props *>(kx_alloc0(sizeof(props)));
  if (p == nullptr) return nullptr;
  p->dim = bands;
  uint64_t n = bands == 0 ? 1 : bands;
  p->subsequential = static_cast<uint8_t *>(kx_alloc(n));
  p->p = static_cast<int32_t *>(kx_alloc(n * 4));
  p->epsilon = static_cast<uint32_t *>(kx_alloc(n * 4));
  p->defaults = static_cast<uint32_t *>(kx_alloc(n * 4));
  if (!p->subsequential || !p->p || !p->epsilon || !p->defaults) {
    free_props(p);
    return nullptr;
  }
  reset_fields(p);
  return p;
}

int32_t clear_props(props *p) {
  reset_fields(p);
  return 0;
}

void cp_props(props *d, const props *s) {
  cp_props_graph(d, s);
  d->functional = s->functional;
  d->ambiguous_trans = s->ambiguous_trans;
  d->output_space = s->output_space;
  d->default_band = s->default_band;
  uint32_t n = std::min(d->dim, s->dim);
  for (uint32_t b = 0; b < n; ++b) {
    d->subsequential[b] = s->subsequential[b];
    d->p[b] = s->p[b];
    d->epsilon[b] = s->epsilon[b];
    d->defaults[b] = s->defaults[b];
  }
}

void cp_props_graph(props *d, const props *s) {
  d->det = s->det;
  d->epsilon_trans = s->epsilon_trans;
  d->pruned = s->pruned;
  d->accessible = s->accessible;
  d->coaccessible = s->coaccessible;
  d->tree = s->tree;
  d->acyclic = s->acyclic;
  d->global_p = s->global_p;
  d->ambiguous = s->ambiguous;
  d->minimal = s->minimal;
  d->trans_ordered = s->trans_ordered;
  d->trash_state = s->trash_state;
  d->start_anchor = s->start_anchor;
  d->end_anchor = s->end_anchor;
  d->anchor_mark = s->anchor_mark;
}

void cp_props_band(props *d, uint32_t db, const props *s, uint32_t sb) {
  d->functional = s->functional;
  d->ambiguous_trans = s->ambiguous_trans;
  d->output_space = s->output_space;
  if (PUP_FAILED(db < d->dim) || PUP_FAILED(sb < s->dim)) return;
  d->subsequential[db] = s->subsequential[sb];
  d->p[db] = s->p[sb];
  d->epsilon[db] = s->epsilon[sb];
  d->defaults[db] = s->defaults[sb];
  if (s->default_band == sb) d->default_band = db;
}

void free_props(props *p) {
  if (p == nullptr) return;
  kx_free(p->subsequential);
  kx_free(p->p);
  kx_free(p->epsilon);
  kx_free(p->defaults);
  kx_free(p);
}

void rm_client_shmem_props(props *p) { kx_free(p); }

int32_t assert_struct_props(const props *) { return 1; }
