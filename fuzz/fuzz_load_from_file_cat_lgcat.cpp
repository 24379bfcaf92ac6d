// Outside bytes as a linguistic category file: every block is read and
// written as a boolean rule, and the bytes up to a NUL are parsed as one
// term line with and without default widening.
#include <cstdint>
#include <cstdio>
#include <string>

#include "categories/linguistic/lgcat.h"
#include "foundation/d_string.h"
#include "fst_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  std::string bytes(reinterpret_cast<const char *>(data), size);
  FILE *f = fmemopen(bytes.data(), bytes.size() ? bytes.size() : 1, "rb");
  if (!f) return 0;
  cat_lgcat *c = init_cat_lgcat();
  line_lgcat *l = init_line_lgcat();
  d_string *out = init_d_string(100);
  for (int blocks = 0; blocks < 1000 && load_from_file_cat_lgcat(c, f, l) == 1; ++blocks) to_boolean_cat_lgcat(out, c);
  to_boolean_cat_lgcat(out, c);  // also what an incomplete block left
  std::fclose(f);
  for (int32_t widen : {0, 1}) {
    parse_line_lgcat(l, bytes.c_str(), widen);
    add_parsed_line_to_lgcat(l, c);
  }
  to_boolean_cat_lgcat(out, c);
  free_d_string(out);
  free_line_lgcat(l);
  free_cat_lgcat(c);
  return 0;
}
