// Tagging-rule texts: the rule language's lexer and parser, the parsed form
// `lei_gram` and the operator table.
//
// A line is one rule, a rule is elements separated by blanks, an element is
// INPUT/OUTPUT/OPERATOR/WEIGHT with the forms input/output/op/weight,
// input//op/weight, input//op/, input/// and input///weight.
#pragma once

#include <cstdint>

struct d_string;
struct d2_strings;
struct dl_tab;
struct dl2_tab;
struct dp_tab;
struct dt_ntree;
struct tlex;
struct ty;
struct ty_engine;

// Operator codes.
enum : int32_t {
  LEI_OP_NONE = 0,
  LEI_OP_ADD = 1,
  LEI_OP_OPEN_ADD = 2,
  LEI_OP_CLOSE_ADD = 3,
  LEI_OP_ADDW = 4,
  LEI_OP_OPEN_ADDW = 5,
  LEI_OP_CLOSE_ADDW = 6,
  LEI_OP_ADD_FACTI = 7,
};

struct lei_gram {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t open_rule;   // 0: the next element starts a new rule
  uint32_t nb_rules;
  dl_tab *nb_elts;     // per rule
  d2_strings *input;   // rule x element
  d2_strings *output;  // rule x element
  dl2_tab *op;         // rule x element
  dl2_tab *weight;     // rule x element
};

// The lexer and the parser of the rule language, built from their texts;
// the parser has its six actions bound. Null when they cannot be built.
tlex *build_tlex_lei_gram();
ty *build_ty_lei_gram();
// The texts themselves, as built.
const char *lexer_text_lei_gram();
const char *grammar_text_lei_gram();

lei_gram *init_lei_gram();
// Owner-tag release: a count above 1 is lowered, the last frees.
void rm_lei_gram(lei_gram *gram, int32_t owner);

// One line into the rules: 1 when the grammar took it. A line the grammar
// rejects (or an empty one) adds nothing: elements it completed before the
// rejection are dropped with the rule they opened, so the next line starts
// a rule of its own.
int32_t parse_line_lei_gram(lei_gram *gram, const char *line, ty *parser, ty_engine *engine);

// The parser's actions: the target is the lei_gram, the values the
// production's tokens in order. Each returns the lei_gram.
void *add_elt_4_lei_rule(void *gram, dp_tab *values);
void *add_elt_3_lei_rule(void *gram, dp_tab *values);
void *add_elt_2_a_lei_rule(void *gram, dp_tab *values);
void *add_elt_1_lei_rule(void *gram, dp_tab *values);
void *add_elt_2_b_lei_rule(void *gram, dp_tab *values);
void *close_lei_rule(void *gram, dp_tab *values);
// Unbound alternative: a blank node of the tree whose text infos "INPUT",
// "OUTPUT", "OPERATOR" and "WEIGHT" are the four tokens' texts.
void *add_elt_lei_rule(void *tree, dp_tab *values);

// Appends an element to the open rule, opening a new one when none is.
void add_elt_lei_gram(lei_gram *gram, const char *input, const char *output, int32_t op,
                      int32_t weight);

// The operator code of a text (0 for none or an unknown text), and the
// display text of a code: 1, or 0 with out unchanged for 0 and unknown codes.
int32_t str_to_id_lei_op(const char *text);
int32_t id_to_str_lei_op(d_string *out, int32_t code);

// "LEI_GRAM: %d RULES\n", then per rule " in/out/op/weight" per element.
void display_lei_gram_std(const lei_gram *gram);
