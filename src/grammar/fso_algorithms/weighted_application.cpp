#include "grammar/fso_algorithms/weighted_application.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/union_fso.h"

namespace {

constexpr int32_t A_END = 100000000;
constexpr int32_t B_END = 100000001;

struct Step {
  uint32_t target;
  bool final;
  uint32_t weight;
};

struct Candidate {
  Step step;
  bool from_rules;  // a rule under way that completed, not a rule start
};

struct Walker {
  FSOBJECT *w;
  void *cursor;
  uint32_t dflt;
  std::vector<uint32_t> labels;

  // The transition of s on the symbol, else on the default label.
  bool step(uint32_t s, uint32_t symbol, Step *out) {
    if (w->firstTransLetX(w, cursor, s, symbol, 0) == nullptr &&
        (dflt == FSO_ABSENT || w->firstTransLetX(w, cursor, s, dflt, 0) == nullptr))
      return false;
    w->labelsX(w, labels.data(), cursor);
    out->target = w->arrStateX(w, cursor);
    out->final = w->stateType(w, out->target) != 0;
    out->weight = labels.size() > 1 ? labels[1] : 0;
    return true;
  }
  bool exact(uint32_t s, uint32_t symbol, Step *out) {
    if (w->firstTransLetX(w, cursor, s, symbol, 0) == nullptr) return false;
    w->labelsX(w, labels.data(), cursor);
    out->target = w->arrStateX(w, cursor);
    out->final = w->stateType(w, out->target) != 0;
    out->weight = labels.size() > 1 ? labels[1] : 0;
    return true;
  }
};

uint32_t add_weights(bool floats, uint32_t a, uint32_t b) {
  if (!floats) return a + b;
  float fa, fb;
  memcpy(&fa, &a, 4);
  memcpy(&fb, &b, 4);
  const float sum = fa + fb;
  uint32_t bits;
  memcpy(&bits, &sum, 4);
  return bits;
}

void push_unique(std::vector<int32_t> &list, uint32_t s) {
  if (std::find(list.begin(), list.end(), static_cast<int32_t>(s)) == list.end())
    list.push_back(static_cast<int32_t>(s));
}

bool has_default_band(FSOBJECT *fso) {
  const props *p = fso->props(fso);
  return p != nullptr && p->default_band != FSO_ABSENT;
}


// Both forms; with a failure table every configuration also carries the
// state w reaches read as a failure automaton over the input so far, and
// rule starts are looked for from it.
void apply(FSOBJECT *out, FSOBJECT *in, FSOBJECT *w, lset *set, const dl_tab *failure) {
  ALPH_O *symbols = in->getAlph(in, 0);
  if (failure != nullptr && in->spaceDim(in) > 1 && w->spaceDim(w) > 1)
    if (ALPH_O *weights = in->getAlph(in, 1)) unify_alph_o_for_fso(w, weights, 1);
  if (symbols != nullptr) {
    unify_alph_o_for_fso(w, symbols, 0);
    unify_alph_o_for_fso(out, symbols, 0);
  }
  const props *wp = w->props(w);
  const uint32_t dflt = wp != nullptr && wp->defaults != nullptr ? wp->defaults[0] : FSO_ABSENT;
  clear_lset(set);
  out->clear(out);
  const uint32_t in_bands = in->spaceDim(in);
  ALPH_O *weights_alph = in_bands > 1 ? in->getAlph(in, 1) : nullptr;
  const bool floats = weights_alph != nullptr && weights_alph->kind == ALPH_KIND_FLOAT;
  Walker walk{w, w->getTransX(w), dflt, std::vector<uint32_t>(std::max<uint32_t>(2, w->spaceDim(w)))};
  void *in_cursor = in->getTransX(in);
  std::vector<uint32_t> in_labels(std::max<uint32_t>(2, in_bands));
  Step default_start{};
  const bool has_default_start = dflt != FSO_ABSENT && walk.exact(0, dflt, &default_start);

  const bool old = failure != nullptr;
  std::vector<int32_t> config{0, A_END, B_END};
  if (old) config.insert(config.begin() + 1, 0);
  in_add_lset(set, config.data());
  std::vector<int32_t> a, b, a2, b2, na, nb, seq;
  std::vector<Candidate> candidates;
  bool failed = false;
  uint32_t next_f = 0;  // the failure walk's state after the current symbol
  auto successor = [&](uint32_t from, uint32_t k2, const std::vector<int32_t> &sa,
                       const std::vector<int32_t> &sb, uint32_t symbol, uint32_t weight) {
    seq.clear();
    seq.push_back(static_cast<int32_t>(k2));
    if (old) seq.push_back(static_cast<int32_t>(next_f));
    seq.insert(seq.end(), sa.begin(), sa.end());
    seq.push_back(A_END);
    seq.insert(seq.end(), sb.begin(), sb.end());
    seq.push_back(B_END);
    const uint32_t id = in_add_lset(set, seq.data());
    if (id == FSO_ABSENT) {
      failed = true;
      return;
    }
    while (out->nb_states <= id) out->addState(out);
    const uint32_t labels[2] = {symbol, weight};
    out->addTrans(out, from, labels, id);
  };
  for (uint32_t c = 0; c < set->nb_seqs && !failed; ++c) {
    const int32_t *stored = elt_lset(set, c);
    const auto k = static_cast<uint32_t>(stored[0]);
    const uint32_t f = old ? static_cast<uint32_t>(stored[1]) : 0;
    a.clear();
    b.clear();
    size_t i = old ? 2 : 1;
    for (; stored[i] != A_END; ++i) a.push_back(stored[i]);
    for (++i; stored[i] != B_END; ++i) b.push_back(stored[i]);
    while (out->nb_states <= c) out->addState(out);
    bool complete = in->stateType(in, k) != 0;
    for (int32_t s : a) complete = complete && w->stateType(w, static_cast<uint32_t>(s)) != 0;
    if (complete) out->setStateType(out, c, 5);
    for (void *t = in->firstTransX(in, in_cursor, k); t != nullptr && !failed;
         t = in->nextTransX(in, in_cursor)) {
      in->labelsX(in, in_labels.data(), in_cursor);
      const uint32_t symbol = in_labels[0];
      const uint32_t x = in_bands > 1 ? in_labels[1] : 0;
      const uint32_t k2 = in->arrStateX(in, in_cursor);
      // a. Rules under way advance; one that cannot read the symbol kills
      // this transition.
      uint32_t weight = 0;  // also the float 0.0
      a2.clear();
      bool alive = true;
      Step st{};
      for (int32_t s : a) {
        if (w->stateType(w, static_cast<uint32_t>(s)) != 0) continue;
        if (!walk.step(static_cast<uint32_t>(s), symbol, &st)) {
          alive = false;
          break;
        }
        a2.push_back(static_cast<int32_t>(st.target));
        weight = add_weights(floats, weight, st.weight);
      }
      if (!alive) continue;
      // b. Declined rules advance; one that would complete kills it.
      b2.clear();
      for (int32_t s : b) {
        if (!walk.step(static_cast<uint32_t>(s), symbol, &st)) continue;
        if (st.final) {
          alive = false;
          break;
        }
        b2.push_back(static_cast<int32_t>(st.target));
      }
      if (!alive) continue;
      // c. The steps that compete: a rule start, then the completed rules
      // that go on.
      candidates.clear();
      if (old) {
        // From the failure walk's state, down its failure chain, to the
        // first state with a transition on the symbol (or the default).
        next_f = 0;
        uint32_t s = f;
        for (uint32_t hops = 0; hops <= w->nb_states; ++hops) {
          if (walk.step(s, symbol, &st)) {
            candidates.push_back({st, false});
            next_f = st.target;
            break;
          }
          if (s == 0) break;
          s = s < failure->size ? static_cast<uint32_t>(failure->cells[s]) : 0;
          if (s >= w->nb_states) s = 0;
        }
      } else if (walk.exact(0, symbol, &st)) {
        candidates.push_back({st, false});
      } else if (has_default_start) {
        candidates.push_back({default_start, false});
      }
      bool completed_goes_final = false;
      for (int32_t s : a) {
        if (w->stateType(w, static_cast<uint32_t>(s)) == 0) continue;
        if (!walk.step(static_cast<uint32_t>(s), symbol, &st)) continue;
        candidates.push_back({st, true});
        completed_goes_final = completed_goes_final || st.final;
      }
      const auto start_weight = [&](uint32_t w8) { return add_weights(floats, x, w8); };
      if (candidates.empty()) {
        successor(c, k2, a2, b2, symbol, start_weight(weight));
        continue;
      }
      const auto n = static_cast<uint32_t>(candidates.size());
      if (n > MAX_COMPETING_RULES) {
        PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                            init_sprintf_d_string("Too many competing rules (%d) at one step.\n",
                                                  static_cast<int>(n)));
        failed = true;
        break;
      }
      // e. Every non-empty subset taken, the others declined; declining a
      // step that completes its rule yields nothing, so such subsets are
      // passed over before any list is built.
      uint32_t must_take = 0;
      for (uint32_t u = 0; u < n; ++u)
        if (candidates[u].step.final) must_take |= 1u << u;
      for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        if ((~mask & must_take) != 0) continue;
        na = a2;
        nb = b2;
        uint32_t sum = weight;
        for (uint32_t u = 0; u < n; ++u) {
          const Step &cs = candidates[u].step;
          if (mask & (1u << u)) {
            sum = add_weights(floats, sum, cs.weight);
            push_unique(na, cs.target);
          } else {
            push_unique(nb, cs.target);
          }
        }
        successor(c, k2, na, nb, symbol, start_weight(sum));
      }
      // f. Every step declined, when no completed rule's step completes.
      if (!completed_goes_final) {
        nb = b2;
        push_unique(nb, candidates.back().step.target);
        successor(c, k2, a2, nb, symbol, start_weight(weight));
      }
    }
  }
  in->freeTransX(in, in_cursor);
  w->freeTransX(w, walk.cursor);
  if (failed) {
    out->clear(out);
    clear_lset(set);
    return;
  }
  props *op = out->props(out);
  if (op != nullptr && wp != nullptr) {
    cp_props(op, wp);
    if (!has_default_band(in) || !has_default_band(w)) {
      for (uint32_t band = 0; band < op->dim; ++band) op->defaults[band] = FSO_ABSENT;
      op->default_band = FSO_ABSENT;
    }
    const props *ip = in->props(in);
    if ((ip != nullptr && ip->acyclic == PROP_TRUE) || wp->acyclic == PROP_TRUE)
      op->acyclic = PROP_TRUE;
  }
}

}  // namespace

void apply_weighted_aut_to_aut_buff(FSOBJECT *out, FSOBJECT *in, FSOBJECT *w, lset *set) {
  apply(out, in, w, set, nullptr);
}

void apply_weighted_aut_to_aut_buff_OLD(FSOBJECT *out, FSOBJECT *in, FSOBJECT *w,
                                        const dl_tab *failure, lset *set) {
  apply(out, in, w, set, failure);
}

void apply_weighted_aut_to_aut(FSOBJECT *out, FSOBJECT *in, FSOBJECT *weights) {
  lset *set = init_lset(1000, 1000);
  if (set == nullptr) return;
  apply_weighted_aut_to_aut_buff(out, in, weights, set);
  rm_lset(set, 0);
}
