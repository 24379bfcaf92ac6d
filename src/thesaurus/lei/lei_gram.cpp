// Tagging-rule texts: lexer and grammar texts, the parse actions, the parsed
// rules and the operator table.
#include "thesaurus/lei/lei_gram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_text.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_text.h"

namespace {

// One row per line: state, pattern, token type, next state.
const char kLexerText[] = R"rows([0,/[^\/ ]+/,"INPUT",1]
[0,/[ ]+/,"__ignore",0]
[1,"/","__ignore",2]
[2,"/","__ignore",4]
[2,/[^\/]+/,"OUTPUT",3]
[3,"/","__ignore",4]
[4,/[^\/]+/,"OPERATOR",5]
[4,"/","__ignore",6]
[5,"/","__ignore",6]
[6,/[0-9]+/,"WEIGHT",0]
[6,/[ ]+/,"__ignore",0]
[6,"/","__ignore",0]
)rows";

const char kGrammarText[] = R"rules(#ROOT ::= lei_rule
lei_rule ::= rule_elt lei_rule {close_lei_rule}
lei_rule ::= rule_elt {close_lei_rule}
rule_elt ::= INPUT OUTPUT OPERATOR WEIGHT {add_elt_4_lei_rule}
rule_elt ::= INPUT OPERATOR WEIGHT {add_elt_3_lei_rule}
rule_elt ::= INPUT OPERATOR {add_elt_2_a_lei_rule}
rule_elt ::= INPUT {add_elt_1_lei_rule}
rule_elt ::= INPUT WEIGHT {add_elt_2_b_lei_rule}
)rules";

struct named_action {
  const char *name;
  ty_callback function;
};
const named_action kActions[] = {
    {"close_lei_rule", close_lei_rule},         {"add_elt_4_lei_rule", add_elt_4_lei_rule},
    {"add_elt_3_lei_rule", add_elt_3_lei_rule}, {"add_elt_2_a_lei_rule", add_elt_2_a_lei_rule},
    {"add_elt_1_lei_rule", add_elt_1_lei_rule}, {"add_elt_2_b_lei_rule", add_elt_2_b_lei_rule},
};

struct op_text {
  const char *text;
  int32_t code;
};
const op_text kOperators[] = {
    {"ADD", LEI_OP_ADD},          {"[ADD", LEI_OP_OPEN_ADD},     {"ADD]", LEI_OP_CLOSE_ADD},
    {"ADDW", LEI_OP_ADDW},        {"[ADDW]", LEI_OP_ADDW},       {"[ADDW", LEI_OP_OPEN_ADDW},
    {"ADDW]", LEI_OP_CLOSE_ADDW}, {"ADD_FACTI", LEI_OP_ADD_FACTI},
};
const char *const kDisplay[] = {"", "ADD", "[ADD", "ADD]", "ADDW", "[ADDW", "ADDW]", "ADD_FACTI"};

const char *token_text(dp_tab *values, uint32_t i) {
  const auto *t = static_cast<const tlex_token *>(get_at_dp_tab(values, i));
  if (t == nullptr || t->match == nullptr || t->match->buffer == nullptr) return "";
  return t->match->buffer;
}

// Decimal digits only reach here; an overlong run saturates rather than
// wrapping.
int32_t weight_of(const char *text) {
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

lei_gram *gram_of(void *target) { return static_cast<lei_gram *>(target); }

}  // namespace

const char *lexer_text_lei_gram() { return kLexerText; }
const char *grammar_text_lei_gram() { return kGrammarText; }

tlex *build_tlex_lei_gram() {
  treg_engine *regex = init_treg_engine();
  tlex *lexer = string_to_tlex_obj(kLexerText, regex);
  rm_treg_engine(regex, 0);
  return lexer;
}

ty *build_ty_lei_gram() {
  treg_engine *regex = init_treg_engine();
  tlex *lexer = string_to_tlex_obj(kLexerText, regex);
  ty *parser = lexer != nullptr ? string_to_ty_obj(kGrammarText, lexer, regex) : nullptr;
  if (lexer != nullptr) rm_tlex(lexer, 0);
  rm_treg_engine(regex, 0);
  if (parser == nullptr) return nullptr;
  if (parser->tables == nullptr) {
    rm_ty(parser, 0);
    return nullptr;
  }
  for (const named_action &a : kActions) map_callback_to_name_ty_lri(parser->tables, a.name, a.function);
  return parser;
}

lei_gram *init_lei_gram() {
  auto *g = static_cast<lei_gram *>(kx_alloc0(sizeof(lei_gram)));
  if (g == nullptr) return nullptr;
  g->nb_elts = init_dl_tab(100);
  g->input = init_d2_strings(100);
  g->output = init_d2_strings(100);
  g->op = init_dl2_tab(100);
  g->weight = init_dl2_tab(100);
  return g;
}

void rm_lei_gram(lei_gram *gram, int32_t owner) {
  if (gram == nullptr || gram->owner_tag != owner) return;
  if (gram->ref_count > 1) {
    --gram->ref_count;
    return;
  }
  free_dl_tab(gram->nb_elts);
  free_d2_strings(gram->input);
  free_d2_strings(gram->output);
  free_dl2_tab(gram->op);
  free_dl2_tab(gram->weight);
  kx_free(gram);
}

void add_elt_lei_gram(lei_gram *gram, const char *input, const char *output, int32_t op,
                      int32_t weight) {
  if (gram == nullptr) return;
  if (gram->open_rule == 0) {
    set_at_dl_tab(gram->nb_elts, gram->nb_rules, 0);
    gram->open_rule = 1;
    ++gram->nb_rules;
  }
  const uint32_t rule = gram->nb_rules - 1;
  const auto k = static_cast<uint32_t>(get_at_dl_tab(gram->nb_elts, rule));
  set_at_d2_strings(gram->input, rule, k, input != nullptr ? input : "");
  set_at_d2_strings(gram->output, rule, k, output != nullptr ? output : "");
  set_at_dl2_tab(gram->op, rule, k, op);
  set_at_dl2_tab(gram->weight, rule, k, weight);
  set_at_dl_tab(gram->nb_elts, rule, static_cast<int32_t>(k + 1));
}

void *add_elt_4_lei_rule(void *gram, dp_tab *values) {
  add_elt_lei_gram(gram_of(gram), token_text(values, 0), token_text(values, 1),
                   str_to_id_lei_op(token_text(values, 2)), weight_of(token_text(values, 3)));
  return gram;
}

void *add_elt_3_lei_rule(void *gram, dp_tab *values) {
  add_elt_lei_gram(gram_of(gram), token_text(values, 0), "", str_to_id_lei_op(token_text(values, 1)),
                   weight_of(token_text(values, 2)));
  return gram;
}

void *add_elt_2_a_lei_rule(void *gram, dp_tab *values) {
  add_elt_lei_gram(gram_of(gram), token_text(values, 0), "", str_to_id_lei_op(token_text(values, 1)), 0);
  return gram;
}

void *add_elt_1_lei_rule(void *gram, dp_tab *values) {
  add_elt_lei_gram(gram_of(gram), token_text(values, 0), "", LEI_OP_NONE, 0);
  return gram;
}

void *add_elt_2_b_lei_rule(void *gram, dp_tab *values) {
  add_elt_lei_gram(gram_of(gram), token_text(values, 0), "", LEI_OP_NONE, weight_of(token_text(values, 1)));
  return gram;
}

void *close_lei_rule(void *gram, dp_tab *values) {
  (void)values;
  if (gram != nullptr) gram_of(gram)->open_rule = 0;
  return gram;
}

void *add_elt_lei_rule(void *tree, dp_tab *values) {
  auto *t = static_cast<dt_ntree *>(tree);
  if (t == nullptr) return nullptr;
  dt_ntree_node *node = get_blank_node_dt_ntree(t);
  if (node == nullptr) return nullptr;
  const char *const names[] = {"INPUT", "OUTPUT", "OPERATOR", "WEIGHT"};
  for (uint32_t i = 0; i < 4; ++i) set_info_dt_ntree_node(node, names[i], token_text(values, i));
  return node;
}

int32_t parse_line_lei_gram(lei_gram *gram, const char *line, ty *parser, ty_engine *engine) {
  if (gram == nullptr || line == nullptr || parser == nullptr) return 0;
  const uint32_t rules_before = gram->nb_rules;
  const int32_t open_before = gram->open_rule;
  const uint32_t elts_before =
      open_before != 0 && rules_before > 0 ? static_cast<uint32_t>(get_at_dl_tab(gram->nb_elts, rules_before - 1)) : 0;
  if (line[0] != '\0' && parse_str_ty(gram, line, parser, engine) != 0) return 1;
  // A rejected line keeps nothing of itself: the rule it opened goes, and
  // a rule it joined gets back its element count.
  gram->nb_rules = rules_before;
  gram->open_rule = open_before;
  if (open_before != 0 && rules_before > 0)
    set_at_dl_tab(gram->nb_elts, rules_before - 1, static_cast<int32_t>(elts_before));
  return 0;
}

int32_t str_to_id_lei_op(const char *text) {
  if (text == nullptr) return LEI_OP_NONE;
  for (const op_text &o : kOperators)
    if (std::strcmp(text, o.text) == 0) return o.code;
  return LEI_OP_NONE;
}

int32_t id_to_str_lei_op(d_string *out, int32_t code) {
  if (code <= LEI_OP_NONE || code > LEI_OP_ADD_FACTI) return 0;
  strcpy_d_string(out, kDisplay[code]);
  return 1;
}

void display_lei_gram_std(const lei_gram *gram) {
  if (gram == nullptr) return;
  std::printf("LEI_GRAM: %d RULES\n", static_cast<int32_t>(gram->nb_rules));
  for (uint32_t r = 0; r < gram->nb_rules; ++r) {
    const auto n = static_cast<uint32_t>(get_at_dl_tab(gram->nb_elts, r));
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t op = get_at_dl2_tab(gram->op, r, k);
      const char *in = get_at_d2_strings(gram->input, r, k);
      const char *out = get_at_d2_strings(gram->output, r, k);
      std::printf(" %s/%s/%s/%d", in != nullptr ? in : "", out != nullptr ? out : "",
                  op > LEI_OP_NONE && op <= LEI_OP_ADD_FACTI ? kDisplay[op] : "",
                  get_at_dl2_tab(gram->weight, r, k));
    }
    std::printf("\n");
  }
}
