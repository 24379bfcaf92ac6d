// Pattern automata matched inside text automata.
#include "grammar/fso_algorithms/match_aut_in_aut_fso.h"

#include <vector>

#include "foundation/lset.h"
#include "foundation/slp.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/p_engine.h"
#include "fst/props.h"
#include "fst/union_fso.h"

namespace {
constexpr uint32_t ABSENT = 100000000u;
constexpr int32_t END = 100000001;

// The target of the first transition of the state labelled l, else of the
// first labelled with the default, else ABSENT.
uint32_t step(FSOBJECT *pat, void *c, uint32_t s, uint32_t l, uint32_t fallback) {
  uint32_t on_default = ABSENT;
  for (void *p = pat->firstTransX(pat, c, s); p; p = pat->nextTransX(pat, c)) {
    uint32_t x = pat->labelX(pat, c, 0);
    if (x == l) return pat->arrStateX(pat, c);
    if (fallback != ABSENT && x == fallback && on_default == ABSENT) on_default = pat->arrStateX(pat, c);
  }
  return on_default;
}

// The targets of the pattern state's band-0 transitions labelled l, in the
// order the state lists them.
void pattern_targets(std::vector<uint32_t> &targets, FSOBJECT *pat, void *c, uint32_t s, uint32_t l) {
  targets.clear();
  if (pat->firstTransLetX == nullptr || pat->nextTransLetX == nullptr) {
    for (void *p = pat->firstTransX(pat, c, s); p; p = pat->nextTransX(pat, c))
      if (pat->labelX(pat, c, 0) == l) targets.push_back(pat->arrStateX(pat, c));
    return;
  }
  for (void *p = pat->firstTransLetX(pat, c, s, l, 0); p; p = pat->nextTransLetX(pat, c, l, 0))
    targets.push_back(pat->arrStateX(pat, c));
}

std::vector<std::pair<uint32_t, uint32_t>> text_moves(FSOBJECT *text, void *c, uint32_t t) {
  std::vector<std::pair<uint32_t, uint32_t>> moves;
  for (void *p = text->firstTransX(text, c, t); p; p = text->nextTransX(text, c))
    moves.emplace_back(text->labelX(text, c, 0), text->arrStateX(text, c));
  return moves;
}
}  // namespace

int32_t match_aut_in_aut_fso_buff(dl_tab *matches, dl_tab *types, FSOBJECT *text, FSOBJECT *pattern,
                                  lset *configurations, p_engine *pool) {
  unify_alph_o_for_fso(pattern, text->getAlph(text, 0), 0);
  props *pp = pattern->props(pattern);
  uint32_t fallback = pp != nullptr && pp->dim > 0 ? pp->defaults[0] : ABSENT;
  clear_lset(configurations);
  auto insert = [&](uint32_t t, uint32_t s, uint32_t st) {
    int32_t key[4] = {static_cast<int32_t>(t), static_cast<int32_t>(s), static_cast<int32_t>(st), END};
    in_add_lset(configurations, key);
  };
  insert(0, 0, ABSENT);
  void *tc = pool ? get_transX_p_engine(pool, text) : text->getTransX(text);
  void *pc = pool ? get_transX_p_engine(pool, pattern) : pattern->getTransX(pattern);
  int32_t found = 0;
  for (uint32_t id = 0; id < configurations->nb_seqs; ++id) {
    const int32_t *k = elt_lset(configurations, id);
    uint32_t t = static_cast<uint32_t>(k[0]), s = static_cast<uint32_t>(k[1]), st = static_cast<uint32_t>(k[2]);
    if (st == ABSENT) {
      for (auto [l, t2] : text_moves(text, tc, t)) {
        uint32_t target = step(pattern, pc, 0, l, fallback);
        if (target != ABSENT) insert(t2, target, t);
        insert(t2, 0, ABSENT);
      }
      continue;
    }
    if (pattern->stateType(pattern, s) != 0) {
      set_at_dl_tab(matches, 2 * static_cast<uint32_t>(found), static_cast<int32_t>(st));
      set_at_dl_tab(matches, 2 * static_cast<uint32_t>(found) + 1, static_cast<int32_t>(t));
      if (types) set_at_dl_tab(types, static_cast<uint32_t>(found), pattern->stateType(pattern, s));
      ++found;
    }
    for (auto [l, t2] : text_moves(text, tc, t)) {
      uint32_t target = step(pattern, pc, s, l, fallback);
      if (target != ABSENT) insert(t2, target, st);
    }
  }
  if (pool) {
    release_transX_p_engine(pool, tc);
    release_transX_p_engine(pool, pc);
  } else {
    text->freeTransX(text, tc);
    pattern->freeTransX(pattern, pc);
  }
  return found;
}

int32_t match_aut_in_aut_fso(dl_tab *matches, FSOBJECT *text, FSOBJECT *pattern) {
  lset *set = init_lset(1000, 1000);
  int32_t n = match_aut_in_aut_fso_buff(matches, nullptr, text, pattern, set, nullptr);
  free_lset(set);
  return n;
}

int32_t first_match_from_fso_fso_buff(dl_tab *matches, dl_tab *types, dl_tab *outs, FSOBJECT *out,
                                      FSOBJECT *text, uint32_t first, FSOBJECT *pattern, slp *pairs) {
  props *tp = text->props(text);
  uint32_t fallback = tp != nullptr && tp->default_band == 0 && tp->dim > 0 ? tp->defaults[0] : ABSENT;
  uint32_t bands = text->spaceDim(text);
  std::vector<uint32_t> labels(bands + 1);
  void *tc = text->getTransX(text), *pc = pattern->getTransX(pattern);
  std::vector<uint32_t> targets;
  int32_t found = 0;
  for (uint32_t i = first; i < text->nb_states && found == 0; ++i) {
    out->clear(out);
    cp_props(out->props(out), tp);
    clear_slp(pairs);
    in_add_slp(pairs, i, 0);
    for (uint32_t n = 0; n < pairs->nb_pairs; ++n) {
      uint32_t t, s;
      get_pair_slp(&t, &s, n, pairs);
      while (out->nb_states <= n) out->addState(out);
      if (pattern->stateType(pattern, s) != 0) {
        out->setStateType(out, n, 5);
        set_at_dl_tab(matches, 2 * static_cast<uint32_t>(found), static_cast<int32_t>(i));
        set_at_dl_tab(matches, 2 * static_cast<uint32_t>(found) + 1, static_cast<int32_t>(t));
        if (types) set_at_dl_tab(types, static_cast<uint32_t>(found), pattern->stateType(pattern, s));
        if (outs) set_at_dl_tab(outs, static_cast<uint32_t>(found), static_cast<int32_t>(n));
        ++found;
      }
      std::vector<std::pair<std::vector<uint32_t>, uint32_t>> moves;
      for (void *p = text->firstTransX(text, tc, t); p; p = text->nextTransX(text, tc)) {
        text->labelsX(text, labels.data(), tc);
        moves.emplace_back(labels, text->arrStateX(text, tc));
      }
      for (auto &[l, t2] : moves) {
        // The text state has a handful of moves, the pattern's first state
        // thousands: look each text label up rather than walk the pattern.
        pattern_targets(targets, pattern, pc, s, l[0]);
        if (targets.empty() && fallback != ABSENT) pattern_targets(targets, pattern, pc, s, fallback);
        for (uint32_t target : targets) {
          uint32_t id = in_add_slp(pairs, t2, target);
          while (out->nb_states <= id) out->addState(out);
          out->addTrans(out, n, l.data(), id);
        }
      }
    }
  }
  text->freeTransX(text, tc);
  pattern->freeTransX(pattern, pc);
  return found;
}
