// A character-set tokenizer whose tokens also get their case class (digits,
// upper case, capitalised, lower case), as the language tokenizers give
// them: the year and capital labels read the class.
#pragma once

#include <cctype>

#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "foundation/d_string.h"

namespace thesaurus_test {

inline tkz_walk_fn &plain_first() { static tkz_walk_fn f = nullptr; return f; }
inline tkz_walk_fn &plain_next() { static tkz_walk_fn f = nullptr; return f; }

inline token *classed(token *t) {
  if (t == nullptr) return t;
  const char *w = get_buff_d_string(t->word);
  bool digits = *w != 0, upper = *w != 0, lower_rest = true;
  for (const char *p = w; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (!std::isdigit(c)) digits = false;
    if (!std::isupper(c)) upper = false;
    if (p != w && !std::islower(c)) lower_rest = false;
  }
  t->case_class = digits ? 3 : upper ? 0 : (std::isupper(static_cast<unsigned char>(*w)) && lower_rest) ? 1 : 2;
  return t;
}

inline token *classed_first(tokenizer_o *tk, token *t, const char *text) { return classed(plain_first()(tk, t, text)); }
inline token *classed_next(tokenizer_o *tk, token *t, const char *text) { return classed(plain_next()(tk, t, text)); }

inline tokenizer_o *classed_tokenizer(const char *set = "[-A-Za-z0-9/]") {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
  plain_first() = tk->first_token;
  plain_next() = tk->next_token;
  tk->first_token = classed_first;
  tk->next_token = classed_next;
  return tk;
}

}  // namespace thesaurus_test
