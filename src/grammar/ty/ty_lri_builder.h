// The LR table builder: canonical LR(1) tables from a context-free grammar
// given rule by rule (or from a plain rules file).
//
// Every item carries one lookahead terminal; lookaheads travel through FIRST
// sets during closure; two states are one only when their whole item sets,
// lookaheads included, are equal (no merging by cores). Conflicts are kept:
// every shift, reduce and goto found is recorded, and the order of the action
// table resolves them at parse time (shift first, then the lowest rule).
//
// Symbols are numbered by one alphabet: the lexer's token-type alphabet when
// a lexer is attached, else a fresh dictionary alphabet. "$$$" (end of
// input) and "__ROOT" are always in it. A symbol registered as a head is a
// non-terminal; one first met on a right-hand side is a terminal until it is
// registered as a head.
//
// Every rule needs at least one right-hand symbol (FIRST sets come from the
// first one): a rule without any is refused when tables are built, with the
// report "Grammar rule %d (%s) has no right-hand symbol; no tables built.\n"
// at error level, and no tables come out.
#pragma once

#include <cstdint>
#include <cstdio>

#include "grammar/ty/ty.h"

struct ALPH_O;
struct dl_tab;
struct dp_tab;
struct tlex;
struct ty_lri_builder_lists;   // per-symbol, per-rule and per-state lists
struct ty_lri_builder_scratch; // work tables of the construction

// An LR state under construction: items are int32 triples (rule, dot,
// lookahead); the dot counts the right-hand symbols already seen.
struct ty_lri_builder_state {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t nb_items;
  dl_tab *items;  // 3 cells per item
};

// The pool that recycles candidate states that turn out to be duplicates.
struct ty_lri_builder_state_engine {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t nb_states;
  dp_tab *states;   // capacity 20 at first
  dl_tab *in_use;   // 1 per state handed out
};

struct ty_lri_builder {
  int32_t ref_count;
  int32_t owner_tag;
  tlex *lexer;                        // counted, may be null
  ALPH_O *symbols;                    // counted
  int32_t nb_symbols;
  dl_tab *terminal;                   // per symbol: 1 terminal, 0 non-terminal
  int32_t end_symbol;
  int32_t root_symbol;
  dl_tab *first_counts;               // per symbol
  ty_lri_builder_lists *lists;        // FIRST lists, rule names and symbols, actions
  int32_t nb_rules;
  dl_tab *rule_lengths;
  dl_tab *no_callback;                // per rule: 1 pass-through
  ty_callback accept_callback;
  ty_lri_builder_state_engine *pool;  // one reference held
  int32_t nb_states;
  dp_tab *states;                     // state id -> ty_lri_builder_state
  dl_tab *accept_flags;               // per state: 5 when it accepts
  ty_lri_builder_scratch *scratch;
};

// The process-wide trace switch (0 at start): each state is listed on
// standard output while tables are built, with its transitions after it.
extern int32_t trace_build_lri;
void set_trace_build_lri();

// An empty builder over a fresh dictionary alphabet holding "$$$" and
// "__ROOT", with its state pool.
ty_lri_builder *init_ty_lri_builder();
// Owner-tag release of the lexer, the alphabet, every table, the states and
// the pool.
void rm_ty_lri_builder(ty_lri_builder *builder, int32_t owner);
// Rule count 0; the alphabet replaced by a fresh dictionary alphabet holding
// "$$$" (terminal) and "__ROOT" (non-terminal); symbol count = root id + 1.
void clear_ty_lri_builder(ty_lri_builder *builder);
// Keeps the lexer (one more reference); its token-type alphabet becomes the
// symbol alphabet (one more reference, the old one released), "$$$" and
// "__ROOT" added when absent; every symbol so far is a terminal.
void set_tlex_ty_lri_builder(ty_lri_builder *builder, tlex *lexer);
// Only while no rule exists: rule 0 = "__ROOT" -> name. Later calls: nothing.
void set_root_ty_lri_builder(ty_lri_builder *builder, const char *name);
// The rule's head: the name registered and marked non-terminal; a rule
// number at or beyond the count makes the count rule + 1 (new rules are
// pass-through).
void set_head_ty_lri_builder(ty_lri_builder *builder, int32_t rule, const char *name);
// The right-hand symbol at the position (from 1); the rule's length becomes
// the position when larger.
void set_rule_term_ty_lri_builder(ty_lri_builder *builder, int32_t rule, int32_t position,
                                  const char *name);
// The rule names a callback: flag 0, function stored, name stored when given.
void set_callback_ty_lri_builder(ty_lri_builder *builder, int32_t rule, ty_callback function,
                                 const char *name);
void set_callback_name_ty_lri_builder(ty_lri_builder *builder, int32_t rule, const char *name);
void set_accept_callback_ty_lri_builder(ty_lri_builder *builder, ty_callback function);

// Builds the states and actions, then compiles: the tables, and the builder
// is released (tag 0). Null (builder released) when the grammar has no rule
// or a rule has no right-hand symbol.
ty_lri *build_from_num_rules_ty_lri(ty_lri_builder *builder);
// Builds the states and actions only: 1; 0 for a grammar without rules or
// with a rule without right-hand symbols (reported).
int32_t lr_z_kernel_ty_lri(ty_lri_builder *builder);
// Compiles the recorded actions into tables and releases the builder (tag
// 0); null when no states were built.
ty_lri *compile_ty_lri_builder(ty_lri_builder *builder);
// A rules file (line n: "head:sym sym ...") into tables; null when it gives
// no usable grammar.
ty_lri *build_basic_ty_lri(const char *path);
// Reads the rules file into the cleared builder and lists the grammar on
// standard output: 1, opened or not.
int32_t load_basic_rules_ty_lri_builder(ty_lri_builder *builder, const char *path);

// Displays (exact formats; the _std forms print on standard output).
void display_ty_lri_builder(FILE *out, ty_lri_builder *builder);
void display_ty_lri_builder_std(ty_lri_builder *builder);
void display_state_ty_lri_builder(FILE *out, ty_lri_builder *builder, int32_t state);
void display_state_ty_lri_builder_std(ty_lri_builder *builder, int32_t state);
void display_state_transitions_ty_lri_builder(FILE *out, ty_lri_builder *builder, int32_t state);

// ---------------------------------------------------------------------------
// The pieces of the construction.

// FIRST sets of every symbol, from each rule's first right-hand symbol.
void compute_firsts_ty_lri_builder(ty_lri_builder *builder);
// The state closed under the rules and its items sorted (rule, dot,
// lookahead; unsigned).
void closure_ty_lri_state(ty_lri_builder *builder, ty_lri_builder_state *state);
// The successor of state `state` on the symbol after the dot of its item
// `item`: its id, new or found.
int32_t compute_sh_goto_ty_lri_builder(ty_lri_builder *builder, int32_t state, int32_t item);
// A state from the pool, empty.
ty_lri_builder_state *get_new_state_ty_lri_builder(ty_lri_builder *builder);
// The id of an equal state already present (the candidate back to the
// pool), else the candidate appended with the next id.
int32_t add_state_ty_lri_builder(ty_lri_builder *builder, ty_lri_builder_state *state);
ty_lri_builder_state *get_state_from_id_ty_lri_builder(ty_lri_builder *builder, int32_t id);
int32_t is_symbol_terminal_ty_lri_builder(ty_lri_builder *builder, int32_t symbol);
void add_shift_action_ty_lri_builder(ty_lri_builder *builder, int32_t state, int32_t terminal,
                                     int32_t target);
void add_reduce_ty_lri_builder(ty_lri_builder *builder, int32_t state, int32_t lookahead,
                               int32_t rule);
void add_goto_ty_lri_builder(ty_lri_builder *builder, int32_t state, int32_t symbol,
                             int32_t target);
// A rule's length, head and right-hand ids (positions 1..length of the
// list; position 0 the head): 1, or 0 for a rule number out of range.
int32_t get_rule_ty_lri_builder(int32_t *length, int32_t *head, const int32_t **symbols,
                                ty_lri_builder *builder, int32_t rule);
// The item's rule, dot and lookahead, and that rule's data.
int32_t get_rule_ty_lri_builder_state(int32_t *rule, int32_t *dot, int32_t *lookahead,
                                      int32_t *length, int32_t *head, const int32_t **symbols,
                                      ty_lri_builder *builder, ty_lri_builder_state *state,
                                      int32_t item);
// Copies a symbol's FIRST list into the table, ended by 100000001; its count.
int32_t first_lri_builder(dl_tab *out, ty_lri_builder *builder, int32_t symbol);
// The shift, goto and reduce lists of a state: pointer to (symbol, target or
// rule) pairs and their count.
int32_t get_shifts_ty_lri_builder(const int32_t **pairs, ty_lri_builder *builder, int32_t state);
int32_t get_gotos_ty_lri_builder(const int32_t **pairs, ty_lri_builder *builder, int32_t state);
int32_t get_reduces_ty_lri_builder(const int32_t **pairs, ty_lri_builder *builder, int32_t state);

// States.
ty_lri_builder_state *init_ty_lri_builder_state();
void clear_ty_lri_builder_state(ty_lri_builder_state *state);
void rm_ty_lri_builder_state(ty_lri_builder_state *state, int32_t owner);
// Appends the item unless the identical triple is present: 1 added, 0 not.
int32_t add_elt_ty_lri_builder_state(ty_lri_builder_state *state, int32_t rule, int32_t dot,
                                     int32_t lookahead);
// 1 when the two states hold the same triples in the same order.
int32_t equal_ty_lri_builder_state(const ty_lri_builder_state *a, const ty_lri_builder_state *b);
// Orders two items (int32 triples): rule, dot, lookahead, unsigned.
int compar_lri_state(const void *a, const void *b);

// The state pool.
ty_lri_builder_state_engine *init_ty_lri_builder_state_engine();
void rm_ty_lri_builder_state_engine(ty_lri_builder_state_engine *pool, int32_t owner);
ty_lri_builder_state *get_state_ty_lri_builder_state_engine(ty_lri_builder_state_engine *pool);
void release_state_ty_lri_builder_state_engine(ty_lri_builder_state_engine *pool,
                                               ty_lri_builder_state *state);
// Kept for callers of the older interface: they do nothing.
void clear_states_ty_lri_builder(ty_lri_builder *builder);
void release_all_ty_lri_builder_state_engine(ty_lri_builder_state_engine *pool);
