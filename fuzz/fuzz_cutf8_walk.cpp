// Arbitrary text through a small Chinese UTF-8 dictionary tokenizer built
// once (words, part descriptions good and bad, an expression), with
// decompounding off and on; and the same bytes as a part description.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/system.h"
#include "foundation/utoken.h"
#include "fst_fuzz_support.h"
#include "segment/cutf8.h"
#include "segment/cutf8_build.h"

namespace {

std::string write_list(const std::string &dir, const char *name, const char *text) {
  std::string path = dir + "/" + name;
  if (FILE *f = std::fopen(path.c_str(), "w")) {
    std::fputs(text, f);
    std::fclose(f);
  }
  return path;
}

chinese_utf8_dictionary *dictionary() {
  static chinese_utf8_dictionary *dic = [] {
    d_string *work = init_d_string(64);
    chinese_utf8_dictionary *built = nullptr;
    if (*kx_tempdir(work) != 0) {
      const std::string dir = work->buffer;
      std::string words = write_list(dir, "d.txt", "中国,ns\n人民,n\n中国人民,nt\n共和国,n\n国人,x\n中,f\n");
      std::string templates = write_list(dir, "t.txt", "人民共和国,2/3|n/n\n中华人民,2/2|a\n华人,1/1|a/b\n");
      std::string regex = write_list(dir, "r.txt", "[0-9]+,NUM\n");
      built = build_chinese_utf8_dictionary(words.c_str(), templates.c_str(), regex.c_str(), nullptr, dir.c_str());
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
    free_d_string(work);
    return built;
  }();
  return dic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  std::string bytes(reinterpret_cast<const char *>(data), size);
  bytes = bytes.c_str();  // up to the first NUL
  cutf8_part parts[16];
  int32_t count = 0;
  parse_parts_chinese_utf8_dictionary(bytes.c_str(), static_cast<int32_t>(bytes.size() % 40), parts, 16, &count);
  chinese_utf8_dictionary *dic = dictionary();
  if (dic == nullptr) return 0;
  d_ustring *text = init_d_ustring(static_cast<uint32_t>(bytes.size()) + 1);
  utf8_to_ucs2_d_ustring(text, bytes.c_str());
  for (int32_t on = 0; on < 2; ++on) {
    set_do_decompound_chinese_utf8_dictionary(dic, on);
    utoken *token = get_token_chinese_utf8_dictionary(dic);
    uint32_t guard = 0;
    for (utoken *t = first_token_chinese_utf8_dictionary(dic, token, text->units); t != nullptr && guard <= text->length;
         t = next_token_chinese_utf8_dictionary(dic, token, text->units), ++guard) {
      if (t->end < t->start || t->end >= text->length) __builtin_trap();
    }
    rm_token_chinese_utf8_dictionary(dic, token, 0);
  }
  free_d_ustring(text);
  return 0;
}
