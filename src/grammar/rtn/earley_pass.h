// The closure of an item set, shared by the Earley passes and flattening:
// predictions and completions over the engine's work set, each new item's
// back pointers on the engine's scratch heads.
#pragma once

#include <unordered_map>
#include <vector>

#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/earley_view.h"

namespace rtn_detail {

constexpr int32_t ITEM = 4;  // values of one item: network, state, origin, input state

struct pass {
  earley_parse_dag_rtn_l44_engine *e;
  const earley_view &v;
  const rtn *net;
  bool record = true;  // back pointers are kept (parsing), or not (flattening)

  void push(uint32_t index, int32_t kind, int32_t set, int32_t item) {
    if (!record) return;
    l3_tab *t = e->scratch;
    while (index >= t->capacity) l3_tab_inc_size(t, 1000);
    auto *b = static_cast<bp_earley *>(plmr_alloc(e->region, sizeof(bp_earley)));
    if (b == nullptr) return;
    b->kind = kind;
    b->set = set;
    b->item = item;
    b->next = t->heads[index];
    t->heads[index] = b;
    if (index >= t->count) t->count = index + 1;
  }

  uint32_t add(uint32_t h, uint32_t q, uint32_t o, uint32_t in) {
    int32_t item[ITEM + 1] = {static_cast<int32_t>(h), static_cast<int32_t>(q), static_cast<int32_t>(o),
                              static_cast<int32_t>(in), static_cast<int32_t>(END)};
    return in_add_lset(e->work, item);
  }

  // Predictions and completions over the work set until nothing is added.
  void close() {
    lset *w = e->work;
    // Networks completed in this very set (empty bodies), with the items
    // that completed them, for the items that come to wait on them later.
    std::unordered_map<uint32_t, std::vector<uint32_t>> done_here;
    for (uint32_t i = 0; i < w->nb_seqs; ++i) {
      const int32_t *it = elt_lset(w, i);
      uint32_t h = static_cast<uint32_t>(it[0]), q = static_cast<uint32_t>(it[1]);
      uint32_t o = static_cast<uint32_t>(it[2]), in = static_cast<uint32_t>(it[3]);
      for (uint32_t c = v.calls_begin[q]; c < v.calls_begin[q + 1]; ++c) {
        uint32_t ti = v.calls[c], x = v.label[ti];
        uint32_t id = add(x, v.entry_of(x), SELF, in);
        if (id != ABSENT) push(id, BP_PREDICTED, static_cast<int32_t>(SELF), static_cast<int32_t>(i));
        auto found = done_here.find(x);
        if (found != done_here.end())
          for (uint32_t done : found->second) {
            uint32_t to = add(h, v.target[ti], o, in);
            if (to != ABSENT) push(to, BP_COMPLETED, static_cast<int32_t>(SELF), static_cast<int32_t>(done));
          }
      }
      if (!v.final_state[q]) continue;
      if (o == SELF) {
        for (uint32_t j = 0; j <= i; ++j) {
          const int32_t *wj = elt_lset(w, j);
          int32_t hj = wj[0], qj = wj[1], oj = wj[2];
          auto [first, last] = v.with_label(static_cast<uint32_t>(qj), h);
          std::vector<uint32_t> targets;
          for (auto p = first; p != last; ++p) targets.push_back(v.target[*p]);
          for (uint32_t t : targets) {
            uint32_t to = add(static_cast<uint32_t>(hj), t, static_cast<uint32_t>(oj), in);
            if (to != ABSENT) push(to, BP_COMPLETED, static_cast<int32_t>(SELF), static_cast<int32_t>(i));
          }
        }
        done_here[h].push_back(i);
        continue;
      }
      const int32_t *stored = elt_lset(e->sets, o);
      if (stored == nullptr) continue;
      for (const int32_t *s = stored; *s != static_cast<int32_t>(END); s += ITEM) {
        uint32_t hs = static_cast<uint32_t>(s[0]), qs = static_cast<uint32_t>(s[1]);
        uint32_t os = static_cast<uint32_t>(s[2]);
        auto [first, last] = v.with_label(qs, h);
        for (auto p = first; p != last; ++p) {
          uint32_t to = add(hs, v.target[*p], os == SELF ? o : os, in);
          if (to != ABSENT) push(to, BP_COMPLETED, static_cast<int32_t>(SELF), static_cast<int32_t>(i));
        }
      }
    }
  }

  // The work set packed and stored; its heads moved into the set's row.
  // The set id, and whether it is new.
  uint32_t store(bool *fresh) {
    pack_eei(&e->set_buffer, &e->set_capacity, e->work);
    uint32_t before = e->sets->nb_seqs;
    uint32_t t = in_add_lset(e->sets, e->set_buffer);
    *fresh = e->sets->nb_seqs > before;
    return t;
  }
};


}  // namespace rtn_detail
