// The parse scratch: stack, value table, error state, instance data, and
// the scratch of parses nested on the same engine.
#include "grammar/ty/ty_engine.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "grammar/tlex/tlex.h"

ty_engine *init_ty_engine() {
  auto *e = static_cast<ty_engine *>(kx_alloc0(sizeof(ty_engine)));
  if (e == nullptr) return nullptr;
  e->lexer_scratch = init_tlex_engine();
  e->stack = init_ty_stack();
  e->values = init_dp_tab(100);
  e->error_text = init_d_string(100);
  e->stop_message = init_d_string(100);
  e->nested_stacks = init_dp_tab(4);
  e->nested_values = init_dp_tab(4);
  e->nested_messages = init_dp_tab(4);
  return e;
}

void rm_ty_engine(ty_engine *e, int32_t owner) {
  if (e == nullptr || owner != e->owner_tag) return;
  if (e->ref_count > 1) {
    --e->ref_count;
    return;
  }
  rm_tlex_engine(e->lexer_scratch, owner);
  rm_ty_stack(e->stack, owner);
  free_dp_tab(e->values);
  free_d_string(e->error_text);
  free_d_string(e->stop_message);
  for (uint32_t d = 0; d < e->nested_stacks->size; ++d) {
    auto *stack = static_cast<ty_stack *>(e->nested_stacks->cells[d]);
    if (stack == nullptr) continue;
    rm_ty_stack(stack, 0);
    free_dp_tab(static_cast<dp_tab *>(e->nested_values->cells[d]));
    free_d_string(static_cast<d_string *>(e->nested_messages->cells[d]));
  }
  free_dp_tab(e->nested_stacks);
  free_dp_tab(e->nested_values);
  free_dp_tab(e->nested_messages);
  free_parse_error_variables();
  kx_free(e);
}

void *get_idata_ty_engine(ty_engine *e, ty_lri *tables) {
  if (e->idata == nullptr) {
    if (tables->idata_factory != nullptr) e->idata = tables->idata_factory(tables);
  } else if (tables->idata_reset != nullptr) {
    tables->idata_reset(e->idata);
  }
  return e->idata;
}

int32_t get_parse_error_tp_ty(ty_engine *e) { return e->error_kind; }

const char *get_str_at_parse_error_point_ty(ty_engine *e) { return e->error_text->buffer; }

int32_t get_parse_error_message_ty(d_string *out, ty_engine *e) {
  switch (e->error_kind) {
    case TY_PARSE_LEXER_ERROR:
      sprintf_d_string(out, "Lexer parse error.  Showing string from parse error point:\n\n%s",
                       e->error_text->buffer);
      return 1;
    case TY_PARSE_GRAMMAR_ERROR:
      sprintf_d_string(out, "Grammar parse error:\n\n%s", e->error_text->buffer);
      return 1;
    default: return 0;
  }
}
