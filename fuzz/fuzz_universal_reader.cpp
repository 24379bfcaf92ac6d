// Outside bytes as a universal tokenizer stream (a kind code, then that
// kind's stream), and as a tokenizer file through the loader; what either
// accepts tokenizes a short mixed UTF-8 text.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fst_fuzz_support.h"
#include "fuzz_scratch.h"
#include "segment/universal_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

void walk(tokenizer_o *tk) {
  static const char text[] = "\xe4\xb8\xad\xe5\x9b\xbd ab 1\xc3\xa9\xe3\x80\x82 x-y";
  token *t = tk->getToken != nullptr ? tk->getToken(tk) : nullptr;
  if (t != nullptr && tk->first_token != nullptr && tk->next_token != nullptr) {
    int guard = 0;
    for (token *r = tk->first_token(tk, t, text); r != nullptr && guard < 100; r = tk->next_token(tk, t, text), ++guard) {
    }
  }
  if (t != nullptr) tk->rmToken(tk, t, 0);
  rm_tokenizer_o(tk, tk->owner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (FILE *f = fuzz_scratch::stream(data, size)) {
    tokenizer_o *tk = universal_read_tokenizer_o(f);
    p_fclose(f);
    if (tk != nullptr) walk(tk);
  }
  if (fuzz_scratch::write(data, size)) {
    if (tokenizer_o *tk = universal_load_tokenizer_o(fuzz_scratch::path().c_str())) walk(tk);
    fuzz_scratch::remove();
  }
  return 0;
}
