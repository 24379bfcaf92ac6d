// The scratch of a parse (`ty_engine`), the parse stack (`ty_stack`), the
// parse run over LR tables and the parse-error state.
//
// An engine serves one parse at a time on one thread. A parse started while
// another runs on the same engine (from one of its callbacks) gets scratch of
// its own for its depth, so the outer parse's stack and values survive it.
//
// The stop flag and message through which a callback aborts a parse belong
// to the running parse: each parse keeps its own (the message lives in its
// engine's scratch), the thread's current one is saved around a nested parse
// and put back after it, and releasing an engine never touches the message a
// running parse reads. Outside any parse the calls below act on a per-thread
// idle state.
#pragma once

#include <cstdint>

#include "grammar/ty/ty.h"

struct d_string;
struct dl_tab;
struct dp_tab;
struct pstack;
struct tlex;
struct tlex_engine;
struct tlex_token;

// The parse stack: state 0, then pairs (symbol, state); while parsing the
// size is odd and the top entry is the current state.
// A shifted terminal as the parse run keeps it: its lexer action and span
// in the parse's text, from which a token copy is made only when a callback
// is handed it (then kept, so it is made once). Sixteen bytes, as a parse
// keeps one for each shifted token.
struct ty_token_ref {
  int32_t action;
  int32_t start;
  int32_t length;
  int32_t copy;  // 1 + the copy's place on the in-use list; 0 until made
};

struct ty_stack {
  int32_t ref_count;
  int32_t owner_tag;
  int32_t size;
  dl_tab *ids;           // states at even positions, symbols at odd ones
  dp_tab *tokens;        // a shifted terminal's copy of its token
  dp_tab *values;        // a reduced non-terminal's value
  pstack *in_use;        // token copies held by entries since the last clear
  pstack *free_tokens;   // token copies ready for reuse
  // The running parse's shifted terminals, reused by each parse; an entry
  // refers to one through a tagged index in its token cell.
  ty_token_ref *refs;
  int32_t nb_refs;
  int32_t refs_capacity;
  const char *text;   // the text the refs' spans are in
  const tlex *lexer;  // the lexer whose actions they name
};

// Error kinds of the last parse.
enum : int32_t {
  TY_PARSE_OK = 0,
  TY_PARSE_LEXER_ERROR = 1,
  TY_PARSE_GRAMMAR_ERROR = 2,
};

struct ty_engine {
  int32_t ref_count;
  int32_t owner_tag;
  tlex_engine *lexer_scratch;  // counted
  ty_stack *stack;             // counted
  dp_tab *values;              // the right-hand values handed to a callback
  void *idata;                 // made on request by the tables' factory
  d_string *error_text;        // text of the last parse error
  int32_t error_kind;          // TY_PARSE_*
  // Beyond the fields every engine of the system has: the running parse's
  // stop message, the nesting depth and the scratch of nested parses
  // (entry d - 1 for depth d: stack, value table, stop message).
  d_string *stop_message;
  int32_t depth;
  dp_tab *nested_stacks;
  dp_tab *nested_values;
  dp_tab *nested_messages;
};

// A fresh lexer scratch and stack (one reference each), a value table of 100
// and an error text of 100; kind 0.
ty_engine *init_ty_engine();
// Owner-tag release; at the last reference the lexer scratch and the stack
// (the nested ones too) are released with the tag, the value tables, texts
// and record freed, and the thread's idle stop state freed
// (free_parse_error_variables). The instance data is not released.
void rm_ty_engine(ty_engine *engine, int32_t owner);
// First call: made by the tables' factory (with the tables) and kept; later
// calls: emptied by the tables' reset function and returned. Null when the
// tables have no factory.
void *get_idata_ty_engine(ty_engine *engine, ty_lri *tables);
int32_t get_parse_error_tp_ty(ty_engine *engine);
const char *get_str_at_parse_error_point_ty(ty_engine *engine);
// Kind 1: "Lexer parse error.  Showing string from parse error point:\n\n%s";
// kind 2: "Grammar parse error:\n\n%s", with the error text: 1. Any other
// kind: 0, the output unchanged.
int32_t get_parse_error_message_ty(d_string *out, ty_engine *engine);

// Stops the running parse: its flag set to 1, the message copied as its stop
// message. The parse ends with result 0, kind 2 and that message.
void set_parse_error_from_callback(const char *message);
// The running parse's (or the idle) flag to 0 and message emptied; the idle
// message is created (capacity 100) when absent.
void reset_parse_error_variables();
// Frees the thread's idle message (absent afterwards) and clears its flag.
// A running parse's state is left alone.
void free_parse_error_variables();
// The running parse's (or the idle) stop flag and message (null when absent).
int32_t get_should_stop_parsing();
d_string *get_parsing_errmsg();

// ---------------------------------------------------------------------------
// The parse stack.

// Empty, capacities 100.
ty_stack *init_ty_stack();
// Owner-tag release; every token copy on either list is released with it.
void rm_ty_stack(ty_stack *stack, int32_t owner);
// Size 0; every token copy in use moves to the free list.
void clear_ty_stack(ty_stack *stack);
// Writes the id at position size. With a token: a free copy (a new token
// when none is free) takes the token's contents and becomes the entry's
// token, no value. With a value: that value, no token. With neither, the
// entry reads back as null. Size + 1.
void push_ty_stack(ty_stack *stack, int32_t id, tlex_token *token, void *value);
// When 2n is at least the size: 0, nothing changed. Otherwise the values of
// the n topmost symbol entries, deepest first, into out[0..n-1], 2n entries
// removed: 1.
int32_t pop_n_ty_stack(dp_tab *out, int32_t n, ty_stack *stack);
// The id of the top entry; 100000000 for an empty stack.
int32_t top_ty_stack(ty_stack *stack);

// ---------------------------------------------------------------------------
// The parse run.

// Runs the tables over the NUL-ended text, pulling tokens from the tables'
// lexer: 1 accepted, 0 not; the error kind and text are left in the engine
// (kind 1 with the text from where no token matched; kind 2 with "Cannot
// find a grammar rule to apply.  Current string:\n" or "Cannot find a
// terminal grammar rule to apply.  Current string:\n" and the text from the
// error point, or with a callback's stop message).
int32_t parse_str_ty_lri(void *target, const char *text, ty_lri *tables, ty_engine *engine);
// Kept for callers of the older interface: no effect, 0.
int32_t action_shift_ty_lri();
int32_t action_reduce_ty_lri();
