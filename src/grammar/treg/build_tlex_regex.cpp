// The regex lexer built in code: twelve lexer states, text and set rules,
// and the few run rules (bracket contents, numbers, names, escape digits).
// The run rules cannot be written as patterns, since this lexer is what
// reads patterns: their trees are built here by hand and compiled.
#include "foundation/dt_ntree.h"
#include "fst/layouts/at_l13.h"
#include "fst/fsobject.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"
#include "grammar/tlex/tlex_builder_internal.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_callbacks.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/treg/treg_tree.h"

namespace {

struct symbol {
  const char *name;
  int32_t id;
};

const symbol kSymbols[] = {
    {"__text", 1},     {"__ignore", 2},      {"STAR", 3},        {"PLUS", 4},
    {"OS", 5},         {"OSNOT", 6},         {"OPIGNORE", 7},    {"OP", 8},
    {"CP", 9},         {"OR", 11},           {"SPECIAL_CHAR", 12}, {"QMARK", 13},
    {"OB", 14},        {"CB", 15},           {"MIN_NUM", 16},    {"MAX_NUM", 17},
    {"FILENAME", 18},  {"NAME", 19},         {"COMMA", 20},      {"HEX", 21},
    {"OCTAL_0", 22},   {"OCTAL_1", 23},      {"START_ANCHOR", 24}, {"END_ANCHOR", 25},
};

struct text_rule {
  uint32_t state;
  const char *text;
  uint32_t next;
  const char *type;
  const char *output;
};

const text_rule kTexts[] = {
    {0, "\\", 1, "__ignore", nullptr}, {0, "^", 0, "START_ANCHOR", nullptr},
    {0, "$", 0, "END_ANCHOR", nullptr}, {0, "*", 0, "STAR", nullptr},
    {0, "+", 0, "PLUS", nullptr},      {0, "?", 0, "QMARK", nullptr},
    {0, "(", 0, "OP", nullptr},        {0, "(?:", 0, "OPIGNORE", nullptr},
    {0, "(?$", 7, "FILENAME", nullptr}, {0, ")", 0, "CP", nullptr},
    {0, "|", 0, "OR", nullptr},        {0, "[", 2, "OS", nullptr},
    {0, "[^", 2, "OSNOT", nullptr},    {0, "{", 3, "OB", nullptr},
    {0, ".", 0, "SPECIAL_CHAR", nullptr},
    {1, "a", 0, "SPECIAL_CHAR", "\\a"}, {1, "n", 0, "SPECIAL_CHAR", "\\n"},
    {1, "r", 0, "SPECIAL_CHAR", "\\r"}, {1, "t", 0, "SPECIAL_CHAR", "\\t"},
    {1, "f", 0, "SPECIAL_CHAR", "\\f"}, {1, "e", 0, "SPECIAL_CHAR", "\\e"},
    {1, "d", 0, "SPECIAL_CHAR", "\\d"}, {1, "D", 0, "SPECIAL_CHAR", "\\D"},
    {1, "w", 0, "SPECIAL_CHAR", "\\w"}, {1, "W", 0, "SPECIAL_CHAR", "\\W"},
    {1, "s", 0, "SPECIAL_CHAR", "\\s"}, {1, "S", 0, "SPECIAL_CHAR", "\\S"},
    {1, "x", 9, "__ignore", nullptr},  {1, "0", 10, "__ignore", nullptr},
    {1, "1", 11, "__ignore", nullptr},
    {2, "]", 0, "CS", nullptr},
    {4, ",", 5, "COMMA", nullptr},     {4, "}", 0, "CB", nullptr},
    {5, "}", 0, "CB", nullptr},        {6, "}", 0, "CB", nullptr},
    {8, ")", 0, "CP", nullptr},
};

// The acceptor of a tree built by `make` on the engine's compiler object;
// null when it does not compile.
template <class Make>
AT_L13 *compile_tree(treg_engine *engine, Make make) {
  treg *reg = get_reg_treg_engine(engine);
  if (reg == nullptr) return nullptr;
  treg_tree *t = reg->tree;
  clear_treg_tree(t);
  close_tree_treg_tree(t, make(t));
  AT_L13 *aut = nullptr;
  if (tree_to_nfa_treg(reg, nullptr, engine) != 0) {
    nfa_to_dfa_treg(reg);
    if (reg->fso != nullptr && reg->fso->type == FSO_TYPE_AT_L13) {
      aut = static_cast<AT_L13 *>(reg->fso->fso_object);
      ++aut->ref_count;  // kept past the release of the object's automaton
    }
  }
  release_reg_treg_engine(engine, reg);
  if (aut != nullptr) --aut->ref_count;
  return aut;
}

// A run rule: the acceptor's final states take the rule's action, then it
// is united with its lexer state's.
int32_t add_run_rule(tlex_builder *builder, uint32_t state, AT_L13 *rule, uint32_t next,
                     const char *type) {
  if (rule == nullptr) return 0;
  tlex_builder_state *s = rule_state_tlex_builder(builder, state);
  const uint32_t action = rule_action_tlex_builder(builder, next, type, nullptr);
  if (s == nullptr || action == 100000000u) {
    rm_at_l13(rule, rule->owner_tag);
    return 0;
  }
  for (uint32_t i = 0; i < rule->nb_states; ++i)
    if (rule->state[i].type != 0) rule->state[i].type = static_cast<int32_t>(action);
  if (unite_rule_tlex_builder(s, rule) == 0) return 0;
  s->has_regex = 1;
  return 1;
}

dt_ntree_node *digits(treg_tree *t) {
  return join_type_treg_tree(t, TREG_PLUS, leaf_treg_tree(t, TREG_SET, "0-9", "regset"));
}

dt_ntree_node *one_or_two(treg_tree *t, const char *set) {
  dt_ntree_node *n = join_type_treg_tree(t, TREG_MIN_NUM, leaf_treg_tree(t, TREG_SET, set, "regset"));
  set_info_dt_ntree_node(n, "min", "1");
  set_info_dt_ntree_node(n, "max", "2");
  return n;
}

bool add_rules(tlex_builder *b, treg_engine *engine) {
  for (const symbol &s : kSymbols) set_symbol_id_tlex_builder(b, s.name, s.id);
  for (uint32_t state = 0; state < 12; ++state)
    if (set_state_tlex_builder(b, state, 0) == 0) return false;
  for (const text_rule &r : kTexts)
    if (add_str_tlex_builder(b, r.state, r.text, r.next, r.type, r.output) == 0) return false;
  unsigned char scratch[256];
  if (add_regset_tlex_builder(b, 0, "[^*+?(){}|\\[\\].\\\\^$]", 0, "__text", scratch) == 0 ||
      add_regset_tlex_builder(b, 1, "[^anrtfedDwWsSx01]", 0, "__text", scratch) == 0)
    return false;
  // Bracket content: items that are a byte other than '\' and ']', or '\'
  // and any byte.
  AT_L13 *content = compile_tree(engine, [](treg_tree *t) {
    dt_ntree_node *plain = leaf_treg_tree(t, TREG_NOT_SET, "\\\\\\]", "notregset");
    dt_ntree_node *escaped = create_cat_treg_tree(leaf_treg_tree(t, TREG_TEXT, "\\", "text"),
                                                  leaf_treg_tree(t, TREG_SPECIAL, ".", nullptr), t);
    return join_type_treg_tree(t, TREG_PLUS, make_or_treg_tree(plain, escaped, t));
  });
  AT_L13 *name = compile_tree(engine, [](treg_tree *t) {
    return join_type_treg_tree(t, TREG_PLUS, leaf_treg_tree(t, TREG_NOT_SET, ")", "notregset"));
  });
  return add_run_rule(b, 2, content, 2, "__text") != 0 &&
         add_run_rule(b, 3, compile_tree(engine, digits), 4, "MIN_NUM") != 0 &&
         add_run_rule(b, 5, compile_tree(engine, digits), 6, "MAX_NUM") != 0 &&
         add_run_rule(b, 7, name, 8, "NAME") != 0 &&
         add_run_rule(b, 9, compile_tree(engine, [](treg_tree *t) {
                        return one_or_two(t, "0-9A-Fa-f");
                      }), 0, "HEX") != 0 &&
         add_run_rule(b, 10, compile_tree(engine, [](treg_tree *t) {
                        return one_or_two(t, "0-9");
                      }), 0, "OCTAL_0") != 0 &&
         add_run_rule(b, 11, compile_tree(engine, [](treg_tree *t) {
                        return one_or_two(t, "0-9");
                      }), 0, "OCTAL_1") != 0;
}

}  // namespace

tlex *build_tlex_regex() {
  tlex_builder *builder = init_tlex_builder();
  treg_engine *engine = init_treg_engine();
  tlex *lexer = nullptr;
  if (builder != nullptr && engine != nullptr && add_rules(builder, engine))
    lexer = compile_tlex_tlex_builder(builder);
  if (engine != nullptr) rm_treg_engine(engine, 0);
  if (builder != nullptr) rm_tlex_builder(builder, builder->owner_tag);
  return lexer;
}
