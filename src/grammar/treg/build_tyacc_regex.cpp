// The regex grammar built in code: its 42 numbered rules over the regex
// lexer's token types, their callbacks by name, the accept callback and the
// parse-target hooks; and the binding of those callbacks to a regex grammar
// read from a file.
#include <iterator>

#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/treg/treg_callbacks.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_lri_builder.h"

namespace {

struct named_callback {
  const char *name;
  ty_callback function;
};

// The callbacks by index.
const named_callback kCallbacks[] = {
    {"join_1_treg_tree_o", join_1_treg_tree_o},
    {"join_num_treg_tree_o", join_num_treg_tree_o},
    {"join_num_min_treg_tree_o", join_num_min_treg_tree_o},
    {"join_num_exact_treg_tree_o", join_num_exact_treg_tree_o},
    {"create_single_treg_tree_o", create_single_treg_tree_o},
    {"create_regset_treg_tree_o", create_regset_treg_tree_o},
    {"create_notregset_treg_tree_o", create_notregset_treg_tree_o},
    {"identity_on_arg_1_treg_tree_o", identity_on_arg_1_treg_tree_o},
    {"create_cat_treg_tree_o", create_cat_treg_tree_o},
    {"make_or_treg_tree_o", make_or_treg_tree_o},
    {"add_filename_treg_tree_o", add_filename_treg_tree_o},
    {"add_start_anchor_o", add_start_anchor_o},
    {"add_end_anchor_o", add_end_anchor_o},
    {"add_both_anchors_o", add_both_anchors_o},
    {"create_backref_cat_treg_tree_o", create_backref_cat_treg_tree_o},
};

constexpr int kNone = -1;

struct rule {
  const char *head;
  const char *symbols[6];
  int callback;  // index in kCallbacks, or kNone for a pass-through rule
};

// Rules 1 to 42, in order.
const rule kRules[] = {
    {"vant_regex", {"regex"}, kNone},
    {"vant_regex", {"START_ANCHOR", "regex"}, 11},
    {"vant_regex", {"START_ANCHOR", "regex", "END_ANCHOR"}, 13},
    {"vant_regex", {"regex", "END_ANCHOR"}, 12},
    {"regex", {"star_or_plus"}, kNone},
    {"regex", {"label_or_par"}, kNone},
    {"regex", {"cat_regex"}, kNone},
    {"regex", {"or_regex"}, kNone},
    {"star_or_plus", {"star"}, kNone},
    {"star_or_plus", {"plus"}, kNone},
    {"star_or_plus", {"qmark"}, kNone},
    {"star_or_plus", {"number"}, kNone},
    {"star", {"label_or_par", "STAR"}, 0},
    {"plus", {"label_or_par", "PLUS"}, 0},
    {"qmark", {"label_or_par", "QMARK"}, 0},
    {"number", {"label_or_par", "OB", "MIN_NUM", "COMMA", "MAX_NUM", "CB"}, 1},
    {"number", {"label_or_par", "OB", "MIN_NUM", "COMMA", "CB"}, 2},
    {"number", {"label_or_par", "OB", "MIN_NUM", "CB"}, 3},
    {"label_or_par", {"__text"}, 4},
    {"label_or_par", {"regset"}, kNone},
    {"label_or_par", {"not_regset"}, kNone},
    {"label_or_par", {"par_ignore"}, kNone},
    {"label_or_par", {"SPECIAL_CHAR"}, 4},
    {"label_or_par", {"HEX"}, 4},
    {"label_or_par", {"OCTAL_0"}, 4},
    {"label_or_par", {"OCTAL_1"}, 4},
    {"label_or_par", {"filename"}, kNone},
    {"regset", {"OS", "__text", "CS"}, 5},
    {"not_regset", {"OSNOT", "__text", "CS"}, 6},
    {"par_ignore", {"OPIGNORE", "regex", "CP"}, 7},
    {"filename", {"FILENAME", "NAME", "CP"}, 10},
    {"cat_regex", {"cat_arg", "cat_arg"}, 8},
    {"cat_regex", {"cat_arg", "cat_regex"}, 8},
    {"or_regex", {"or_arg", "OR", "or_arg"}, 9},
    {"or_regex", {"or_arg", "OR", "or_regex"}, 9},
    {"cat_arg", {"label_or_par"}, kNone},
    {"cat_arg", {"star_or_plus"}, kNone},
    {"or_arg", {"label_or_par"}, kNone},
    {"or_arg", {"star_or_plus"}, kNone},
    {"or_arg", {"cat_regex"}, kNone},
    {"backref_regex", {"OP", "regex", "CP"}, 14},
    {"label_or_par", {"backref_regex"}, kNone},
};

}  // namespace

ty *build_tyacc_regex() {
  // No parse repository yet: the lexer is built for this grammar alone.
  tlex *lexer = build_tlex_regex();
  if (lexer == nullptr) return nullptr;
  ty_lri_builder *builder = init_ty_lri_builder();
  if (builder == nullptr) {
    rm_tlex(lexer, lexer->owner_tag);
    return nullptr;
  }
  set_tlex_ty_lri_builder(builder, lexer);
  rm_tlex(lexer, lexer->owner_tag);
  set_root_ty_lri_builder(builder, "vant_regex");
  int32_t number = 1;
  for (const rule &r : kRules) {
    set_head_ty_lri_builder(builder, number, r.head);
    for (int32_t p = 0; p < 6 && r.symbols[p] != nullptr; ++p)
      set_rule_term_ty_lri_builder(builder, number, p + 1, r.symbols[p]);
    if (r.callback != kNone)
      set_callback_ty_lri_builder(builder, number, kCallbacks[r.callback].function,
                                  kCallbacks[r.callback].name);
    ++number;
  }
  set_accept_callback_ty_lri_builder(builder, close_tree_treg_tree_o);
  ty_lri *tables = build_from_num_rules_ty_lri(builder);
  if (tables == nullptr) return nullptr;
  tables->idata_factory = initialize_treg_tree_o;
  tables->idata_reset = clear_treg_tree_o;
  ty *grammar = init_ty();
  if (grammar == nullptr) {
    rm_ty_lri(tables, tables->owner_tag);
    return nullptr;
  }
  grammar->tables = tables;
  return grammar;
}

void set_ty_regex_callbacks(ty *grammar) {
  if (grammar == nullptr) return;
  constexpr int32_t n = static_cast<int32_t>(std::size(kCallbacks));
  d_strings *names = init_d_strings(n);
  dp_tab *functions = init_dp_tab(n);
  for (int32_t i = 0; i < n; ++i)
    bb_loc_clbk(names, functions, i, kCallbacks[i].name, kCallbacks[i].function);
  bind_callbacks_ty(grammar, n, names, functions);
  free_dp_tab(functions);
  rm_d_strings(names, 0);
  set_accept_callback_ty(grammar, close_tree_treg_tree_o);
  if (grammar->tables != nullptr) {
    grammar->tables->idata_factory = initialize_treg_tree_o;
    grammar->tables->idata_reset = clear_treg_tree_o;
  }
}
