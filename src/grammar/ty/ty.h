// LR parsers: the parser object `ty`, its tables `ty_lri`, the callback model
// and the entry points that bind callbacks and run a parse.
//
// Symbols are numbered by the lexer's token-type alphabet, so a terminal's
// id is the token type the lexer gives. Rule 0 is always "__ROOT" -> root
// symbol; the other rules are numbered in the order the grammar defines them.
//
// The action table is a two-band automaton, one state per LR state (state 0
// the start), every transition labelled (symbol, action code):
//   0      shift the terminal, to the state entered after the shift;
//   1      goto on the non-terminal, to the state entered after a reduce;
//   k >= 2 reduce by rule k - 2 on this lookahead (a loop on the state).
// An accepting state has state type 5. A state's transitions are kept
// ordered by their labels, so for one lookahead the shift comes first and the
// reduces follow by rule number: that order resolves every conflict.
#pragma once

#include <cstdint>

struct ALPH_O;
struct FSOBJECT;
struct d_string;
struct d_strings;
struct dp_tab;
struct static_d_strings;
struct tlex;
struct ty_engine;
struct ty_lri;

// A reduce or accept callback: called as callback(target, values), where
// target is what the caller gave parse_str_ty and values holds one entry per
// right-hand symbol (entry 0 the first; for the accept callback entry 0 is
// the root's value). A reduce callback's result is the head's value.
using ty_callback = void *(*)(void *target, dp_tab *values);
// Makes a per-engine parse target for the tables, and empties it again.
using ty_idata_factory = void *(*)(ty_lri *tables);
using ty_idata_reset = void (*)(void *idata);

// The value every action-table lookup and alphabet look-up gives when absent.
constexpr int32_t TY_ABSENT = 100000000;
// Action codes of the table's second band.
constexpr uint32_t TY_ACTION_SHIFT = 0;
constexpr uint32_t TY_ACTION_GOTO = 1;
constexpr uint32_t TY_ACTION_REDUCE_BASE = 2;
// State type of an accepting state.
constexpr int32_t TY_ACCEPTING = 5;

// What the parse run reads of a rule to reduce by it, in one record.
struct ty_rule_step {
  int32_t length;        // right-hand symbols
  int32_t head;          // head symbol
  int32_t pass_through;  // 1: the rule names no callback
  int32_t unused;
};

struct ty_lri {
  int32_t ref_count;
  int32_t owner_tag;
  tlex *lexer;                        // counted reference, may be null
  int32_t nb_symbols;                 // token types, non-terminals, "$$$" and "__ROOT"
  ALPH_O *symbols;                    // only when read from a file that carries one
  int32_t end_symbol;                 // id of "$$$"
  int32_t root_symbol;                // id of "__ROOT"
  int32_t nb_rules;                   // the root rule included
  int32_t *rule_lengths;              // right-hand symbols per rule
  int32_t *rule_heads;                // head symbol per rule
  int32_t nb_rules_bound;             // equal to nb_rules; bind_callbacks_ty walks over it
  static_d_strings *callback_names;   // one per rule; empty or absent when none is named
  ty_callback *callbacks;             // null until bound
  uint8_t *no_callback;               // 1: pass-through rule (names no callback)
  ty_callback accept_callback;        // null until set
  ty_idata_factory idata_factory;     // may be null
  ty_idata_reset idata_reset;         // may be null
  FSOBJECT *actions;                  // the action table
  // A copy of each state's first action per symbol for the parse run's
  // look-ups (made from the action table by index_actions_ty_lri; absent
  // for tables too large for it, which are then walked through the table).
  // Rows of 1 << index_shift cells (the symbols rounded up to a power of
  // two), so that a state's row is found by a shift, not a multiplication.
  uint64_t *first_actions;            // index_states rows
  uint32_t index_states;
  uint32_t index_symbols;
  uint32_t index_shift;
  // The rules' lengths, heads and pass-through marks side by side, made
  // with the flat copy (also when the copy itself is too large).
  ty_rule_step *index_rules;          // nb_rules records, or null
  // Per flat cell, the head of a reduce's rule (0 for other cells), read
  // beside the cell; in first_actions' block.
  uint32_t *index_heads;
};

struct ty {
  int32_t ref_count;
  int32_t owner_tag;
  ty_lri *tables;  // may be null: such a parser parses nothing
};

// A zeroed parser: no tables, count 0, owner 0.
ty *init_ty();
// Owner-tag release: nothing unless the tag is the owner's; a count above 1
// is lowered; at the last reference the tables are released with the tag.
void rm_ty(ty *parser, int32_t owner);

// Zeroed tables: no lexer, no rules, no action table.
ty_lri *init_ty_lri();
// Owner-tag release; at the last reference the lexer and symbol alphabet are
// released with the tag, the rule arrays, names, callbacks and flags freed,
// the action table released and the record freed.
void rm_ty_lri(ty_lri *tables, int32_t owner);

// 0 at once (the engine untouched) when the parser has no tables; otherwise
// parse_str_ty_lri over the NUL-ended text: 1 accepted, 0 not, the outcome
// left in the engine.
int32_t parse_str_ty(void *target, const char *text, ty *parser, ty_engine *engine);

// Stores the accept callback in the tables: 1. Without tables: "Unable to
// assign the acceptance callback to ty." at error level, 0.
int32_t set_accept_callback_ty(ty *parser, ty_callback function);
void set_accept_callback_ty_lri(ty_lri *tables, ty_callback function);
ty_callback get_accept_callback_ty_lri(ty_lri *tables);
// The rule's callback (may be null), its no-callback flag into *no_callback.
// A rule number out of range gives null and flag 1.
ty_callback get_callback_ty_lri(uint8_t *no_callback, int32_t rule, ty_lri *tables);
// Binds the function to every rule whose callback name is the name (byte
// comparison). No such rule: "Unable to map callback \"%s\" to any known
// name.\n" at error level, nothing bound.
void map_callback_to_name_ty_lri(ty_lri *tables, const char *name, ty_callback function);
// Binds n named functions at once: each rule naming a callback takes the
// first equal name's function; a rule whose name is not given is reported
// ("Unable to bind function: \"%s\"\n") and left as it was; a given name no
// rule used is reported ("Could not bind function: \"%s\"\n"), both at error
// level. A parser without tables: nothing.
void bind_callbacks_ty(ty *parser, int32_t n, d_strings *names, dp_tab *functions);
// Puts one name and its function at the index of the two tables that
// bind_callbacks_ty takes.
void bb_loc_clbk(d_strings *names, dp_tab *functions, int32_t index, const char *name,
                 ty_callback function);
// Fills first_actions from the action table: per state and symbol, the
// first transition's action code (high 32 bits) and target (low 32 bits),
// or TY_ACTION_GOTO and target 0xFFFFFFFF when there is none. Tables of
// more than 4,194,304 cells get no copy. 1 when the copy was made. Tables
// read from a file call it once they hold their action table. Also makes
// index_rules.
int32_t index_actions_ty_lri(ty_lri *tables);
// The first action of the state on the symbol (the copy when there is one,
// else through the cursor on the action table): 1 with the action code and
// the target state, 0 when there is none.
int32_t first_action_ty_lri(uint32_t *code, uint32_t *target, ty_lri *tables, void *cursor,
                            uint32_t state, uint32_t symbol);
// The id of the lexer's "__text" token type; 100000000 without a lexer.
int32_t get_text_token_id_ty_lri(ty_lri *tables);
