// Outside bytes into the language identifier's readers: its stream form
// (first byte even) or its memory image inside a relocation window (odd).
// What they accept identifies a word and a text of the input and is written
// out again; the shipped languages.lid identifies the input's bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/images.h"
#include "foundation/tables.h"
#include "fst_fuzz_support.h"
#include "morphology/lid.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

tokenizer_o *words() {
  static tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  return tk;
}

void exercise(language_id *lid, const std::string &text) {
  int32_t ids[LANGUAGE_ID_LIMIT];
  identify_word_language_id(ids, text.c_str(), lid, nullptr);
  int32_t script = 0, status = 0, switched = 0, second = 0, segments = 0, table[8] = {};
  dl_tab *flags = init_dl_tab(4), *offsets = init_dl_tab(8);
  which_lang_fast_text_language_id(text.c_str(), lid, words(), words(), nullptr, 3, 1.0f, 100000000,
                                   &script, &status, 1, 6, &switched, &second, table, 1, &segments,
                                   flags, offsets, nullptr);
  free_dl_tab(flags);
  free_dl_tab(offsets);
}

language_id *shipped() {
#ifdef QUV_BUILD_ROOT
  static language_id *lid = load_language_id(QUV_BUILD_ROOT "/misc/zxine/languages.lid");
  return lid;
#else
  return nullptr;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char *>(data + 1), strnlen(reinterpret_cast<const char *>(data + 1), size - 1));
  if (language_id *lid = shipped(); lid != nullptr) exercise(lid, text);
  if ((data[0] & 1) == 0) {
    FILE *stream = fst_fuzz::stream_of(data + 1, size - 1);
    if (stream == nullptr) return 0;
    language_id *lid = read_language_id(stream);
    p_fclose(stream);
    if (lid == nullptr) return 0;
    exercise(lid, text);
    FILE *out = tmpfile();
    if (out != nullptr) {
      write_language_id(out, lid);
      p_fclose(out);
    }
    rm_language_id(lid, 0);
    return 0;
  }
  // An image: 8-aligned copy, relocated as if written where it lies.
  std::vector<uint64_t> image((size - 1) / 8 + 1, 0);
  std::memcpy(image.data(), data + 1, size - 1);
  uint64_t base = 0;
  if (size - 1 >= 16) std::memcpy(&base, data + 1 + 8, 8);
  uint64_t delta;
  int sign;
  am_delta_sign(image.data(), base, &delta, &sign);
  language_id *lid = nullptr;
  {
    am_relocation_window window(image.data(), size - 1);
    lid = offset_pointers_language_id(image.data(), delta, sign);
  }
  if (lid != nullptr) {
    exercise(lid, text);
    rm_client_shmem_language_id(lid);
  }
  return 0;
}
