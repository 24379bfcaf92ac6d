// The parser object: a holder of LR tables, and the parse entry point.
#include "grammar/ty/ty.h"

#include "foundation/hooks.h"
#include "grammar/ty/ty_engine.h"

ty *init_ty() { return static_cast<ty *>(kx_alloc0(sizeof(ty))); }

void rm_ty(ty *parser, int32_t owner) {
  if (parser == nullptr || owner != parser->owner_tag) return;
  if (parser->ref_count > 1) {
    --parser->ref_count;
    return;
  }
  rm_ty_lri(parser->tables, owner);
  kx_free(parser);
}

int32_t parse_str_ty(void *target, const char *text, ty *parser, ty_engine *engine) {
  if (parser == nullptr || parser->tables == nullptr) return 0;
  return parse_str_ty_lri(target, text, parser->tables, engine);
}

int32_t set_accept_callback_ty(ty *parser, ty_callback function) {
  if (parser == nullptr || parser->tables == nullptr) {
    pup_exeption(KX_LEVEL_ERROR, "Unable to assign the acceptance callback to ty.");
    return 0;
  }
  set_accept_callback_ty_lri(parser->tables, function);
  return 1;
}
