// The category rule language: one line "[R]<id>:<rule>" in prefix notation,
// read in one pass into rule code, terms and their side tables.
#pragma once

#include <cstdint>

struct d_string;
struct df_tab;
struct dl_engine;
struct dl_tab;
struct ds_engine;
struct hash_long;
struct hash_string;
struct lstack;
struct mcat_field_manager;
struct mcat_rule_macros;

// Operator codes of the rule code.
constexpr int32_t MCAT_OP_AND = 1, MCAT_OP_OR = 2, MCAT_OP_NOT = 3, MCAT_OP_MIN = 4,
                  MCAT_OP_DIST = 5, MCAT_OP_SENT = 6, MCAT_OP_PAR = 7, MCAT_OP_START = 8,
                  MCAT_OP_END = 9, MCAT_OP_ORD = 10, MCAT_OP_MINOC = 11, MCAT_OP_MAXPAR = 12,
                  MCAT_OP_MAXSENT = 13, MCAT_OP_NOTIN = 14, MCAT_OP_NOTINSENT = 15,
                  MCAT_OP_NOTINPAR = 16, MCAT_OP_PARPOS = 17, MCAT_OP_ORDDIST = 18,
                  MCAT_OP_MAXOC = 19, MCAT_OP_NOTINDIST = 20;
// Rule ids above this are refused by the tables indexed by them.
constexpr int32_t MCAT_MAX_RULE_ID = 16777215;

// 1 when the rule was read without error; 0 with the message and its
// column in error and error_pos. The arguments in their order: the rule
// code and its length, per term its global number and the term count, the
// next global term number, per node weight and weight type, the node count
// (0 without weight brackets), the term texts (NUL after each), per term
// its field id, the field manager, the macro references, the all-OR flag,
// the line, the open-node stack, the pools of work tables and strings, the
// default field names (comma-separated or none), per global term its value,
// position flag, output flag and output offset, the output pool, per rule
// id its value, the output pool's length, the default names already
// registered, per global term its limit, the message and its column.
int32_t parse_rule_mcatrules(dl_tab *code, int32_t *code_length, dl_tab *term_numbers,
                             int32_t *term_count, int32_t *next_term, df_tab *weights,
                             dl_tab *weight_types, int32_t *node_count, d_string *term_texts,
                             dl_tab *term_fields, mcat_field_manager *fm,
                             mcat_rule_macros *macros, int32_t *all_or, const char *line,
                             lstack *stack, dl_engine *tables, ds_engine *strings,
                             const char *default_fields, dl_tab *term_values,
                             d_string *position_flags, d_string *output_flags,
                             dl_tab *output_offsets, d_string *output_pool, dl_tab *rule_values,
                             int32_t *output_pool_length, hash_string *defaults_seen,
                             hash_long *term_limits, d_string *error, int32_t *error_pos);

// The id of a rule line as the parser reads it (digits after an optional
// "R", up to the first ':'); has_colon tells whether there is one.
int32_t rule_id_mcatrules(const char *line, int32_t *has_colon);
