// The byte tokenizer files the build makes for unitok and Vietnamese load
// as a universal reader takes them (header, kind, the kind's read slot) and
// cut real text; vi.utkzo loads through the Unicode tokenizer loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/utoken.h"
#include "segment/u_tokenizer_loader.h"
#include "segment/unitok.h"
#include "segment/vietnamese_tkzo.h"
#include "segment_fixtures.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::string resource(const char *name) { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name; }

tokenizer_o *load(const char *name, int32_t kind, tokenizer_o *(*make)()) {
  FILE *f = std::fopen(resource(name).c_str(), "rb");
  if (f == nullptr) return nullptr;
  int32_t family = 0;
  tokenizer_o *tk = nullptr;
  if (read_file_type(f, &family) == TKZ_FILE_TYPE && kx_read_int32_t(f) == kind) {
    tk = make();
    if (tk->read(tk, f) == nullptr || kx_stream_bytes_left(f) != 0) {
      free_tokenizer_o_record(tk);
      tk = nullptr;
    }
  }
  p_fclose(f);
  return tk;
}

std::vector<std::string> words(tokenizer_o *tk, const std::string &text) {
  std::vector<std::string> out;
  token *t = tk->getToken(tk);
  for (token *x = tk->first_token(tk, t, text.c_str()); x != nullptr; x = tk->next_token(tk, t, text.c_str()))
    out.emplace_back(text, static_cast<size_t>(x->start), static_cast<size_t>(x->end - x->start + 1));
  tk->rmToken(tk, t, 0);
  return out;
}

TEST(BuiltResources, UnitokOverLatinCutsMixedText) {
  tokenizer_o *tk = load("unitok.tkzo", UNITOK_KIND, init_tokenizer_o_unitok);
  ASSERT_NE(tk, nullptr);
  EXPECT_EQ(words(tk, "Hello, world \xE4\xB8\xAD\xE6\x96\x87"),
            (std::vector<std::string>{"Hello", ",", "world", " ", "\xE4\xB8\xAD", "\xE6\x96\x87"}));
  rm_tokenizer_o(tk, 0);
}

TEST(BuiltResources, VietnameseKeepsACountryNameWhole) {
  tokenizer_o *tk = load("vi.tkzo", VIETNAMESE_TKZO_KIND, init_tokenizer_o_vietnamese_tkzo);
  ASSERT_NE(tk, nullptr);
  const std::string viet_nam = "Vi\xE1\xBB\x87t Nam";
  const std::vector<std::string> got = words(tk, "T\xC3\xB4i y\xC3\xAAu " + viet_nam + ".");
  EXPECT_EQ(got, (std::vector<std::string>{"T\xC3\xB4i", " ", "y\xC3\xAAu", " ", viet_nam, "."}));
  rm_tokenizer_o(tk, 0);
  u_tokenizer_o *u_tk = load_u_tokenizer_o(resource("vi.utkzo").c_str());
  ASSERT_NE(u_tk, nullptr);
  utoken *token = get_token_u_tokenizer_o(u_tk);
  const std::u16string text = u"Vi\u1EC7t Nam";
  utoken *t = first_token_u_tokenizer_o(u_tk, token, seg_test::u(text));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->start, 0u);
  EXPECT_EQ(t->end, 7u);
  EXPECT_EQ(seg_test::str(t->info), u"NP");
  rm_token_u_tokenizer_o(u_tk, token, 0);
  rm_u_tokenizer_o(u_tk, 0);
}

}  // namespace
