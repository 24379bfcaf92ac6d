// Outside bytes through the speller's three word tokenizers (plain, TeX,
// HTML): every token must lie inside the text, in order, and carry exactly
// the text's bytes at its offsets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

void check(tokenizer_o *tk, const std::string &text) {
  token *t = tk->getToken != nullptr ? tk->getToken(tk) : init_token();
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t last = -1;
  for (token *r = tk->first_token(tk, t, text.c_str()); r != nullptr;
       r = tk->next_token(tk, t, text.c_str())) {
    if (t->start <= last || t->end < t->start || t->end >= n) abort();
    const size_t len = static_cast<size_t>(t->end - t->start + 1);
    if (t->word->length != len || std::memcmp(t->word->buffer, text.data() + t->start, len) != 0)
      abort();
    last = t->end;
  }
  if (tk->rmToken != nullptr)
    tk->rmToken(tk, t, 0);
  else
    rm_token(t, 0);
}

void ignore_report(int32_t, const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static tokenizer_o *plain = [] {
    set_pcatch(ignore_report);
    return speller_tokenizer_to_tokenizer_o(init_speller_tokenizer());
  }();
  static tokenizer_o *tex = speller_tex_tokenizer_to_tokenizer_o(init_speller_tex_tokenizer());
  static tokenizer_o *html = init_word_html_tkz(0);
  static tokenizer_o *pieces = html_tkz_to_tokenizer_o(init_html_tkz(1));
  const std::string text = std::string(reinterpret_cast<const char *>(data), size).c_str();
  for (tokenizer_o *tk : {plain, tex, html, pieces}) check(tk, text);
  int32_t end = 0, type = 0;
  for (int32_t at = 0; find_next_html_token2(text.c_str(), at, &end, &type); at = end + 1)
    if (end < at || end >= static_cast<int32_t>(text.size())) abort();
  return 0;
}
