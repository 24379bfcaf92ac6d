// CJK language guessing on real text (the translations Debian ships, in
// each encoding) with the tables the build made, and the decision rules on
// small crafted tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cjk_support.h"
#include "encodings/cjk/cjk_langmap.h"
#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "support/recording_hook.h"
#include "test_files.h"

namespace {

using cjk_test::Units;

// The build's tables and escape table, loaded once.
struct Guessing {
  cjk_langmaptab *tables = nullptr;
  static_hash_string *escapes = nullptr;
  Guessing() {
    FILE *fp = fopen((cjk_test::cjk_dir() + "cjk_langmap.bin").c_str(), "rb");
    if (fp != nullptr) {
      tables = read_cjk_langmap_tab(fp);
      fclose(fp);
    }
    hash_string *hash = init_hash_string(16, 0);
    read_hash_escstr(hash, cjk_test::cjk_dir().c_str());
    escapes = hash_string_to_static_hash_string(hash);
    free_hash_string(hash);
  }
};
const Guessing &guessing() {
  static Guessing g;
  return g;
}

// One unit per byte, 0-terminated.
struct ByteUnits {
  d_ustring text{1, nullptr, 0, 0};
  std::vector<uint16_t> units;
  explicit ByteUnits(const std::string &bytes) {
    for (unsigned char b : bytes) units.push_back(b);
    finish();
  }
  explicit ByteUnits(const Units &u) : units(u) { finish(); }
  void finish() {
    units.push_back(0);
    text.units = units.data();
    text.length = static_cast<uint32_t>(units.size() - 1);
    text.capacity = static_cast<uint32_t>(units.size());
  }
};

std::string text_in(const char *language, const char *domain, const char *encoding) {
  const std::string utf8 = cjk_test::translations(cjk_test::mo_path(language, domain));
  return cjk_test::iconv_bytes(utf8, "UTF-8", encoding, nullptr, true);
}

struct Case {
  const char *language;
  const char *domain;
  const char *encoding;
  int32_t lang;          // what get_lang gives
  int32_t code;          // and the encoding code it writes
  int32_t charmap_lang;  // what find_lang_with_charmap gives; -1 not asked
};

std::string CaseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name = std::string(info.param.language) + "_" + info.param.domain + "_" +
                     info.param.encoding;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class GuessRealText : public ::testing::TestWithParam<Case> {};

TEST_P(GuessRealText, GetLangNamesLanguageAndEncoding) {
  const Guessing &g = guessing();
  ASSERT_NE(g.tables, nullptr);
  const Case c = GetParam();
  std::string bytes = text_in(c.language, c.domain, c.encoding);
  ASSERT_GT(bytes.size(), 1000u);
  Units units;
  if (std::string(c.encoding) == "UTF-16BE") {
    // UCS-2 text with its byte-order mark.
    units = cjk_test::iconv_units(bytes, "UTF-16BE");
    units.insert(units.begin(), 0xFEFF);
  } else {
    for (unsigned char b : bytes) units.push_back(b);
  }
  ByteUnits text(units);
  int32_t code = -1;
  EXPECT_EQ(get_lang(&code, &text.text, g.tables, g.escapes, 0), c.lang);
  EXPECT_EQ(code, c.code);
  if (c.charmap_lang >= 0) {
    code = CJK_ENC_NOTHING_FOUND;
    EXPECT_EQ(find_lang_with_charmap(&code, &text.text, g.tables, 0), c.charmap_lang);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Translations, GuessRealText,
    ::testing::Values(
        Case{"ja", "coreutils", "SHIFT_JIS", 1, 0, 1}, Case{"ja", "dpkg", "SHIFT_JIS", 1, 0, 1},
        Case{"ja", "coreutils", "EUC-JP", 1, 1, 1}, Case{"ja", "dpkg", "EUC-JP", 1, 1, 1},
        Case{"zh_TW", "coreutils", "BIG5", 0, 4, 0}, Case{"zh_TW", "dpkg", "BIG5", 0, 4, 0},
        // Every GB 2312 code is also a Big5 code in the tables, so the Chinese
        // verdict cannot tell the encoding, and get_lang answers from the
        // UCS-2 decision over the bytes.
        Case{"zh_CN", "coreutils", "EUC-CN", 7, 17, 0}, Case{"zh_CN", "dpkg", "EUC-CN", 7, 17, 0},
        Case{"ko", "coreutils", "EUC-KR", 2, 9, 2}, Case{"ko", "dpkg", "EUC-KR", 2, 9, 2},
        Case{"ja", "coreutils", "ISO-2022-JP", 7, 2, -1},
        Case{"ja", "coreutils", "UTF-16BE", 1, 3, -1}, Case{"ko", "coreutils", "UTF-16BE", 2, 12, -1},
        Case{"zh_CN", "coreutils", "UTF-16BE", 0, 8, -1},
        Case{"zh_TW", "dpkg", "UTF-16BE", 0, 8, -1}),
    CaseName);

TEST(GuessRealTextShipped, EucJpAndEucKrAsShipped) {
  const Guessing &g = guessing();
  ASSERT_NE(g.tables, nullptr);
  const struct {
    const char *language, *domain;
    int32_t lang, code;
  } shipped[] = {{"ja", "gettext-tools", 1, 1}, {"ko", "findutils", 2, 9}};
  for (const auto &s : shipped) {
    ByteUnits text(cjk_test::translations(cjk_test::mo_path(s.language, s.domain)));
    int32_t code = -1;
    EXPECT_EQ(find_lang_with_charmap(&code, &text.text, g.tables, 0), s.lang) << s.domain;
    EXPECT_EQ(get_lang(&code, &text.text, g.tables, g.escapes, 0), s.lang) << s.domain;
    EXPECT_EQ(code, s.code) << s.domain;
  }
}

TEST(GuessPlainText, AsciiIsUndecidedWithNoPairKnown) {
  const Guessing &g = guessing();
  ByteUnits text(std::string("plain ASCII text, nothing more\n"));
  int32_t code = -1;
  EXPECT_EQ(get_lang(&code, &text.text, g.tables, g.escapes, 0), CJK_LANG_UNDECIDED);
  EXPECT_EQ(code, CJK_ENC_NO_PAIR_KNOWN);
}

}  // namespace
