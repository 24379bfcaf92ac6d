// The LR parse run: tokens from the tables' lexer, shifts and reduces on the
// engine's stack, reduce callbacks and the accept callback with the
// caller's target, the outcome left in the engine.
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "grammar/tlex/tlex.h"
#include "grammar/ty/parse_stop_internal.h"
#include "grammar/ty/tlex_link.h"
#include "grammar/ty/ty_engine.h"
#include "grammar/ty/ty_stack_internal.h"

namespace {

constexpr const char *kNoRule = "Cannot find a grammar rule to apply.  Current string:\n";
constexpr const char *kNoTerminalRule =
    "Cannot find a terminal grammar rule to apply.  Current string:\n";

// The stack, value table and stop message of the parse at this depth of
// the engine: the engine's own at depth 0, made on first need deeper.
struct scratch {
  ty_stack *stack;
  dp_tab *values;
  d_string *stop_message;
};

scratch scratch_at(ty_engine *e, int32_t depth) {
  if (depth == 0) return {e->stack, e->values, e->stop_message};
  auto d = static_cast<uint32_t>(depth - 1);
  auto *stack = static_cast<ty_stack *>(get_at_dp_tab(e->nested_stacks, d));
  if (stack == nullptr) {
    stack = init_ty_stack();
    set_at_dp_tab(e->nested_stacks, d, stack);
    set_at_dp_tab(e->nested_values, d, init_dp_tab(100));
    set_at_dp_tab(e->nested_messages, d, init_d_string(100));
  }
  return {stack, static_cast<dp_tab *>(e->nested_values->cells[d]),
          static_cast<d_string *>(e->nested_messages->cells[d])};
}

constexpr uint32_t kMissingGoto = 0xFFFFFFFFu;

// A reduce by a rule without a callback done on the stack's cells in
// locals, its size read and written once: the first non-null cell of the
// popped symbols handed up as it is held (nothing when the rule is not a
// pass-through one), the goto looked up, *state its target (kMissingGoto
// when there is none, nothing pushed). False, nothing done, for a rule with a
// callback or a stack without room, which take the general path.
template <class Lookup>
bool reduce_in_place(ty_stack *stack, const ty_lri *t, int32_t rule, uint32_t &state,
                     Lookup &lookup) {
  if (t->callbacks[rule] != nullptr && !t->no_callback[rule]) return false;
  const int32_t n = t->rule_lengths[rule];
  int32_t size = stack->size;
  if (n < 0 || 2 * n >= size || static_cast<uint32_t>(size - 2 * n + 2) > room_ty_stack(stack))
    return false;
  int32_t *ids = stack->ids->cells;
  void **tokens = stack->tokens->cells, **values = stack->values->cells;
  void *token_cell = nullptr, *value = nullptr;
  if (t->no_callback[rule]) {
    for (int32_t at = size - 2 * n; at < size; at += 2) {
      if (tokens[at] != nullptr) {
        token_cell = tokens[at];
        break;
      }
      if (values[at] != nullptr) {
        value = values[at];
        break;
      }
    }
  }
  size -= 2 * n;
  const auto head = static_cast<uint32_t>(t->rule_heads[rule]);
  uint32_t go = 0, after = 0;
  if (!lookup(&go, &after, static_cast<uint32_t>(ids[size - 1]), head)) {
    stack->size = size;
    state = kMissingGoto;
    return true;
  }
  ids[size] = static_cast<int32_t>(head);
  tokens[size] = token_cell;
  values[size] = token_cell != nullptr ? nullptr : value;
  ids[size + 1] = static_cast<int32_t>(after);
  stack->size = size + 2;
  state = after;
  return true;
}

// A shift on the stack's cells in locals: the terminal kept as a span, then
// the state. False, nothing done, when the stack or the spans need to grow.
bool shift_in_place(ty_stack *stack, uint32_t symbol, const tlex_token *token, int32_t action,
                    uint32_t next) {
  const int32_t size = stack->size, index = stack->nb_refs;
  if (index == stack->refs_capacity || static_cast<uint32_t>(size + 2) > room_ty_stack(stack))
    return false;
  stack->refs[index] = {action, token->start, token->length, 0};
  stack->nb_refs = index + 1;
  int32_t *ids = stack->ids->cells;
  ids[size] = static_cast<int32_t>(symbol);
  stack->tokens->cells[size] = tagged_ref_ty_stack(index);
  stack->values->cells[size] = nullptr;
  ids[size + 1] = static_cast<int32_t>(next);
  stack->size = size + 2;
  return true;
}

struct outcome {
  int32_t result = 0;
  int32_t kind = TY_PARSE_OK;
  const char *prefix = "";    // put before the text
  const char *text = "";
};

outcome run(void *target, const char *text, ty_lri *t, const scratch &w,
            ty_parse_stop &stop, tlex_token *token, void *cursor) {
  FSOBJECT *a = t->actions;
  ty_stack *stack = w.stack;
  outcome o;
  const char *error_point = text;
  // Tokens are read as spans: their texts are copied only for the shifted
  // terminals a callback is handed.
  token->text = token->position = text;
  token->offset = token->state = 0;
  int32_t action = 0;
  if (!next_span_tlex(token, t->lexer, &action)) {
    o.kind = TY_PARSE_LEXER_ERROR;
    o.text = text;
    return o;
  }
  auto lookahead = static_cast<uint32_t>(get_token_type_tlex_token(token));
  push_ty_stack(stack, 0, nullptr, nullptr);
  if (lookahead == static_cast<uint32_t>(TY_ABSENT)) return o;
  const auto end = static_cast<uint32_t>(t->end_symbol);
  // The flat index's fields and the top state are held in locals: the
  // stack's stores would otherwise make them be read again every action.
  const uint64_t *flat = t->first_actions;
  const uint32_t flat_states = t->index_states, flat_symbols = t->index_symbols;
  auto lookup = [&](uint32_t *code, uint32_t *target, uint32_t state, uint32_t symbol) -> int32_t {
    if (flat == nullptr) return first_action_ty_lri(code, target, t, cursor, state, symbol);
    if (state >= flat_states || symbol >= flat_symbols) return 0;
    const uint64_t cell = flat[static_cast<uint64_t>(state) * flat_symbols + symbol];
    if (cell == ~0ull) return 0;
    *code = static_cast<uint32_t>(cell >> 32);
    *target = static_cast<uint32_t>(cell);
    return 1;
  };
  uint32_t s = 0;
  for (;;) {
    uint32_t code = TY_ACTION_GOTO, next = 0;
    lookup(&code, &next, s, lookahead);
    if (code == TY_ACTION_GOTO) {
      if (lookahead == end && a->stateType(a, s) != 0) {
        o.result = 1;
        if (t->accept_callback != nullptr) {
          pop_n_ty_stack(w.values, 1, stack);
          t->accept_callback(target, w.values);
          if (stop.flag) {
            o = {0, TY_PARSE_GRAMMAR_ERROR, "", stop.message->buffer};
          }
        }
        return o;
      }
      o.kind = TY_PARSE_GRAMMAR_ERROR;
      o.prefix = lookahead == end ? kNoTerminalRule : kNoRule;
      o.text = error_point;
      return o;
    }
    if (code == TY_ACTION_SHIFT) {
      if (!shift_in_place(stack, lookahead, token, action, next)) {
        push_ref_ty_stack(stack, static_cast<int32_t>(lookahead), token, action);
        put_state_ty_stack(stack, static_cast<int32_t>(next));
      }
      s = next;
      error_point = text + token->end + 1;
      if (next_span_tlex(token, t->lexer, &action)) {
        lookahead = static_cast<uint32_t>(token->type_label);
      } else if (lexer_at_end_ty(token)) {
        lookahead = end;
      } else {
        o.kind = TY_PARSE_LEXER_ERROR;
        o.text = error_point;
        return o;
      }
    } else if (int32_t rule = static_cast<int32_t>(code - TY_ACTION_REDUCE_BASE);
               reduce_in_place(stack, t, rule, s, lookup)) {
      if (s == kMissingGoto) {
        pup_exeption(KX_LEVEL_ERROR, "Missing LRI state transition\n");
        return o;
      }
    } else {
      int32_t n = t->rule_lengths[rule];
      void *token_cell = nullptr, *value = nullptr;
      if (t->callbacks[rule] != nullptr && !t->no_callback[rule]) {
        pop_n_ty_stack(w.values, n, stack);
        value = t->callbacks[rule](target, w.values);
      } else {
        // A pass-through rule hands up its first non-null value as it is
        // held, so a terminal's copy is still made only if a callback gets it.
        pop_pass_through_ty_stack(stack, n, &token_cell, &value);
        if (!t->no_callback[rule]) token_cell = value = nullptr;
      }
      if (stop.flag) {
        o.kind = TY_PARSE_GRAMMAR_ERROR;
        o.text = stop.message->buffer;
        return o;
      }
      auto below = static_cast<uint32_t>(top_id_ty_stack(stack));
      auto head = static_cast<uint32_t>(t->rule_heads[rule]);
      uint32_t go = 0, after = 0;
      if (!lookup(&go, &after, below, head)) {
        pup_exeption(KX_LEVEL_ERROR, "Missing LRI state transition\n");
        return o;
      }
      push_raw_ty_stack(stack, static_cast<int32_t>(head), token_cell, value);
      put_state_ty_stack(stack, static_cast<int32_t>(after));
      s = after;
    }
    if (lookahead == static_cast<uint32_t>(TY_ABSENT)) return o;
  }
}

// What a parse takes for its run and gives back however it ends, an
// exception unwinding through a callback included: the thread's stop state,
// the engine's depth, the cursor and the working token.
struct run_guard {
  ty_engine *engine;
  FSOBJECT *actions;
  void *cursor;
  tlex_token *token;
  ty_parse_stop *outer;
  ~run_guard() {
    swap_parse_stop_ty(outer);
    actions->freeTransX(actions, cursor);
    rm_tlex_token(token, 0);
    --engine->depth;
  }
};

}  // namespace

int32_t parse_str_ty_lri(void *target, const char *text, ty_lri *t, ty_engine *e) {
  if (t == nullptr || e == nullptr || t->actions == nullptr || t->lexer == nullptr) return 0;
  // A parse started by a callback of a parse on this engine works on the
  // scratch of its own depth.
  scratch w = scratch_at(e, e->depth);
  FSOBJECT *a = t->actions;
  start_ty_stack(w.stack, text != nullptr ? text : "", t->lexer);
  clear_d_string(e->error_text);
  e->error_kind = TY_PARSE_OK;
  clear_d_string(w.stop_message);
  ty_parse_stop stop = {0, w.stop_message};
  ++e->depth;
  run_guard guard{e, a, a->getTransX(a), init_tlex_token(), swap_parse_stop_ty(&stop)};

  outcome o = run(target, text != nullptr ? text : "", t, w, stop, guard.token, guard.cursor);

  // Written last: a nested parse on this engine may have left its own.
  e->error_kind = o.kind;
  strcpy_d_string(e->error_text, o.prefix);
  strcat_d_string(e->error_text, o.text);
  return o.result;
}

int32_t action_shift_ty_lri() { return 0; }

int32_t action_reduce_ty_lri() { return 0; }
