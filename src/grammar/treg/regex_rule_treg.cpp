// The regex-rule route of the lexer builder: lexer builders compile their
// regex rules with this compiler once any regex engine has been made.
#include "grammar/tlex/tlex_builder.h"
#include "grammar/treg/treg.h"

namespace {

AT_L13 *regex_rule(const char *pattern, treg_engine *engine) {
  return regex_to_at_l13_treg(pattern, nullptr, nullptr, engine);
}

}  // namespace

void init_regex_compiler_treg() {
  if (get_regex_compiler_tlex_builder() != regex_rule) set_regex_compiler_tlex_builder(regex_rule);
}
