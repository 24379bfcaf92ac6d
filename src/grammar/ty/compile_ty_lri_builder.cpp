// Turning the recorded LR actions into tables: one automaton state per LR
// state, shifts (terminal, 0), gotos (non-terminal, 1) and reduces
// (lookahead, rule + 2, a loop), accepting states of type 5; then the rule
// data and callbacks. The builder is consumed.
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "grammar/ty/action_table_ty_lri.h"
#include "grammar/ty/tlex_link.h"
#include "grammar/ty/ty_lri_builder.h"
#include "grammar/ty/ty_lri_builder_internal.h"

namespace {

void add_pairs(FSOBJECT *table, uint32_t state, const std::vector<std::vector<int32_t>> &lists,
               int32_t code_base, bool loop) {
  if (state >= lists.size()) return;
  const std::vector<int32_t> &pairs = lists[state];
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
    uint32_t labels[2] = {static_cast<uint32_t>(pairs[k]),
                          static_cast<uint32_t>(loop ? pairs[k + 1] + code_base : code_base)};
    table->addTrans(table, state, labels, loop ? state : static_cast<uint32_t>(pairs[k + 1]));
  }
}

FSOBJECT *fill_action_table(ty_lri_builder *b) {
  FSOBJECT *table = new_action_table_ty_lri(b->symbols);
  if (table == nullptr) return nullptr;
  const ty_lri_builder_lists &l = *b->lists;
  for (int32_t i = 0; i < b->nb_states; ++i) table->addState(table);
  for (int32_t i = 0; i < b->nb_states; ++i) {
    auto s = static_cast<uint32_t>(i);
    if (get_at_dl_tab(b->accept_flags, s) != 0) table->setStateType(table, s, TY_ACCEPTING);
    add_pairs(table, s, l.shifts, TY_ACTION_SHIFT, false);
    add_pairs(table, s, l.gotos, TY_ACTION_GOTO, false);
    add_pairs(table, s, l.reduces, TY_ACTION_REDUCE_BASE, true);
    release_state_ty_lri_builder_state_engine(b->pool, get_state_from_id_ty_lri_builder(b, i));
  }
  // The layout keeps each state's transitions ordered by their labels.
  return table;
}

template <class T>
T *copy_array(int32_t n) {
  return static_cast<T *>(kx_alloc0(sizeof(T) * static_cast<uint64_t>(n > 0 ? n : 1)));
}

}  // namespace

ty_lri *compile_ty_lri_builder(ty_lri_builder *b) {
  if (b == nullptr) return nullptr;
  if (b->nb_states == 0) {
    rm_ty_lri_builder(b, 0);
    return nullptr;
  }
  FSOBJECT *table = fill_action_table(b);
  if (table == nullptr) {
    rm_ty_lri_builder(b, 0);
    return nullptr;
  }
  const ty_lri_builder_lists &l = *b->lists;
  ty_lri *t = init_ty_lri();
  if (b->lexer != nullptr) {
    hold_lexer_ty(b->lexer);
    t->lexer = b->lexer;
  }
  t->nb_symbols = b->nb_symbols;
  t->end_symbol = b->end_symbol;
  t->root_symbol = b->root_symbol;
  t->nb_rules = t->nb_rules_bound = b->nb_rules;
  t->rule_lengths = copy_array<int32_t>(b->nb_rules);
  t->rule_heads = copy_array<int32_t>(b->nb_rules);
  t->callbacks = copy_array<ty_callback>(b->nb_rules);
  t->no_callback = copy_array<uint8_t>(b->nb_rules);
  d_strings *names = init_d_strings(static_cast<uint32_t>(b->nb_rules));
  for (int32_t r = 0; r < b->nb_rules; ++r) {
    t->rule_lengths[r] = get_at_dl_tab(b->rule_lengths, r);
    t->rule_heads[r] = l.rule_symbols[r][0];
    t->callbacks[r] = l.callbacks[r];
    t->no_callback[r] = static_cast<uint8_t>(get_at_dl_tab(b->no_callback, r));
    set_at_d_strings(names, static_cast<uint32_t>(r), l.callback_names[r].c_str());
  }
  t->callback_names = d_strings_to_static_d_strings(static_cast<uint32_t>(b->nb_rules), names);
  rm_d_strings(names, 0);
  t->accept_callback = b->accept_callback;
  t->actions = table;
  index_actions_ty_lri(t);
  rm_ty_lri_builder(b, 0);
  return t;
}

ty_lri *build_from_num_rules_ty_lri(ty_lri_builder *b) {
  if (b == nullptr) return nullptr;
  if (!lr_z_kernel_ty_lri(b)) {
    rm_ty_lri_builder(b, 0);
    return nullptr;
  }
  return compile_ty_lri_builder(b);
}
