// set_tab_regset_treg: the member table of a bracketed set for the regex
// compiler. The set syntax is the tokenizers' own; the one difference is a
// negated set under a context that ignores control bytes, whose complement
// keeps only the bytes the context allows.
#include "grammar/treg/treg.h"
#include "tokenize/set_tab_regset.h"

int32_t set_tab_regset_treg(unsigned char *table, const char *text, const treg_context *context) {
  int32_t count = set_tab_regset(table, text);
  const bool negated = text != nullptr && text[0] == '[' && text[1] == '^';
  if (!negated || context == nullptr || context->ignore_control_chars == 0 ||
      context->allowed == nullptr)
    return count;
  count = 0;
  for (int b = 0; b < 256; ++b) {
    if (context->allowed[b] == 0) table[b] = 0;
    count += table[b] != 0 ? 1 : 0;
  }
  return count;
}
