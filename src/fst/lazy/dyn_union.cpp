// DYN_UNION: construction, expansion by merging, reset, release and file
// form.
#include "fst/lazy/dyn_union.h"

#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/lazy/dyn_inter_union.h"
#include "fst/props.h"
#include "fst/union_fso.h"

using dyn_pairs::expanded;
using dyn_pairs::set_expanded;
using dyn_pairs::type_of;

namespace {

DYN_UNION *record_of(FSOBJECT *fso) { return static_cast<DYN_UNION *>(fso->fso_object); }

uint32_t *new_labels(uint32_t dim) {
  return static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * (dim > 0 ? dim : 1)));
}

// -1, 0 or 1 as the vectors compare as numbers, band 0 first.
int compare_vectors(const uint32_t *a, const uint32_t *b, uint32_t dim) {
  for (uint32_t i = 0; i < dim; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The union's type of a pair: operand 1's when non-zero, else operand 2's.
int32_t pair_type(DYN_UNION *r, uint32_t s, uint32_t t) {
  int32_t type = type_of(r->fso1, s);
  return type != 0 ? type : type_of(r->fso2, t);
}

// The state of a target pair, made when new, and the transition to it.
void add_target(DYN_UNION *r, uint32_t from, const uint32_t *labels, uint32_t s, uint32_t t) {
  const uint32_t known = r->pairs->nb_pairs;
  uint32_t id = in_add_slp(r->pairs, s, t);
  if (id == FSO_ABSENT) return;  // the pair set could not grow (memory hook)
  if (id >= known) {
    set_expanded(r->expanded, id, 0);
    r->fso3->addState(r->fso3);
    int32_t type = pair_type(r, s, t);
    if (type != 0) r->fso3->setStateType(r->fso3, id, type);
  }
  r->fso3->addTrans(r->fso3, from, labels, id);
}

void copy_operand1_epsilons(DYN_UNION *r) {
  props *p = r->fso3->props != nullptr ? r->fso3->props(r->fso3) : nullptr;
  if (p == nullptr || p->epsilon == nullptr) return;
  for (uint32_t b = 0; b < r->dim && b < p->dim; ++b)
    p->epsilon[b] = dyn_pairs::props_epsilon(r->fso1, b);
}

// The cache's flags: deterministic only over deterministic operands whose
// transitions come in label order (the merge relies on it); what held of
// operand 1's graph alone says nothing of the union.
void set_cache_props(DYN_UNION *r) {
  props *p = r->fso3->props != nullptr ? r->fso3->props(r->fso3) : nullptr;
  if (p == nullptr) return;
  const props *p1 = r->fso1->props != nullptr ? r->fso1->props(r->fso1) : nullptr;
  const props *p2 = r->fso2->props != nullptr ? r->fso2->props(r->fso2) : nullptr;
  const bool det = p1 != nullptr && p2 != nullptr && p1->det == PROP_TRUE &&
                   p2->det == PROP_TRUE && p1->trans_ordered == PROP_TRUE &&
                   p2->trans_ordered == PROP_TRUE;
  p->det = det ? PROP_TRUE : PROP_UNKNOWN;
  p->minimal = p->tree = p->pruned = p->coaccessible = PROP_UNKNOWN;
  const bool acyclic = p1 != nullptr && p2 != nullptr && p1->acyclic == PROP_TRUE &&
                       p2->acyclic == PROP_TRUE;
  p->acyclic = acyclic ? PROP_TRUE : PROP_UNKNOWN;
}

// Emptied cache and pairs; the next access rebuilds state 0.
void drop_cache(DYN_UNION *r) {
  dyn_pairs::clear_expanded(r->expanded);
  if (r->fso3->clear != nullptr) r->fso3->clear(r->fso3);
  clear_slp(r->pairs);
}

}  // namespace

// ---------------------------------------------------------------------------
// The slots

uint32_t spaceDim_dyn_union_fso(FSOBJECT *fso) { return record_of(fso)->dim; }
props *props_dyn_union_fso(FSOBJECT *fso) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->props(cache);
}
ALPH_O *getAlph_dyn_union_fso(FSOBJECT *fso, uint32_t band) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->getAlph(cache, band);
}
int32_t stateType_dyn_union_fso(FSOBJECT *fso, uint32_t state) {
  DYN_UNION *r = record_of(fso);
  if (r->fso1 == nullptr) return 0;
  if (r->pairs->nb_pairs == 0) create_first_state_dyn_union_fso(r);
  if (state >= r->pairs->nb_pairs) return 0;
  return r->fso3->stateType(r->fso3, state);
}
uint32_t sizeTransX_dyn_union_fso(FSOBJECT *fso) { return static_cast<uint32_t>(record_of(fso)->cursor3_size); }
void *getTransX_dyn_union_fso(FSOBJECT *fso) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->getTransX(cache);
}
void freeTransX_dyn_union_fso(FSOBJECT *fso, void *cursor) {
  FSOBJECT *cache = record_of(fso)->fso3;
  cache->freeTransX(cache, cursor);
}

void *firstTransX_dyn_union_fso(FSOBJECT *fso, void *cursor, uint32_t u) {
  DYN_UNION *r = record_of(fso);
  if (r->fso1 == nullptr) return nullptr;  // cleared: no operands any more
  if (u == 0 && r->pairs->nb_pairs == 0) create_first_state_dyn_union_fso(r);
  if (u >= r->pairs->nb_pairs) return nullptr;
  if (!expanded(r->expanded, u)) {
    set_expanded(r->expanded, u, 1);
    uint32_t s = 0, t = 0;
    get_pair_slp(&s, &t, u, r->pairs);
    FSOBJECT *f1 = r->fso1, *f2 = r->fso2;
    const uint32_t dim = r->dim;
    void *c1 = dyn_pairs::has_state(f1, s) ? f1->firstTransX(f1, r->cursor1, s) : nullptr;
    void *c2 = dyn_pairs::has_state(f2, t) ? f2->firstTransX(f2, r->cursor2, t) : nullptr;
    if (c1 != nullptr) f1->labelsX(f1, r->labels1, c1);
    if (c2 != nullptr) {
      f2->labelsX(f2, r->labels2_raw, c2);
      converts_labels_duf(r->labels2, r->labels2_raw, r);
    }
    while (c1 != nullptr || c2 != nullptr) {
      const int order = c1 == nullptr ? 1 : c2 == nullptr ? -1 : compare_vectors(r->labels1, r->labels2, dim);
      if (order < 0) {
        add_target(r, u, r->labels1, f1->arrStateX(f1, c1), FSO_END);
      } else if (order > 0) {
        add_target(r, u, r->labels2, FSO_END, f2->arrStateX(f2, c2));
      } else {
        add_target(r, u, r->labels1, f1->arrStateX(f1, c1), f2->arrStateX(f2, c2));
      }
      if (order <= 0) {
        c1 = f1->nextTransX(f1, c1);
        if (c1 != nullptr) f1->labelsX(f1, r->labels1, c1);
      }
      if (order >= 0) {
        c2 = f2->nextTransX(f2, c2);
        if (c2 != nullptr) {
          f2->labelsX(f2, r->labels2_raw, c2);
          converts_labels_duf(r->labels2, r->labels2_raw, r);
        }
      }
    }
  }
  return r->fso3->firstTransX(r->fso3, cursor, u);
}
void *nextTransX_dyn_union_fso(FSOBJECT *fso, void *cursor) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->nextTransX(cache, cursor);
}
uint32_t labelsX_dyn_union_fso(FSOBJECT *fso, uint32_t *labels, void *cursor) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->labelsX(cache, labels, cursor);
}
uint32_t labelX_dyn_union_fso(FSOBJECT *fso, void *cursor, uint32_t band) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->labelX(cache, cursor, band);
}
uint32_t arrStateX_dyn_union_fso(FSOBJECT *fso, void *cursor) {
  FSOBJECT *cache = record_of(fso)->fso3;
  return cache->arrStateX(cache, cursor);
}
namespace {

struct ops {
  using record = DYN_UNION;
  static constexpr uint32_t type = FSO_TYPE_DYN_UNION;
  static void reset(DYN_UNION *r) { reset_dyn_union_fso(r); }
  static void clear(DYN_UNION *r) { clear_dyn_union_fso(r); }
  static int32_t write(FILE *stream, const DYN_UNION *r) { return write_dyn_union_fso(stream, r); }
  static DYN_UNION *read(FILE *stream) { return read_dyn_union_fso(stream); }
  static void rm(DYN_UNION *r, int32_t tag) { rm_dyn_union_fso(r, tag); }
  static void destroy(DYN_UNION *r) { free_dyn_union_fso(r); }
};
using slots = dyn_pairs::lazy_slots<ops>;

void fill_slots(FSOBJECT *fso) {
  fso->spaceDim = spaceDim_dyn_union_fso;
  fso->stateType = stateType_dyn_union_fso;
  fso->sizeTransX = sizeTransX_dyn_union_fso;
  fso->getTransX = getTransX_dyn_union_fso;
  fso->freeTransX = freeTransX_dyn_union_fso;
  fso->firstTransX = firstTransX_dyn_union_fso;
  fso->nextTransX = nextTransX_dyn_union_fso;
  fso->labelsX = labelsX_dyn_union_fso;
  fso->labelX = labelX_dyn_union_fso;
  fso->arrStateX = arrStateX_dyn_union_fso;
  fso->resetXFSO = resetXFSO_dyn_union_fso;
  fso->getAlph = getAlph_dyn_union_fso;
  fso->write = writeFSO_dyn_union_fso;
  fso->read = readFSO_dyn_union_fso;
  fso->clear = clearFSO_dyn_union_fso;
  fso->rmO = rmFSO_dyn_union_fso;
  fso->props = props_dyn_union_fso;
  slots::fill(fso);
}

// Frees what the record owns besides operands and cache.
void free_parts(DYN_UNION *r) {
  if (r->fso3 != nullptr && r->cursor3 != nullptr) r->fso3->freeTransX(r->fso3, r->cursor3);
  if (r->pairs != nullptr) free_slp(r->pairs);
  free_d_string(r->expanded);
  free_d_string(r->conv_text);
  kx_free(r->labels1);
  kx_free(r->labels2);
  kx_free(r->labels2_raw);
  kx_free(r->alphs1);
  kx_free(r->alphs2);
  kx_free(r);
}

}  // namespace

int32_t resetXFSO_dyn_union_fso(FSOBJECT *fso) { return slots::reset(fso); }
int32_t clearFSO_dyn_union_fso(FSOBJECT *fso) { return slots::clear(fso); }
int32_t writeFSO_dyn_union_fso(FSOBJECT *fso, FILE *stream) { return slots::write(fso, stream); }
int32_t readFSO_dyn_union_fso(FSOBJECT *fso, FILE *stream) { return slots::read(fso, stream); }
int32_t rmFSO_dyn_union_fso(FSOBJECT *fso, int32_t tag) { return slots::rm(fso, tag); }

DYN_UNION *init_dyn_union_fso(FSOBJECT *fso1, FSOBJECT *fso2, int32_t unify,
                                  int32_t reset_type, uint32_t bound) {
  if (PUP_FAILED(fso1 != NULL) || PUP_FAILED(fso2 != NULL)) return nullptr;
  const uint32_t dim = fso1->spaceDim(fso1), dim2 = fso2->spaceDim(fso2);
  if (plog)
    fprintf(stderr, "init_dyn_union_fso(fso1(d:%d,s:%d),fso2(d:%d,s:%d),%s,%d)\n", dim,
            fso1->nb_states, dim2, fso2->nb_states, dyn_pairs::reset_name(reset_type, false),
            bound);
  if (dim != dim2) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("dyn_union: operands of %u and %u bands\n", dim, dim2));
    return nullptr;
  }
  FSOBJECT *cache = init_fso_from_fso_model(fso1, 1);
  if (cache == nullptr) return nullptr;  // reported by the model's rule
  auto *r = static_cast<DYN_UNION *>(kx_alloc0(sizeof(DYN_UNION)));
  if (r == nullptr) {
    rm_fsobject(cache);
    return nullptr;
  }
  r->dim = dim;
  r->reset_type = reset_type;
  r->bound = bound;
  r->fso1 = fso1;
  r->fso2 = fso2;
  ++fso1->ref_count;
  ++fso2->ref_count;
  r->fso3 = cache;
  ++cache->ref_count;
  set_cache_props(r);
  r->pairs = init_slp(100);
  r->pairs->ref_count = 1;
  r->labels1 = new_labels(dim);
  r->labels2 = new_labels(dim);
  r->labels2_raw = new_labels(dim);
  r->expanded = init_d_string(100);
  r->conv_text = init_d_string(100);
  r->same_alph = 1;
  for (uint32_t b = 0; b < dim; ++b) {
    ALPH_O *a1 = fso1->getAlph(fso1, b);
    if (a1 == fso2->getAlph(fso2, b)) continue;
    if (unify) unify_alph_o_for_fso(fso2, a1, b);
    // Bands whose numbers already mean the same (unified, or neither a
    // dictionary of texts) are taken as they are.
    if (!is_unified_with_alph_fso(fso2, a1, b)) r->same_alph = 0;
  }
  if (r->same_alph == 0) {
    r->alphs1 = static_cast<ALPH_O **>(kx_alloc0(sizeof(ALPH_O *) * dim));
    r->alphs2 = static_cast<ALPH_O **>(kx_alloc0(sizeof(ALPH_O *) * dim));
    for (uint32_t b = 0; b < dim; ++b) {
      r->alphs1[b] = fso1->getAlph(fso1, b);
      r->alphs2[b] = fso2->getAlph(fso2, b);
    }
  }
  r->cursor1 = fso1->getTransX(fso1);
  r->cursor2 = fso2->getTransX(fso2);
  r->cursor3 = cache->getTransX(cache);
  r->cursor3_size = static_cast<int32_t>(cache->sizeTransX(cache));
  return r;
}

FSOBJECT *dyn_union_fso_to_fso(DYN_UNION *record) {
  return slots::wrap(record, init_fso_dyn_union_fso);
}

FSOBJECT *init_fso_dyn_union_fso() {
  FSOBJECT *fso = init_fso();
  if (fso != nullptr) fill_slots(fso);
  return fso;
}

FSOBJECT *dyn_union_with_reset_type_fso(FSOBJECT *fso1, FSOBJECT *fso2, int32_t unify,
                                        int32_t reset_type, uint32_t bound) {
  DYN_UNION *r = init_dyn_union_fso(fso1, fso2, unify, reset_type, bound);
  FSOBJECT *fso = dyn_union_fso_to_fso(r);
  if (fso == nullptr && r != nullptr) rm_dyn_union_fso(r, 0);
  return fso;
}

FSOBJECT *dyn_union_fso(FSOBJECT *fso1, FSOBJECT *fso2, int32_t unify) {
  return dyn_union_with_reset_type_fso(fso1, fso2, unify, dyn_pairs::RESET_FULL, FSO_ABSENT);
}

void create_first_state_dyn_union_fso(DYN_UNION *r) {
  if (r->pairs->nb_pairs != 0 || r->fso1 == nullptr) return;
  in_add_slp(r->pairs, 0, 0);
  r->fso3->addState(r->fso3);
  int32_t type = pair_type(r, 0, 0);
  if (type != 0) r->fso3->setStateType(r->fso3, 0, type);
  set_expanded(r->expanded, 0, 0);
}

void converts_labels_duf(uint32_t *target, const uint32_t *labels2, DYN_UNION *r) {
  if (r->same_alph != 0) {
    memcpy(target, labels2, sizeof(uint32_t) * r->dim);
    return;
  }
  for (uint32_t b = 0; b < r->dim; ++b) {
    ALPH_O *a1 = r->alphs1[b], *a2 = r->alphs2[b];
    if (a1 == a2 || a1 == nullptr || a2 == nullptr || a2->getDString == nullptr ||
        a1->inAddString == nullptr || labels2[b] >= FSO_ABSENT) {
      target[b] = labels2[b];
      continue;
    }
    a2->getDString(a2, r->conv_text, labels2[b]);
    target[b] = a1->inAddString(a1, r->conv_text->buffer != nullptr ? r->conv_text->buffer : "");
  }
}

void reset_dyn_union_fso(DYN_UNION *r) {
  if (r == nullptr || r->fso1 == nullptr) return;
  if (!dyn_pairs::reset_drops(r->reset_type, r->bound, r->fso3->nb_states)) return;
  drop_cache(r);
  copy_operand1_epsilons(r);
  set_cache_props(r);  // a cleared cache may have forgotten them
}

void clear_dyn_union_fso(DYN_UNION *r) {
  if (r == nullptr) return;
  drop_cache(r);
  // The operands go now, and the cursors they gave with them: nothing of a
  // released operand is touched again.
  dyn_pairs::release_operand(&r->fso1, &r->cursor1, 1);
  dyn_pairs::release_operand(&r->fso2, &r->cursor2, 1);
}

void rm_dyn_union_fso(DYN_UNION *r, int32_t tag) {
  if (r == nullptr) return;
  if (r->ref_count >= 2) {
    if (tag == r->owner_tag) --r->ref_count;
    return;
  }
  // The relabelled copy of operand 2 shares operand 1's alphabet, which a
  // mapped operand gives back with itself whatever holdings were taken on
  // it: the copy goes first.
  if (r->fso3 != nullptr && r->cursor3 != nullptr) r->fso3->freeTransX(r->fso3, r->cursor3);
  r->cursor3 = nullptr;
  if (r->fso3 != nullptr) rm_fsobject(r->fso3);
  r->fso3 = nullptr;
  dyn_pairs::release_operand(&r->fso1, &r->cursor1, 1);
  dyn_pairs::release_operand(&r->fso2, &r->cursor2, 1);
  free_parts(r);
}

void free_dyn_union_fso(DYN_UNION *r) {
  if (r == nullptr) return;
  for (FSOBJECT **f : {&r->fso1, &r->fso2}) {
    void **cursor = f == &r->fso1 ? &r->cursor1 : &r->cursor2;
    if (*f != nullptr) {
      if (*cursor != nullptr) (*f)->freeTransX(*f, *cursor);
      if ((*f)->destroy != nullptr) (*f)->destroy(*f);
    }
    *f = nullptr;
    *cursor = nullptr;
  }
  if (r->fso3 != nullptr) {
    if (r->cursor3 != nullptr) r->fso3->freeTransX(r->fso3, r->cursor3);
    r->cursor3 = nullptr;
    if (r->fso3->destroy != nullptr) r->fso3->destroy(r->fso3);
    r->fso3 = nullptr;
  }
  free_parts(r);
}

int32_t write_dyn_union_fso(FILE *stream, const DYN_UNION *r) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(r != NULL)) return 0;
  if (r->fso1 == nullptr || r->fso2 == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "A cleared DYN_UNION has no operands to write.\n");
    return 0;
  }
  if (r->fso1->write == nullptr || r->fso2->write == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "An operand of the DYN_UNION cannot be written.\n");
    return 0;
  }
  if (!r->fso1->write(r->fso1, stream) || !r->fso2->write(r->fso2, stream)) return 0;
  kx_write_int32_t(stream, r->reset_type);
  kx_write_int32_t(stream, static_cast<int32_t>(r->bound));
  kx_write_int8_t(stream, r->same_alph != 0 ? 1 : 0);
  return ferror(stream) ? 0 : 1;
}

DYN_UNION *read_dyn_union_fso(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  FSOBJECT *fso1 = read_fsobject(stream);
  FSOBJECT *fso2 = fso1 != nullptr ? read_fsobject(stream) : nullptr;
  uint32_t words[2] = {0, 0};
  uint8_t flag = 0;
  if (fso2 == nullptr || !dyn_pairs::get_words(stream, words, 2) || !fst_get_u8(stream, &flag)) {
    if (fso1 != nullptr) rm_fsobject(fso1);
    if (fso2 != nullptr) rm_fsobject(fso2);
    pup_exeption(KX_LEVEL_ERROR, "Bad DYN_UNION in file.");
    return nullptr;
  }
  DYN_UNION *r = init_dyn_union_fso(fso1, fso2, flag != 0 ? 1 : 0,
                                        static_cast<int32_t>(words[0]), words[1]);
  if (r == nullptr) {
    rm_fsobject(fso1);
    rm_fsobject(fso2);
    return nullptr;
  }
  return r;
}
