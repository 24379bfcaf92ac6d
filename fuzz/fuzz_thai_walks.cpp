// Arbitrary UCS-2 text through the Thai tokenizer: sentences, templates
// good and bad, unknown runs and the validator's joins.
#include <cstdint>
#include <vector>

#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "segment/thai_tkzo.h"
#include "thai_vi_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static thai_utkzo *rec = thai_vi_fuzz::thai_tokenizer();
  static u_tokenizer_o *tk = thai_utkzo_to_u_tokenizer_o(rec);
  // Units drawn mostly from the dictionary's letters and the punctuation.
  std::vector<uint16_t> text;
  for (size_t k = 0; k + 1 < size; k += 2) {
    uint16_t unit = static_cast<uint16_t>(data[k] << 8 | data[k + 1]);
    if ((data[k] & 0x80) == 0) unit = static_cast<uint16_t>(0xE00 + unit % 8);
    if (unit == 0xE00) unit = '.';
    if (unit == 0xE07) unit = ' ';
    if (unit != 0) text.push_back(unit);
  }
  text.push_back(0);
  utoken *token = get_token_u_tokenizer_o(tk);
  uint32_t covered = 0;
  for (utoken *t = first_token_u_tokenizer_o(tk, token, text.data()); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, text.data())) {
    if (t->start > t->end || t->end + 1 >= text.size()) __builtin_trap();
    covered += t->length;
  }
  if (covered > text.size()) __builtin_trap();
  rm_token_u_tokenizer_o(tk, token, 0);
  return 0;
}
