// Regular-expression compilation: the compiler object `treg`, the
// compilation switches `treg_context`, the construction state of one tree
// `treg_nfa_set`, and the entry points that turn a pattern into a
// deterministic byte acceptor (an FSOBJECT over AT_L13).
//
// Labels of the automata built here: bytes 1 to 252 are input; 253 is the
// empty move while the automaton is built; 2 and 3 mark the start and the
// end of the text for anchored patterns; 0x11 and 0x12 are the group
// markers. Final states have type 5.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct AT_L13;
struct d_string;
struct dl_tab;
struct hash_long;
struct treg_tree;
struct treg_engine;
struct treg_rep;

constexpr uint32_t TREG_EPSILON = 253;
constexpr uint32_t TREG_START_MARK = 2;
constexpr uint32_t TREG_END_MARK = 3;
constexpr int32_t TREG_FINAL = 5;

// ---------------------------------------------------------------- context

struct treg_context {
  int32_t ref_count;
  int32_t owner;
  int32_t ignore_anchors;        // ^ and $ compiled as if absent
  int32_t ignore_control_chars;  // negated sets leave out control bytes
  unsigned char *allowed;        // 256 bytes, made on first use of the switch
  uint32_t max_states;           // the compilation's bound; 0 for the default
};

// The bound of a compilation when the context sets none: no automaton made
// on the way may have more states, its determinisations may pass through at
// most 32 NFA states per state allowed, and the result may have at most 16
// byte transitions per state allowed. A pattern beyond it is refused with
// "regular expression too large" (level 1) and compiles to null.
constexpr uint32_t TREG_DEFAULT_MAX_STATES = 300000;

treg_context *init_treg_context();
void rm_treg_context(treg_context *context, int32_t owner);
void set_ignore_anchors_treg_context(treg_context *context, int32_t flag);
int32_t get_ignore_anchors_treg_context(const treg_context *context);
// Sets the bound (0 puts back the default); null-safe.
void set_max_states_treg_context(treg_context *context, uint32_t max_states);
// The bound in force: the default for a null context or one that sets none.
uint32_t get_max_states_treg_context(const treg_context *context);
// Stores the switch and fills the table: all 1, and with the switch on 0
// for bytes 0 to 8, 14 to 31 and 127.
void set_ignore_control_chars_treg_context(treg_context *context, int32_t flag);

// The member table of a bracketed set as the tokenizers read it; with a
// context whose control switch is on, a negated set's complement keeps only
// the bytes the context allows. The number of members.
int32_t set_tab_regset_treg(unsigned char *table, const char *text, const treg_context *context);

// ---------------------------------------------------------------- construction

struct treg_nfa_set {
  int32_t ref_count;
  int32_t owner;
  int32_t next_state;     // the next free state number; state 0 is the start
  int32_t nb_fragments;
  hash_long *fragment_of;  // tree node id -> fragment index
  dl_tab *starts;          // per fragment
  dl_tab *ends;
  AT_L13 *aut;             // the automaton under construction
  FSOBJECT *fso;           // its wrapper (holds the one reference)
};

// A set whose automaton has state 0 only, room for n states, and 253 as its
// epsilon label; null when the memory could not be had.
treg_nfa_set *init_treg_nfa_set(uint32_t room);
// Frees the set and releases its automaton when it still holds one.
void rm_treg_nfa_set(treg_nfa_set *set, int32_t owner);
uint32_t get_new_state_treg_nfa_set(treg_nfa_set *set);
int32_t add_nfa_treg_nfa_set(treg_nfa_set *set, uint32_t node, uint32_t start, uint32_t end);
// The node's fragment index, or 100000000.
uint32_t has_nfa_treg_nfa_set(const treg_nfa_set *set, uint32_t node);
// 1 with the fragment's start and end; 0 when the node has none.
int32_t get_info_treg_nfa_set(const treg_nfa_set *set, uint32_t node, uint32_t *start,
                              uint32_t *end);
// Adds states until both exist, then the transition. 1, or 0 when the
// automaton could not grow.
int32_t add_trans_treg_nfa_set(treg_nfa_set *set, uint32_t from, uint32_t label, uint32_t to);
// Adds states until the state exists, then gives it the type. 1, or 0 when
// the automaton could not grow.
int32_t set_state_type_treg_nfa_set(treg_nfa_set *set, uint32_t state, int32_t type);
// The transitions of a leaf from start to end: by its kind ("regset",
// "notregset", else the text's bytes in a chain; an empty text is one
// empty move).
int32_t add_string_trans_treg_nfa_set(treg_nfa_set *set, uint32_t start, const char *text,
                                      uint32_t end, const char *kind,
                                      const treg_context *context);
// The transitions of "\d", ".", ... from start to end.
int32_t add_special_char_trans_treg_nfa_set(treg_nfa_set *set, uint32_t start, const char *name,
                                            uint32_t end);
// The member table (256 entries) of a set leaf ("regset") or negated set
// leaf ("notregset"); false, the table untouched, for a text leaf.
bool leaf_table_treg(unsigned char *table, const char *text, const char *kind,
                     const treg_context *context);
// The member table of a special character (all zero for an unknown name).
void special_table_treg(unsigned char *table, const char *name);
// A copy of the node's fragment with new states; 1 with the copy's start
// and end.
int32_t clone_part_treg_nfa_set(uint32_t *start, uint32_t *end, uint32_t node, treg_nfa_set *set);
// The automaton stored in the file named by path, copied in with new
// states; its final states reach a new end state by the final label. 1, or
// 0 when the name lies outside the resource folders or the file does not
// load (both reported).
int32_t add_fso_treg_nfa_set(treg_nfa_set *set, uint32_t *start, uint32_t *end, const char *path,
                             uint32_t final_label);
// The one-band automaton a named pattern opens (a new object the caller
// releases with rm_fsobject), or null when the name lies outside the
// resource folders, the file does not load or its automaton cannot be walked
// (each reported).
FSOBJECT *load_named_fso_treg(const char *path);

// Folders whose automata named patterns may open (process-wide; empty at
// start). A name is resolved with links and ".." followed; a relative one is
// tried in each folder in turn.
int32_t add_resource_dir_treg(const char *dir);
void clear_resource_dirs_treg();
// The resolved path of a named automaton inside the folders, into out; 1,
// or 0 after "%s: named automaton outside the resource folders\n" (level 0).
// A name that resolves nowhere is left to the loader to report: out holds
// the first candidate, 1.
int32_t resolve_resource_treg(const char *name, d_string *out);

// ---------------------------------------------------------------- compiler object

struct treg {
  int32_t ref_count;
  int32_t owner;
  int32_t pattern_set;
  d_string *pattern;
  treg_tree *tree;
  int32_t determinised;
  FSOBJECT *fso;  // one reference held
};

treg *init_treg();
void rm_treg(treg *reg, int32_t owner);
// Clears the pattern-set and determinised flags.
void clear_treg(treg *reg);
void set_pattern_treg(treg *reg, const char *pattern);
// Releases the automaton the object holds.
void release_fso_treg(treg *reg);

// The automaton of the object's tree, without empty moves, stored in the
// object. Counted repetitions copy the minimal automaton of their body, and
// the whole is determinised and minimised once, so what is stored is the
// minimal deterministic automaton of the pattern. 1, or 0 (nothing stored)
// when a node has no fragment: an unknown type ("Unknown operator (%d)\n"),
// a named automaton that does not load, a text that would match the empty
// string (a decoded byte 0 or 253), a repetition whose minimum exceeds its
// maximum ("repetition {%s,%s}: the minimum exceeds the maximum", level 1),
// or a pattern beyond the context's bound ("regular expression too large",
// level 1; a repetition count above the bound is refused before anything is
// built).
int32_t tree_to_nfa_treg(treg *reg, const treg_context *context, treg_engine *engine);
// Determinises the object's automaton once (nothing to do for what
// tree_to_nfa_treg stores).
void nfa_to_dfa_treg(treg *reg);
// Parse, construction and determinisation. 1, or 0 when no pattern is set,
// the parse fails or the construction fails.
int32_t compile_treg(treg *reg, const treg_context *context, treg_engine *engine);
// The parse alone into the object's tree (0 when no pattern is set).
int32_t parse_pattern_treg(treg *reg, void *ignored, treg_engine *engine);
// The parse with no tree object: nothing is built.
int32_t syntax_check_treg(const char *pattern, treg_engine *engine);
void compile_nfa_treg();
void compile_fpat_treg();

// ---------------------------------------------------------------- entry points

// A new reference to the deterministic automaton of the pattern, or null.
// A null context or engine is replaced by a fresh one for the call.
FSOBJECT *regex_to_fso_treg(const char *pattern, treg_rep *cache, const treg_context *context,
                            treg_engine *engine);
// The AT_L13 behind the compiled automaton, its wrapper released; the
// caller adds its own reference. Null on failure.
AT_L13 *regex_to_at_l13_treg(const char *pattern, treg_rep *cache, const treg_context *context,
                             treg_engine *engine);
FSOBJECT *regex_to_fso_treg_insensitive(const char *pattern, treg_rep *cache,
                                        const treg_context *context, treg_engine *engine);
// The pattern lower-cased, escaped bytes and named-automaton references
// kept as written.
void lower_pattern_treg(d_string *out, const char *pattern);
// The pattern with every capturing group "(" written "(?:": the same
// language, compiled without the group markers 0x11 and 0x12. A walk that
// takes no group move (a set of expressions united into one automaton, its
// longest match from each start) needs the groups without markers: in a
// union, a state that offers a marker beside a byte leads such a walk off
// the other expressions' byte paths. Escapes, bracketed sets and
// named-automaton references pass as written, read as the compiler's
// lexer reads them.
void without_captures_pattern_treg(d_string *out, const char *pattern);
// Header (106, 543) and the automaton; 1, or 0 with nothing written.
int32_t regex_to_stream_treg(const char *pattern, FILE *stream);
int32_t regex_to_stream_treg_insensitive(const char *pattern, FILE *stream);
int32_t regex_to_file_treg(const char *pattern, const char *path);
int32_t regex_to_file_treg_insensitive(const char *pattern, const char *path);
// The union of the automata of the file's non-empty lines; null when the
// file cannot be opened, holds no such line, or a line does not compile
// ("regex error: %s" on the standard error stream, then the process ends
// through kx_end_process; null when the hook returns, nothing kept).
FSOBJECT *build_regex_fso_treg(const char *path);

// Makes this compiler the one lexer builders compile their regex rules with
// (done by every new regex engine).
void init_regex_compiler_treg();
