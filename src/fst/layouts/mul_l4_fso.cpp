// MUL_L4 as an FSOBJECT (layout type 17765) and the generic operations run
// on a temporary view of one.
//
// The extended cursor holds the current node's address (8 bytes, zero once a
// walk has ended). The old 32-bit handle interface cannot name a node in
// memory: firstTrans refuses it ("Old protocol\n", a warning) and answers no
// transition, so that a caller looping until handle 0 stops; the handle
// forms of label, arrState and the like are left empty, which sends generic
// code to the cursor forms.
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/slp.h"
#include "fst/alph_o.h"
#include "fst/apply_trans_fso.h"
#include "fst/check_min_fso.h"
#include "fst/edit_fso.h"
#include "fst/fso_checks.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/fso_adapter.h"
#include "fst/layouts/mul_l4.h"
#include "fst/npath_fso.h"
#include "fst/props.h"
#include "fst/sequ_fso.h"
#include "fst/union_fso.h"
#include "foundation/plmr.h"

namespace {

MUL_L4 *mul_of(FSOBJECT *fso) { return static_cast<MUL_L4 *>(fso->fso_object); }

node_mul_l4 *node_at(const void *cursor) {
  node_mul_l4 *n;
  memcpy(&n, cursor, sizeof n);
  return n;
}

void *set_cursor(void *cursor, node_mul_l4 *n) {
  memcpy(cursor, &n, sizeof n);
  return n != nullptr ? cursor : nullptr;
}

node_mul_l4 *first_with(const MUL_L4 *mul, node_mul_l4 *p, uint32_t label, uint32_t band) {
  if (band >= mul->bands) return nullptr;
  if (band == 0 && !mul->relabelled) {
    // Lists are ordered on band 0 first: no later node can hold a smaller
    // first label.
    while (p != nullptr && p->labels[0] < label) p = p->next;
    return p != nullptr && p->labels[0] == label ? p : nullptr;
  }
  while (p != nullptr && p->labels[band] != label) p = p->next;
  return p;
}

void sync_counts(FSOBJECT *fso) {
  fso->nb_states = mul_of(fso)->nb_states;
  fso->nb_transitions = mul_of(fso)->nb_trans;
}

FSOBJECT *duplicate(FSOBJECT *fso, FSOBJECT *buffer);

// The layout's slots; the adapter fills the table from them.
struct mul_l4_layout {
  using object = MUL_L4;
  static constexpr uint32_t code = FSO_TYPE_MUL_L4;
  static constexpr bool obsolete_deletions = true;

  // Below two holdings the record goes whatever the tag, and gives back the
  // object's reference with the object's own tag.
  static void release(MUL_L4 *mul, int32_t) { rm_mul_l4(mul, mul->owner_tag); }
  static void destroy_object(MUL_L4 *mul) { free_mul_l4(mul); }
  static int32_t write_body(FILE *stream, MUL_L4 *mul) { return write_mul_l4(stream, mul); }
  static MUL_L4 *read_body(FILE *stream) { return read_mul_l4(stream); }

  static uint32_t spaceDim(FSOBJECT *fso) { return mul_of(fso)->bands; }
  static int32_t stateType(FSOBJECT *fso, uint32_t s) { return mul_of(fso)->state[s].type; }
  static int32_t setStateType(FSOBJECT *fso, uint32_t s, int32_t type) {
    mul_of(fso)->state[s].type = type;
    return 1;
  }
  static uint32_t firstTrans(FSOBJECT *, uint32_t) {
    pup_exeption(KX_LEVEL_WARNING, "Old protocol\n");
    return 0;
  }
  static uint32_t nextTrans(FSOBJECT *, uint32_t) { return 0; }
  static void *firstTransX(FSOBJECT *fso, void *cursor, uint32_t s) {
    return set_cursor(cursor, mul_of(fso)->state[s].first);
  }
  static void *nextTransX(FSOBJECT *, void *cursor) { return set_cursor(cursor, node_at(cursor)->next); }
  static void *firstTransLetX(FSOBJECT *fso, void *cursor, uint32_t s, uint32_t label, uint32_t band) {
    MUL_L4 *mul = mul_of(fso);
    node_mul_l4 *found = first_with(mul, mul->state[s].first, label, band);
    if (found == nullptr) return nullptr;  // the cursor is left as it was
    return set_cursor(cursor, found);
  }
  static void *nextTransLetX(FSOBJECT *fso, void *cursor, uint32_t label, uint32_t band) {
    return set_cursor(cursor, first_with(mul_of(fso), node_at(cursor)->next, label, band));
  }
  static uint32_t labelsX(FSOBJECT *fso, uint32_t *labels, void *cursor) {
    const uint32_t n = mul_of(fso)->bands;
    const node_mul_l4 *p = node_at(cursor);
    if (n != 0) memcpy(labels, p->labels, 4ull * n);
    return n != 0 ? labels[0] : 0;
  }
  static uint32_t labelX(FSOBJECT *, void *cursor, uint32_t band) { return node_at(cursor)->labels[band]; }
  static uint32_t arrStateX(FSOBJECT *fso, void *cursor) {
    return node_at(cursor)->labels[mul_of(fso)->bands];
  }
  static uint32_t chgArrStateX(FSOBJECT *fso, void *cursor, uint32_t s) {
    return node_at(cursor)->labels[mul_of(fso)->bands] = s;
  }
  static int32_t deleteFirstTransX(FSOBJECT *fso, uint32_t s) {
    MUL_L4 *mul = mul_of(fso);
    if (PUP_FAILED(mul->state[s].first != nullptr)) return 0;
    mul->state[s].first = mul->state[s].first->next;
    --mul->nb_trans;
    sync_counts(fso);
    return 1;
  }
  static void *deleteTransX(FSOBJECT *fso, uint32_t, void *previous, void *cursor) {
    MUL_L4 *mul = mul_of(fso);
    node_mul_l4 *before = node_at(previous), *gone = node_at(cursor);
    if (PUP_FAILED(before != nullptr && before->next == gone && gone != nullptr)) return nullptr;
    before->next = gone->next;
    --mul->nb_trans;
    sync_counts(fso);
    return set_cursor(cursor, gone->next);
  }
  static int32_t chgLabelX(FSOBJECT *fso, void *cursor, uint32_t band, uint32_t label) {
    MUL_L4 *mul = mul_of(fso);
    if (band >= mul->bands) return 0;
    node_at(cursor)->labels[band] = label;
    // The list may now be out of order until orderTrans.
    mul->prop->trans_ordered = PROP_UNKNOWN;
    mul->relabelled = true;
    return static_cast<int32_t>(label);
  }
  static uint32_t firstTransLet(FSOBJECT *, uint32_t, uint32_t, uint32_t) {
    pup_exeption(KX_LEVEL_ERROR, "Erroneous code -- bad cast\n");
    return 0;
  }
  static uint32_t nextTransLet(FSOBJECT *, uint32_t, uint32_t, uint32_t) { return 0; }
  static uint32_t addState(FSOBJECT *fso) {
    uint32_t count = add_state_mul_l4(mul_of(fso));
    fso->nb_states = count;
    return count;
  }
  static int32_t addTrans(FSOBJECT *fso, uint32_t s, const uint32_t *labels, uint32_t arrival) {
    MUL_L4 *mul = mul_of(fso);
    ::props *p = mul->prop;
    // A second transition with one label vector makes the state
    // non-deterministic: the props must not go on claiming otherwise.
    if (p->det == PROP_TRUE && s < mul->nb_states)
      for (const node_mul_l4 *q = mul->state[s].first; q != nullptr; q = q->next)
        if (cell_mul_l4_cmp(q->labels, labels, mul->bands) == 0 && q->labels[mul->bands] != arrival) {
          p->det = PROP_FALSE;
          break;
        }
    if (add_tr_mul_l4_ordered(mul, s, labels, arrival) == nullptr) return 0;
    fso_slots::forget_shape(p);
    fso->nb_transitions = mul->nb_trans;
    return 1;
  }
  static FSOBJECT *init_new_fso(FSOBJECT *fso) {
    MUL_L4 *mul = init_mul_l4(fso->nb_states, fso->spaceDim(fso));
    FSOBJECT *fresh = mul_l4_to_fsobject(mul);
    if (fresh == nullptr && mul != nullptr) free_mul_l4(mul);
    return fresh;
  }
  static constexpr auto duplicate = ::duplicate;
  static ALPH_O *getAlph(FSOBJECT *fso, uint32_t band) {
    MUL_L4 *mul = mul_of(fso);
    return band < mul->bands ? mul->alph[band] : nullptr;
  }
  static int32_t setAlph(FSOBJECT *fso, uint32_t band, ALPH_O *alph) {
    set_alph_mul_l4(mul_of(fso), band, alph);
    return 1;
  }
  static int32_t clear(FSOBJECT *fso) {
    fso->nb_states = fso->nb_transitions = 0;
    return clear_mul_l4(mul_of(fso));
  }
  static int32_t addRho(FSOBJECT *fso, uint32_t s, uint32_t band, uint32_t label) {
    MUL_L4 *mul = mul_of(fso);
    if (s >= mul->nb_states || band >= mul->bands) return 0;
    return add_rho_mul_l4(mul, s, band, label);
  }
  static uint32_t firstRho(FSOBJECT *fso, uint32_t *label, uint32_t s, uint32_t band) {
    return first_rho_mul_l4(mul_of(fso), label, s, band);
  }
  static uint32_t nextRho(FSOBJECT *fso, uint32_t *label, uint32_t position) {
    return next_rho_mul_l4(mul_of(fso), label, position);
  }
  static int32_t orderTrans(FSOBJECT *fso) {
    order_transitions_mul_l4(mul_of(fso));
    mul_of(fso)->prop->trans_ordered = PROP_TRUE;
    return 0;
  }
  static uint64_t memFSO(FSOBJECT *fso) {
    return static_cast<uint64_t>(mem_mul_l4(mul_of(fso))) + sizeof(FSOBJECT);
  }
};
using adapter = fso_adapter::adapter<mul_l4_layout>;

// Rho sets and props go with the copy: they belong to what the object says.
void copy_extras(MUL_L4 *to, MUL_L4 *from) {
  cp_props(to->prop, from->prop);
  for (uint32_t b = 0; b < from->bands && b < to->bands; ++b)
    for (uint32_t s = 0; s < from->nb_states && s < to->nb_states; ++s) {
      std::vector<uint32_t> values;
      uint32_t v;
      for (uint32_t c = first_rho_mul_l4(from, &v, s, b); c != FSO_ABSENT;
           c = next_rho_mul_l4(from, &v, c))
        values.push_back(v);
      for (size_t i = values.size(); i-- > 0;) add_rho_mul_l4(to, s, b, values[i]);
    }
}
FSOBJECT *duplicate(FSOBJECT *fso, FSOBJECT *buffer) {
  if (buffer != nullptr) {
    if (buffer->type != FSO_TYPE_MUL_L4) {
      pup_exeption(KX_LEVEL_ERROR, "Cannot duplicate an FSO into a buffer of incorrect type\n");
      return nullptr;
    }
    buffer->clear(buffer);
  } else {
    MUL_L4 *mul = init_mul_l4(fso->nb_states, fso->spaceDim(fso));
    buffer = mul_l4_to_fsobject(mul);
    if (buffer == nullptr) {
      if (mul != nullptr) free_mul_l4(mul);
      return nullptr;
    }
  }
  // fso_cpy takes the cursor walk here: the handle forms are empty.
  fso_cpy(buffer, fso);
  copy_extras(mul_of(buffer), mul_of(fso));
  sync_counts(buffer);
  return buffer;
}

// The object of a record made by a generic operation: the record goes, the
// object stays without the reference the record held.
MUL_L4 *detach(FSOBJECT *fso) {
  MUL_L4 *mul = mul_of(fso);
  ++mul->ref_count;
  rm_fsobject(fso);
  --mul->ref_count;
  return mul;
}

struct view {
  FSOBJECT *fso;
  explicit view(MUL_L4 *mul) : fso(mul_l4_to_fsobject(mul)) {}
  ~view() {
    if (fso != nullptr) free_fso_surface(&fso);
  }
  view(const view &) = delete;
  view &operator=(const view &) = delete;
};

}  // namespace

FSOBJECT *init_fso_mul_l4() { return adapter::init_record(); }

FSOBJECT *mul_l4_to_fsobject(MUL_L4 *mul) { return adapter::wrap(mul); }

FSOBJECT *load_bare_mul_l4(FILE *stream) {
  MUL_L4 *mul = read_mul_l4(stream);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  if (fso == nullptr && mul != nullptr) rm_mul_l4(mul, 0);
  return fso;
}

FSOBJECT *init_shape_mul_l4(uint32_t room, uint32_t bands, ALPH_O *const *) {
  MUL_L4 *mul = init_mul_l4(room, bands);
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  if (fso == nullptr && mul != nullptr) free_mul_l4(mul);
  return fso;
}

int32_t assert_struct_mul_l4(MUL_L4 *mul) {
  assert_struct_props(mul->prop);
  assert_struct_plmr(mul->region);
  view v(mul);
  if (v.fso != nullptr) assert_struct_common_fsobject(v.fso);
  return 1;
}

void gmnm_mul_l4(MUL_L4 *mul, int32_t flag, plmr *region1, plmr *region2, lset *labels) {
  view v(mul);
  if (v.fso != nullptr) gmnm_fso(v.fso, flag, region1, region2, labels);
}

void lst_paths_mul_l4(FILE *stream, MUL_L4 *mul) {
  view v(mul);
  if (v.fso != nullptr) lst_paths_fso(stream, v.fso);
}

MUL_L4 *union_mul_l4(MUL_L4 *a, MUL_L4 *b) {
  view va(a), vb(b);
  if (va.fso == nullptr || vb.fso == nullptr) return nullptr;
  FSOBJECT *u = union_fso(va.fso, vb.fso);
  if (u == nullptr) return nullptr;
  if (u->type != FSO_TYPE_MUL_L4) {
    rm_fsobject(u);
    return nullptr;
  }
  return detach(u);
}

void union_mul_l4_buff(MUL_L4 *a, MUL_L4 *b) {
  view va(a), vb(b);
  if (va.fso == nullptr || vb.fso == nullptr) return;
  // The buffer is emptied before it is read: the union reads a copy of a.
  FSOBJECT *copy = duplicate(va.fso, nullptr);
  if (copy == nullptr) return;
  slp *pairs = init_slp(a->nb_states + b->nb_states + 10);
  union_fso_buff(va.fso, copy, vb.fso, pairs);
  free_slp(pairs);
  rm_fsobject(copy);
}

uint32_t isin_mul_l4(const char *string, MUL_L4 *mul, char sep1, char sep2, uint32_t *buffer) {
  view v(mul);
  return v.fso != nullptr ? isin_fso(string, v.fso, sep1, sep2, buffer) : FSO_ABSENT;
}

void apply_trans_file_mul_l4(FILE *out, FILE *in, MUL_L4 *mul, uint32_t band, char separator,
                             int32_t echo) {
  view v(mul);
  if (v.fso != nullptr) apply_trans_file_fso(out, in, v.fso, band, separator, echo);
}

int32_t check_min_mul_l4(uint32_t *later, uint32_t *earlier, MUL_L4 *mul) {
  view v(mul);
  return v.fso != nullptr ? check_min_fsobject(later, earlier, v.fso) : 1;
}

MUL_L4 *sequ_mul_l4(MUL_L4 *mul, uint32_t band) {
  view v(mul);
  if (v.fso == nullptr) return nullptr;
  FSOBJECT *r = sequ_fso(v.fso, band);
  if (r == nullptr) return nullptr;
  if (r->type != FSO_TYPE_MUL_L4) {
    // Reported, not a reason to end the process.
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("The sequentialised object is not a MUL_L4 "
                                              "(layout %u).\n",
                                              r->type));
    rm_fsobject(r);
    return nullptr;
  }
  return detach(r);
}
