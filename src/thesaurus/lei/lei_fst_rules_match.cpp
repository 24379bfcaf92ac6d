// Fact rules over the item graph: the depth-first search from each state a
// rule may start at, and the fact and argument items.
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_rule_index.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

// Cells of a search node.
enum : uint32_t { N_GRAPH, N_RULE, N_DEPTH, N_PARENT, N_ITEM, N_OUT, N_MARK, N_WEIGHT, N_CELLS };

struct nodes {
  dl_tab *t;
  uint32_t count = 0;
  int32_t get(uint32_t n, uint32_t cell) const { return t->cells[n * N_CELLS + cell]; }
  uint32_t add(const int32_t (&v)[N_CELLS]) {
    const uint32_t n = count++;
    for (uint32_t c = 0; c < N_CELLS; ++c) set_at_dl_tab(t, n * N_CELLS + c, v[c]);
    return n;
  }
};

uint32_t item_start(const tei *g, uint32_t id) {
  const tei_item *it = get_item_tei(g, id);
  return it == nullptr ? LEI_NONE : it->range->start;
}
uint32_t item_end(const tei *g, uint32_t id) {
  const tei_item *it = get_item_tei(g, id);
  return it == nullptr ? LEI_NONE : it->range->end;
}

void record_match(lei_fs_matches *m, const nodes &ns, uint32_t leaf, const tei *g) {
  const uint32_t k = add_match_lei_fs_matches(m);
  const auto d = static_cast<uint32_t>(ns.get(leaf, N_DEPTH));
  set_at_dl_tab(m->nb_elements, k, static_cast<int32_t>(d));
  uint32_t first_item = LEI_NONE;
  for (uint32_t n = leaf; ns.get(n, N_DEPTH) > 0; n = static_cast<uint32_t>(ns.get(n, N_PARENT))) {
    const auto j = static_cast<uint32_t>(ns.get(n, N_DEPTH)) - 1;
    const uint32_t cells[LEI_MATCH_COLUMNS] = {N_GRAPH, N_ITEM, N_OUT, N_MARK, N_WEIGHT};
    for (uint32_t c = 0; c < LEI_MATCH_COLUMNS; ++c)
      set_at_dl2_tab(m->elements, k, j * LEI_MATCH_COLUMNS + c, ns.get(n, cells[c]));
    if (j == 0) first_item = static_cast<uint32_t>(ns.get(n, N_ITEM));
  }
  const auto last_item = static_cast<uint32_t>(ns.get(leaf, N_ITEM));
  set_at_dl_tab(m->start, k, static_cast<int32_t>(first_item == LEI_NONE ? LEI_NONE : item_start(g, first_item)));
  set_at_dl_tab(m->end, k, static_cast<int32_t>(last_item == LEI_NONE ? LEI_NONE : item_end(g, last_item)));
}

int32_t element(const lei_fs_matches *m, uint32_t k, uint32_t j, uint32_t column) {
  return get_at_dl2_tab(m->elements, k, j * LEI_MATCH_COLUMNS + column);
}

}  // namespace

uint32_t find_matches_at_state_fso_rules_lei(lei_fs_matches *m, uint32_t s, tei *g, lei *o, lei_engine *e) {
  if (o == nullptr || o->fst_rules == nullptr || o->fst_rules->index == nullptr) return 0;
  const auto *x = static_cast<const lei_rule_index *>(o->fst_rules->index);
  const uint32_t before = m->nb_matches;
  nodes ns{e->search_nodes};
  lstack *stack = e->stack;
  clear_lstack(stack);
  push_lstack(stack, static_cast<int32_t>(ns.add({static_cast<int32_t>(s), 0, 0, -1,
                                                  static_cast<int32_t>(LEI_NONE), 0, 0, 0})));
  const tei_fso *store = g->store;
  while (!eolstack(stack)) {
    const auto n = static_cast<uint32_t>(pop_lstack(stack));
    const auto gs = static_cast<uint32_t>(ns.get(n, N_GRAPH));
    const auto r = static_cast<uint32_t>(ns.get(n, N_RULE));
    const int32_t d = ns.get(n, N_DEPTH);
    if (d > 0 && r < x->final.size() && x->final[r] != 0) record_match(m, ns, n, g);
    for (uint32_t t = first_trans_tei_fso(store, gs); t != TEI_FSO_NONE; t = next_trans_tei_fso(store, t)) {
      uint32_t lo = 0, hi = 0;
      x->range(r, label_tei_fso(store, t, 0), &lo, &hi);
      for (uint32_t k = lo; k < hi; ++k) {
        const lei_rule_entry &re = x->entries[k];
        push_lstack(stack, static_cast<int32_t>(ns.add(
                               {static_cast<int32_t>(target_tei_fso(store, t)), static_cast<int32_t>(re.target),
                                d + 1, static_cast<int32_t>(n), static_cast<int32_t>(label_tei_fso(store, t, 1)),
                                static_cast<int32_t>(re.output), static_cast<int32_t>(re.mark),
                                static_cast<int32_t>(re.weight)})));
      }
    }
  }
  return m->nb_matches - before;
}

uint32_t find_matches_fso_rules_lei(lei_fs_matches *m, tei *g, lei *o, lei_engine *e) {
  clear_lei_fs_matches(m);
  if (o == nullptr || o->fst_rules == nullptr || o->fst_rules->index == nullptr) return 0;
  const auto *x = static_cast<const lei_rule_index *>(o->fst_rules->index);
  const tei_fso *store = g->store;
  // The labels a rule may start with lie between these two: a transition
  // labelled outside them (most words) is passed over without a search.
  if (x->begin.size() < 2 || x->begin[0] == x->begin[1]) return 0;
  const uint32_t least = x->entries[x->begin[0]].label, most = x->entries[x->begin[1] - 1].label;
  // A search starts where a rule's first label leaves a state, each state
  // once, in ascending order: the states the start patterns would find
  // spans from, without building their product with the graph.
  // The records are read in place and in the order they lie, not state by
  // state: a deleted record has no source and is passed over, and the few
  // states found are put in order before their searches.
  const int32_t *records = store->trans->cells;
  const uint32_t used = store->used_words, states = store->nb_states;
  constexpr uint32_t kRoom = 32;
  uint32_t starts[kRoom];
  uint32_t nb_starts = 0;
  bool overflow = false;
  for (uint32_t t = 0; t + TEI_FSO_RECORD_WORDS <= used; t += TEI_FSO_RECORD_WORDS) {
    const auto label = static_cast<uint32_t>(records[t + 4]);
    if (label < least || label > most) continue;
    const auto s = static_cast<uint32_t>(records[t]);
    if (s >= states) continue;
    uint32_t lo = 0, hi = 0;
    x->range(0, label, &lo, &hi);
    if (lo == hi) continue;
    // Kept sorted and without repeats as they come.
    uint32_t at = nb_starts;
    while (at > 0 && starts[at - 1] > s) --at;
    if (at > 0 && starts[at - 1] == s) continue;
    if (nb_starts == kRoom) {
      overflow = true;
      break;
    }
    for (uint32_t k = nb_starts; k > at; --k) starts[k] = starts[k - 1];
    starts[at] = s;
    ++nb_starts;
  }
  if (!overflow) {
    for (uint32_t k = 0; k < nb_starts; ++k) find_matches_at_state_fso_rules_lei(m, starts[k], g, o, e);
    return m->nb_matches;
  }
  // More start states than the room: state by state through the lists.
  for (uint32_t s = 0; s < states; ++s)
    for (auto t = static_cast<uint32_t>(store->first_trans->cells[s]); t != TEI_FSO_NONE && t + TEI_FSO_RECORD_WORDS <= used;
         t = static_cast<uint32_t>(records[t + 2])) {
      const auto label = static_cast<uint32_t>(records[t + 4]);
      if (label < least || label > most) continue;
      uint32_t lo = 0, hi = 0;
      x->range(0, label, &lo, &hi);
      if (lo == hi) continue;
      find_matches_at_state_fso_rules_lei(m, s, g, o, e);
      break;
    }
  return m->nb_matches;
}

int32_t apply_fso_rules_lei(tei *g, lei *o, uint32_t member, lei_engine *e) {
  lei_fs_matches *m = e->fs_matches;
  find_matches_fso_rules_lei(m, g, o, e);
  const lei_fst_rules *rules = o == nullptr ? nullptr : o->fst_rules;
  for (uint32_t k = 0; k < m->nb_matches; ++k) {
    const auto count = static_cast<uint32_t>(get_at_dl_tab(m->nb_elements, k));
    auto arg_of = [&](uint32_t j, uint32_t *c, uint32_t *a, uint32_t *pl, uint32_t *pid) {
      if (static_cast<uint32_t>(element(m, k, j, 1)) == LEI_NONE) return false;
      if (static_cast<uint32_t>(element(m, k, j, 3)) != LEI_ARG_MARK) return false;
      return get_output_info_lei_fst_rules(c, a, pl, pid, static_cast<uint32_t>(element(m, k, j, 2)), rules) != 0;
    };
    // The predicate comes from the first decodable argument; without one the
    // fact names no predicate.
    uint32_t c = 0, a = 0, plabel = LEI_NONE, pid = LEI_NONE;
    for (uint32_t j = 0; j < count; ++j)
      if (arg_of(j, &c, &a, &plabel, &pid)) break;
    tei_item *fact = get_new_item_tei(g);
    if (fact == nullptr) return 1;
    fact->kind = ITEM_FACT;
    fact->rule_set = member;
    fact->weight = LEI_FACT_WEIGHT;
    fact->label = plabel;
    fact->predicate_label = plabel;
    fact->predicate_id = pid;
    set_simple_range_tei_item_range(fact->range, static_cast<uint32_t>(get_at_dl_tab(m->start, k)),
                                    static_cast<uint32_t>(get_at_dl_tab(m->end, k)));
    const uint32_t fid = add_item_tei(g, fact);
    if (fid == TEI_NONE) return 1;
    for (uint32_t j = 0; j < count; ++j) {
      uint32_t concept_label = 0, number = 0, pl = 0, pi = 0;
      if (!arg_of(j, &concept_label, &number, &pl, &pi)) continue;
      const auto matched = static_cast<uint32_t>(element(m, k, j, 1));
      const tei_item *target = get_item_tei(g, matched);
      if (target == nullptr) continue;
      tei_item *arg = get_new_item_tei(g);
      if (arg == nullptr) return 1;
      arg->kind = ITEM_FACT_ARG;
      cp_range_tei_item_range(arg->range, target->range);
      arg->label = concept_label;
      arg->weight = element(m, k, j, 4);
      arg->argument = number;
      const uint32_t aid = add_item_tei(g, arg);
      if (aid == TEI_NONE) return 1;
      add_rel_tei(g, FACT_DEP, aid, matched);
      add_rel_tei(g, FACT_DEP, fid, aid);
    }
  }
  return 1;
}
