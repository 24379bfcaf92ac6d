// Real text: the Japanese, Chinese and Korean translations that Debian's
// packages ship, made into each encoding by iconv -c, convert through the
// character map exactly as iconv converts them, in both directions.
#include <gtest/gtest.h>

#include <string>

#include "cjk_support.h"
#include "encodings/chmap_conv.h"

namespace {

using cjk_test::Outputs;
using cjk_test::Units;

struct Translation {
  const char *language;
  const char *domain;
  const char *iconv_name;
  kx_encoding id;
  bool as_shipped;  // the .mo holds this encoding itself (no iconv -c)
};

std::string TranslationName(const ::testing::TestParamInfo<Translation> &info) {
  std::string name = std::string(info.param.language) + "_" + info.param.domain + "_" +
                     info.param.iconv_name;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The translation's bytes in the encoding.
std::string encoded_text(const Translation &t) {
  const std::string text = cjk_test::translations(cjk_test::mo_path(t.language, t.domain));
  if (t.as_shipped) return text;
  return cjk_test::iconv_bytes(text, "UTF-8", t.iconv_name, nullptr, true);
}

bool is_jis(const Translation &t) { return t.id == 67; }

class RealText : public ::testing::TestWithParam<Translation> {};

TEST_P(RealText, ConvertsAsIconvBothWays) {
  const chmap *map = cjk_test::built_chmap();
  ASSERT_NE(map, nullptr);
  const Translation t = GetParam();
  const std::string bytes = encoded_text(t);
  ASSERT_GT(bytes.size(), 400u) << "no translation text";
  bool ok = false;
  const Units expected = cjk_test::iconv_units(bytes, t.iconv_name, &ok);
  ASSERT_TRUE(ok) << "iconv refuses its own bytes";

  Outputs out;
  ASSERT_EQ(touni_chmap(out.units, bytes.data(), bytes.size(), t.id, map), 1);
  const Units units = cjk_test::units_of(out.units);
  ASSERT_EQ(units.size(), expected.size());
  for (size_t i = 0; i < units.size(); ++i)
    ASSERT_EQ(units[i], expected[i]) << "unit " << i;

  ASSERT_EQ(fromuni_map_chmap_with_len(out.bytes, nullptr, units.data(), units.size(), t.id, map), 1);
  const std::string back = cjk_test::bytes_of(out.bytes);
  if (is_jis(t)) {
    // Our JIS need not switch modes where iconv does; iconv reads it back.
    EXPECT_EQ(cjk_test::iconv_units(back, t.iconv_name, &ok), expected);
    EXPECT_TRUE(ok);
  } else {
    EXPECT_EQ(back, bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Translations, RealText,
    ::testing::Values(
        Translation{"ja", "coreutils", "SHIFT_JIS", 76, false},
        Translation{"ja", "coreutils", "EUC-JP", 75, false},
        Translation{"ja", "coreutils", "ISO-2022-JP", 67, false},
        Translation{"ja", "dpkg", "SHIFT_JIS", 76, false},
        Translation{"ja", "dpkg", "EUC-JP", 75, false},
        Translation{"ja", "dpkg", "ISO-2022-JP", 67, false},
        Translation{"zh_TW", "coreutils", "BIG5", 58, false},
        Translation{"zh_TW", "dpkg", "BIG5", 58, false},
        Translation{"zh_CN", "coreutils", "EUC-CN", 59, false},
        Translation{"zh_CN", "dpkg", "EUC-CN", 59, false},
        Translation{"ko", "coreutils", "EUC-KR", 79, false},
        Translation{"ko", "dpkg", "EUC-KR", 79, false},
        Translation{"ja", "gettext-tools", "EUC-JP", 75, true},
        Translation{"ko", "findutils", "EUC-KR", 79, true}),
    TranslationName);

// Between the Japanese encodings the map converts directly, without UCS-2,
// and gives what iconv gives.
struct Direct {
  const char *domain;
  const char *from_name;
  kx_encoding from;
  const char *to_name;
  kx_encoding to;
};

std::string DirectName(const ::testing::TestParamInfo<Direct> &info) {
  std::string name = std::string(info.param.domain) + "_" + info.param.from_name + "_to_" +
                     info.param.to_name;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class JapaneseDirect : public ::testing::TestWithParam<Direct> {};

TEST_P(JapaneseDirect, MapChmapEqualsIconv) {
  const chmap *map = cjk_test::built_chmap();
  ASSERT_NE(map, nullptr);
  const Direct d = GetParam();
  const std::string text = cjk_test::translations(cjk_test::mo_path("ja", d.domain));
  // Characters all three encodings hold: through Shift-JIS, the narrowest.
  const std::string sjis = cjk_test::iconv_bytes(text, "UTF-8", "SHIFT_JIS", nullptr, true);
  const std::string source = cjk_test::iconv_bytes(sjis, "SHIFT_JIS", d.from_name);
  ASSERT_GT(source.size(), 1000u);
  bool ok = false;
  const std::string expected = cjk_test::iconv_bytes(source, d.from_name, d.to_name, &ok);
  ASSERT_TRUE(ok);
  Outputs out;
  ASSERT_EQ(map_chmap_with_len(out.bytes, source.data(), source.size(), d.to, d.from, map), 1);
  const std::string ours = cjk_test::bytes_of(out.bytes);
  if (d.to != 67) {
    EXPECT_EQ(ours, expected);
    return;
  }
  const Units read = cjk_test::iconv_units(ours, "ISO-2022-JP", &ok);
  EXPECT_TRUE(ok);
  const Units wanted = cjk_test::iconv_units(expected, "ISO-2022-JP");
  ASSERT_EQ(read.size(), wanted.size());
  for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], wanted[i]) << "unit " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Translations, JapaneseDirect,
    ::testing::Values(Direct{"coreutils", "SHIFT_JIS", 76, "EUC-JP", 75},
                      Direct{"coreutils", "SHIFT_JIS", 76, "ISO-2022-JP", 67},
                      Direct{"coreutils", "EUC-JP", 75, "SHIFT_JIS", 76},
                      Direct{"coreutils", "EUC-JP", 75, "ISO-2022-JP", 67},
                      Direct{"coreutils", "ISO-2022-JP", 67, "EUC-JP", 75},
                      Direct{"coreutils", "ISO-2022-JP", 67, "SHIFT_JIS", 76},
                      Direct{"dpkg", "SHIFT_JIS", 76, "EUC-JP", 75},
                      Direct{"dpkg", "EUC-JP", 75, "ISO-2022-JP", 67},
                      Direct{"dpkg", "ISO-2022-JP", 67, "SHIFT_JIS", 76}),
    DirectName);

}  // namespace
