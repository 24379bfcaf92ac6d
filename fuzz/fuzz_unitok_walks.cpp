// Arbitrary bytes through unitok over a small English tokenizer; the first
// byte may instead make the rest a unitok stream for its reader.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fst_fuzz_support.h"
#include "segment/unitok.h"
#include "thai_vi_fuzz_support.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

tokenizer_o *make_unitok() {
  unitok *rec = init_unitok();
  rec->ref_count = 1;
  set_english_tkzo_unitok(rec, charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]")));
  return unitok_to_tokenizer_o(rec);
}

// Tokens stay inside the text; with the known English tokenizer they also
// never overlap (a stored one may hand out its tokens in any order).
void walk(tokenizer_o *tk, const std::string &text, bool ordered) {
  token *t = tk->getToken(tk);
  size_t last_end = 0;
  for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str())) {
    if (x->start < 0 || x->end < x->start || static_cast<size_t>(x->end) >= text.size()) __builtin_trap();
    if (ordered && static_cast<size_t>(x->start) < last_end) __builtin_trap();
    last_end = static_cast<size_t>(x->end) + 1;
  }
  tk->rmToken(tk, t, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static tokenizer_o *tk = make_unitok();
  if (size > 0 && data[0] == 0xFF) {
    static const std::string valid = thai_vi_fuzz::stream_bytes(
        [](void *t, FILE *f) { static_cast<tokenizer_o *>(t)->write(static_cast<tokenizer_o *>(t), f); }, tk);
    std::string bytes = thai_vi_fuzz::mutate(valid.substr(4), data + 1, size - 1);
    FILE *f = thai_vi_fuzz::stream_of(bytes);
    if (f == nullptr) return 0;
    tokenizer_o *back = init_tokenizer_o_unitok();
    if (back->read(back, f) != nullptr) {
      walk(back, "ab \xE4\xB8\xAD!", false);
      rm_tokenizer_o(back, 0);
    } else {
      free_tokenizer_o_record(back);
    }
    std::fclose(f);
    return 0;
  }
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.substr(0, text.find('\0'));
  walk(tk, text, true);
  return 0;
}
