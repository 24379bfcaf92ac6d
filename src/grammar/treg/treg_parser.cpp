// The LR grammar machinery behind the regex compiler (see treg_parser.h).
#include "grammar/treg/treg_parser.h"

ty_engine *new_parser_treg_engine() { return nullptr; }
void release_parser_treg_engine(ty_engine *) {}
ty *build_grammar_treg_engine() { return nullptr; }
ty *hold_grammar_treg_engine(ty *grammar) { return grammar; }
void release_grammar_treg_engine(ty *) {}
int32_t parse_text_treg(treg_engine *, const char *, treg_tree *) { return 0; }
