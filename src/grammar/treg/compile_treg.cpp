// The steps of one compilation on a pooled compiler object: the parse into
// its tree, the construction and the determinisation.
#include "foundation/d_string.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/treg/treg_parser.h"
#include "grammar/treg/treg_tree.h"

int32_t parse_pattern_treg(treg *reg, void *, treg_engine *engine) {
  if (reg == nullptr || reg->pattern_set != 1 || engine == nullptr) return 0;
  clear_treg_tree(reg->tree);
  return parse_text_treg(engine, reg->pattern->buffer, reg->tree);
}

int32_t syntax_check_treg(const char *pattern, treg_engine *engine) {
  if (pattern == nullptr || engine == nullptr) return 0;
  return parse_text_treg(engine, pattern, nullptr);
}

int32_t compile_treg(treg *reg, const treg_context *context, treg_engine *engine) {
  if (parse_pattern_treg(reg, nullptr, engine) == 0) return 0;
  if (tree_to_nfa_treg(reg, context, engine) == 0) return 0;
  nfa_to_dfa_treg(reg);
  return reg->determinised;
}
