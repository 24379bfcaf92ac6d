// Outside bytes into the Japanese dictionary readers (with and without the
// type code, the bare version-1 body) and the sentence tokenizer reader;
// what they accept is walked over a short mixed text.
#include <cstdint>
#include <cstdio>

#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "segment/j_mdic.h"
#include "segment/jp_tokenizer.h"
#include "segment/u_sentence_tkzo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
  if (stream == nullptr) return 0;
  static const uint16_t text[] = {0x6771, 0x30AB, 0x30BF, 'a', 'b', ' ', '1', 0x4E00, 0x3002, 0xFF76, 0};
  switch (data[0] % 3) {
    case 0:
    case 1:
      if (j_mdic *dic = data[0] % 3 == 0 ? read_j_mdic(stream) : read_j_mdic_new(stream)) {
        utoken *token = init_utoken();
        int guard = 0;
        for (utoken *t = first_token_j_mdic(token, dic, text); t != nullptr && guard < 100;
             t = next_token_j_mdic(token, dic, text), ++guard) {
        }
        rm_utoken(token, 0);
        rm_j_mdic(dic);
      }
      break;
    default:
      if (u_sentence_tkzo *t = read_u_sentence_tkzo(stream)) {
        u_tokenizer_o *tk = t->tokenizer;
        utoken *token = tk->get_token(tk);
        int guard = 0;
        for (utoken *w = tk->first_token(tk, token, text); w != nullptr && guard < 100;
             w = tk->next_token(tk, token, text), ++guard) {
        }
        tk->release_token(tk, token, 0);
        rm_u_sentence_tkzo(t, 0);
      }
      break;
  }
  p_fclose(stream);
  return 0;
}
