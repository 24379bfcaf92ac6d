// Earley parsing of word lattices with recursive transition networks.
//
// A forward pass builds item sets (chart states) and links them into a
// chart automaton; a backward pass follows the back pointers from the
// accepting item and writes the parse automaton, whose paths are the input
// paths with each network's open and close symbols around the stretch that
// a call of that network covered.
//
// The input lattice is an acyclic automaton over the network's alphabet
// (state 0 initial). The network needs its root rule ("NROOT" = root "$"),
// which the network builders add, and the input ends with the end marker
// "$" (added by the forward pass when asked, changing the caller's input).
//
// Networks whose entry state is final (empty bodies) parse: an item that
// completes in the set that predicted it completes against that set.
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct AT_L44;
struct FSOBJECT;
struct d_string;
struct dl_tab;
struct lset;
struct plmr;
struct rtn;

// Back pointer: how an item came to be in its set.
struct bp_earley {
  int32_t kind;     // 1 predicted, 2 completed, 3 scanned
  int32_t set;      // a set id, or 100000003 for the same set
  int32_t item;     // index of the item in that set
  bp_earley *next;  // older pointer of the same item
};
constexpr int32_t BP_PREDICTED = 1;
constexpr int32_t BP_COMPLETED = 2;
constexpr int32_t BP_SCANNED = 3;

// A row of back-pointer list heads, one per item of the set being built.
struct l3_tab {
  uint32_t count;
  bp_earley **heads;
  uint32_t capacity;
};
// All rows back to back in one cell array; row[i] points at set i's first
// head, row[0] is also the base of the cells.
struct l3_tab_tab {
  uint32_t rows;
  bp_earley ***row;
  uint32_t used;
  uint32_t row_capacity;
  uint32_t cell_capacity;
};

l3_tab *init_l3_tab(uint32_t n);
void free_l3_tab(l3_tab *t);
// Capacity grows by k; heads kept, new heads empty.
void l3_tab_inc_size(l3_tab *t, uint32_t k);
int32_t clear_l3_tab(l3_tab *t);
l3_tab_tab *init_l3_tab_tab(uint32_t rows, uint32_t cells);
void free_l3_tab_tab(l3_tab_tab *t);
// Grows the row table and the cell array to at least r rows and c cells
// (each to 1.5 x the need + 100), rows re-pointed into the new cells.
void adjust_size_l3_tab_tab(l3_tab_tab *t, uint32_t r, uint32_t c);
int32_t clear_l3_tab_tab(l3_tab_tab *t);
int32_t check_l3_tab_tab(l3_tab_tab *t);

struct earley_view;  // the network read into tables once per network

// The parse engine: created for one alphabet, cleared before and after each
// parse. Buffers grow with the sets and configurations they hold.
struct earley_parse_dag_rtn_l44_engine {
  AT_L44 *forward;        // the chart automaton, over the engine's alphabet
  int32_t *item_buffer;   // one item, or one backward configuration
  int32_t *set_buffer;    // one packed item set
  l3_tab_tab *rows;       // back-pointer heads of every stored set
  l3_tab *scratch;        // heads of the set being built
  plmr *region;           // the back pointers
  lset *work;             // items of the set being built; backward configurations
  lset *sets;             // the packed item sets
  // memory only
  uint32_t item_capacity;
  uint32_t set_capacity;
  FSOBJECT *forward_fso;  // view of `forward`
  earley_view *view;      // tables of the last network parsed
};

earley_parse_dag_rtn_l44_engine *init_earley_parse_dag_rtn_l44_engine(ALPH_O *alph);
void free_earley_parse_dag_rtn_l44_engine(earley_parse_dag_rtn_l44_engine *engine);
void clear_earley_parse_dag_rtn_l44_engine(earley_parse_dag_rtn_l44_engine *engine);

// Every sequence of the set in id order without its end mark, then one
// 100000001, into the buffer (grown to fit; its capacity in *capacity).
// The number of values written, the end mark included.
uint32_t pack_eei(int32_t **buffer, uint32_t *capacity, lset *set);
// The items of a packed set with their back pointers ("[%s,%d, SELF,%d] "
// or "[%s,%d,%d,%d] ", then "(p", "(c" or "(s" with ",self,%d)" or
// ",%d,%d)", then "\n"); an origin equal to `self` (100000003 in stored
// sets) is printed as SELF.
void aff_earley_parse_state(FILE *stream, const int32_t *packed, bp_earley *const *heads,
                            ALPH_O *alph, int32_t self);
// A new final state e; every final state becomes non-final with a
// transition labelled `end` to e. The new state count.
uint32_t add_dollar_for_parse(AT_L44 *aut, uint32_t end);
uint32_t add_dollar_for_parse_fso(FSOBJECT *aut, uint32_t end);
// The root rule of the network (as add_root_rule_rtn); the new root.
uint32_t add_root_rule_rtn_l44(rtn *net, const char *name, const char *end);

// Predictions and completions over the engine's work set (items of four
// values ended by 100000001: network, network state, origin or 100000003,
// input state) against its stored sets, until nothing is added; each new
// item's back pointers on the engine's scratch heads. The flattening form
// keeps no back pointers.
void closure_forward_parse_rtn(earley_parse_dag_rtn_l44_engine *engine, rtn *net);
void closure_forward_flatten_rtn(earley_parse_dag_rtn_l44_engine *engine, rtn *net);

// The forward pass over the chart automaton `f` (cleared, given the input's
// alphabet); the accepting set id, or 100000000, also into *accept.
uint32_t forward_parse_rtn_l44(AT_L44 *f, AT_L44 *in, rtn *net,
                               earley_parse_dag_rtn_l44_engine *engine, uint32_t *accept,
                               int32_t add_end);
// The backward pass from the accepting set into p (cleared).
void backward_parse_rtn_l44(AT_L44 *p, AT_L44 *f, rtn *net, uint32_t accept,
                            earley_parse_dag_rtn_l44_engine *engine);
// A new parse automaton of the input (end marker added), or one without
// states when nothing parses.
AT_L44 *earley_parse_dag_rtn_l44(AT_L44 *in, rtn *net);
void earley_parse_dag_rtn_l44_buff(AT_L44 *p, AT_L44 *in, rtn *net,
                                   earley_parse_dag_rtn_l44_engine *engine, int32_t add_end);
// Each line (any length) cut at runs of sep, parsed, its parses listed on
// the standard output; with relabel the outer "{P"/"P}" become "[P"/"P]".
void earley_parse_file_rtn_l44(void *ignored, FILE *stream, rtn *net, char sep, int32_t relabel);
// The parses of the blank-separated text, one per line ("word/" per label,
// ":" between bands); the number of parses (0: out is empty).
int32_t parse_string_rtn_l44(d_string *out, const char *text, rtn *net);
// The transitions of state 0 labelled open become open2, those labelled
// close into a final state close2. The new close label.
uint32_t to_pdt_seed(AT_L44 *aut, const char *open, const char *close, const char *open2,
                     const char *close2);
uint32_t to_pdt_seed_num(AT_L44 *aut, uint32_t open, uint32_t close, uint32_t open2,
                         uint32_t close2);
void set_trace_earley_rtn(int32_t flag);

// ---------------------------------------------------------------------------
// The same passes through the generic automaton interface.

// Appends the end marker and parses; a new result automaton (of the
// network's layout, sharing its alphabet), without states when nothing
// parses. With out, entry i is the input state of result state i.
FSOBJECT *earley_parse_dag_rtn(FSOBJECT *in, rtn *net, dl_tab *out);
void earley_parse_dag_rtn_buff(FSOBJECT *result, FSOBJECT *in, rtn *net,
                               earley_parse_dag_rtn_l44_engine *engine, int32_t add_end,
                               dl_tab *out);
uint32_t forward_parse_rtn(FSOBJECT *chart, FSOBJECT *in, rtn *net,
                           earley_parse_dag_rtn_l44_engine *engine, uint32_t *accept,
                           int32_t add_end, dl_tab *out);
void backward_parse_rtn(FSOBJECT *result, FSOBJECT *chart, rtn *net, uint32_t accept,
                        earley_parse_dag_rtn_l44_engine *engine, dl_tab *out);
int32_t parse_string_rtn(d_string *out, const char *text, rtn *net);
// Lines parsed as above; "NO PARSE.\n" for a line that does not parse.
void earley_parse_file_rtn(void *ignored, FILE *stream, rtn *net, char sep, int32_t relabel);
void set_trace_earley_rtn_new(int32_t flag);
