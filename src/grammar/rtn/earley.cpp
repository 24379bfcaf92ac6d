// Earley passes over word lattices, shared by the AT_L44 entry points and
// the generic ones: the network is read into tables once (earley_view), the
// input, chart and result automata are walked through their slots.
#include "grammar/rtn/earley.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "fst/det_fsobject.h"
#include "fst/fso_from_model.h"
#include "fst/npath_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/rtn/earley_pass.h"
#include "grammar/rtn/rtn.h"

using namespace rtn_detail;

namespace {

int32_t trace_l44 = 0;  // this file's entry points over AT_L44
int32_t trace_new = 0;  // the generic entry points

}  // namespace

void set_trace_earley_rtn_new(int32_t flag) { trace_new = flag; }

// ---------------------------------------------------------------------------
// Tables of list heads

l3_tab *init_l3_tab(uint32_t n) {
  l3_tab *t = static_cast<l3_tab *>(kx_alloc0(sizeof(l3_tab)));
  if (t == nullptr) return nullptr;
  t->heads = static_cast<bp_earley **>(kx_alloc0(sizeof(bp_earley *) * (n ? n : 1)));
  t->capacity = t->heads ? n : 0;
  return t;
}

void free_l3_tab(l3_tab *t) {
  if (t == nullptr) return;
  kx_free(t->heads);
  kx_free(t);
}

void l3_tab_inc_size(l3_tab *t, uint32_t k) {
  bp_earley **fresh = static_cast<bp_earley **>(kx_alloc0(sizeof(bp_earley *) * (t->capacity + k)));
  if (fresh == nullptr) return;
  if (t->capacity) memcpy(fresh, t->heads, sizeof(bp_earley *) * t->capacity);
  kx_free(t->heads);
  t->heads = fresh;
  t->capacity += k;
}

int32_t clear_l3_tab(l3_tab *t) {
  for (uint32_t i = 0; i < t->count; ++i) t->heads[i] = nullptr;
  t->count = 0;
  return 0;
}

l3_tab_tab *init_l3_tab_tab(uint32_t rows, uint32_t cells) {
  l3_tab_tab *t = static_cast<l3_tab_tab *>(kx_alloc0(sizeof(l3_tab_tab)));
  if (t == nullptr) return nullptr;
  if (rows == 0) rows = 1;
  t->row = static_cast<bp_earley ***>(kx_alloc0(sizeof(bp_earley **) * rows));
  bp_earley **base = static_cast<bp_earley **>(kx_alloc0(sizeof(bp_earley *) * (cells ? cells : 1)));
  t->row_capacity = rows;
  t->cell_capacity = cells ? cells : 1;
  t->row[0] = base;
  return t;
}

void free_l3_tab_tab(l3_tab_tab *t) {
  if (t == nullptr) return;
  kx_free(t->row[0]);
  kx_free(t->row);
  kx_free(t);
}

void adjust_size_l3_tab_tab(l3_tab_tab *t, uint32_t r, uint32_t c) {
  if (t->row_capacity < r) {
    uint32_t n = static_cast<uint32_t>(r * 1.5 + 100);
    bp_earley ***fresh = static_cast<bp_earley ***>(kx_alloc0(sizeof(bp_earley **) * n));
    if (fresh == nullptr) return;
    memcpy(fresh, t->row, sizeof(bp_earley **) * t->row_capacity);
    kx_free(t->row);
    t->row = fresh;
    t->row_capacity = n;
  }
  if (t->cell_capacity < c) {
    uint32_t n = static_cast<uint32_t>(c * 1.5 + 100);
    bp_earley **fresh = static_cast<bp_earley **>(kx_alloc0(sizeof(bp_earley *) * n));
    if (fresh == nullptr) return;
    bp_earley **old = t->row[0];
    memcpy(fresh, old, sizeof(bp_earley *) * t->used);
    for (uint32_t i = 1; i < t->rows; ++i) t->row[i] = fresh + (t->row[i] - old);
    t->row[0] = fresh;
    kx_free(old);
    t->cell_capacity = n;
  }
}

int32_t clear_l3_tab_tab(l3_tab_tab *t) {
  for (uint32_t i = 0; i < t->used; ++i) t->row[0][i] = nullptr;
  t->rows = 0;
  t->used = 0;
  return 0;
}

int32_t check_l3_tab_tab(l3_tab_tab *t) {
  for (uint32_t i = 1; i < t->rows; ++i)
    if (t->row[i] < t->row[0] || t->row[i] > t->row[0] + t->used) pup_exeption(1, "check_l3_tab_tab: row outside the cells\n");
  return 1;
}

// ---------------------------------------------------------------------------
// The engine

earley_parse_dag_rtn_l44_engine *init_earley_parse_dag_rtn_l44_engine(ALPH_O *alph) {
  auto *e = static_cast<earley_parse_dag_rtn_l44_engine *>(kx_alloc0(sizeof(earley_parse_dag_rtn_l44_engine)));
  if (e == nullptr) return nullptr;
  e->forward = init_at_l44(10);
  if (alph != nullptr) set_alph_o_at_l44(e->forward, alph);
  e->forward_fso = at_l44_to_fsobject(e->forward);
  e->item_capacity = e->set_capacity = 1000;
  e->item_buffer = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * e->item_capacity));
  e->set_buffer = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * e->set_capacity));
  e->rows = init_l3_tab_tab(1000, 10000);
  e->scratch = init_l3_tab(1000);
  e->region = init_plmr(10000);
  e->work = init_lset(10, 10);
  e->sets = init_lset(10, 10);
  e->view = new earley_view;
  return e;
}

void free_earley_parse_dag_rtn_l44_engine(earley_parse_dag_rtn_l44_engine *e) {
  if (e == nullptr) return;
  rm_fsobject(e->forward_fso);  // the view's holding; the automaton goes with it
  kx_free(e->item_buffer);
  kx_free(e->set_buffer);
  free_l3_tab_tab(e->rows);
  free_l3_tab(e->scratch);
  free_plmr(e->region);
  free_lset(e->work);
  free_lset(e->sets);
  delete e->view;
  kx_free(e);
}

void clear_earley_parse_dag_rtn_l44_engine(earley_parse_dag_rtn_l44_engine *e) {
  clear_at_l44(e->forward);
  clear_l3_tab_tab(e->rows);
  clear_l3_tab(e->scratch);
  clear_lset(e->work);
  clear_lset(e->sets);
  clear_plmr(e->region);
}

uint32_t pack_eei(int32_t **buffer, uint32_t *capacity, lset *set) {
  uint32_t n = 0;
  auto put = [&](int32_t v) {
    if (n >= *capacity) {
      uint32_t grown = *capacity * 2 + 16;
      int32_t *fresh = static_cast<int32_t *>(kx_realloc(*buffer, sizeof(int32_t) * grown));
      if (fresh == nullptr) return false;
      *buffer = fresh;
      *capacity = grown;
    }
    (*buffer)[n++] = v;
    return true;
  };
  for (uint32_t id = 0; id < set->nb_seqs; ++id)
    for (const int32_t *p = elt_lset(set, id); *p != static_cast<int32_t>(END); ++p)
      if (!put(*p)) return n;
  put(static_cast<int32_t>(END));
  return n;
}

void aff_earley_parse_state(FILE *stream, const int32_t *packed, bp_earley *const *heads, ALPH_O *alph,
                            int32_t self) {
  for (uint32_t k = 0; packed[k * ITEM] != static_cast<int32_t>(END); ++k) {
    const int32_t *it = packed + k * ITEM;
    // Names are read into a bounded buffer, as the listing always did.
    std::string name = text_of(alph, static_cast<uint32_t>(it[0])).substr(0, 999);
    if (it[2] == self)
      fprintf(stream, "[%s,%d, SELF,%d] ", name.c_str(), it[1], it[3]);
    else
      fprintf(stream, "[%s,%d,%d,%d] ", name.c_str(), it[1], it[2], it[3]);
    if (heads != nullptr)
      for (const bp_earley *b = heads[k]; b; b = b->next) {
        fputs(b->kind == BP_PREDICTED ? "(p" : b->kind == BP_COMPLETED ? "(c" : "(s", stream);
        if (static_cast<uint32_t>(b->set) == SELF)
          fprintf(stream, ",self,%d)", b->item);
        else
          fprintf(stream, ",%d,%d)", b->set, b->item);
      }
    fputs("\n", stream);
  }
}

uint32_t add_dollar_for_parse_fso(FSOBJECT *aut, uint32_t end) {
  uint32_t e = aut->nb_states;
  aut->addState(aut);
  for (uint32_t s = 0; s < e; ++s) {
    if (aut->stateType(aut, s) == 0) continue;
    aut->setStateType(aut, s, 0);
    aut->addTrans(aut, s, &end, e);
  }
  aut->setStateType(aut, e, 5);
  return aut->nb_states;
}

uint32_t add_dollar_for_parse(AT_L44 *aut, uint32_t end) {
  FSOBJECT *view = at_l44_to_fsobject(aut);
  ++view->ref_count;  // the wrapper goes, the automaton stays
  uint32_t n = add_dollar_for_parse_fso(view, end);
  free_fso_surface(&view);
  return n;
}

uint32_t add_root_rule_rtn_l44(rtn *net, const char *name, const char *end) {
  return add_root_rule_rtn(net, name, end);
}

// ---------------------------------------------------------------------------
// Forward pass

namespace {

void ensure_states(FSOBJECT *fso, uint32_t n) {
  while (fso->nb_states < n)
    if (fso->addState(fso) == 0) break;
}

bool final_in(FSOBJECT *in, uint32_t s) { return in->stateType(in, s) != 0; }

uint32_t forward_core(FSOBJECT *f, FSOBJECT *in, rtn *net, earley_parse_dag_rtn_l44_engine *e,
                      int32_t add_end, dl_tab *out, bool trace) {
  f->clear(f);
  ALPH_O *alph = in->getAlph(in, 0);
  if (f->getAlph(f, 0) != alph && f->setAlph != nullptr) f->setAlph(f, 0, alph);
  if (add_end) add_dollar_for_parse_fso(in, add_text(alph, "$"));
  if (!e->view->fits(net)) e->view->load(net);
  const earley_view &v = *e->view;
  pass ps{e, v, net};
  uint32_t root = static_cast<uint32_t>(net->root);
  uint32_t q1 = v.entry_of(root);
  if (q1 == ABSENT || in->nb_states == 0) return ABSENT;

  l3_tab_tab *rows = e->rows;
  auto move_heads = [&](uint32_t t) {
    uint32_t n = e->work->nb_seqs;
    adjust_size_l3_tab_tab(rows, t + 1, rows->used + n);
    rows->row[t] = rows->row[0] + rows->used;
    for (uint32_t i = 0; i < n; ++i) rows->row[t][i] = i < e->scratch->count ? e->scratch->heads[i] : nullptr;
    rows->used += n;
    rows->rows = t + 1;
    clear_l3_tab(e->scratch);
  };

  clear_lset(e->work);
  ps.add(root, q1, 0, 0);
  ps.close();
  bool fresh = false;
  uint32_t first = ps.store(&fresh);
  move_heads(first);
  clear_lset(e->work);

  uint32_t accept = ABSENT;
  std::vector<int32_t> current;
  cursor input(in);
  for (uint32_t s = 0; s < e->sets->nb_seqs; ++s) {
    current.clear();
    for (const int32_t *p = elt_lset(e->sets, s); *p != static_cast<int32_t>(END); ++p) current.push_back(*p);
    current.push_back(static_cast<int32_t>(END));
    ensure_states(f, s + 1);
    if (trace) {
      fprintf(stderr, "---------  STATE S%d ------------\n", static_cast<int>(s));
      aff_earley_parse_state(stderr, current.data(), rows->row[s], alph, static_cast<int32_t>(SELF));
    }
    uint32_t items = static_cast<uint32_t>(current.size() / ITEM);
    for (uint32_t k = 0; k < items; ++k) {
      uint32_t h = static_cast<uint32_t>(current[k * ITEM]), q = static_cast<uint32_t>(current[k * ITEM + 1]);
      uint32_t o = static_cast<uint32_t>(current[k * ITEM + 2]), at = static_cast<uint32_t>(current[k * ITEM + 3]);
      if (final_in(in, at) && h == root && v.final_state[q] && o == 0) accept = s;
      std::vector<std::pair<uint32_t, uint32_t>> moves;
      input.each(at, [&](uint32_t x, uint32_t to) {
        moves.emplace_back(x, to);
        return true;
      });
      for (auto [x, to] : moves) {
        auto [lo, hi] = v.with_label(q, x);
        uint32_t q2 = lo != hi ? v.target[*lo] : v.wildcard[q];
        if (q2 == ABSENT) continue;
        clear_lset(e->work);
        ps.add(h, q2, o == SELF ? s : o, to);
        ps.push(0, BP_SCANNED, static_cast<int32_t>(s), static_cast<int32_t>(k));
        ps.close();
        uint32_t t = ps.store(&fresh);
        if (t == ABSENT) break;
        if (fresh) {
          move_heads(t);
        } else {
          clear_l3_tab(e->scratch);
          auto *b = static_cast<bp_earley *>(plmr_alloc(e->region, sizeof(bp_earley)));
          if (b != nullptr) {
            *b = {BP_SCANNED, static_cast<int32_t>(s), static_cast<int32_t>(k), rows->row[t][0]};
            rows->row[t][0] = b;
          }
        }
        clear_lset(e->work);
        ensure_states(f, t + 1);
        f->addTrans(f, s, &x, t);
      }
    }
    if (out != nullptr) set_at_dl_tab(out, s, current.size() > 1 ? current[3] : 0);
  }
  ensure_states(f, e->sets->nb_seqs);
  if (trace) {
    fprintf(stderr, "----------- RESULT OF FORWARD -----------\n");
    for (uint32_t s = 0; s < e->sets->nb_seqs; ++s) {
      fprintf(stderr, "---------  STATE S%d ------------\n", static_cast<int>(s));
      aff_earley_parse_state(stderr, elt_lset(e->sets, s), rows->row[s], alph, static_cast<int32_t>(SELF));
    }
    if (f->type == FSO_TYPE_AT_L44)
      display_at_l44(stderr, static_cast<AT_L44 *>(f->fso_object), 1);
  }
  return accept;
}

// ---------------------------------------------------------------------------
// Backward pass

void backward_core(FSOBJECT *p, FSOBJECT *f, rtn *net, uint32_t accept, earley_parse_dag_rtn_l44_engine *e,
                   dl_tab *out, bool trace) {
  p->clear(p);
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  if (p->getAlph(p, 0) != alph && p->setAlph != nullptr) p->setAlph(p, 0, alph);
  if (accept == ABSENT) return;
  lset *w = e->work;
  clear_lset(w);
  // A configuration is (set, item, calls): the calls the walk is inside,
  // outermost first, each as its network and the item its completion
  // advanced (set and item). Going back out of a call at its prediction,
  // only an item whose advance over the network gives that item can have
  // predicted it: keying a call by its network's name alone let any item of
  // that name wait on it, inventing bracketings when a rule calls one
  // network twice.
  std::vector<int32_t> config = {static_cast<int32_t>(accept), 0, static_cast<int32_t>(END)};
  in_add_lset(w, config.data());
  uint32_t start = ABSENT;
  l3_tab_tab *rows = e->rows;
  if (!e->view->fits(net)) e->view->load(net);
  const earley_view &v = *e->view;
  auto item_of = [&](uint32_t set, uint32_t item) { return elt_lset(e->sets, set) + item * ITEM; };
  auto origin_of = [&](uint32_t set, uint32_t item) {
    uint32_t o = static_cast<uint32_t>(item_of(set, item)[2]);
    return o == SELF ? set : o;
  };
  // Whether item (s2, k2), advanced over network x, gives item (sc, kc).
  auto advances_to = [&](uint32_t s2, uint32_t k2, uint32_t x, uint32_t sc, uint32_t kc) {
    const int32_t *waiting = item_of(s2, k2), *advanced = item_of(sc, kc);
    if (waiting[0] != advanced[0] || origin_of(s2, k2) != origin_of(sc, kc)) return false;
    auto [first, last] = v.with_label(static_cast<uint32_t>(waiting[1]), x);
    for (auto t = first; t != last; ++t)
      if (v.target[*t] == static_cast<uint32_t>(advanced[1])) return true;
    return false;
  };
  constexpr size_t CALL = 3;  // network, set and item of the advanced item
  std::vector<int32_t> probe;
  auto key_of = [&](uint32_t set, uint32_t item, const int32_t *stack, size_t length) {
    probe.assign({static_cast<int32_t>(set), static_cast<int32_t>(item)});
    probe.insert(probe.end(), stack, stack + length);
    probe.push_back(static_cast<int32_t>(END));
    return probe.data();
  };
  auto insert = [&](uint32_t set, uint32_t item, const int32_t *stack, size_t length) {
    uint32_t id = in_add_lset(w, key_of(set, item, stack, length));
    if (id != ABSENT) ensure_states(p, id + 1);
    return id;
  };
  auto bracket = [&](uint32_t symbol, uint32_t network) { return symbol == ABSENT ? network : symbol; };
  // The calls open at each configuration, as the walk that first made it saw
  // them: (network, chart state where the call ends, its origin), a linked
  // stack of nodes. A network reaching itself without reading (S = A, A = S;
  // X = X E with E empty) would push the same call forever, each time onto
  // a new, longer stack: a completion opening a call already open is not
  // followed. Without such cycles no walk repeats a call, so nothing changes.
  struct call { uint32_t network, end; int32_t origin; uint32_t below; };
  std::vector<call> calls;
  std::vector<uint32_t> open_calls = {ABSENT};  // per configuration, its top node
  auto note = [&](uint32_t id, uint32_t node) {
    if (id == ABSENT || id < open_calls.size()) return;
    open_calls.resize(id + 1, ABSENT);
    open_calls[id] = node;
  };
  auto is_open = [&](uint32_t node, uint32_t network, uint32_t end, int32_t origin) {
    for (; node != ABSENT; node = calls[node].below)
      if (calls[node].network == network && calls[node].end == end && calls[node].origin == origin) return true;
    return false;
  };
  // Back pointers already followed from the configuration: one recorded
  // twice (an item predicting a network over two transitions, two waiting
  // items advancing to one) is one way back, not two parses.
  std::vector<std::array<int32_t, 3>> followed;
  std::vector<int32_t> stack, pushed;
  cursor chart(f);
  for (uint32_t c = 0; c < w->nb_seqs; ++c) {
    const int32_t *key = elt_lset(w, c);
    uint32_t s = static_cast<uint32_t>(key[0]), k = static_cast<uint32_t>(key[1]);
    stack.clear();
    for (const int32_t *x = key + 2; *x != static_cast<int32_t>(END); ++x) stack.push_back(*x);
    ensure_states(p, c + 1);
    if (trace) {
      fprintf(stderr, "%d,%d,(%d,%d)", static_cast<int>(c), static_cast<int>(w->nb_seqs), static_cast<int>(s),
              static_cast<int>(k));
      fprintf(stderr, "%s ", text_of(alph, static_cast<uint32_t>(net->root)).c_str());
      for (size_t i = 0; i + CALL <= stack.size(); i += CALL)
        fprintf(stderr, "%s ", text_of(alph, static_cast<uint32_t>(stack[i])).c_str());
      fprintf(stderr, "\n");
    }
    if (s == 0 && k == 0) {
      start = c;
      continue;
    }
    const uint32_t node = c < open_calls.size() ? open_calls[c] : ABSENT;
    followed.clear();
    for (const bp_earley *b = rows->row[s][k]; b; b = b->next) {
      uint32_t s2 = static_cast<uint32_t>(b->set) == SELF ? s : static_cast<uint32_t>(b->set);
      uint32_t k2 = static_cast<uint32_t>(b->item);
      const std::array<int32_t, 3> pointer = {b->kind, static_cast<int32_t>(s2), static_cast<int32_t>(k2)};
      if (std::find(followed.begin(), followed.end(), pointer) != followed.end()) continue;
      followed.push_back(pointer);
      if (b->kind == BP_SCANNED) {
        uint32_t pred = insert(s2, k2, stack.data(), stack.size());
        note(pred, node);
        if (pred == ABSENT) continue;
        if (c == 0) {
          p->setStateType(p, pred, 5);
          continue;
        }
        std::vector<uint32_t> labels;
        chart.each(s2, [&](uint32_t x, uint32_t to) {
          if (to == s && std::find(labels.begin(), labels.end(), x) == labels.end()) labels.push_back(x);
          return true;
        });
        for (uint32_t x : labels) p->addTrans(p, pred, &x, c);
      } else if (b->kind == BP_COMPLETED) {
        uint32_t x = static_cast<uint32_t>(item_of(s2, k2)[0]);
        const int32_t origin = item_of(s2, k2)[2];
        pushed = stack;
        pushed.insert(pushed.end(), {static_cast<int32_t>(x), static_cast<int32_t>(s), static_cast<int32_t>(k)});
        uint32_t pred = in_lset(w, key_of(s2, k2, pushed.data(), pushed.size()));
        if (pred == ABSENT) {
          if (is_open(node, x, s2, origin)) continue;
          pred = insert(s2, k2, pushed.data(), pushed.size());
          if (pred != ABSENT) {
            calls.push_back({x, s2, origin, node});
            note(pred, static_cast<uint32_t>(calls.size() - 1));
          }
        }
        uint32_t label = bracket(close_symbol_rtn(net, x), x);
        if (pred != ABSENT) p->addTrans(p, pred, &label, c);
      } else if (stack.size() >= CALL) {
        // Out of the innermost call, back to an item that waited on it: one
        // whose advance over the network is the item the completion made.
        const int32_t *top = stack.data() + stack.size() - CALL;
        uint32_t x = static_cast<uint32_t>(top[0]);
        if (!advances_to(s2, k2, x, static_cast<uint32_t>(top[1]), static_cast<uint32_t>(top[2]))) continue;
        uint32_t pred = insert(s2, k2, stack.data(), stack.size() - CALL);
        note(pred, node != ABSENT ? calls[node].below : ABSENT);
        uint32_t label = bracket(open_symbol_rtn(net, x), x);
        if (pred != ABSENT) p->addTrans(p, pred, &label, c);
      }
    }
  }
  uint32_t n = w->nb_seqs;
  ensure_states(p, n);
  if (out != nullptr)
    for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(out, i, elt_lset(w, i)[0]);
  if (start == ABSENT || start == 0) return;
  // The start configuration becomes state 0: its transitions move there, and
  // it stays behind as a final state without transitions.
  struct move { uint32_t from, label, to; };
  std::vector<move> moves;
  std::vector<int32_t> types(n);
  {
    cursor all(p);
    for (uint32_t s = 0; s < n; ++s) {
      types[s] = p->stateType(p, s);
      all.each(s, [&](uint32_t x, uint32_t to) {
        moves.push_back({s == start ? 0 : s, x, to == 0 ? start : to});
        return true;
      });
    }
  }
  types[start] = 5;
  p->clear(p);
  ensure_states(p, n);
  for (uint32_t s = 0; s < n; ++s)
    if (types[s]) p->setStateType(p, s, types[s]);
  for (const move &m : moves) p->addTrans(p, m.from, &m.label, m.to);
  if (out != nullptr) set_at_dl_tab(out, 0, 0);
}

// A one-band view of an AT_L44 whose wrapper alone is released.
struct l44_view {
  FSOBJECT *fso;
  explicit l44_view(AT_L44 *aut) : fso(at_l44_to_fsobject(aut)) { ++fso->ref_count; }
  ~l44_view() { free_fso_surface(&fso); }
  l44_view(const l44_view &) = delete;
  l44_view &operator=(const l44_view &) = delete;
};

// A network that reaches itself through empty or single calls gives a
// result with cycles, that is infinitely many parses, which the path walkers
// would list forever: such a result lists the parses passing no result state
// twice. Calls line(text) for each; the number of paths.
template <class F> int32_t list_simple_paths(FSOBJECT *fso, F line) {
  struct sink {
    FSOBJECT *fso;
    F *line;
    d_string *one, *work;
    int32_t count;
  } k{fso, &line, init_d_string(100), init_d_string(100), 0};
  fst_paths::each_simple_path(
      fso, 0,
      [](void *data, const std::vector<std::vector<uint32_t>> &labels, uint32_t length) {
        auto *s = static_cast<sink *>(data);
        fst_paths::path_text(s->one, s->work, s->fso, length, labels, ":", "/", true);
        (*s->line)(std::string(get_buff_d_string(s->one)));
        ++s->count;
      },
      &k);
  free_d_string(k.one);
  free_d_string(k.work);
  return k.count;
}

// The paths of a parse result on standard output, a line each.
void print_paths(FSOBJECT *fso) {
  if (fso->nb_states > 0 && fst_paths::reaches_cycle(fso, 0))
    list_simple_paths(fso, [](const std::string &line) { printf("%s\n", line.c_str()); });
  else
    lst_paths_fso(stdout, fso);
}

// Input of one line: labels between runs of sep, added to the alphabet.
void line_input(AT_L44 *in, const std::string &line, char sep, ALPH_O *alph) {
  set_alph_o_at_l44(in, alph);
  std::vector<char> buffer(line.size() + 2);
  line_to_at_l44(in, line.c_str(), sep, buffer.data());
}

bool read_line(FILE *stream, std::string &line) {
  line.clear();
  int ch;
  while ((ch = fgetc(stream)) != EOF) {
    if (ch == '\n') return true;
    line.push_back(static_cast<char>(ch));
  }
  return !line.empty();
}

void strip_cr(std::string &line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

void closure_forward_parse_rtn(earley_parse_dag_rtn_l44_engine *engine, rtn *net) {
  if (!engine->view->fits(net)) engine->view->load(net);
  pass ps{engine, *engine->view, net};
  ps.close();
}

void closure_forward_flatten_rtn(earley_parse_dag_rtn_l44_engine *engine, rtn *net) {
  if (!engine->view->fits(net)) engine->view->load(net);
  pass ps{engine, *engine->view, net, false};
  ps.close();
}

// ---------------------------------------------------------------------------
// AT_L44 entry points

uint32_t forward_parse_rtn_l44(AT_L44 *f, AT_L44 *in, rtn *net, earley_parse_dag_rtn_l44_engine *engine,
                               uint32_t *accept, int32_t add_end) {
  l44_view fv(f), iv(in);
  uint32_t a = forward_core(fv.fso, iv.fso, net, engine, add_end, nullptr, trace_l44 != 0);
  if (accept) *accept = a;
  return a;
}

void backward_parse_rtn_l44(AT_L44 *p, AT_L44 *f, rtn *net, uint32_t accept,
                            earley_parse_dag_rtn_l44_engine *engine) {
  l44_view pv(p), fv(f);
  backward_core(pv.fso, fv.fso, net, accept, engine, nullptr, trace_l44 != 0);
}

void earley_parse_dag_rtn_l44_buff(AT_L44 *p, AT_L44 *in, rtn *net, earley_parse_dag_rtn_l44_engine *engine,
                                   int32_t add_end) {
  clear_earley_parse_dag_rtn_l44_engine(engine);
  uint32_t accept = forward_parse_rtn_l44(engine->forward, in, net, engine, nullptr, add_end);
  if (accept != ABSENT)
    backward_parse_rtn_l44(p, engine->forward, net, accept, engine);
  else {
    clear_at_l44(p);
    set_alph_o_at_l44(p, net->fso->getAlph(net->fso, 0));
  }
  clear_earley_parse_dag_rtn_l44_engine(engine);
}

AT_L44 *earley_parse_dag_rtn_l44(AT_L44 *in, rtn *net) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  AT_L44 *p = init_at_l44(1000);
  set_alph_o_at_l44(p, alph);
  earley_parse_dag_rtn_l44_engine *engine = init_earley_parse_dag_rtn_l44_engine(alph);
  earley_parse_dag_rtn_l44_buff(p, in, net, engine, 1);
  free_earley_parse_dag_rtn_l44_engine(engine);
  return p;
}

uint32_t to_pdt_seed_num(AT_L44 *aut, uint32_t open, uint32_t close, uint32_t open2, uint32_t close2) {
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t n = aut->state[s].first; n; n = node_at_l44_of(aut, n)->next) {
      node_at_l44 *node = node_at_l44_of(aut, n);
      if (s == 0 && node->label == open)
        set_label_at_l44(aut, n, open2);
      else if (node->label == close && aut->state[node->arrival].type != 0)
        set_label_at_l44(aut, n, close2);
    }
  order_transitions_at_l44(aut);
  return aut->nb_states;
}

uint32_t to_pdt_seed(AT_L44 *aut, const char *open, const char *close, const char *open2, const char *close2) {
  ALPH_O *alph = aut->alph;
  uint32_t o = find_text(alph, open), c = find_text(alph, close);
  uint32_t o2 = add_text(alph, open2), c2 = add_text(alph, close2);
  to_pdt_seed_num(aut, o, c, o2, c2);
  return c2;
}

int32_t parse_string_rtn_l44(d_string *out, const char *text, rtn *net) {
  return parse_string_rtn(out, text, net);
}

void earley_parse_file_rtn_l44(void *, FILE *stream, rtn *net, char sep, int32_t relabel) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  earley_parse_dag_rtn_l44_engine *engine = init_earley_parse_dag_rtn_l44_engine(alph);
  AT_L44 *in = init_at_l44(100), *p = init_at_l44(1000);
  set_alph_o_at_l44(p, alph);
  std::string line;
  while (read_line(stream, line)) {
    strip_cr(line);
    line_input(in, line, sep, alph);
    add_dollar_for_parse(in, add_text(alph, "$"));
    earley_parse_dag_rtn_l44_buff(p, in, net, engine, 0);
    if (relabel && p->nb_states > 0) to_pdt_seed(p, "{P", "P}", "[P", "P]");
    {
      l44_view pv(p);
      print_paths(pv.fso);
    }
  }
  rm_at_l44(in, 0);
  rm_at_l44(p, 0);
  free_earley_parse_dag_rtn_l44_engine(engine);
}

void set_trace_earley_rtn(int32_t flag) {
  trace_l44 = flag;
  set_trace_earley_rtn_new(flag);
  extern void set_trace_flatten_rtn(int32_t);
  set_trace_flatten_rtn(flag);
}

// ---------------------------------------------------------------------------
// Generic entry points

uint32_t forward_parse_rtn(FSOBJECT *chart, FSOBJECT *in, rtn *net, earley_parse_dag_rtn_l44_engine *engine,
                           uint32_t *accept, int32_t add_end, dl_tab *out) {
  uint32_t a = forward_core(chart, in, net, engine, add_end, out, trace_new != 0);
  if (accept) *accept = a;
  return a;
}

void backward_parse_rtn(FSOBJECT *result, FSOBJECT *chart, rtn *net, uint32_t accept,
                        earley_parse_dag_rtn_l44_engine *engine, dl_tab *out) {
  backward_core(result, chart, net, accept, engine, out, trace_new != 0);
}

void earley_parse_dag_rtn_buff(FSOBJECT *result, FSOBJECT *in, rtn *net, earley_parse_dag_rtn_l44_engine *engine,
                               int32_t add_end, dl_tab *out) {
  clear_earley_parse_dag_rtn_l44_engine(engine);
  dl_tab *forward_out = out != nullptr ? init_dl_tab(16) : nullptr;
  uint32_t accept = forward_parse_rtn(engine->forward_fso, in, net, engine, nullptr, add_end, forward_out);
  backward_parse_rtn(result, engine->forward_fso, net, accept, engine, out);
  if (out != nullptr) {
    // Chart states to the input states they stand for.
    for (uint32_t i = 0; i < result->nb_states; ++i)
      set_at_dl_tab(out, i, get_at_dl_tab(forward_out, static_cast<uint32_t>(get_at_dl_tab(out, i))));
    free_dl_tab(forward_out);
  }
  clear_earley_parse_dag_rtn_l44_engine(engine);
}

FSOBJECT *earley_parse_dag_rtn(FSOBJECT *in, rtn *net, dl_tab *out) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  FSOBJECT *result = init_fso_from_fso_model(net->fso, 1);
  if (result == nullptr) return nullptr;
  earley_parse_dag_rtn_l44_engine *engine = init_earley_parse_dag_rtn_l44_engine(alph);
  earley_parse_dag_rtn_buff(result, in, net, engine, 1, out);
  free_earley_parse_dag_rtn_l44_engine(engine);
  return result;
}

namespace {

// Parses one line of text into p; the number of states of the result.
uint32_t parse_line(FSOBJECT *p, const std::string &line, char sep, rtn *net,
                    earley_parse_dag_rtn_l44_engine *engine, AT_L44 *in) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  line_input(in, line, sep, alph);
  add_dollar_for_parse(in, add_text(alph, "$"));
  l44_view iv(in);
  earley_parse_dag_rtn_buff(p, iv.fso, net, engine, 0, nullptr);
  return p->nb_states;
}

}  // namespace

int32_t parse_string_rtn(d_string *out, const char *text, rtn *net) {
  clear_d_string(out);
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  earley_parse_dag_rtn_l44_engine *engine = init_earley_parse_dag_rtn_l44_engine(alph);
  AT_L44 *in = init_at_l44(100), *p = init_at_l44(1000);
  set_alph_o_at_l44(p, alph);
  int32_t count = 0;
  {
    l44_view pv(p);
    if (parse_line(pv.fso, text, ' ', net, engine, in) > 0 && fst_paths::reaches_cycle(pv.fso, 0)) {
      bool first = true;
      count = list_simple_paths(pv.fso, [out, &first](const std::string &line) {
        if (!first) d_string_add_char(out, '\n');
        first = false;
        strcat_d_string(out, line.c_str());
      });
    } else if (pv.fso->nb_states > 0) {
      npath_fso *path = init_npath_fso(100, pv.fso);
      d_string *one = init_d_string(100), *work = init_d_string(1001);
      for (uint32_t r = first_npath_fso(path, pv.fso, 0); r != ABSENT; r = next_npath_fso(path, pv.fso)) {
        dsprint_npath_fso(one, work, path, pv.fso, ":", "/");
        if (count++) d_string_add_char(out, '\n');
        strcat_d_string(out, get_buff_d_string(one));
      }
      free_d_string(one);
      free_d_string(work);
      rm_npath_fso(path, 0);
    }
  }
  rm_at_l44(in, 0);
  rm_at_l44(p, 0);
  free_earley_parse_dag_rtn_l44_engine(engine);
  return count;
}

void earley_parse_file_rtn(void *, FILE *stream, rtn *net, char sep, int32_t relabel) {
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  earley_parse_dag_rtn_l44_engine *engine = init_earley_parse_dag_rtn_l44_engine(alph);
  AT_L44 *in = init_at_l44(100), *p = init_at_l44(1000);
  set_alph_o_at_l44(p, alph);
  std::string line;
  {
    l44_view pv(p);
    while (read_line(stream, line)) {
      strip_cr(line);
      if (parse_line(pv.fso, line, sep, net, engine, in) == 0) {
        fputs("NO PARSE.\n", stdout);
        continue;
      }
      if (relabel) {
        to_pdt_seed(p, "{P", "P}", "[P", "P]");
        if (p->nb_states == 0) {
          fputs("NO PARSE.\n", stdout);
          continue;
        }
      }
      FSOBJECT *det = det_fsobject(nullptr, pv.fso, 0);
      if (det != nullptr) {
        print_paths(det);
        rm_fsobject(det);
      }
    }
  }
  rm_at_l44(in, 0);
  rm_at_l44(p, 0);
  free_earley_parse_dag_rtn_l44_engine(engine);
}
