// Whole code pages against glibc's iconv: every one- and two-byte code that
// iconv decodes to one character converts to that character through the
// character map the build made, and the character converts back to the
// bytes iconv writes for it.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "cjk_support.h"
#include "encodings/chmap_conv.h"
#include "encodings/cjk/jp_ucs2.h"

namespace {

using cjk_test::Outputs;
using cjk_test::Units;

// One converter, reset before each code.
class Iconv {
 public:
  Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // The whole input converted, or false.
  bool run(const std::string &in, std::string *out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    char *ip = const_cast<char *>(in.data()), *op = buffer;
    size_t il = in.size(), ol = sizeof(buffer);
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
    out->assign(buffer, sizeof(buffer) - ol);
    return true;
  }

 private:
  iconv_t cd_;
};

struct CodePage {
  const char *iconv_name;
  kx_encoding id;
  bool two_byte;
  uint32_t skip_lead_a = 0x100, skip_lead_b = 0x100;  // leads left out
};

std::string PageName(const ::testing::TestParamInfo<CodePage> &info) {
  std::string name = info.param.iconv_name;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Every code of the page that iconv decodes to exactly one unit.
struct Code {
  std::string bytes;
  uint16_t unit;
};
std::vector<Code> decoded_codes(const CodePage &page) {
  Iconv decode("UTF-16LE", page.iconv_name);
  std::vector<Code> codes;
  if (!decode.ok()) return codes;
  std::string out;
  for (uint32_t c = 1; c < (page.two_byte ? 0x10000u : 0x100u); ++c) {
    std::string bytes;
    if (c < 0x100) {
      bytes.push_back(static_cast<char>(c));
    } else {
      const uint32_t lead = c >> 8;
      if (lead < 0x80 || lead == page.skip_lead_a || lead == page.skip_lead_b) continue;
      bytes.push_back(static_cast<char>(lead));
      bytes.push_back(static_cast<char>(c & 0xFF));
    }
    if (!decode.run(bytes, &out) || out.size() != 2) continue;
    const uint16_t unit = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) |
                                                (static_cast<unsigned char>(out[1]) << 8));
    if (unit != 0) codes.push_back({bytes, unit});
  }
  return codes;
}

class WholeCodePage : public ::testing::TestWithParam<CodePage> {};

TEST_P(WholeCodePage, EveryCodeIconvDecodesConvertsBothWays) {
  const chmap *map = cjk_test::built_chmap();
  ASSERT_NE(map, nullptr);
  const CodePage page = GetParam();
  const std::vector<Code> codes = decoded_codes(page);
  ASSERT_GT(codes.size(), page.two_byte ? 6000u : 100u) << "iconv decodes too little";
  Iconv encode(page.iconv_name, "UTF-16LE");
  Outputs out;
  int wrong_to = 0, wrong_from = 0;
  for (const Code &code : codes) {
    ASSERT_EQ(touni_chmap(out.units, code.bytes.data(), code.bytes.size(), page.id, map), 1);
    if (cjk_test::units_of(out.units) != Units{code.unit} && ++wrong_to <= 5)
      ADD_FAILURE() << "to UCS-2: " << cjk_test::hex(code.bytes) << "gave "
                    << (out.units->length ? out.units->units[0] : 0) << ", iconv " << code.unit;
    std::string expected;
    const uint16_t unit[2] = {code.unit, 0};
    ASSERT_TRUE(encode.run(cjk_test::units_utf16le({code.unit}), &expected));
    ASSERT_EQ(fromuni_chmap(out.bytes, unit, page.id, map), 1);
    if (cjk_test::bytes_of(out.bytes) != expected && ++wrong_from <= 5)
      ADD_FAILURE() << "from UCS-2: U+" << std::hex << code.unit << " gave "
                    << cjk_test::hex(cjk_test::bytes_of(out.bytes)) << "iconv "
                    << cjk_test::hex(expected);
  }
  EXPECT_EQ(wrong_to, 0);
  EXPECT_EQ(wrong_from, 0);
}

INSTANTIATE_TEST_SUITE_P(
    DoubleByte, WholeCodePage,
    ::testing::Values(CodePage{"SHIFT_JIS", 76, true}, CodePage{"EUC-JP", 75, true, 0x8E, 0x8F},
                      CodePage{"BIG5", 58, true}, CodePage{"EUC-CN", 59, true},
                      CodePage{"EUC-KR", 79, true}),
    PageName);

INSTANTIATE_TEST_SUITE_P(
    ByteMaps, WholeCodePage,
    ::testing::Values(
        CodePage{"ISO-8859-1", 3, false}, CodePage{"ISO-8859-2", 5, false},
        CodePage{"ISO-8859-3", 7, false}, CodePage{"ISO-8859-4", 8, false},
        CodePage{"ISO-8859-5", 10, false}, CodePage{"ISO-8859-6", 13, false},
        CodePage{"ISO-8859-7", 16, false}, CodePage{"ISO-8859-8", 18, false},
        CodePage{"ISO-8859-9", 20, false}, CodePage{"ISO-8859-10", 22, false},
        CodePage{"ISO-8859-13", 25, false}, CodePage{"ISO-8859-14", 26, false},
        CodePage{"ISO-8859-15", 27, false}, CodePage{"IBM037", 28, false},
        CodePage{"MACINTOSH", 56, false}, CodePage{"CP10007", 51, false},
        CodePage{"MAC-CENTRALEUROPE", 55, false}, CodePage{"MAC-IS", 53, false},
        CodePage{"IBM1026", 30, false}, CodePage{"CP1250", 6, false},
        CodePage{"CP1251", 11, false}, CodePage{"CP1252", 4, false},
        CodePage{"CP1253", 17, false}, CodePage{"CP1254", 21, false},
        CodePage{"CP1255", 19, false}, CodePage{"CP1256", 14, false},
        CodePage{"CP1257", 9, false}, CodePage{"CP1258", 83, false},
        CodePage{"IBM424", 31, false}, CodePage{"IBM437", 32, false},
        CodePage{"IBM500", 33, false}, CodePage{"CP737", 34, false},
        CodePage{"CP775", 35, false}, CodePage{"IBM850", 36, false},
        CodePage{"IBM852", 37, false}, CodePage{"IBM855", 38, false},
        CodePage{"IBM856", 39, false}, CodePage{"IBM857", 40, false},
        CodePage{"IBM860", 41, false}, CodePage{"IBM861", 42, false},
        CodePage{"IBM862", 43, false}, CodePage{"IBM863", 44, false},
        CodePage{"IBM864", 45, false}, CodePage{"IBM865", 46, false},
        CodePage{"IBM866", 47, false}, CodePage{"IBM869", 48, false},
        CodePage{"IBM874", 49, false}, CodePage{"IBM875", 50, false},
        CodePage{"KOI8-R", 54, false}),
    PageName);

// CP932 decodes through the CP932 table of the Shift-JIS record.
TEST(WholeCodePageCp932, EveryCodeIconvDecodesConvertsThroughTheCp932Table) {
  const chmap *map = cjk_test::built_chmap();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->sjs_to_uni, nullptr);
  const std::vector<Code> codes = decoded_codes(CodePage{"CP932", 77, true});
  ASSERT_GT(codes.size(), 9000u);
  Outputs out;
  int wrong = 0;
  for (const Code &code : codes) {
    jp_cp932_to_uni_with_len(out.units, code.bytes.data(), static_cast<int64_t>(code.bytes.size()),
                             map->sjs_to_uni);
    if (cjk_test::units_of(out.units) != Units{code.unit} && ++wrong <= 5)
      ADD_FAILURE() << cjk_test::hex(code.bytes) << "iconv U+" << std::hex << code.unit;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
