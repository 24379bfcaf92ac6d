#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/props.h"

namespace {

constexpr uint32_t NONE = FSO_END;  // the missing side of a pair

bool sorted_or_report(AT_L13 *aut, const char *name) {
  if (aut->prop->trans_ordered == PROP_TRUE) return true;
  if (!is_trans_ordered_l13(aut, nullptr)) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("%s should have lexicographically ordered transitions\n", name));
    return false;
  }
  aut->prop->trans_ordered = PROP_TRUE;
  return true;
}

uint8_t both(uint8_t a, uint8_t b) {
  if (a == PROP_TRUE && b == PROP_TRUE) return PROP_TRUE;
  if (a == PROP_FALSE || b == PROP_FALSE) return PROP_FALSE;
  return PROP_UNKNOWN;
}

}  // namespace

int32_t union_l13_buff(AT_L13 *result, AT_L13 *a, AT_L13 *b, slp *pairs) {
  if (!sorted_or_report(a, "<aut1>") || !sorted_or_report(b, "<aut2>")) return 0;
  clear_at_l13(result);
  clear_slp(pairs);
  // An input without states contributes nothing.
  uint32_t a0 = a->nb_states > 0 ? 0 : NONE;
  uint32_t b0 = b->nb_states > 0 ? 0 : NONE;
  if (a0 == NONE && b0 == NONE) return 1;
  if (in_add_slp(pairs, a0, b0) == FSO_ABSENT) return 0;
  uint32_t *link = nullptr;  // the end of the list being filled; cells come in letter order
  auto cell_to = [&](uint32_t letter, uint32_t da, uint32_t db) {
    uint32_t id = in_add_slp(pairs, da, db);
    if (id == FSO_ABSENT || id >= AT_L13_MAX_STATES) return false;
    uint32_t n = new_cell_at_l13(result, (letter << 24) | id);
    if (n == 0) return false;
    *link = n;
    link = &cell_at_l13_of(result, n)->next;
    ++result->nb_trans;
    return true;
  };
  for (uint32_t j = 0; j < pairs->nb_pairs; ++j) {
    if (add_state_atl13(result) == 0) return 0;
    uint32_t sa = 0, sb = 0;
    get_pair_slp(&sa, &sb, j, pairs);
    int32_t ta = sa != NONE ? a->state[sa].type : 0;
    int32_t tb = sb != NONE ? b->state[sb].type : 0;
    result->state[j].type = ta != 0 ? ta : tb;
    uint32_t ca = sa != NONE ? a->state[sa].first : 0;
    uint32_t cb = sb != NONE ? b->state[sb].first : 0;
    link = &result->state[j].first;
    while (ca != 0 || cb != 0) {
      const cell_at_l13 *x = ca != 0 ? cell_at_l13_of(a, ca) : nullptr;
      const cell_at_l13 *y = cb != 0 ? cell_at_l13_of(b, cb) : nullptr;
      uint32_t la = x ? cel_g_13(x->value) : 256, lb = y ? cel_g_13(y->value) : 256;
      bool ok;
      if (la == lb) {
        ok = cell_to(la, cel_d_13(x->value), cel_d_13(y->value));
        ca = x->next;
        cb = y->next;
      } else if (la < lb) {
        ok = cell_to(la, cel_d_13(x->value), NONE);
        ca = x->next;
      } else {
        ok = cell_to(lb, NONE, cel_d_13(y->value));
        cb = y->next;
      }
      if (!ok) return 0;
    }
  }
  clear_slp(pairs);
  props *p = result->prop;
  if (a->prop->det == PROP_TRUE && b->prop->det == PROP_TRUE) {
    p->det = PROP_TRUE;
    p->subsequential[0] = PROP_TRUE;
    p->ambiguous = PROP_FALSE;
  }
  p->tree = both(a->prop->tree, b->prop->tree);
  p->acyclic = both(a->prop->acyclic, b->prop->acyclic);
  p->accessible = PROP_TRUE;
  p->trans_ordered = PROP_TRUE;
  p->coaccessible =
      a->prop->coaccessible == PROP_TRUE && b->prop->coaccessible == PROP_TRUE ? PROP_TRUE : PROP_UNKNOWN;
  p->minimal = PROP_UNKNOWN;
  return 1;
}

AT_L13 *union_l13(AT_L13 *a, AT_L13 *b) {
  uint64_t room = 2ull * (a->nb_states + b->nb_states);
  if (room >= AT_L13_MAX_STATES) room = AT_L13_MAX_STATES - 1;
  AT_L13 *result = init_at_l13(static_cast<uint32_t>(room));
  slp *pairs = init_slp(room > 0 ? static_cast<uint32_t>(room) : 1);
  if (result == nullptr || pairs == nullptr || !union_l13_buff(result, a, b, pairs)) {
    if (pairs != nullptr) free_slp(pairs);
    if (result != nullptr) free_at_l13(result);
    return nullptr;
  }
  free_slp(pairs);
  return result;
}
