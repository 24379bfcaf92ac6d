// Recursive transition networks: named finite-state networks kept in one
// one-band automaton over a STRING alphabet. State 0 dispatches: each of its
// transitions is labelled with a network's name and leads to that network's
// entry state. Inside a network a label that leaves state 0 somewhere is a
// call of that network; every other label is a terminal that reads one input
// symbol. "?" matches any input symbol a state has no transition for.
//
// The record carries, per symbol, whether it is a terminal and, per
// network, the open and close symbols that a parse writes around the input a
// call covered.
#pragma once

#include <cstdint>
#include <cstdio>

struct FSOBJECT;
struct ALPH_O;

constexpr int32_t RTN_FILE_TYPE = 837576;
constexpr int32_t RTN_VERSION = 2;

struct rtn {
  int32_t ref_count;
  int32_t owner_tag;     // release acts only for this tag
  int32_t nb_symbols;    // alphabet size once brackets and the root rule were added
  int32_t root;          // id of the root network's name; 100000000 when none
  int32_t wildcard;      // id of "?"; 100000000 when none
  uint8_t *terminal;     // nb_flags bytes: 1 terminal, 0 network name
  int32_t nb_flags;
  int32_t nb_brackets;   // entries of each bracket table
  int32_t *close_p;      // per network its close symbol; 100000000 for terminals
  int32_t *open_p;       // per network its open symbol; 100000000 for terminals
  FSOBJECT *fso;         // the networks, held with one reference
};

// An empty record: counts 0, root and wildcard 100000000, no tables, no
// automaton.
rtn *init_rtn();
// Owner-tag release: at the last reference the automaton, the tables and the
// record go.
void rm_rtn(rtn *net, int32_t tag);
// Releases the automaton and frees everything whatever the references.
void free_rtn(rtn *net);
// The automaton's own check and a walk of all its transitions. 1.
int32_t assert_struct_rtn(rtn *net);

// The record on a stream: 837576, version 2, the counts and tables, then the
// automaton through its write slot.
void write_rtn(FILE *stream, rtn *net);
// Reads that record. Wrong type: "Incorrect file type"; another version:
// "Unknown version"; counts or ids that do not fit the alphabet, or a short
// stream: "Bad rtn in file." (all level 0) and null.
rtn *read_rtn(FILE *stream);

// "RTN of type rtn\n", the root ("Root : %s\n" or "NO ROOT\n"), then
// "THE AUTOMATON:\n" and the automaton's listing.
void display_rtn(FILE *stream, rtn *net);
void display_rtn_std(rtn *net);

// The terminal flag of a label: labels beyond the table are terminals.
inline bool is_terminal_rtn(const rtn *net, uint32_t label) {
  return label >= static_cast<uint32_t>(net->nb_flags) || net->terminal[label] != 0;
}
// The open or close symbol of a label, 100000000 when none.
uint32_t open_symbol_rtn(const rtn *net, uint32_t label);
uint32_t close_symbol_rtn(const rtn *net, uint32_t label);

// A network record over the automaton (which gains a reference): the labels
// that leave state 0 are the networks, every other label a terminal; the
// brackets of a network X are open+X and X+close; then the root rule
// "NROOT" = root "$". A pruned flag left unknown is settled when the
// transitions are pruned.
rtn *fsobject_to_rtn(FSOBJECT *fso, const char *root, const char *open, const char *close);
// Recomputes both bracket tables for every network from its name.
void make_close_open_p_rtn(rtn *net, const char *open, const char *close);
// Adds "_A%d" with the counter (then incremented); its id.
uint32_t get_new_symbol_rtn(ALPH_O *alph, int32_t *counter);
// A new root network that calls the old root and then reads the end symbol;
// its final state is the automaton's first final state without transitions
// when there is one. The id of the new root.
uint32_t add_root_rule_rtn(rtn *net, const char *name, const char *end);

// A labelled bracketing such as "(NP the cat NP) sleeps": one network per
// bracket pair, the whole text the network "_S". Unbalanced brackets:
// "Unbalanced brackets in \"%s\"\n" (level 0) and null.
rtn *nested_str_to_rtn(const char *text);
// A network grammar file: lines "*HEAD = sym sym ..." (other lines are
// comments), "!{text}" a symbol with blanks. Lines of any length. A rule line
// without "=": "Incorrect syntax on line: %s." (level 0), skipped.
rtn *build_from_gram_file_rtn(FILE *stream, const char *root);
// The grammar file's networks flattened into one automaton (end marker
// removed), pruned, minimised and pruned again. "Unable to open %s." (level
// 0) and null when the file does not open; null when the network does not
// flatten.
FSOBJECT *build_flat_fso_from_gram_file(const char *path, const char *root);

// The automaton replaces the network's (the old one released, the new held);
// the flag table grows to cover its labels, new entries 0.
void adjust_to_new_fso_rtn(rtn *net, FSOBJECT *fso);
// Moves the network onto the alphabet by text: labels, brackets, root and
// wildcard; the tables are rebuilt for the new ids.
void unify_alph_rtn(rtn *net, ALPH_O *alph);
// Labels a..b and c..d name automata in files (directory/name.extension)
// that replace their transitions; the result is pruned, made to treat "?" as
// its default symbol and determinised.
void apply_macros(rtn *net, char a, char b, char c, char d, const char *dir, const char *ext);
// For every state with a "$" transition to a final state: its "$"
// transitions removed (the state does not become final).
void rm_dollar_fso(FSOBJECT *fso);

// The text of a label (empty when the alphabet has none).
struct d_string;
void label_text_rtn(ALPH_O *alph, uint32_t label, d_string *out);
