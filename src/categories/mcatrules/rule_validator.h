// The rule validator: a syntax check of category rule texts by a lexer and
// an LR parser generated at start-up from two texts kept here, the tree the
// parse builds, and three optional strict checks over that tree.
//
// The validator is read-only while rules are validated and may be shared;
// an engine holds one caller's working state. The parse machinery keeps
// process-wide parse-error state, so validations do not run in parallel.
#pragma once

#include <cstdint>

struct d_string;
struct dp_tab;
struct hash_string;
struct ty;
struct ty_engine;

// Node types of the validator's tree (not the rule code's operator codes).
enum : int32_t {
  MCAT_RV_UNTYPED = 0,  // an operand list no operator has claimed
  MCAT_RV_TERM = 1,
  MCAT_RV_AND = 2,
  MCAT_RV_OR = 3,
  MCAT_RV_NOT = 4,
  MCAT_RV_MIN = 5,
  MCAT_RV_MINOC = 6,
  MCAT_RV_MAXOC = 7,
  MCAT_RV_DIST = 8,
  MCAT_RV_START = 9,
  MCAT_RV_END = 10,
  MCAT_RV_ORD = 11,
  MCAT_RV_SENT = 12,
  MCAT_RV_PAR = 13,
  MCAT_RV_ORDDIST = 14,
  MCAT_RV_MAXSENT = 15,
  MCAT_RV_MAXPAR = 16,
  MCAT_RV_PARPOS = 17,
  MCAT_RV_NOTIN = 18,
  MCAT_RV_NOTINSENT = 19,
  MCAT_RV_NOTINPAR = 20,
  MCAT_RV_NOTINDIST = 21,
};

struct mcat_rule_validator {
  ty *parser;
  int32_t strict_argument_counts;
  int32_t strict_nesting;
  int32_t strict_fields;
};

struct mcat_rule_validator_node {
  int32_t type;
  mcat_rule_validator_node *parent;  // none for the root
  uint32_t nb_children;
  dp_tab *children;                  // capacity 8 when new
  int32_t number;                    // 100000000 when none
  int32_t field;                     // terms only
};

struct mcat_rule_validator_engine {
  ty_engine *parse;
  dp_tab *free_nodes;   // recycled nodes, newest last
  uint32_t nb_free;
  dp_tab *taken;        // nodes of the current parse
  uint32_t nb_taken;
  d_string *text;       // the sanitised rule text
  hash_string *fields;  // field name -> field number, per rule
  int32_t nb_fields;
  mcat_rule_validator_node *root;  // of the last accepted parse, else none
};

// The lexer text (45 rows) and grammar text (32 productions) the parser is
// generated from, as stored.
const char *lexer_text_mcat_rule_validator();
const char *grammar_text_mcat_rule_validator();

// A validator with every switch off; none when the lexer or the parser
// could not be generated (after the machinery's report).
mcat_rule_validator *init_mcat_rule_validator();
// The same with all three switches on.
mcat_rule_validator *init_strict_mcat_rule_validator();
void set_strict_argument_counts_mcat_rule_validator(mcat_rule_validator *validator, int32_t on);
void set_strict_nesting_mcat_rule_validator(mcat_rule_validator *validator, int32_t on);
void set_strict_fields_mcat_rule_validator(mcat_rule_validator *validator, int32_t on);
void free_mcat_rule_validator(mcat_rule_validator *validator);

mcat_rule_validator_engine *init_mcat_rule_validator_engine();
void free_mcat_rule_validator_engine(mcat_rule_validator_engine *engine);

// 1 when the text is a valid rule under the validator's switches, else 0
// (also for a missing validator, engine or text). The tree stays in the
// engine until its next call.
int32_t rule_is_valid_mcat_rule_validator(const mcat_rule_validator *validator,
                                          mcat_rule_validator_engine *engine, const char *text);
// The acceptance callback of the validator's parser: target is the
// validator engine, values the root production's values; the first (the
// rule's node) becomes the engine's root. Gives back none.
void *accept_callback_mcat_rule_validator(void *target, dp_tab *values);
// The root of the tree the last accepted parse built; none after a refused
// one.
const mcat_rule_validator_node *last_root_mcat_rule_validator(
    const mcat_rule_validator_engine *engine);

// The strict checks over a tree: each answers 1 when the node and
// everything below it pass.
int32_t argument_counts_are_valid_mcat_rule_validator_node(const mcat_rule_validator_node *node);
int32_t nesting_is_valid_mcat_rule_validator_node(const mcat_rule_validator_node *node);
int32_t fields_are_valid_mcat_rule_validator_node(const mcat_rule_validator_node *node);
// The one field number every term below the node carries (its own for a
// term); 100000000 when they differ or there is none.
int32_t get_field_id_mcat_rule_validator_node(const mcat_rule_validator_node *node);
