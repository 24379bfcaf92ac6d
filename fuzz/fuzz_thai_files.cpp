// Outside bytes as a Thai tokenizer file: a valid file changed by the
// fuzzer's bytes (or the bytes alone) through the Unicode tokenizer loader;
// what it accepts tokenizes a Thai text.
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/checksum.h"
#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "fuzz_scratch.h"
#include "segment/thai_tkzo.h"
#include "segment/u_tokenizer_loader.h"
#include "thai_vi_fuzz_support.h"

namespace {

const std::string &valid_file() {
  static const std::string bytes = [] {
    thai_utkzo *tk = thai_vi_fuzz::thai_tokenizer();
    std::string body = thai_vi_fuzz::stream_bytes(
        [](void *t, FILE *f) {
          kx_write_int32_t(f, THAI_UTKZO_KIND);
          write_thai_utkzo(static_cast<thai_utkzo *>(t), f);
        },
        tk);
    rm_thai_utkzo(tk, 0);
    return body;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  set_checksum(0);
  std::string bytes;
  if (size > 0 && (data[0] & 1) != 0) {
    bytes = std::string(reinterpret_cast<const char *>(data + 1), size - 1);
  } else {
    bytes = thai_vi_fuzz::mutate(valid_file(), size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
  }
  if (!fuzz_scratch::write(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())) return 0;
  if (u_tokenizer_o *tk = load_u_tokenizer_o(fuzz_scratch::path().c_str())) {
    static const uint16_t text[] = {0xE01, 0xE02, 0xE03, 0xE04, 0xE05, ' ', 0xE05, 0xE01, '.', '-', 'a', 0xE03, 0};
    utoken *token = get_token_u_tokenizer_o(tk);
    int guard = 0;
    for (utoken *t = first_token_u_tokenizer_o(tk, token, text); t != nullptr && guard < 100;
         t = next_token_u_tokenizer_o(tk, token, text), ++guard) {
    }
    rm_token_u_tokenizer_o(tk, token, 0);
    rm_u_tokenizer_o(tk, 0);
  }
  fuzz_scratch::remove();
  set_checksum(1);
  return 0;
}
