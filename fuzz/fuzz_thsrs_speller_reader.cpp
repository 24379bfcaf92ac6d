// Outside bytes into the misuse speller's reader. What it accepts checks a
// sentence of the input's words and is written out again.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst_fuzz_support.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  FILE *stream = fst_fuzz::stream_of(data, size);
  if (stream == nullptr) return 0;
  thsrs_speller *sp = read_thsrs_speller(stream);
  p_fclose(stream);
  if (sp == nullptr) return 0;
  const std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
  d_string *out = init_d_string(16);
  dl_tab *offsets = init_dl_tab(2);
  check_misuse_str_thsrs_speller(out, offsets, text.c_str(), tk, sp);
  FILE *back = tmpfile();
  if (back != nullptr) {
    write_thsrs_speller(back, sp);
    fclose(back);
  }
  free_dl_tab(offsets);
  free_d_string(out);
  rm_thsrs_speller(sp, 0);
  return 0;
}
