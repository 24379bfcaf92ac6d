// Outside bytes as a Chinese UTF-8 dictionary tokenizer body; what the
// reader accepts tokenizes a short mixed text, with decompounding off and on.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "fuzz_scratch.h"
#include "segment/cutf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  FILE *f = fuzz_scratch::stream(data, size);
  if (f == nullptr) return 0;
  chinese_utf8_dictionary *dic = read_chinese_utf8_dictionary(f);
  p_fclose(f);
  if (dic == nullptr) return 0;
  static const uint16_t text[] = {0x4E2D, 0x56FD, 0x4EBA, 0x6C11, 'a', 'b', ' ', '1', 0x00E9, 0x3002, 0xD83D, 0xDE00, 0};
  for (int32_t on = 0; on < 2; ++on) {
    set_do_decompound_chinese_utf8_dictionary(dic, on);
    utoken *token = get_token_chinese_utf8_dictionary(dic);
    int guard = 0;
    for (utoken *t = first_token_chinese_utf8_dictionary(dic, token, text); t != nullptr && guard < 100;
         t = next_token_chinese_utf8_dictionary(dic, token, text), ++guard) {
    }
    rm_token_chinese_utf8_dictionary(dic, token, 0);
  }
  rm_chinese_utf8_dictionary(dic, 0);
  return 0;
}
