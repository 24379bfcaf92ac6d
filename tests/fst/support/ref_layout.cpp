#include "fst/support/ref_layout.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_layouts.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace fst_test {
namespace {

struct ref_trans {
  std::vector<uint32_t> labels;
  uint32_t to;
};

struct ref_state {
  int32_t type = 0;
  std::vector<ref_trans> trans;
  std::vector<std::vector<uint32_t>> rho;  // per band
};

struct ref_layout {
  int32_t ref_count = 0;
  int32_t owner_tag = 0;
  uint32_t bands = 1;
  uint32_t capacity = 0;
  std::vector<ref_state> states;
  std::vector<ALPH_O *> alphs;
  props *prop = nullptr;
  ref_variant variant = ref_variant::full;
};

ref_layout *lay(FSOBJECT *fso) { return static_cast<ref_layout *>(fso->fso_object); }

struct cursor_t {
  uint32_t state;
  uint32_t index1;  // index + 1; 0 once the walk has ended
};

cursor_t get_cursor(const void *c) {
  cursor_t k;
  memcpy(&k, c, sizeof k);
  return k;
}

void *put_cursor(void *c, uint32_t state, uint32_t index1) {
  cursor_t k{index1 ? state : 0, index1};
  memcpy(c, &k, sizeof k);
  return index1 ? c : nullptr;
}

// Old handles: (state << 12 | index) + 1.
uint32_t handle_of(uint32_t state, uint32_t index) { return (state << 12 | index) + 1; }
uint32_t h_state(uint32_t h) { return (h - 1) >> 12; }
uint32_t h_index(uint32_t h) { return (h - 1) & 0xFFF; }

ref_trans &trans_of_cursor(FSOBJECT *fso, const void *c) {
  cursor_t k = get_cursor(c);
  return lay(fso)->states[k.state].trans[k.index1 - 1];
}
ref_trans &trans_of_handle(FSOBJECT *fso, uint32_t h) {
  return lay(fso)->states[h_state(h)].trans[h_index(h)];
}

void hold(ALPH_O *a) {
  if (a != nullptr && a->owner_tag == 0) ++a->ref_count;
}

uint32_t space_dim(FSOBJECT *fso) { return lay(fso)->bands; }
int32_t state_type(FSOBJECT *fso, uint32_t s) { return lay(fso)->states[s].type; }
int32_t set_state_type(FSOBJECT *fso, uint32_t s, int32_t t) {
  lay(fso)->states[s].type = t;
  return 1;
}
ref_state new_state(const ref_layout *l) {
  ref_state st;
  st.rho.resize(l->bands);
  return st;
}
int32_t set_state_number(FSOBJECT *fso, uint32_t n) {
  ref_layout *l = lay(fso);
  l->states.resize(n, new_state(l));
  fso->nb_states = n;
  return 1;
}
uint32_t first_trans(FSOBJECT *fso, uint32_t s) {
  return lay(fso)->states[s].trans.empty() ? 0 : handle_of(s, 0);
}
uint32_t next_trans(FSOBJECT *fso, uint32_t h) {
  uint32_t s = h_state(h), i = h_index(h) + 1;
  return i < lay(fso)->states[s].trans.size() ? handle_of(s, i) : 0;
}
uint32_t size_trans_x(FSOBJECT *) { return sizeof(cursor_t); }
void *get_trans_x(FSOBJECT *) { return kx_alloc0(sizeof(cursor_t)); }
void free_trans_x(FSOBJECT *, void *c) { kx_free(c); }
void *first_trans_x(FSOBJECT *fso, void *c, uint32_t s) {
  return put_cursor(c, s, lay(fso)->states[s].trans.empty() ? 0 : 1);
}
void *next_trans_x(FSOBJECT *fso, void *c) {
  cursor_t k = get_cursor(c);
  uint32_t next = k.index1 + 1;
  return put_cursor(c, k.state, next <= lay(fso)->states[k.state].trans.size() ? next : 0);
}
// From position `from` (0-based) on, the first transition with the label on
// the band.
void *scan_let(FSOBJECT *fso, void *c, uint32_t s, uint32_t from, uint32_t label, uint32_t band) {
  const auto &trans = lay(fso)->states[s].trans;
  for (uint32_t i = from; i < trans.size(); ++i)
    if (trans[i].labels[band] == label) return put_cursor(c, s, i + 1);
  return put_cursor(c, s, 0);
}
void *first_trans_let_x(FSOBJECT *fso, void *c, uint32_t s, uint32_t label, uint32_t band) {
  return scan_let(fso, c, s, 0, label, band);
}
void *next_trans_let_x(FSOBJECT *fso, void *c, uint32_t label, uint32_t band) {
  cursor_t k = get_cursor(c);
  return scan_let(fso, c, k.state, k.index1, label, band);
}
uint32_t labels_x(FSOBJECT *fso, uint32_t *out, void *c) {
  const ref_trans &t = trans_of_cursor(fso, c);
  std::copy(t.labels.begin(), t.labels.end(), out);
  return t.labels[0];
}
uint32_t label_x(FSOBJECT *fso, void *c, uint32_t band) { return trans_of_cursor(fso, c).labels[band]; }
uint32_t arr_state_x(FSOBJECT *fso, void *c) { return trans_of_cursor(fso, c).to; }
uint32_t chg_arr_state_x(FSOBJECT *fso, void *c, uint32_t s) { return trans_of_cursor(fso, c).to = s; }
int32_t delete_first_trans_x(FSOBJECT *fso, uint32_t s) {
  auto &trans = lay(fso)->states[s].trans;
  if (trans.empty()) return 0;
  trans.erase(trans.begin());
  --fso->nb_transitions;
  return 1;
}
void *delete_trans_x(FSOBJECT *fso, uint32_t s, void *, void *c) {
  cursor_t k = get_cursor(c);
  auto &trans = lay(fso)->states[s].trans;
  trans.erase(trans.begin() + (k.index1 - 1));
  --fso->nb_transitions;
  return put_cursor(c, s, k.index1 <= trans.size() ? k.index1 : 0);
}
int32_t chg_label_x(FSOBJECT *fso, void *c, uint32_t band, uint32_t label) {
  trans_of_cursor(fso, c).labels[band] = label;
  return 1;
}
uint32_t first_trans_let(FSOBJECT *fso, uint32_t s, uint32_t label, uint32_t band) {
  const auto &trans = lay(fso)->states[s].trans;
  for (uint32_t i = 0; i < trans.size(); ++i)
    if (trans[i].labels[band] == label) return handle_of(s, i);
  return 0;
}
uint32_t next_trans_let(FSOBJECT *fso, uint32_t label, uint32_t band, uint32_t h) {
  uint32_t s = h_state(h);
  const auto &trans = lay(fso)->states[s].trans;
  for (uint32_t i = h_index(h) + 1; i < trans.size(); ++i)
    if (trans[i].labels[band] == label) return handle_of(s, i);
  return 0;
}
uint32_t label(FSOBJECT *fso, uint32_t h, uint32_t band) { return trans_of_handle(fso, h).labels[band]; }
uint32_t labels(FSOBJECT *fso, uint32_t *out, uint32_t h) {
  const ref_trans &t = trans_of_handle(fso, h);
  std::copy(t.labels.begin(), t.labels.end(), out);
  return t.labels[0];
}
int32_t state_label(FSOBJECT *, d_string *text, uint32_t s) {
  sprintf_d_string(text, "q%u", s);
  return 1;
}
uint32_t arr_state(FSOBJECT *fso, uint32_t h) { return trans_of_handle(fso, h).to; }
int32_t vlabel(FSOBJECT *fso, char *buffer, uint32_t h, uint32_t band) {
  ALPH_O *a = lay(fso)->alphs[band];
  d_string *text = init_d_string(10);
  a->getDString(a, text, trans_of_handle(fso, h).labels[band]);
  snprintf(buffer, 1000, "%s", text->buffer);
  free_d_string(text);
  return 1;
}
uint32_t epsilon(FSOBJECT *fso) { return lay(fso)->prop->epsilon[0]; }
uint32_t interog(FSOBJECT *fso) { return lay(fso)->prop->defaults[0]; }
uint32_t add_state(FSOBJECT *fso) {
  ref_layout *l = lay(fso);
  l->states.push_back(new_state(l));
  return ++fso->nb_states;
}
uint32_t adjust_state_size(FSOBJECT *fso, uint32_t n) {
  ref_layout *l = lay(fso);
  l->capacity = std::max(l->capacity, n);
  return l->capacity;
}
int32_t add_trans(FSOBJECT *fso, uint32_t s, const uint32_t *labels, uint32_t to) {
  ref_layout *l = lay(fso);
  l->states[s].trans.push_back({std::vector<uint32_t>(labels, labels + l->bands), to});
  ++fso->nb_transitions;
  return 1;
}
FSOBJECT *make(uint32_t bands, uint32_t type, ref_variant variant);
FSOBJECT *init_new(FSOBJECT *fso) {
  ref_layout *l = lay(fso);
  FSOBJECT *fresh = make(l->bands, fso->type, l->variant);
  for (uint32_t b = 0; b < l->bands; ++b) fresh->setAlph(fresh, b, l->alphs[b]);
  return fresh;
}
FSOBJECT *duplicate(FSOBJECT *fso, FSOBJECT *buffer) {
  FSOBJECT *copy = buffer != nullptr ? buffer : init_new(fso);
  ref_layout *from = lay(fso), *to = lay(copy);
  to->states = from->states;
  cp_props(to->prop, from->prop);
  copy->nb_states = fso->nb_states;
  copy->nb_transitions = fso->nb_transitions;
  return copy;
}
int32_t delete_first_trans(FSOBJECT *fso, uint32_t s) { return delete_first_trans_x(fso, s); }
uint32_t delete_trans(FSOBJECT *fso, uint32_t s, uint32_t, uint32_t h) {
  auto &trans = lay(fso)->states[s].trans;
  uint32_t i = h_index(h);
  trans.erase(trans.begin() + i);
  --fso->nb_transitions;
  return i < trans.size() ? handle_of(s, i) : 0;
}
int32_t chg_label(FSOBJECT *fso, uint32_t h, uint32_t label) {
  trans_of_handle(fso, h).labels[0] = label;
  return 1;
}
uint32_t chg_arr_state(FSOBJECT *fso, uint32_t h, uint32_t s) { return trans_of_handle(fso, h).to = s; }
ALPH_O *get_alph(FSOBJECT *fso, uint32_t band) {
  ref_layout *l = lay(fso);
  return band < l->bands ? l->alphs[band] : nullptr;
}
int32_t set_alph(FSOBJECT *fso, uint32_t band, ALPH_O *a) {
  ref_layout *l = lay(fso);
  if (band >= l->bands || l->alphs[band] == a) return 1;
  rm_alph_o(l->alphs[band], fso->owner_tag);
  l->alphs[band] = a;
  hold(a);
  return 1;
}

// Body: bands, props block, nb_states, per state: type, transition count,
// per transition its labels and arrival, per band the rho count and labels;
// then per band a flag and the alphabet's block.
int32_t write_body(FSOBJECT *fso, FILE *stream) {
  ref_layout *l = lay(fso);
  kx_write_int32_t(stream, static_cast<int32_t>(l->bands));
  write_props(stream, l->prop);
  kx_write_int32_t(stream, static_cast<int32_t>(l->states.size()));
  for (const ref_state &st : l->states) {
    kx_write_int32_t(stream, st.type);
    kx_write_int32_t(stream, static_cast<int32_t>(st.trans.size()));
    for (const ref_trans &t : st.trans) {
      for (uint32_t v : t.labels) kx_write_int32_t(stream, static_cast<int32_t>(v));
      kx_write_int32_t(stream, static_cast<int32_t>(t.to));
    }
    for (const auto &r : st.rho) {
      kx_write_int32_t(stream, static_cast<int32_t>(r.size()));
      for (uint32_t v : r) kx_write_int32_t(stream, static_cast<int32_t>(v));
    }
  }
  for (ALPH_O *a : l->alphs) {
    kx_write_int32_t(stream, a != nullptr);
    if (a != nullptr) write_alph_o(stream, a);
  }
  return 1;
}
int32_t write(FSOBJECT *fso, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(fso->type));
  return write_body(fso, stream);
}
void release(FSOBJECT *fso);
int32_t read(FSOBJECT *fso, FILE *stream) {
  uint32_t bands = 0, n = 0;
  if (!fst_get_u32(stream, &bands) || bands == 0 || bands > 64) return 0;
  props *prop = read_props(stream);
  if (prop == nullptr) return 0;
  auto *l = new ref_layout;
  l->bands = bands;
  l->prop = prop;
  l->alphs.assign(bands, nullptr);
  fso->fso_object = l;
  bool ok = fst_get_u32(stream, &n) && n < (1u << 20);
  for (uint32_t s = 0; ok && s < n; ++s) {
    ref_state st = new_state(l);
    uint32_t type = 0, count = 0;
    ok = fst_get_u32(stream, &type) && fst_get_u32(stream, &count) && count < 4096;
    st.type = static_cast<int32_t>(type);
    for (uint32_t i = 0; ok && i < count; ++i) {
      ref_trans t{std::vector<uint32_t>(bands), 0};
      for (uint32_t &v : t.labels) ok = ok && fst_get_u32(stream, &v);
      ok = ok && fst_get_u32(stream, &t.to) && t.to < n;
      st.trans.push_back(t);
    }
    for (auto &r : st.rho) {
      uint32_t k = 0;
      ok = ok && fst_get_u32(stream, &k) && k < 4096;
      for (uint32_t i = 0; ok && i < k; ++i) {
        uint32_t v = 0;
        ok = fst_get_u32(stream, &v);
        r.push_back(v);
      }
    }
    l->states.push_back(st);
  }
  for (uint32_t b = 0; ok && b < bands; ++b) {
    uint32_t flag = 0;
    ok = fst_get_u32(stream, &flag);
    if (ok && flag) {
      ALPH_O *a = read_alph_o(stream);
      ok = a != nullptr;
      l->alphs[b] = a;
      hold(a);
    }
  }
  if (!ok) {
    release(fso);
    fso->fso_object = nullptr;
    pup_exeption(KX_LEVEL_ERROR, "Bad reference layout in file.");
    return 0;
  }
  fso->nb_states = n;
  fso->nb_transitions = 0;
  for (const ref_state &st : l->states) fso->nb_transitions += static_cast<uint32_t>(st.trans.size());
  return 1;
}
int32_t clear(FSOBJECT *fso) {
  lay(fso)->states.clear();
  fso->nb_states = fso->nb_transitions = 0;
  return 0;
}
// Frees the layout object (its alphabets released with the record's tag).
void release(FSOBJECT *fso) {
  ref_layout *l = lay(fso);
  if (l == nullptr) return;
  for (ALPH_O *a : l->alphs) rm_alph_o(a, fso->owner_tag);
  free_props(l->prop);
  delete l;
}
void free_record(FSOBJECT *fso) {
  free_d_string(fso->label_buffer);
  kx_free(fso);
}
void destroy(FSOBJECT *fso) {
  release(fso);
  free_record(fso);
}
int32_t rm_o(FSOBJECT *fso, int32_t tag) {
  if (fso->ref_count < 2) {
    ref_layout *l = lay(fso);
    if (l != nullptr && l->ref_count <= 1) release(fso);
    else if (l != nullptr) --l->ref_count;
    free_record(fso);
  } else if (tag == fso->owner_tag) {
    --fso->ref_count;
  }
  return 0;
}
void free_surface(FSOBJECT *fso) { free_record(fso); }
props *props_of(FSOBJECT *fso) { return lay(fso)->prop; }
int32_t add_rho(FSOBJECT *fso, uint32_t s, uint32_t band, uint32_t label) {
  auto &r = lay(fso)->states[s].rho[band];
  if (std::find(r.begin(), r.end(), label) == r.end()) r.push_back(label);
  return 1;
}
// Rho positions: (state << 20 | band << 12 | index) + 1.
uint32_t first_rho(FSOBJECT *fso, uint32_t *out, uint32_t s, uint32_t band) {
  const auto &r = lay(fso)->states[s].rho[band];
  if (r.empty()) return 0;
  *out = r[0];
  return (s << 20 | band << 12) + 1;
}
uint32_t next_rho(FSOBJECT *fso, uint32_t *out, uint32_t position) {
  uint32_t p = position - 1, s = p >> 20, band = (p >> 12) & 0xFF, i = (p & 0xFFF) + 1;
  const auto &r = lay(fso)->states[s].rho[band];
  if (i >= r.size()) return 0;
  *out = r[i];
  return (s << 20 | band << 12 | i) + 1;
}
int32_t order_trans(FSOBJECT *fso) {
  for (ref_state &st : lay(fso)->states)
    std::stable_sort(st.trans.begin(), st.trans.end(),
                     [](const ref_trans &a, const ref_trans &b) { return a.labels < b.labels; });
  return 1;
}
int32_t direct_access(FSOBJECT *, int32_t) { return 0; }
int32_t consecutive_states(FSOBJECT *fso) { return lay(fso)->variant != ref_variant::scattered; }
int32_t assert_fso(FSOBJECT *) { return 1; }

void fill(FSOBJECT *fso) {
  fso->spaceDim = space_dim;
  fso->stateType = state_type;
  fso->setStateType = set_state_type;
  fso->setStateNumber = set_state_number;
  fso->firstTrans = first_trans;
  fso->nextTrans = next_trans;
  fso->sizeTransX = size_trans_x;
  fso->getTransX = get_trans_x;
  fso->freeTransX = free_trans_x;
  fso->firstTransX = first_trans_x;
  fso->nextTransX = next_trans_x;
  fso->firstTransLetX = first_trans_let_x;
  fso->nextTransLetX = next_trans_let_x;
  fso->labelsX = labels_x;
  fso->labelX = label_x;
  fso->arrStateX = arr_state_x;
  fso->chgArrStateX = chg_arr_state_x;
  fso->deleteFirstTransX = delete_first_trans_x;
  fso->deleteTransX = delete_trans_x;
  fso->chgLabelX = chg_label_x;
  fso->firstTransLet = first_trans_let;
  fso->nextTransLet = next_trans_let;
  fso->label = label;
  fso->labels = labels;
  fso->stateLabel = state_label;
  fso->arrState = arr_state;
  fso->vlabel = vlabel;
  fso->epsilon = epsilon;
  fso->interog = interog;
  fso->addState = add_state;
  fso->adjustStateSize = adjust_state_size;
  fso->addTrans = add_trans;
  fso->init_new_fso = init_new;
  fso->duplicate = duplicate;
  fso->deleteFirstTrans = delete_first_trans;
  fso->deleteTrans = delete_trans;
  fso->chgLabel = chg_label;
  fso->chgArrState = chg_arr_state;
  fso->getAlph = get_alph;
  fso->setAlph = set_alph;
  fso->write = write;
  fso->read = read;
  fso->clear = clear;
  fso->destroy = destroy;
  fso->rmO = rm_o;
  fso->freeSurface = free_surface;
  fso->props = props_of;
  fso->addRho = add_rho;
  fso->firstRho = first_rho;
  fso->nextRho = next_rho;
  fso->orderTrans = order_trans;
  fso->directAccess = direct_access;
  fso->consecutiveStates = consecutive_states;
  fso->assertFSO = assert_fso;
}

FSOBJECT *make(uint32_t bands, uint32_t type, ref_variant variant) {
  FSOBJECT *fso = init_fso();
  fill(fso);
  fso->type = type;
  auto *l = new ref_layout;
  l->bands = bands;
  l->prop = init_props(bands);
  l->alphs.assign(bands, nullptr);
  fso->fso_object = l;
  set_ref_variant(fso, variant);
  return fso;
}

template <uint32_t Code>
FSOBJECT *init_empty() {
  FSOBJECT *fso = init_fso();
  fill(fso);
  fso->type = Code;
  return fso;
}

template <uint32_t Code>
FSOBJECT *load_bare(FILE *stream) {
  FSOBJECT *fso = init_empty<Code>();
  if (!read(fso, stream)) {
    kx_free(fso);
    return nullptr;
  }
  return fso;
}

template <uint32_t Code>
FSOBJECT *init_shape(uint32_t room, uint32_t bands, ALPH_O *const *) {
  FSOBJECT *fso = make(bands, Code, ref_variant::full);
  adjust_state_size(fso, room);
  return fso;
}

template <uint32_t Code>
constexpr fso_layout_row row_of(const char *name, uint32_t shapes) {
  return {Code, name, init_empty<Code>, load_bare<Code>, shapes,
          shapes ? init_shape<Code> : nullptr, nullptr, nullptr, 0};
}

const fso_layout_row kRows[] = {
    row_of<REF_FSO_TYPE>("REF", FSO_SHAPE_NONE),
};

}  // namespace

void install_ref_layouts() {
  for (const fso_layout_row &row : kRows) add_fso_layout(&row);
}

void uninstall_ref_layouts() {
  for (const fso_layout_row &row : kRows) remove_fso_layout(row.type);
}

FSOBJECT *new_ref_fso(uint32_t bands, std::initializer_list<ALPH_O *> alphs, ref_variant variant,
                      uint32_t type) {
  FSOBJECT *fso = make(bands, type, variant);
  uint32_t b = 0;
  for (ALPH_O *a : alphs) fso->setAlph(fso, b++, a);
  return fso;
}

void set_ref_variant(FSOBJECT *fso, ref_variant variant) {
  lay(fso)->variant = variant;
  fill(fso);
  if (variant == ref_variant::old_only) {
    fso->sizeTransX = nullptr;
    fso->getTransX = nullptr;
    fso->freeTransX = nullptr;
    fso->firstTransX = nullptr;
    fso->nextTransX = nullptr;
    fso->firstTransLetX = nullptr;
    fso->nextTransLetX = nullptr;
    fso->labelsX = nullptr;
    fso->labelX = nullptr;
    fso->arrStateX = nullptr;
    fso->chgArrStateX = nullptr;
    fso->deleteFirstTransX = nullptr;
    fso->deleteTransX = nullptr;
    fso->chgLabelX = nullptr;
  } else if (variant == ref_variant::extended_only) {
    fso->firstTrans = nullptr;
    fso->nextTrans = nullptr;
    fso->firstTransLet = nullptr;
    fso->nextTransLet = nullptr;
    fso->label = nullptr;
    fso->labels = nullptr;
    fso->arrState = nullptr;
    fso->vlabel = nullptr;
    fso->deleteFirstTrans = nullptr;
    fso->deleteTrans = nullptr;
    fso->chgLabel = nullptr;
    fso->chgArrState = nullptr;
  }
}

void add_char_transitions(FSOBJECT *fso, const std::string &triples) {
  std::istringstream in(triples);
  std::string t;
  while (in >> t) {
    size_t letter_at = t.find_first_not_of("0123456789");
    uint32_t from = static_cast<uint32_t>(std::stoul(t.substr(0, letter_at)));
    uint32_t label = static_cast<unsigned char>(t[letter_at]);
    uint32_t to = static_cast<uint32_t>(std::stoul(t.substr(letter_at + 1)));
    while (fso->nb_states <= std::max(from, to)) fso->addState(fso);
    fso->addTrans(fso, from, &label, to);
  }
}

}  // namespace fst_test
