// The pair walk of both union forms, the tuple order and union_fso.
#include "fst/union_fso.h"

#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "fst/fso_checks.h"
#include "fst/fso_from_model.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

constexpr uint32_t NONE = FSO_END;  // the missing side of a pair

using trans = fso_transition;

std::vector<trans> transitions_of(FSOBJECT *fso, fso_cursor &cursor, uint32_t s) {
  return s == NONE ? std::vector<trans>{} : fso_transitions_of(fso, cursor, s);
}

// Loops labelled 2 on an operand whose anchor mark is 0, for the other's
// start anchor (on state 0) and end anchor (on each final state). False
// when the operand needs them but is read-only (refused with a message).
bool anchor_loops(FSOBJECT *x, FSOBJECT *other) {
  props *px = x->props(x), *po = other->props(other);
  if (px->anchor_mark != 0 || x->nb_states == 0) return true;
  if (po->start_anchor == 0 && po->end_anchor == 0) return true;
  if (!check_editable_fso(x, "union_fso")) return false;
  std::vector<uint32_t> labels(x->spaceDim(x), 2);
  if (po->start_anchor != 0) x->addTrans(x, 0, labels.data(), 0);
  if (po->end_anchor != 0)
    for (uint32_t s = 0; s < x->nb_states; ++s)
      if (x->stateType(x, s) != 0) x->addTrans(x, s, labels.data(), s);
  px->anchor_mark = 1;
  return true;
}

bool both_anchor_loops(FSOBJECT *a, FSOBJECT *b) { return anchor_loops(a, b) && anchor_loops(b, a); }

// The shared walk: `merge(k, a_state, b_state)` adds pair k's transitions
// through `emit`.
class pair_walk {
 public:
  pair_walk(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, slp *pairs)
      : result_(result), a_(a), b_(b), pairs_(pairs), ca_(a), cb_(b), dim_(a->spaceDim(a)) {}

  void ensure(uint32_t k) {
    while (result_->nb_states <= k)
      if (result_->addState(result_) == 0) return;
  }
  bool emit(uint32_t k, const std::vector<uint32_t> &labels, uint32_t da, uint32_t db) {
    uint32_t id = in_add_slp(pairs_, da, db);
    if (id == FSO_ABSENT) return false;
    ensure(id);
    return result_->addTrans(result_, k, labels.data(), id) != 0;
  }

  template <class Pair>
  void run(Pair pair) {
    clear_slp(pairs_);
    if (a_->nb_states == 0 && b_->nb_states == 0) return;
    in_add_slp(pairs_, a_->nb_states > 0 ? 0 : NONE, b_->nb_states > 0 ? 0 : NONE);
    for (uint32_t k = 0; k < pairs_->nb_pairs; ++k) {
      ensure(k);
      if (result_->nb_states <= k) break;  // the layout could not grow: stop
      uint32_t sa = 0, sb = 0;
      get_pair_slp(&sa, &sb, k, pairs_);
      auto ta = transitions_of(a_, ca_, sa);
      auto tb = transitions_of(b_, cb_, sb);
      if (!pair(k, sa, sb, ta, tb)) break;
    }
    clear_slp(pairs_);
  }

  // The merge of two sorted lists by tuple.
  bool merge(uint32_t k, const std::vector<trans> &ta, const std::vector<trans> &tb) {
    size_t i = 0, j = 0;
    while (i < ta.size() || j < tb.size()) {
      int32_t c = i == ta.size()   ? 1
                  : j == tb.size() ? -1
                                   : cell_fso_cmp(ta[i].labels.data(), tb[j].labels.data(), dim_);
      bool ok;
      if (c == 0) {
        ok = emit(k, ta[i].labels, ta[i].to, tb[j].to);
        ++i, ++j;
      } else if (c < 0) {
        ok = emit(k, ta[i].labels, ta[i].to, NONE);
        ++i;
      } else {
        ok = emit(k, tb[j].labels, NONE, tb[j].to);
        ++j;
      }
      if (!ok) return false;
    }
    return true;
  }

  FSOBJECT *result_, *a_, *b_;
  slp *pairs_;
  fso_cursor ca_, cb_;
  uint32_t dim_;
};

uint8_t both_true(uint8_t a, uint8_t b) {
  return a == PROP_TRUE && b == PROP_TRUE ? PROP_TRUE : PROP_UNKNOWN;
}

void common_props(props *p, const props *pa, const props *pb) {
  p->tree = both_true(pa->tree, pb->tree);
  p->acyclic = both_true(pa->acyclic, pb->acyclic);
  if (pa->start_anchor || pb->start_anchor) p->start_anchor = 1;
  if (pa->end_anchor || pb->end_anchor) p->end_anchor = 1;
  if (pa->anchor_mark || pb->anchor_mark) p->anchor_mark = 1;
  p->minimal = PROP_UNKNOWN;
}

bool has_default(FSOBJECT *x) { return x->props(x)->default_band != FSO_ABSENT; }

}  // namespace

int32_t cell_fso_cmp(const uint32_t *a, const uint32_t *b, uint32_t bands) {
  for (uint32_t i = 0; i < bands; ++i) {
    if (a[i] > b[i]) return 1;
    if (a[i] < b[i]) return -1;
  }
  return 0;
}

int32_t are_trans_ordered_for_union_fso(FSOBJECT *fso, uint32_t *state) {
  uint32_t dim = fso->spaceDim(fso);
  fso_cursor cursor(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    auto list = transitions_of(fso, cursor, s);
    for (size_t i = 1; i < list.size(); ++i)
      if (cell_fso_cmp(list[i - 1].labels.data(), list[i].labels.data(), dim) > 0) {
        if (state != nullptr) *state = s;
        return 0;
      }
  }
  return 1;
}

namespace {

// The walk of union_fso_buff; a pair final on both sides takes
// merge(A's type, B's type, data), or A's type without merge.
void union_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, slp *pairs, union_type_merge merge,
                void *data) {
  result->clear(result);
  if (!both_anchor_loops(a, b)) return;
  pair_walk walk(result, a, b, pairs);
  walk.run([&](uint32_t k, uint32_t sa, uint32_t sb, const std::vector<trans> &ta,
               const std::vector<trans> &tb) {
    int32_t type = sa != NONE ? a->stateType(a, sa) : 0;
    const int32_t type_b = sb != NONE ? b->stateType(b, sb) : 0;
    if (type == 0)
      type = type_b;
    else if (type_b != 0 && merge != nullptr)
      type = merge(type, type_b, data);
    if (type != 0) result->setStateType(result, k, type);
    return walk.merge(k, ta, tb);
  });
  props *p = result->props(result);
  const props *pa = a->props(a), *pb = b->props(b);
  cp_props(p, pa);
  p->det = both_true(pa->det, pb->det);
  for (uint32_t i = 0; i < p->dim; ++i) p->subsequential[i] = PROP_UNKNOWN;
  if (p->dim == 1) p->subsequential[0] = p->det;
  common_props(p, pa, pb);
}

}  // namespace

void union_fso_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, slp *pairs) {
  if (has_default(a) || has_default(b)) {
    union_fso_default_buff(result, a, b, pairs);
    return;
  }
  union_buff(result, a, b, pairs, nullptr, nullptr);
}

void union_fso_default_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, slp *pairs) {
  result->clear(result);
  if (!both_anchor_loops(a, b)) return;
  const props *pa = a->props(a), *pb = b->props(b);
  uint32_t dim = a->spaceDim(a);
  pair_walk walk(result, a, b, pairs);
  // The transitions of `other` that a default transition of `self` (band
  // d) stands for: labels the self state lacks and that are not the other's
  // default label.
  auto defaults = [&](uint32_t k, const props *ps, const props *po, const std::vector<trans> &self,
                      const std::vector<trans> &other, bool self_is_a) {
    uint32_t d = ps->default_band;
    if (d == FSO_ABSENT || d >= dim) return true;
    uint32_t dl = ps->defaults[d];
    const trans *def = nullptr;
    for (const trans &t : self)
      if (t.labels[d] == dl) {
        def = &t;
        break;
      }
    if (def == nullptr) return true;
    for (const trans &t : other) {
      uint32_t v = t.labels[d];
      if (v == po->defaults[d]) continue;
      bool explicit_one = false;
      for (const trans &s : self)
        if (s.labels[d] == v) explicit_one = true;
      if (explicit_one) continue;
      std::vector<uint32_t> labels = def->labels;
      for (uint32_t i = 0; i < dim; ++i)
        if (labels[i] == po->defaults[i] || labels[i] == ps->defaults[i]) labels[i] = v;
      bool ok = self_is_a ? walk.emit(k, labels, def->to, t.to) : walk.emit(k, labels, t.to, def->to);
      if (!ok) return false;
    }
    return true;
  };
  walk.run([&](uint32_t k, uint32_t sa, uint32_t sb, const std::vector<trans> &ta,
               const std::vector<trans> &tb) {
    int32_t type_a = sa != NONE ? a->stateType(a, sa) : 0;
    int32_t type_b = sb != NONE ? b->stateType(b, sb) : 0;
    if (type_a != 0) result->setStateType(result, k, type_a);
    if (type_b != 0) result->setStateType(result, k, type_b);
    if (!walk.merge(k, ta, tb)) return false;
    if (sa != NONE && sb != NONE)
      return defaults(k, pa, pb, ta, tb, true) && defaults(k, pb, pa, tb, ta, false);
    return true;
  });
  props *p = result->props(result);
  cp_props(p, pa);
  p->det = PROP_UNKNOWN;
  for (uint32_t i = 0; i < p->dim; ++i) p->subsequential[i] = PROP_UNKNOWN;
  common_props(p, pa, pb);
}

namespace {

FSOBJECT *new_union(FSOBJECT *a, FSOBJECT *b, union_type_merge merge, void *data) {
  if (!make_alph_agree_for_union_fso(a, b)) {
    pup_exeption(KX_LEVEL_ERROR, "The alphabets of the objects to be unified are incompatible");
    return nullptr;
  }
  if (!both_anchor_loops(a, b)) return nullptr;
  // Shaped like A, so that A's layout takes the union where it can (an
  // AT_L44 without alphabet stays an AT_L44); the buffer form sets the props.
  FSOBJECT *result = init_fso_from_fso_model(a, 1);
  if (result == nullptr) return nullptr;
  uint64_t room = 2ull * (uint64_t{a->nb_states} + b->nb_states);
  slp *pairs = a->nb_states == FSO_ABSENT || b->nb_states == FSO_ABSENT
                   ? init_walk_pairs()
                   : init_slp(room == 0 ? 1 : room > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(room));
  if (pairs == nullptr) {
    rm_fsobject(result);
    return nullptr;
  }
  if (merge == nullptr || has_default(a) || has_default(b))
    union_fso_buff(result, a, b, pairs);
  else
    union_buff(result, a, b, pairs, merge, data);
  free_slp(pairs);
  return result;
}

}  // namespace

FSOBJECT *union_fso(FSOBJECT *a, FSOBJECT *b) { return new_union(a, b, nullptr, nullptr); }

FSOBJECT *union_fso_merging_types(FSOBJECT *a, FSOBJECT *b, union_type_merge merge, void *data) {
  if (merge == nullptr || has_default(a) || has_default(b)) return nullptr;
  return new_union(a, b, merge, data);
}
