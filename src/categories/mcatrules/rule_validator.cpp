// The rule validator: lexer and grammar texts, the reduce callbacks that
// build the tree, the strict checks and the validation of one text.
#include "categories/mcatrules/rule_validator.h"

#include <cstdlib>
#include <vector>

#include "categories/mcatrules/rule_code.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_text.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "grammar/ty/ty_text.h"

namespace {

constexpr int32_t kNone = 100000000;

// The stored texts, kept exactly as they are (one row or production a line,
// a line feed after the last too).
const char kLexerText[] = R"rows([0,"(","LPAREN",0]
[0,")","RPAREN",0]
[0,",","COMMA",0]
[0,"AND","AND",0]
[0,"OR","OR",0]
[0,"NOT","NOT",0]
[0,"MIN_","MIN",0]
[0,"MINOC_","MINOC",0]
[0,"MAXOC_","MAXOC",0]
[0,"DIST_","DIST",0]
[0,"START_","START",0]
[0,"END_","END",0]
[0,"ORD","ORD",0]
[0,"SENT","SENT",0]
[0,"PAR","PAR",0]
[0,"ORDDIST_","ORDDIST",0]
[0,"MAXSENT_","MAXSENT",0]
[0,"MAXPAR_","MAXPAR",0]
[0,"PARPOS_","PARPOS",0]
[0,"NOTIN","NOTIN",0]
[0,"NOTINSENT","NOTINSENT",0]
[0,"NOTINPAR","NOTINPAR",0]
[0,"NOTINDIST_","NOTINDIST",0]
[0,/[0-9]+/,"INT_NUMBER",0]
[0,"_","UNDERSCORE",1]
[0,"\"","QUOTE",4]
[0,/[ \t\n\r]+/,"__ignore",0]
[1,/[^=:<> \t\n\r]+(?:\\[^=:<> \t\n\r]+(?:="[^"]+")?)?/,"FIELD",2]
[1,/[ \t\n\r]+/,"__ignore",1]
[2,"=","EQUALS",3]
[2,":","COLON",6]
[2,"<","LESS_THAN",9]
[2,">","GREATER_THAN",9]
[2,/[ \t\n\r]+/,"__ignore",2]
[3,"\"","QUOTE",4]
[3,/[ \t\n\r]+/,"__ignore",3]
[4,/[^"]+/,"TERM",5]
[5,"\"","QUOTE",0]
[6,"\"","QUOTE",7]
[6,/[01]/,"BOOL_NUMBER",0]
[6,/[ \t\n\r]+/,"__ignore",6]
[7,/[^"]+/,"TERM",8]
[8,"\"","QUOTE",0]
[9,/[\-+]?[0-9]+(?:\.[0-9]+)?/,"FLOAT_NUMBER",0]
[9,/[ \t\n\r]+/,"__ignore",9]
)rows";

const char kGrammarText[] = R"rules(#ROOT ::= expr
expr ::= LPAREN AND expr_list RPAREN {set_unknown_to_and_expr_callback_mcat_rule_validator}
expr ::= LPAREN OR expr_list RPAREN {set_unknown_to_or_expr_callback_mcat_rule_validator}
expr ::= LPAREN NOT COMMA expr_or_term RPAREN {new_not_expr_callback_mcat_rule_validator}
expr ::= LPAREN MIN INT_NUMBER expr_list RPAREN {set_unknown_to_min_expr_callback_mcat_rule_validator}
expr ::= LPAREN MINOC INT_NUMBER expr_list RPAREN {set_unknown_to_minoc_expr_callback_mcat_rule_validator}
expr ::= LPAREN MAXOC INT_NUMBER expr_list RPAREN {set_unknown_to_maxoc_expr_callback_mcat_rule_validator}
expr ::= LPAREN DIST INT_NUMBER expr_list RPAREN {set_unknown_to_dist_expr_callback_mcat_rule_validator}
expr ::= LPAREN START INT_NUMBER expr_list RPAREN {set_unknown_to_start_expr_callback_mcat_rule_validator}
expr ::= LPAREN END INT_NUMBER expr_list RPAREN {set_unknown_to_end_expr_callback_mcat_rule_validator}
expr ::= LPAREN ORD expr_list RPAREN {set_unknown_to_ord_expr_callback_mcat_rule_validator}
expr ::= LPAREN SENT expr_list RPAREN {set_unknown_to_sent_expr_callback_mcat_rule_validator}
expr ::= LPAREN PAR expr_list RPAREN {set_unknown_to_par_expr_callback_mcat_rule_validator}
expr ::= LPAREN ORDDIST INT_NUMBER expr_list RPAREN {set_unknown_to_orddist_expr_callback_mcat_rule_validator}
expr ::= LPAREN MAXSENT INT_NUMBER expr_list RPAREN {set_unknown_to_maxsent_expr_callback_mcat_rule_validator}
expr ::= LPAREN MAXPAR INT_NUMBER expr_list RPAREN {set_unknown_to_maxpar_expr_callback_mcat_rule_validator}
expr ::= LPAREN PARPOS INT_NUMBER expr_list RPAREN {set_unknown_to_parpos_expr_callback_mcat_rule_validator}
expr ::= LPAREN NOTIN COMMA expr_or_term COMMA expr_or_term RPAREN {new_notin_expr_callback_mcat_rule_validator}
expr ::= LPAREN NOTINSENT COMMA expr_or_term COMMA expr_or_term RPAREN {new_notinsent_expr_callback_mcat_rule_validator}
expr ::= LPAREN NOTINPAR COMMA expr_or_term COMMA expr_or_term RPAREN {new_notinpar_expr_callback_mcat_rule_validator}
expr ::= LPAREN NOTINDIST INT_NUMBER COMMA expr_or_term COMMA expr_or_term RPAREN {new_notindist_expr_callback_mcat_rule_validator}
expr_list ::= expr_list COMMA expr_or_term {add_child_callback_mcat_rule_validator}
expr_list ::= COMMA expr_or_term {new_unknown_callback_mcat_rule_validator}
expr_or_term ::= expr
expr_or_term ::= term
expr  ::= LPAREN OR RPAREN
term ::= QUOTE TERM QUOTE {new_unfielded_term_callback_mcat_rule_validator}
term ::= UNDERSCORE FIELD COLON QUOTE TERM QUOTE {new_fielded_term_callback_mcat_rule_validator}
term ::= UNDERSCORE FIELD EQUALS QUOTE TERM QUOTE {new_fielded_term_callback_mcat_rule_validator}
term ::= UNDERSCORE FIELD COLON BOOL_NUMBER {new_fielded_term_callback_mcat_rule_validator}
term ::= UNDERSCORE FIELD LESS_THAN FLOAT_NUMBER {new_fielded_term_callback_mcat_rule_validator}
term ::= UNDERSCORE FIELD GREATER_THAN FLOAT_NUMBER {new_fielded_term_callback_mcat_rule_validator}
)rules";

// The empty OR's production names no callback; its rule number among the
// parser's rules (the root's being 0).
constexpr int32_t kEmptyOrRule = 25;

using node = mcat_rule_validator_node;

node *child_at(const node *n, uint32_t i) {
  return static_cast<node *>(get_at_dp_tab(n->children, i));
}

// The next node for the current parse: the newest recycled one, else a new
// one; untyped, no parent, no children, no number.
node *take_node(mcat_rule_validator_engine *e) {
  node *n;
  if (e->nb_free > 0) {
    n = static_cast<node *>(get_at_dp_tab(e->free_nodes, --e->nb_free));
  } else {
    n = static_cast<node *>(kx_alloc0(sizeof(node)));
    n->children = init_dp_tab(8);
  }
  n->type = MCAT_RV_UNTYPED;
  n->parent = nullptr;
  n->nb_children = 0;
  n->number = kNone;
  n->field = kNone;
  set_at_dp_tab(e->taken, e->nb_taken++, n);
  return n;
}

void add_child(node *parent, node *child) {
  set_at_dp_tab(parent->children, parent->nb_children++, child);
  child->parent = parent;
}

// Every right-hand value the callbacks read: a node for a non-terminal, a
// token copy for a terminal.
node *value_node(dp_tab *values, uint32_t i) { return static_cast<node *>(get_at_dp_tab(values, i)); }
const tlex_token *value_token(dp_tab *values, uint32_t i) {
  return static_cast<const tlex_token *>(get_at_dp_tab(values, i));
}
int32_t token_number(const tlex_token *t) {
  if (t == nullptr || t->match == nullptr || t->match->buffer == nullptr) return kNone;
  return static_cast<int32_t>(std::strtol(t->match->buffer, nullptr, 10));
}

mcat_rule_validator_engine *engine_of(void *target) {
  return static_cast<mcat_rule_validator_engine *>(target);
}

// The field number of a name in the current rule: in order of first
// appearance.
int32_t field_number(mcat_rule_validator_engine *e, const char *name) {
  uint32_t known = get_info_hash_string(name, e->fields);
  if (known != static_cast<uint32_t>(kNone)) return static_cast<int32_t>(known);
  add_elt_hash_string(e->fields, name, static_cast<uint32_t>(e->nb_fields));
  return e->nb_fields++;
}

// The operand list (entry 2, or 3 after a number) takes the operator's type.
template <int32_t Type, bool Numbered>
void *set_unknown_to(void *target, dp_tab *values) {
  (void)target;
  node *list = value_node(values, Numbered ? 3 : 2);
  if (list == nullptr) return nullptr;
  list->type = Type;
  if (Numbered) list->number = token_number(value_token(values, 2));
  return list;
}

// NOT: one operand after the comma (entry 3).
void *new_not(void *target, dp_tab *values) {
  node *n = take_node(engine_of(target));
  n->type = MCAT_RV_NOT;
  if (node *operand = value_node(values, 3)) add_child(n, operand);
  return n;
}

// The NOTIN operators: two operands, after one more entry when numbered.
template <int32_t Type, bool Numbered>
void *new_notin(void *target, dp_tab *values) {
  node *n = take_node(engine_of(target));
  n->type = Type;
  const uint32_t first = Numbered ? 4 : 3;
  if (Numbered) n->number = token_number(value_token(values, 2));
  if (node *a = value_node(values, first)) add_child(n, a);
  if (node *b = value_node(values, first + 2)) add_child(n, b);
  return n;
}

void *new_unknown(void *target, dp_tab *values) {
  node *n = take_node(engine_of(target));
  if (node *operand = value_node(values, 1)) add_child(n, operand);
  return n;
}

void *add_child_to_list(void *target, dp_tab *values) {
  (void)target;
  node *list = value_node(values, 0);
  node *operand = value_node(values, 2);
  if (list != nullptr && operand != nullptr) add_child(list, operand);
  return list;
}

void *new_unfielded_term(void *target, dp_tab *values) {
  (void)values;
  mcat_rule_validator_engine *e = engine_of(target);
  node *n = take_node(e);
  n->type = MCAT_RV_TERM;
  n->field = field_number(e, "");
  return n;
}

void *new_fielded_term(void *target, dp_tab *values) {
  mcat_rule_validator_engine *e = engine_of(target);
  node *n = take_node(e);
  n->type = MCAT_RV_TERM;
  const tlex_token *field = value_token(values, 1);
  const char *name = field != nullptr && field->match != nullptr && field->match->buffer != nullptr
                         ? field->match->buffer
                         : "";
  n->field = field_number(e, name);
  return n;
}

// The empty OR stands in the tree as a fresh untyped node without children;
// the token of its "(" is never taken for a node.
void *new_empty_or(void *target, dp_tab *values) {
  (void)values;
  return take_node(engine_of(target));
}

struct named_callback {
  const char *name;
  ty_callback function;
};

// In the order of the callback table.
const named_callback kCallbacks[] = {
    {"set_unknown_to_and_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_AND, false>},
    {"set_unknown_to_or_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_OR, false>},
    {"set_unknown_to_min_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_MIN, true>},
    {"set_unknown_to_minoc_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_MINOC, true>},
    {"set_unknown_to_maxoc_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_MAXOC, true>},
    {"set_unknown_to_dist_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_DIST, true>},
    {"set_unknown_to_start_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_START, true>},
    {"set_unknown_to_end_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_END, true>},
    {"set_unknown_to_ord_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_ORD, false>},
    {"set_unknown_to_sent_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_SENT, false>},
    {"set_unknown_to_par_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_PAR, false>},
    {"set_unknown_to_orddist_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_ORDDIST, true>},
    {"set_unknown_to_maxsent_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_MAXSENT, true>},
    {"set_unknown_to_maxpar_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_MAXPAR, true>},
    {"set_unknown_to_parpos_expr_callback_mcat_rule_validator", set_unknown_to<MCAT_RV_PARPOS, true>},
    {"new_not_expr_callback_mcat_rule_validator", new_not},
    {"new_notin_expr_callback_mcat_rule_validator", new_notin<MCAT_RV_NOTIN, false>},
    {"new_notinsent_expr_callback_mcat_rule_validator", new_notin<MCAT_RV_NOTINSENT, false>},
    {"new_notinpar_expr_callback_mcat_rule_validator", new_notin<MCAT_RV_NOTINPAR, false>},
    {"new_notindist_expr_callback_mcat_rule_validator", new_notin<MCAT_RV_NOTINDIST, true>},
    {"new_unknown_callback_mcat_rule_validator", new_unknown},
    {"add_child_callback_mcat_rule_validator", add_child_to_list},
    {"new_unfielded_term_callback_mcat_rule_validator", new_unfielded_term},
    {"new_fielded_term_callback_mcat_rule_validator", new_fielded_term},
};

// Gives a rule that names no callback one: the rule stops passing its first
// value on. The parse run reads the pass-through mark from two places.
void bind_unnamed_rule(ty_lri *t, int32_t rule, ty_callback function) {
  if (t == nullptr || rule < 0 || rule >= t->nb_rules) return;
  t->callbacks[rule] = function;
  t->no_callback[rule] = 0;
  if (t->index_rules != nullptr) t->index_rules[rule].pass_through = 0;
}

bool positional(int32_t type) {
  switch (type) {
    case MCAT_RV_DIST: case MCAT_RV_ORD: case MCAT_RV_SENT: case MCAT_RV_PAR:
    case MCAT_RV_ORDDIST: case MCAT_RV_MAXSENT: case MCAT_RV_MAXPAR: case MCAT_RV_PARPOS:
    case MCAT_RV_NOTIN: case MCAT_RV_NOTINSENT: case MCAT_RV_NOTINPAR: case MCAT_RV_NOTINDIST:
      return true;
    default:
      return false;
  }
}

// Every node below and including the root, parents before children, on an
// explicit stack: a deeply nested rule needs no deep recursion.
template <typename Visit>
bool all_nodes(const node *root, Visit visit) {
  if (root == nullptr) return false;
  std::vector<const node *> todo{root};
  while (!todo.empty()) {
    const node *n = todo.back();
    todo.pop_back();
    if (!visit(n)) return false;
    for (uint32_t i = n->nb_children; i > 0; --i) todo.push_back(child_at(n, i - 1));
  }
  return true;
}

bool counts_pass(const node *n) {
  const uint32_t c = n->nb_children;
  switch (n->type) {
    case MCAT_RV_UNTYPED: return false;
    case MCAT_RV_TERM: return true;
    case MCAT_RV_AND: return c >= 2 || (c == 1 && n->parent == nullptr);
    case MCAT_RV_OR: case MCAT_RV_MINOC: case MCAT_RV_MAXOC: case MCAT_RV_START: case MCAT_RV_END:
    case MCAT_RV_MAXSENT: case MCAT_RV_MAXPAR: case MCAT_RV_PARPOS:
      return c >= 1;
    case MCAT_RV_NOT: return c == MCAT_NOT_OPERANDS;
    case MCAT_RV_MIN: return static_cast<int64_t>(c) >= static_cast<int64_t>(n->number);
    case MCAT_RV_DIST: case MCAT_RV_SENT: case MCAT_RV_PAR:
      return c >= 2 || (c == 1 && child_at(n, 0)->type != MCAT_RV_TERM);
    case MCAT_RV_ORD: case MCAT_RV_ORDDIST: return c >= 2;
    case MCAT_RV_NOTIN: case MCAT_RV_NOTINSENT: case MCAT_RV_NOTINPAR: case MCAT_RV_NOTINDIST:
      return c == 2;
    default: return false;
  }
}

// One pass over the tree, children before their parents: the common field
// number of every node, the root's returned. *ok turns false at an untyped
// node and at a positional operator whose terms are not of one field.
int32_t field_walk(const node *root, bool *ok) {
  if (root == nullptr) return kNone;
  struct frame {
    const node *n;
    uint32_t next;
    int32_t common;
    bool any, differ;
  };
  std::vector<frame> stack{{root, 0, kNone, false, false}};
  int32_t result = kNone;
  while (!stack.empty()) {
    frame &f = stack.back();
    if (f.n->type != MCAT_RV_TERM && f.next < f.n->nb_children) {
      const node *child = child_at(f.n, f.next++);
      stack.push_back({child, 0, kNone, false, false});
      continue;
    }
    if (f.n->type == MCAT_RV_TERM) {
      result = f.n->field;
    } else {
      result = f.any && !f.differ ? f.common : kNone;
      if (f.n->type == MCAT_RV_UNTYPED || (positional(f.n->type) && result == kNone)) *ok = false;
    }
    stack.pop_back();
    if (stack.empty()) break;
    frame &parent = stack.back();
    if (result == kNone || (parent.any && parent.common != result)) parent.differ = true;
    if (!parent.any) {
      parent.any = true;
      parent.common = result;
    }
  }
  return result;
}

// Sanitises the text into the engine's buffer: high-bit bytes and escaped
// quotes (with their backslash) become "X", so they never end a quoted text.
void sanitise(d_string *out, const char *text) {
  strcpy_d_string(out, text);
  char *b = get_buff_d_string(out);
  const uint64_t n = out->length;
  for (uint64_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(b[i]) >= 0x80) {
      b[i] = 'X';
    } else if (b[i] == '"' && i > 0 && b[i - 1] == '\\') {
      b[i] = 'X';
      b[i - 1] = 'X';
    }
  }
}

mcat_rule_validator *build_validator() {
  treg_engine *regex = init_treg_engine();
  tlex *lexer = string_to_tlex_obj(kLexerText, regex);
  ty *parser = lexer != nullptr ? string_to_ty_obj(kGrammarText, lexer, regex) : nullptr;
  if (lexer != nullptr) rm_tlex(lexer, 0);
  if (parser == nullptr || parser->tables == nullptr) {
    if (parser != nullptr) rm_ty(parser, 0);
    rm_treg_engine(regex, 0);
    return nullptr;
  }
  set_accept_callback_ty_lri(parser->tables, accept_callback_mcat_rule_validator);
  for (const named_callback &c : kCallbacks) map_callback_to_name_ty_lri(parser->tables, c.name, c.function);
  bind_unnamed_rule(parser->tables, kEmptyOrRule, new_empty_or);
  rm_treg_engine(regex, 0);
  auto *v = static_cast<mcat_rule_validator *>(kx_alloc0(sizeof(mcat_rule_validator)));
  v->parser = parser;
  return v;
}

}  // namespace

void *accept_callback_mcat_rule_validator(void *target, dp_tab *values) {
  if (target == nullptr) return nullptr;
  engine_of(target)->root = values != nullptr ? value_node(values, 0) : nullptr;
  return nullptr;
}

const char *lexer_text_mcat_rule_validator() { return kLexerText; }
const char *grammar_text_mcat_rule_validator() { return kGrammarText; }

mcat_rule_validator *init_mcat_rule_validator() { return build_validator(); }

mcat_rule_validator *init_strict_mcat_rule_validator() {
  mcat_rule_validator *v = build_validator();
  if (v != nullptr) v->strict_argument_counts = v->strict_nesting = v->strict_fields = 1;
  return v;
}

void set_strict_argument_counts_mcat_rule_validator(mcat_rule_validator *v, int32_t on) {
  if (v != nullptr) v->strict_argument_counts = on;
}
void set_strict_nesting_mcat_rule_validator(mcat_rule_validator *v, int32_t on) {
  if (v != nullptr) v->strict_nesting = on;
}
void set_strict_fields_mcat_rule_validator(mcat_rule_validator *v, int32_t on) {
  if (v != nullptr) v->strict_fields = on;
}

void free_mcat_rule_validator(mcat_rule_validator *v) {
  if (v == nullptr) return;
  rm_ty(v->parser, 0);
  kx_free(v);
}

mcat_rule_validator_engine *init_mcat_rule_validator_engine() {
  auto *e = static_cast<mcat_rule_validator_engine *>(kx_alloc0(sizeof(mcat_rule_validator_engine)));
  e->parse = init_ty_engine();
  e->free_nodes = init_dp_tab(32);
  e->taken = init_dp_tab(32);
  e->text = init_d_string(256);
  e->fields = init_hash_string(32, 0);
  return e;
}

void free_mcat_rule_validator_engine(mcat_rule_validator_engine *e) {
  if (e == nullptr) return;
  free_hash_string(e->fields);
  free_d_string(e->text);
  // Taken nodes always go back to the pool at the end of a validation.
  for (uint32_t i = 0; i < e->nb_taken; ++i) set_at_dp_tab(e->free_nodes, e->nb_free++, get_at_dp_tab(e->taken, i));
  free_dp_tab(e->taken);
  for (uint32_t i = 0; i < e->nb_free; ++i) {
    auto *n = static_cast<node *>(get_at_dp_tab(e->free_nodes, i));
    free_dp_tab(n->children);
    kx_free(n);
  }
  free_dp_tab(e->free_nodes);
  rm_ty_engine(e->parse, 0);
  kx_free(e);
}

int32_t argument_counts_are_valid_mcat_rule_validator_node(const node *root) {
  return all_nodes(root, counts_pass) ? 1 : 0;
}

int32_t nesting_is_valid_mcat_rule_validator_node(const node *root) {
  return all_nodes(root, [](const node *n) {
           if (n->type == MCAT_RV_UNTYPED) return false;
           return n->type != MCAT_RV_NOT || (n->parent != nullptr && n->parent->type == MCAT_RV_AND);
         })
             ? 1
             : 0;
}

int32_t get_field_id_mcat_rule_validator_node(const node *root) {
  bool fields_ok = true;
  return field_walk(root, &fields_ok);
}

int32_t fields_are_valid_mcat_rule_validator_node(const node *root) {
  if (root == nullptr) return 0;
  bool ok = true;
  field_walk(root, &ok);
  return ok ? 1 : 0;
}

int32_t rule_is_valid_mcat_rule_validator(const mcat_rule_validator *v, mcat_rule_validator_engine *e,
                                          const char *text) {
  if (v == nullptr || e == nullptr || text == nullptr) return 0;
  sanitise(e->text, text);
  clear_hash_string(e->fields);
  e->nb_fields = 0;
  e->root = nullptr;
  int32_t valid = parse_str_ty(e, get_buff_d_string(e->text), v->parser, e->parse) != 0 && e->root != nullptr;
  if (!valid) e->root = nullptr;
  if (valid && v->strict_argument_counts) valid = argument_counts_are_valid_mcat_rule_validator_node(e->root);
  if (valid && v->strict_nesting) valid = nesting_is_valid_mcat_rule_validator_node(e->root);
  if (valid && v->strict_fields) valid = fields_are_valid_mcat_rule_validator_node(e->root);
  // The nodes go back to the pool whatever the verdict; the tree stays
  // readable until the next call takes them again.
  for (uint32_t i = 0; i < e->nb_taken; ++i) set_at_dp_tab(e->free_nodes, e->nb_free++, get_at_dp_tab(e->taken, i));
  e->nb_taken = 0;
  return valid;
}

const mcat_rule_validator_node *last_root_mcat_rule_validator(const mcat_rule_validator_engine *e) {
  return e != nullptr ? e->root : nullptr;
}
