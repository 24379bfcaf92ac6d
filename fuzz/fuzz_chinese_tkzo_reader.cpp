// Outside bytes as a Chinese tokenizer stream, read twice from the same
// stream (the second read may be a cookie reference to the first); what is
// accepted tokenizes a short mixed UTF-8 text.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "fst_fuzz_support.h"
#include "fuzz_scratch.h"
#include "segment/chinese_tkzo.h"
#include "tokenize/token.h"

namespace {

void walk(chinese_tkzo *tk) {
  static const char text[] = "\xe4\xb8\xad\xe5\x9b\xbd ab 1\xc3\xa9\xe3\x80\x82";
  token *t = get_token_chinese_tkzo(tk);
  int guard = 0;
  for (token *r = first_token_chinese_tkzo(tk, t, text); r != nullptr && guard < 100;
       r = next_token_chinese_tkzo(tk, t, text), ++guard) {
  }
  rm_token_chinese_tkzo(tk, t, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *f = fuzz_scratch::stream(data, size);
  if (f == nullptr) return 0;
  chinese_tkzo *first = read_chinese_tkzo(f);
  chinese_tkzo *second = first != nullptr ? read_chinese_tkzo(f) : nullptr;
  p_fclose(f);
  for (chinese_tkzo *tk : {first, second})
    if (tk != nullptr) walk(tk);
  rm_chinese_tkzo(second, 0);
  rm_chinese_tkzo(first, 0);
  return 0;
}
