// Tagging rules: compilation, matching over the item graph, application.
#include "thesaurus/lei/lei_tagging_rules.h"

#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/lei_gram.h"
#include "thesaurus/lei/rule_matches_lei.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr uint32_t kEnd = 100000001;

int32_t g_trace = 0;

uint32_t *table(uint32_t n) { return static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * (n == 0 ? 1 : n))); }

uint32_t label_of(ALPH_O *alph, const char *text) {
  if (text == nullptr || text[0] == '\0') return kNone;
  return inAddString_alph_o(alph, text);
}

// One node of the depth-first search: graph state, rule state, depth, the
// item of the graph transition that led here and the parent node.
struct node {
  uint32_t graph_state, rule_state, depth, item, parent;
};

tei_item *new_item_over(tei *graph, uint32_t start, uint32_t end, uint32_t label, int32_t weight) {
  tei_item *it = get_new_item_tei(graph);
  if (it == nullptr) return nullptr;
  it->kind = ITEM_TOKEN;
  it->label = label;
  it->weight = weight;
  set_fixed_range_tei_item(it, start, end);
  return it;
}

void apply_match(tei *graph, const lei_tagging_rules *rules, const rule_matches_lei *matches, uint32_t m) {
  uint32_t count = 0, rule = 0;
  if (get_info_rule_matches_lei(&count, &rule, m, matches) == 0 || rule >= rules->nb_rules) return;
  const uint32_t f = rules->first[rule];
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t slot = f + k;
    if (slot >= rules->nb_slots) return;
    const uint32_t op = rules->op[slot];
    if (op == LEI_OP_NONE) continue;
    const uint32_t item = get_item_match_rule_matches_lei(m, k, matches);
    tei_item *source = get_item_tei(graph, item);
    switch (op) {
      case LEI_OP_ADD: {
        if (source == nullptr || source->range == nullptr) return;
        tei_item *it = new_item_over(graph, source->range->start, source->range->end, rules->output[slot],
                                     rules->weight[slot]);
        if (it == nullptr) return;
        cp_range_tei_item_range(it->range, source->range);
        const uint32_t id = add_item_tei(graph, it);
        if (id != TEI_NONE) add_rel_tei(graph, TREL_DEP, item, id);
        return;
      }
      case LEI_OP_OPEN_ADD: {
        std::vector<uint32_t> collected;
        bool closed = false;
        for (uint32_t j = k; j < count && f + j < rules->nb_slots; ++j) {
          const uint32_t x = get_item_match_rule_matches_lei(m, j, matches);
          if (get_item_tei(graph, x) != nullptr) collected.push_back(x);
          if (rules->op[f + j] == LEI_OP_CLOSE_ADD) {
            closed = true;
            break;
          }
        }
        if (!closed || collected.empty()) return;
        const tei_item *a = get_item_tei(graph, collected.front());
        const tei_item *b = get_item_tei(graph, collected.back());
        if (a->range == nullptr || b->range == nullptr) return;
        tei_item *it = new_item_over(graph, a->range->start, b->range->end, rules->output[slot], rules->weight[slot]);
        if (it == nullptr) return;
        const uint32_t id = add_item_tei(graph, it);
        if (id != TEI_NONE) add_rels_tei(graph, TREL_DEP, static_cast<uint32_t>(collected.size()), collected.data(), id);
        return;
      }
      case LEI_OP_ADDW:
        if (source != nullptr) source->weight += rules->weight[slot];
        continue;
      case LEI_OP_OPEN_ADDW:
        for (uint32_t j = k; j < count && f + j < rules->nb_slots; ++j) {
          tei_item *x = get_item_tei(graph, get_item_match_rule_matches_lei(m, j, matches));
          if (x != nullptr) x->weight += rules->weight[f + j];
          if (rules->op[f + j] == LEI_OP_CLOSE_ADDW) break;
        }
        return;
      default:
        return;
    }
  }
}

const char *trace_text(uint32_t op) {
  switch (op) {
    case 1: return "[ADD]/";
    case 2: return "[ADD/";
    case 3: return "ADD]/";
    case 4: return "[ADDW]/";
    case 5: return "[ADDW/";
    case 6: return "ADDW]/";
    default: return "/";
  }
}

void trace_label(FILE *stream, ALPH_O *alph, uint32_t label, d_string *s) {
  if (label < kNone && alph != nullptr && getDString_alph_o(alph, s, label) != kNone && s->length > 0)
    std::fprintf(stream, "%s/", s->buffer);
  else
    std::fprintf(stream, "/");
}

}  // namespace

void set_trace_lei(int32_t flag) { g_trace = flag; }
int32_t get_trace_lei() { return g_trace; }

int32_t compile_lei_tagging_rules(lei_tagging_rules *out, const lei_gram *gram) {
  *out = lei_tagging_rules{};
  out->alph = init_default_alph_o(1000);
  if (out->alph == nullptr) return 0;
  out->alph->ref_count = 1;
  ALPH_O *bands[1] = {out->alph};
  out->automaton = init_fso_from_model(1, bands, 1);
  if (out->automaton == nullptr) {
    release_lei_tagging_rules(out);
    return 0;
  }
  out->automaton->ref_count = 1;
  addState_fsobject(out->automaton);
  const uint32_t r = gram != nullptr ? gram->nb_rules : 0;
  uint32_t slots = 0;
  for (uint32_t i = 0; i < r; ++i) slots += static_cast<uint32_t>(get_at_dl_tab(gram->nb_elts, i)) + 1;
  out->nb_rules = r;
  out->first = table(r);
  out->count = table(r);
  out->nb_slots = slots;
  out->input = table(slots);
  out->output = table(slots);
  out->op = table(slots);
  out->weight = reinterpret_cast<int32_t *>(table(slots));
  std::vector<uint32_t> path;
  uint32_t c = 0;
  for (uint32_t i = 0; i < r; ++i) {
    const auto e = static_cast<uint32_t>(get_at_dl_tab(gram->nb_elts, i));
    out->first[i] = c;
    out->count[i] = e;
    path.clear();
    for (uint32_t k = 0; k < e; ++k, ++c) {
      out->input[c] = label_of(out->alph, get_at_d2_strings(gram->input, i, k));
      out->output[c] = label_of(out->alph, get_at_d2_strings(gram->output, i, k));
      out->op[c] = static_cast<uint32_t>(get_at_dl2_tab(gram->op, i, k));
      out->weight[c] = get_at_dl2_tab(gram->weight, i, k);
      path.push_back(out->input[c]);
    }
    out->input[c] = kEnd;
    out->output[c] = 0;
    out->op[c] = 0;
    out->weight[c] = 0;
    ++c;
    path.push_back(kEnd);
    add_path_tree_fso(out->automaton, 0, path.data(), static_cast<int32_t>(i + 1));
  }
  return 1;
}

void release_lei_tagging_rules(lei_tagging_rules *rules) {
  if (rules == nullptr) return;
  if (rules->automaton != nullptr) rules->automaton->rmO(rules->automaton, 0);
  if (rules->alph != nullptr) rm_alph_o(rules->alph, 0);
  for (uint32_t *t : {rules->first, rules->count, rules->input, rules->output, rules->op}) kx_free(t);
  kx_free(rules->weight);
  *rules = lei_tagging_rules{};
}

uint32_t find_rule_matches_tagging_rules(rule_matches_lei *matches, tei *graph,
                                         const lei_tagging_rules *rules) {
  clear_rule_matches_lei(matches);
  if (graph == nullptr || graph->nb_words == 0 || rules == nullptr || rules->automaton == nullptr) return 0;
  FSOBJECT *aut = rules->automaton;
  const tei_fso *store = graph->store;
  void *cursor = getTransX_fsobject(aut);
  std::vector<node> nodes;
  std::vector<uint32_t> stack;
  for (uint32_t s = 0; s < graph->nb_words; ++s) {
    nodes.clear();
    stack.clear();
    nodes.push_back({s, 0, 0, kNone, kNone});
    stack.push_back(0);
    while (!stack.empty()) {
      const uint32_t n = stack.back();
      stack.pop_back();
      const node here = nodes[n];
      const int32_t v = stateType_fsobject(aut, here.rule_state);
      if (v > 0) {
        const uint32_t m = add_match_rule_matches_lei(matches, static_cast<uint32_t>(v - 1), here.depth);
        for (uint32_t x = n; x != 0 && x != kNone; x = nodes[x].parent)
          set_item_rule_matches_lei(matches, m, nodes[x].depth - 1, nodes[x].item);
        disable_if_already_matched_rule_matches_lei(matches);
      }
      for (uint32_t t = first_trans_tei_fso(store, here.graph_state); t != TEI_FSO_NONE;
           t = next_trans_tei_fso(store, t)) {
        const uint32_t label = label_tei_fso(store, t, 0);
        const uint32_t item = label_tei_fso(store, t, 1);
        const uint32_t target = target_tei_fso(store, t);
        for (void *c = firstTransX_fsobject(aut, cursor, here.rule_state); c != nullptr;
             c = nextTransX_fsobject(aut, c)) {
          if (aut->labelX(aut, c, 0) != label) continue;
          nodes.push_back({target, arrStateX_fsobject(aut, c), here.depth + 1, item, n});
          stack.push_back(static_cast<uint32_t>(nodes.size() - 1));
        }
      }
    }
  }
  freeTransX_fsobject(aut, cursor);
  return matches->nb_matches;
}

uint32_t apply_tagging_rules(tei *graph, const lei_tagging_rules *rules, rule_matches_lei *matches) {
  // Item ids are the sentence's own: keys of an earlier sentence mean
  // nothing here.
  reset_rule_matches_lei(matches);
  uint32_t passes = 0;
  while (find_rule_matches_tagging_rules(matches, graph, rules) > 0) {
    if (passes == LEI_TAGGING_MAX_PASSES) {
      d_string *m = init_sprintf_d_string("Tagging rules still matched after %u passes; the rest is left out",
                                          LEI_TAGGING_MAX_PASSES);
      kx_exception(1, m->buffer);
      free_d_string(m);
      break;
    }
    ++passes;
    for (uint32_t m = 0; m < matches->nb_matches; ++m) {
      if (g_trace != 0) {
        uint32_t count = 0, rule = 0;
        get_info_rule_matches_lei(&count, &rule, m, matches);
        display_rule_trace_tagging_rules(stdout, rule, rules, count);
      }
      apply_match(graph, rules, matches, m);
    }
  }
  return passes;
}

void display_rule_trace_tagging_rules(FILE *stream, uint32_t rule, const lei_tagging_rules *rules,
                                      uint32_t count) {
  std::fprintf(stream, "RULE %d MATCHED:\n", static_cast<int32_t>(rule));
  if (rules != nullptr && rule < rules->nb_rules) {
    d_string *s = init_d_string(32);
    const uint32_t f = rules->first[rule];
    for (uint32_t k = 0; k < count && k < rules->count[rule] && f + k < rules->nb_slots; ++k) {
      trace_label(stream, rules->alph, rules->input[f + k], s);
      trace_label(stream, rules->alph, rules->output[f + k], s);
      std::fprintf(stream, "%s", trace_text(rules->op[f + k]));
      if (rules->weight[f + k] != 0)
        std::fprintf(stream, "%d ", rules->weight[f + k]);
      else
        std::fprintf(stream, " ");
    }
    free_d_string(s);
  }
  std::fprintf(stream, "\n");
}
