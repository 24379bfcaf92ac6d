// Outside bytes as a Unicode tokenizer file: the loader picks the kind from
// the first word after the optional checksum header; what it accepts then
// tokenizes a short mixed text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/checksum.h"
#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "segment/u_tokenizer_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  set_checksum(data[0] & 1);
  char path[] = "/tmp/fuzz_segloadXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  FILE *f = fdopen(fd, "wb");
  if (f == nullptr) {
    close(fd);
    unlink(path);
    return 0;
  }
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);
  if (u_tokenizer_o *tk = load_u_tokenizer_o(path)) {
    static const uint16_t text[] = {0x4E00, 'a', 'b', ' ', '1', 0x00E9, 0x4E01, 0x3002, 0xAC00, 0};
    utoken *token = get_token_u_tokenizer_o(tk);
    int guard = 0;
    for (utoken *t = first_token_u_tokenizer_o(tk, token, text); t != nullptr && guard < 100;
         t = next_token_u_tokenizer_o(tk, token, text), ++guard) {
    }
    rm_token_u_tokenizer_o(tk, token, 0);
    rm_u_tokenizer_o(tk, 0);
  }
  set_checksum(1);
  unlink(path);
  return 0;
}
