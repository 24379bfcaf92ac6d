// The canonical LR(1) collection: states in id order (state 0 the closure
// of "__ROOT" -> . root ; $$$), each state's successors found from its items
// in item order, and its shifts, gotos, reduces and acceptance recorded.
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "grammar/ty/ty_lri_builder.h"
#include "grammar/ty/ty_lri_builder_internal.h"

int32_t trace_build_lri = 0;

void set_trace_build_lri() { trace_build_lri = 1; }

int32_t compute_sh_goto_ty_lri_builder(ty_lri_builder *b, int32_t state, int32_t item) {
  ty_lri_builder_state *from = get_state_from_id_ty_lri_builder(b, state);
  const ty_lri_builder_lists &l = *b->lists;
  const int32_t *c = from->items->cells;
  int32_t symbol = l.rule_symbols[c[3 * item]][c[3 * item + 1] + 1];
  ty_lri_builder_state *next = get_new_state_ty_lri_builder(b);
  if (next == nullptr) return -1;
  // The kernel: this item and every later one whose dot stands before the
  // same symbol, dots advanced. Closure sorts the items afterwards.
  for (int32_t k = item; k < from->nb_items; ++k) {
    const int32_t *t = c + 3 * k;
    if (t[1] >= get_at_dl_tab(b->rule_lengths, t[0])) continue;
    if (l.rule_symbols[t[0]][t[1] + 1] != symbol) continue;
    uint32_t at = 3 * static_cast<uint32_t>(next->nb_items);
    set_at_dl_tab(next->items, at + 2, t[2]);
    next->items->cells[at] = t[0];
    next->items->cells[at + 1] = t[1] + 1;
    ++next->nb_items;
  }
  closure_ty_lri_state(b, next);
  return add_state_ty_lri_builder(b, next);
}

namespace {

// A rule without right-hand symbols has no FIRST to give: refused.
bool rules_usable(ty_lri_builder *b) {
  if (b->nb_rules == 0) return false;
  for (int32_t r = 0; r < b->nb_rules; ++r) {
    if (get_at_dl_tab(b->rule_lengths, r) >= 1) continue;
    const std::string &head = b->lists->rule_names[r][0];
    d_string *text = init_sprintf_d_string(
        "Grammar rule %d (%s) has no right-hand symbol; no tables built.\n", r, head.c_str());
    pup_exeption(KX_LEVEL_ERROR, text->buffer);
    free_d_string(text);
    return false;
  }
  return true;
}

void index_rules_by_head(ty_lri_builder *b) {
  std::vector<std::vector<int32_t>> &rules_of = b->scratch->rules_of;
  rules_of.assign(b->nb_symbols, {});
  for (int32_t r = 0; r < b->nb_rules; ++r) {
    int32_t head = b->lists->rule_symbols[r][0];
    if (head >= 0 && head < b->nb_symbols) rules_of[head].push_back(r);
  }
}

}  // namespace

int32_t lr_z_kernel_ty_lri(ty_lri_builder *b) {
  if (b->nb_states != 0 || !rules_usable(b)) return 0;
  compute_firsts_ty_lri_builder(b);
  index_rules_by_head(b);
  ty_lri_builder_scratch &w = *b->scratch;
  const ty_lri_builder_lists &l = *b->lists;

  ty_lri_builder_state *start = get_new_state_ty_lri_builder(b);
  if (start == nullptr) return 0;
  add_elt_ty_lri_builder_state(start, 0, 0, b->end_symbol);
  closure_ty_lri_state(b, start);
  add_state_ty_lri_builder(b, start);

  w.handled.assign(b->nb_symbols, 0);
  for (int32_t i = 0; i < b->nb_states; ++i) {
    if (trace_build_lri) display_state_ty_lri_builder_std(b, i);
    ty_lri_builder_state *s = get_state_from_id_ty_lri_builder(b, i);
    for (int32_t k = 0; k < s->nb_items; ++k) {
      const int32_t *t = s->items->cells + 3 * k;
      int32_t rule = t[0], dot = t[1], lookahead = t[2];
      if (dot < get_at_dl_tab(b->rule_lengths, rule)) {
        int32_t x = l.rule_symbols[rule][dot + 1];
        if (w.handled[x] == static_cast<uint32_t>(i) + 1) continue;
        w.handled[x] = static_cast<uint32_t>(i) + 1;
        int32_t target = compute_sh_goto_ty_lri_builder(b, i, k);
        if (target < 0) return 0;
        if (is_symbol_terminal_ty_lri_builder(b, x))
          add_shift_action_ty_lri_builder(b, i, x, target);
        else
          add_goto_ty_lri_builder(b, i, x, target);
      } else if (rule >= 1) {
        add_reduce_ty_lri_builder(b, i, lookahead, rule);
      } else if (lookahead == b->end_symbol) {
        set_at_dl_tab(b->accept_flags, i, TY_ACCEPTING);
      } else {
        add_reduce_ty_lri_builder(b, i, lookahead, 0);
      }
    }
    if (trace_build_lri) display_state_transitions_ty_lri_builder(stdout, b, i);
  }
  return 1;
}
