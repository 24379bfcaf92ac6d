#include "segment/chinese_tkzo_build.h"

#include <cstdio>

#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "segment/chinese_tkzo.h"
#include "segment/u_tokenizer_loader.h"
#include "tokenize/tokenizer_o.h"

int32_t build_chinese_tkzo_from_utkzo(const char *output, const char *utkzo, const chmap *map, int32_t encoding) {
  u_tokenizer_o *u = load_u_tokenizer_o(utkzo);
  if (u == nullptr) return 0;
  chinese_tkzo *c = init_chinese_tkzo();
  set_u_tokenizer_o_chinese_tkzo(c, u);
  set_chmap_chinese_tkzo(c, const_cast<chmap *>(map));
  set_input_encoding_chinese_tkzo(c, encoding);
  tokenizer_o *tk = chinese_tkzo_to_tokenizer_o(c);
  FILE *out = output != nullptr ? std::fopen(output, "wb") : nullptr;
  int32_t ok = 0;
  if (out == nullptr) {
    std::fputs("Can't open tkzo to write\n", stderr);
  } else {
    write_file_type(out, 0, TKZ_FILE_TYPE);
    kx_write_int32_t(out, CHINESE_TKZO_KIND);
    kx_write_int32_t(out, tk->kind);
    ok = write_chinese_tkzo(c, out);
    ok = p_fclose(out) == 0 ? ok : 0;
    if (!ok) std::remove(output);
  }
  // The caller's map stays the caller's.
  if (c->map == map && map != nullptr) {
    c->map->ref_count--;
    c->map = nullptr;
  }
  rm_tokenizer_o(tk, 0);
  return ok;
}

int32_t build_thai_tkzo_from_utkzo(const char *output, const char *thai_utkzo, const chmap *map) {
  return build_chinese_tkzo_from_utkzo(output, thai_utkzo, map, KX_ENC_UTF8);
}
