// The lexer builder `tlex_builder`: collects rules lexer state by lexer
// state (fixed texts, one-byte sets, regular expressions), each with a token
// type, an optional output string and a next state, and compiles them into
// a table lexer (tlex.h).
//
// Actions are the triples (next state, type label, output id), interned: an
// action's number is its position in the interned set plus 1, so equal
// triples share one action. Output id 0 is the empty string.
//
// Where two rules of one state accept the same bytes, the rule added first
// keeps them: text and set rules added to a tree of paths report the
// conflict through the path insertion ("The automaton contains a path
// labeled \"%s\", associated with a terminal state of type %d, which is
// incompatible with the new one (%d).\n", level 0) and leave the earlier
// action; unions keep the first operand's final value.
//
// A builder belongs to one thread. Compiling does not consume it.
#pragma once

#include <cstdint>

struct ALPH_O;       // fst/alph_o.h
struct AT_L13;       // fst/layouts/at_l13.h
struct dl_tab;       // foundation/tables.h
struct dp_tab;       // foundation/tables.h
struct lset;         // foundation/lset.h
struct hash_string;  // foundation/hash_string.h
struct d_strings;    // foundation/d_strings.h
struct tlex;         // grammar/tlex/tlex.h
struct treg_engine;  // the regular-expression engine

// One lexer state under construction. Until a regex rule is added the
// acceptor is a tree of the text and set rules' paths, to which later paths
// are added in place; after one, every rule is united with it.
struct tlex_builder_state {
  int32_t ref_count;
  int32_t owner_tag;
  AT_L13 *aut;        // start state 0
  int32_t has_regex;  // 1 once a regex rule was added
};

struct tlex_builder {
  int32_t ref_count;
  int32_t owner_tag;
  ALPH_O *alph;              // token types: "__DEFAULT", then "__text", then the caller's
  int32_t text_label;
  int32_t ignore_label;      // 100000000 until "__ignore" is named
  int32_t symbol_ids_given;
  dl_tab *symbol_ids;        // type label -> caller's id
  lset *actions;             // (next state, type label, output id) triples
  dl_tab *action_next;       // by action number
  dl_tab *action_type;
  dl_tab *action_output;
  uint32_t nb_outputs;       // ids given so far (id 0 included)
  hash_string *output_ids;   // output string -> id ("NO_OUTPUT" -> 0)
  d_strings *outputs;        // id -> output string
  uint32_t nb_states;
  dp_tab *states;            // tlex_builder_state per lexer state
};

// An empty builder: alphabet holding "__DEFAULT" and "__text", no states,
// no actions, the output table holding the empty string as id 0; one
// reference. Null when memory could not be had.
tlex_builder *init_tlex_builder();
// At the last reference releases the actions, the output tables, every
// state with its acceptor, the symbol ids and the alphabet.
void rm_tlex_builder(tlex_builder *builder, int32_t owner);

// The label of a type name, added when new. Naming "__ignore" makes its
// label the builder's ignore label.
uint32_t get_token_type_tlex_builder(tlex_builder *builder, const char *name);
// Adds the name, records the caller's id for its label and marks symbol
// ids as given; "__text" and "__ignore" become the text and ignore labels.
void set_symbol_id_tlex_builder(tlex_builder *builder, const char *name, int32_t id);
// The action number of (next state, type label, output id of the name); a
// null or empty output name is id 0, a new name takes the next id.
// 100000000 when memory could not be had.
uint32_t get_state_type_tlex_builder(tlex_builder *builder, uint32_t next_state,
                                     uint32_t type_label, const char *output);

// Creates lexer state id (and any missing state below it) with an empty
// acceptor. "Unknown state type (%u)\n" for a kind other than 0 and
// "TLEX_BUILDER_STATE already exists (id = %u)\n" for an id below the
// state count (level 0): 0, the states unchanged. 1 on success.
int32_t set_state_tlex_builder(tlex_builder *builder, uint32_t id, int32_t kind);

// Rules. Each answers 1 when the rule was added, 0 when it was not: a state
// the builder does not have ("Unknown lexer state (%u)\n", level 0), memory
// that could not be had, or (regex rules) a pattern that does not compile.
// A conflict with an earlier rule is reported and still answers 1: the rule
// keeps the bytes no earlier rule took.

// A rule matching exactly the bytes of the text.
int32_t add_str_tlex_builder(tlex_builder *builder, uint32_t state, const char *text,
                             uint32_t next_state, const char *type, const char *output);
// A rule matching any one byte of the bracketed set (character-set syntax
// of the tokenizers; `scratch` is a 256-byte table of the caller's). No
// output. The NUL byte, which ends every text, is never a member.
int32_t add_regset_tlex_builder(tlex_builder *builder, uint32_t state, const char *set,
                                uint32_t next_state, const char *type, unsigned char *scratch);
// A rule matching the language of the regular expression, compiled by the
// regex compiler set with set_regex_compiler_tlex_builder. A pattern that
// does not compile, or no compiler set, reports "regex error: %s" with the
// pattern (level 0) and adds nothing.
int32_t add_regex_tlex_builder(tlex_builder *builder, uint32_t state, const char *pattern,
                               uint32_t next_state, const char *type, const char *output,
                               treg_engine *engine);

// The regex compiler of regex rules: a new deterministic AT_L13 of the
// pattern's language with sorted transition lists, handed over to the
// caller (reference count 0, owner tag 0), or null when the pattern does
// not compile. Set once by the regular-expression module before rules are
// added; null (the start value) leaves regex rules refused.
using tlex_regex_compiler = AT_L13 *(*)(const char *pattern, treg_engine *engine);
void set_regex_compiler_tlex_builder(tlex_regex_compiler compiler);
tlex_regex_compiler get_regex_compiler_tlex_builder();

// A new lexer of the rules so far: each state's acceptor minimised (on a
// copy) and compacted to the direct-access layout, the symbol ids (when
// given) one per type name, the output strings in one pool, the alphabet
// shared. The builder is unchanged. Null when memory could not be had.
tlex *compile_tlex_tlex_builder(tlex_builder *builder);

// An empty state record (acceptor with its start state), one reference.
tlex_builder_state *init_tlex_builder_state();
// At the last reference releases its acceptor and the record.
void rm_tlex_builder_state(tlex_builder_state *state, int32_t owner);

// Building lexers from grammar files is not offered: 0, nothing done.
int32_t build_from_gram_file_tlex();
