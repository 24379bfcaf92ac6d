// The LR grammar machinery behind the regex compiler (see treg_parser.h),
// and the regex-rule route of the lexer builder.
#include "grammar/treg/treg_parser.h"

#include "grammar/tlex/tlex.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_callbacks.h"
#include "grammar/treg/treg_engine.h"
#include "grammar/treg/treg_tree.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"

ty_engine *new_parser_treg_engine() { return init_ty_engine(); }

void release_parser_treg_engine(ty_engine *parser) {
  if (parser != nullptr) rm_ty_engine(parser, parser->owner_tag);
}

ty *build_grammar_treg_engine() { return build_tyacc_regex(); }

ty *hold_grammar_treg_engine(ty *grammar) {
  if (grammar != nullptr) ++grammar->ref_count;
  return grammar;
}

void release_grammar_treg_engine(ty *grammar) {
  if (grammar != nullptr) rm_ty(grammar, grammar->owner_tag);
}

namespace {

// The parse takes the end of the text for the end of the input whatever
// the lexer state: a pattern that ends inside an escape ("a\\", "a\\x")
// would be read without it. The lexer must end where it started.
bool ends_in_first_state(const char *pattern, const tlex *lexer) {
  tlex_token *token = init_tlex_token();
  if (token == nullptr) return false;
  int32_t found = first_token_tlex(token, pattern, lexer, nullptr);
  while (found != 0) found = next_token_tlex(token, lexer, nullptr);
  const bool ok = token->position != nullptr && *token->position == 0 && token->state == 0;
  rm_tlex_token(token, 0);
  return ok;
}

}  // namespace

int32_t parse_text_treg(treg_engine *engine, const char *pattern, treg_tree *tree) {
  ty *grammar = get_ty_treg_engine(engine);
  if (grammar == nullptr || grammar->tables == nullptr || engine->parser == nullptr) return 0;
  if (pattern == nullptr || !ends_in_first_state(pattern, grammar->tables->lexer)) return 0;
  if (tree != nullptr) tree->text_token_id = get_text_token_id_ty_lri(grammar->tables);
  return parse_str_ty(tree, pattern, grammar, engine->parser);
}
