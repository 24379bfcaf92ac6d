// Filling the builder: symbols, the root, heads, right-hand symbols and
// callbacks, and reading a rule back.
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "grammar/ty/ty_lri_builder.h"
#include "grammar/ty/ty_lri_builder_internal.h"

int32_t register_symbol_ty_lri_builder(ty_lri_builder *b, const char *name, int32_t terminal) {
  auto id = static_cast<int32_t>(inAddString_alph_o(b->symbols, name));
  if (id < 0 || id >= TY_ABSENT) return id;
  for (int32_t s = b->nb_symbols; s <= id; ++s) set_at_dl_tab(b->terminal, s, terminal);
  if (id >= b->nb_symbols) b->nb_symbols = id + 1;
  return id;
}

void reserve_rule_ty_lri_builder(ty_lri_builder *b, int32_t rule) {
  if (rule < b->nb_rules) return;
  ty_lri_builder_lists &l = *b->lists;
  size_t n = static_cast<size_t>(rule) + 1;
  l.rule_names.resize(n, std::vector<std::string>(1));
  l.rule_symbols.resize(n, std::vector<int32_t>(1, 0));
  l.callback_names.resize(n);
  l.callbacks.resize(n, nullptr);
  for (int32_t r = b->nb_rules; r <= rule; ++r) {
    set_at_dl_tab(b->rule_lengths, r, 0);
    set_at_dl_tab(b->no_callback, r, 1);
  }
  b->nb_rules = rule + 1;
}

std::string symbol_name_ty_lri_builder(ty_lri_builder *b, int32_t symbol) {
  if (symbol < 0 || symbol >= b->nb_symbols) return "";
  d_string *s = init_d_string(32);
  getDString_alph_o(b->symbols, s, static_cast<uint32_t>(symbol));
  std::string name(s->buffer, s->length);
  free_d_string(s);
  return name;
}

namespace {

void store_symbol(ty_lri_builder *b, int32_t rule, int32_t position, int32_t id,
                  const char *name) {
  ty_lri_builder_lists &l = *b->lists;
  std::vector<int32_t> &ids = l.rule_symbols[rule];
  std::vector<std::string> &names = l.rule_names[rule];
  if (ids.size() <= static_cast<size_t>(position)) {
    ids.resize(position + 1, 0);
    names.resize(position + 1);
  }
  ids[position] = id;
  names[position] = name;
}

}  // namespace

void set_root_ty_lri_builder(ty_lri_builder *b, const char *name) {
  if (b->nb_rules != 0) return;
  int32_t id = register_symbol_ty_lri_builder(b, name, 1);
  reserve_rule_ty_lri_builder(b, 0);
  store_symbol(b, 0, 0, b->root_symbol, "__ROOT");
  store_symbol(b, 0, 1, id, name);
  set_at_dl_tab(b->rule_lengths, 0, 1);
}

void set_head_ty_lri_builder(ty_lri_builder *b, int32_t rule, const char *name) {
  if (rule < 0) return;
  int32_t id = register_symbol_ty_lri_builder(b, name, 0);
  set_at_dl_tab(b->terminal, id, 0);
  reserve_rule_ty_lri_builder(b, rule);
  store_symbol(b, rule, 0, id, name);
}

void set_rule_term_ty_lri_builder(ty_lri_builder *b, int32_t rule, int32_t position,
                                  const char *name) {
  if (rule < 0 || position < 1) return;
  int32_t id = register_symbol_ty_lri_builder(b, name, 1);
  reserve_rule_ty_lri_builder(b, rule);
  store_symbol(b, rule, position, id, name);
  if (position > get_at_dl_tab(b->rule_lengths, rule)) set_at_dl_tab(b->rule_lengths, rule, position);
}

void set_callback_ty_lri_builder(ty_lri_builder *b, int32_t rule, ty_callback function,
                                 const char *name) {
  if (rule < 0) return;
  reserve_rule_ty_lri_builder(b, rule);
  set_at_dl_tab(b->no_callback, rule, 0);
  b->lists->callbacks[rule] = function;
  if (name != nullptr) b->lists->callback_names[rule] = name;
}

void set_callback_name_ty_lri_builder(ty_lri_builder *b, int32_t rule, const char *name) {
  if (rule < 0) return;
  reserve_rule_ty_lri_builder(b, rule);
  set_at_dl_tab(b->no_callback, rule, 0);
  b->lists->callback_names[rule] = name != nullptr ? name : "";
}

void set_accept_callback_ty_lri_builder(ty_lri_builder *b, ty_callback function) {
  b->accept_callback = function;
}

int32_t get_rule_ty_lri_builder(int32_t *length, int32_t *head, const int32_t **symbols,
                                ty_lri_builder *b, int32_t rule) {
  if (rule < 0 || rule >= b->nb_rules) return 0;
  *length = get_at_dl_tab(b->rule_lengths, rule);
  *head = b->lists->rule_symbols[rule][0];
  *symbols = b->lists->rule_symbols[rule].data();
  return 1;
}

int32_t get_rule_ty_lri_builder_state(int32_t *rule, int32_t *dot, int32_t *lookahead,
                                      int32_t *length, int32_t *head, const int32_t **symbols,
                                      ty_lri_builder *b, ty_lri_builder_state *state,
                                      int32_t item) {
  if (item < 0 || item >= state->nb_items) return 0;
  const int32_t *t = state->items->cells + 3 * item;
  *rule = t[0];
  *dot = t[1];
  *lookahead = t[2];
  return get_rule_ty_lri_builder(length, head, symbols, b, t[0]);
}

int32_t first_lri_builder(dl_tab *out, ty_lri_builder *b, int32_t symbol) {
  if (symbol < 0 || static_cast<size_t>(symbol) >= b->lists->firsts.size()) {
    set_at_dl_tab(out, 0, 100000001);
    return 0;
  }
  const std::vector<int32_t> &f = b->lists->firsts[symbol];
  for (size_t k = 0; k < f.size(); ++k) set_at_dl_tab(out, static_cast<uint32_t>(k), f[k]);
  set_at_dl_tab(out, static_cast<uint32_t>(f.size()), 100000001);
  return static_cast<int32_t>(f.size());
}

int32_t is_symbol_terminal_ty_lri_builder(ty_lri_builder *b, int32_t symbol) {
  return get_at_dl_tab(b->terminal, static_cast<uint32_t>(symbol));
}
