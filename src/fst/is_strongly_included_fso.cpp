// Inclusion of languages by a pair walk over deterministic operands.
#include <unordered_set>
#include <vector>

#include "foundation/slp.h"
#include "fst/det_fsobject.h"
#include "fst/fso_walk.h"
#include "fst/labels.h"
#include "fst/product_tests_fso.h"
#include "fst/props.h"

namespace {

// The operand itself when its props say deterministic, else a determinised
// copy (owned: `made` set).
FSOBJECT *deterministic(FSOBJECT *x, bool *made) {
  *made = false;
  if (x->props(x)->det == PROP_TRUE || x->nb_states == 0) return x;
  FSOBJECT *d = det_fsobject(nullptr, x, 1);
  if (d == nullptr) return x;
  *made = true;
  return d;
}

// States from which a final state can be reached.
std::vector<uint8_t> useful_states(FSOBJECT *x) {
  const uint32_t n = x->nb_states;
  std::vector<std::vector<uint32_t>> back(n);
  fso_cursor cursor(x);
  for (uint32_t s = 0; s < n; ++s)
    cursor.each(s, [&](void *c) {
      uint32_t to = x->arrStateX(x, c);
      if (to < n) back[to].push_back(s);
      return false;
    });
  std::vector<uint8_t> useful(n, 0);
  std::vector<uint32_t> stack;
  for (uint32_t s = 0; s < n; ++s)
    if (x->stateType(x, s) != 0) useful[s] = 1, stack.push_back(s);
  while (!stack.empty()) {
    uint32_t s = stack.back();
    stack.pop_back();
    for (uint32_t p : back[s])
      if (!useful[p]) useful[p] = 1, stack.push_back(p);
  }
  return useful;
}

struct default_info {
  uint32_t band = FSO_ABSENT;
  uint32_t label = FSO_ABSENT;
  bool is_default(const fso_transition &t) const {
    return band != FSO_ABSENT && band < t.labels.size() && t.labels[band] == label;
  }
};

default_info defaults_of(FSOBJECT *x) {
  default_info d;
  const props *p = x->props(x);
  if (p->default_band != FSO_ABSENT && p->default_band < p->dim) {
    d.band = p->default_band;
    d.label = p->defaults[d.band];
  }
  return d;
}

// Two tuples equal apart from the default band.
bool equal_but(const std::vector<uint32_t> &x, const std::vector<uint32_t> &y, uint32_t band) {
  for (size_t i = 0; i < x.size(); ++i)
    if (i != band && x[i] != y[i]) return false;
  return true;
}

int32_t included(FSOBJECT *a, FSOBJECT *b) {
  if (a->nb_states == 0) return 1;
  std::vector<uint8_t> useful = useful_states(a);
  if (!useful[0]) return 1;  // A accepts nothing
  if (b->nb_states == 0) return 0;
  default_info da = defaults_of(a), db = defaults_of(b);
  uint32_t band = da.band != FSO_ABSENT ? da.band : db.band;
  slp *pairs = init_slp(100);
  if (pairs == nullptr) return 0;
  in_add_slp(pairs, 0, 0);
  fso_cursor ca(a), cb(b);
  int32_t answer = 1;
  for (uint32_t k = 0; k < pairs->nb_pairs && answer == 1; ++k) {
    uint32_t sa = 0, sb = 0;
    get_pair_slp(&sa, &sb, k, pairs);
    if (a->stateType(a, sa) != 0 && (sb == FSO_ABSENT || b->stateType(b, sb) == 0)) {
      answer = 0;
      break;
    }
    auto ta = fso_transitions_of(a, ca, sa);
    auto tb = sb == FSO_ABSENT ? std::vector<fso_transition>{} : fso_transitions_of(b, cb, sb);
    const fso_transition *b_default = nullptr;
    for (const auto &y : tb)
      if (db.is_default(y)) b_default = &y;
    auto b_explicit = [&](const std::vector<uint32_t> &labels) -> const fso_transition * {
      for (const auto &y : tb)
        if (!db.is_default(y) && y.labels == labels) return &y;
      return nullptr;
    };
    auto need = [&](uint32_t to_a, uint32_t to_b) {
      if (to_b == FSO_ABSENT) {
        answer = 0;
        return;
      }
      in_add_slp(pairs, to_a, to_b);
    };
    for (const auto &x : ta) {
      if (x.to >= a->nb_states || !useful[x.to]) continue;
      if (!da.is_default(x)) {
        // An explicit label: B's own transition, else B's default one.
        if (const fso_transition *y = b_explicit(x.labels))
          need(x.to, y->to);
        else if (b_default != nullptr && equal_but(x.labels, b_default->labels, band))
          need(x.to, b_default->to);
        else
          need(x.to, FSO_ABSENT);
        continue;
      }
      // A's default stands for every label A's state lacks: B's explicit
      // labels A lacks and, for the rest, B's default.
      for (const auto &y : tb) {
        if (db.is_default(y)) continue;
        bool a_has = false;
        for (const auto &z : ta)
          if (!da.is_default(z) && z.labels[band] == y.labels[band]) a_has = true;
        if (!a_has) need(x.to, y.to);
      }
      need(x.to, b_default != nullptr ? b_default->to : FSO_ABSENT);
    }
  }
  free_slp(pairs);
  return answer;
}

}  // namespace

int32_t is_strongly_included_fso(FSOBJECT *a, FSOBJECT *b) {
  bool made_a = false, made_b = false;
  FSOBJECT *da = deterministic(a, &made_a);
  FSOBJECT *db = deterministic(b, &made_b);
  int32_t answer = included(da, db);
  if (made_a) rm_fsobject(da);
  if (made_b) rm_fsobject(db);
  return answer;
}

int32_t are_strongly_equivalent(FSOBJECT *a, FSOBJECT *b) {
  return is_strongly_included_fso(a, b) && is_strongly_included_fso(b, a) ? 1 : 0;
}
