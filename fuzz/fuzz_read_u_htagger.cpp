// Outside bytes as a Unicode tagger stream: every mode, version and
// tokenizer kind of the reader, each part's reader over what follows. A
// tagger that was accepted tags and extracts noun phrases from a short
// text in UTF-8 and another encoding, so that the parts run as read, and
// is released once. Reports go to a hook that records and returns.
#include <cstdint>
#include <cstdio>

#include "cjk_fuzz_support.h"
#include "foundation/file_cookies.h"
#include "morphology/u_htagger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  cjk_fuzz::quiet_hooks();
  FILE *f = cjk_fuzz::stream_over(data, size);
  if (f == nullptr) return 0;
  u_htagger *t = read_u_htagger(f);
  p_fclose(f);
  if (t == nullptr) return 0;
  u_htagger_result *r = init_u_htagger_result(t);
  u_htagger_engine *e = init_u_htagger_engine();
  if (r != nullptr && e != nullptr) {
    tag_string_u_htagger(r, "\xE3\x80\x8A" "a b" "\xE3\x80\x8B" " w.", 85, t, e, nullptr);
    extract_np_string_u_htagger(r, "\xE3\x80\x8A" "a b" "\xE3\x80\x8B" " w.", 85, t, e, nullptr);
    tag_string_u_htagger(r, "a b w", 4, t, e, nullptr);
  }
  rm_u_htagger_engine(e, 0);
  rm_u_htagger_result(r, 0);
  rm_u_htagger(t, 0);
  return 0;
}
