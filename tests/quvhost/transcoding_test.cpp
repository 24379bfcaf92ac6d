// The national-language extension as the modules reach it: encoding
// numbers by name, transcoders with their size query and their warnings,
// and the session encoding with its locale and printable bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/national_routines.h"
#include "quvhost/session.h"

namespace {

class Transcoding : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
    ASSERT_EQ(nls_load("tknls", -1, &nls_), 0);
  }
  void TearDown() override {
    quv_host_attach(nullptr, nullptr);
    s_.reset();
  }
  int32_t number(const char *name) {
    int32_t n = -1;
    nls_encoding_number(nls_, name, -1, &n);
    return n;
  }
  // Converts between two named encodings into a buffer of `cap` bytes.
  int32_t convert(const char *from, const char *to, const std::string &in, std::string &out,
                  int32_t cap = 1024) {
    quv_transcoder *t = nullptr;
    EXPECT_EQ(nls_transcoder_create(nls_, number(from), number(to), &t), 0);
    std::string buf(static_cast<size_t>(cap), '\0');
    int32_t n = -1;
    int32_t rc = nls_transcode(t, in.data(), static_cast<int32_t>(in.size()), buf.data(), cap, &n);
    out.assign(buf.data(), static_cast<size_t>(n));
    int32_t size = -1;
    int32_t src = nls_transcode_size(t, in.data(), static_cast<int32_t>(in.size()), &size);
    if (rc != QUV_NLS_TRUNCATED) {
      EXPECT_EQ(size, n) << "size query of " << from << " -> " << to;
      EXPECT_EQ(src, rc);
    }
    EXPECT_EQ(nls_transcoder_destroy(t), 0);
    return rc;
  }
  static std::string u16(std::initializer_list<uint16_t> units) {
    std::string s;
    for (uint16_t u : units) s.append(reinterpret_cast<const char *>(&u), 2);  // machine order
    return s;
  }
  std::unique_ptr<quvhost::Session> s_;
  quv_nls *nls_ = nullptr;
};

TEST_F(Transcoding, OnlyTheNationalExtensionLoads) {
  quv_nls *n = nullptr;
  EXPECT_EQ(nls_load("TKNLS   ", 8, &n), 0);
  EXPECT_EQ(nls_unload(n), 0);
  EXPECT_EQ(nls_unload(n), QUV_NLS_BAD_ARGUMENT);
  EXPECT_EQ(nls_load("tkbplus", -1, &n), QUV_NLS_NO_EXTENSION);
  EXPECT_EQ(n, nullptr);
}

TEST_F(Transcoding, EncodingNumbersByName) {
  struct Case {
    const char *name;
    int32_t number;
  } cases[] = {
      {"UTF-8", QUV_ENC_UTF8},       {"utf8", QUV_ENC_UTF8},         {"utf_8  ", QUV_ENC_UTF8},
      {"cp_1252", QUV_ENC_CP1252},   {"CP1252", QUV_ENC_CP1252},     {"windows-1252", QUV_ENC_CP1252},
      {"wlatin1", QUV_ENC_CP1252},   {"latin1", QUV_ENC_LATIN1},     {"ISO-8859-1", QUV_ENC_LATIN1},
      {"UTF-16", 25},                {"utf-16le", QUV_ENC_UTF16LE},  {"UTF-16BE", QUV_ENC_UTF16BE},
      {"Shift_JIS", QUV_ENC_SHIFT_JIS}, {"sjis", QUV_ENC_SHIFT_JIS}, {"EUC-JP", QUV_ENC_EUC_JP},
      {"gb2312", QUV_ENC_GB2312},    {"GBK", QUV_ENC_GBK},           {"big5", QUV_ENC_BIG5},
      {"euc-kr", QUV_ENC_EUC_KR},    {"us-ascii", QUV_ENC_ASCII},
      {"UTF-32", QUV_ENC_UTF32},     {"ucs4", QUV_ENC_UTF32},
  };
  for (const Case &c : cases) EXPECT_EQ(number(c.name), c.number) << c.name;
  int32_t n = -1;
  EXPECT_EQ(nls_encoding_number(nls_, "klingon", -1, &n), QUV_NLS_UNKNOWN_ENCODING);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(nls_encoding_number(nls_, "", -1, &n), QUV_NLS_UNKNOWN_ENCODING);
  // The same through 32-bit units.
  const uint32_t wide[] = {'c', 'p', '-', '1', '2', '5', '2'};
  ASSERT_EQ(nls_encoding_number_wide(nls_, wide, 7, &n), 0);
  EXPECT_EQ(n, QUV_ENC_CP1252);
  const uint32_t odd[] = {'u', 0x2013, 'f'};
  EXPECT_EQ(nls_encoding_number_wide(nls_, odd, 3, &n), QUV_NLS_UNKNOWN_ENCODING);
  char buf[32];
  int32_t len = 0;
  ASSERT_EQ(nls_encoding_name(nls_, 25, buf, sizeof buf, &len), 0);
  EXPECT_STREQ(buf, "utf-16");
  EXPECT_EQ(nls_encoding_name(nls_, 999, buf, sizeof buf, &len), QUV_NLS_UNKNOWN_ENCODING);
}

TEST_F(Transcoding, ConversionsBetweenEncodings) {
  struct Case {
    const char *from, *to;
    std::string in, out;
    int32_t rc;
  } cases[] = {
      {"cp1252", "utf-8", "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac", 0},
      {"utf-8", "cp_1252", "\xe2\x82\xac\xc3\xa9", "\x80\xe9", 0},
      {"utf-8", "utf-16", "a\xc3\xa9", u16({0x61, 0xe9}), 0},
      {"utf-16", "utf-8", u16({0x65e5, 0x672c}), "\xe6\x97\xa5\xe6\x9c\xac", 0},
      {"utf-8", "shift-jis", "\xe6\x97\xa5\xe6\x9c\xac", "\x93\xfa\x96\x7b", 0},
      {"euc-kr", "utf-8", "\xc7\xd1", "\xed\x95\x9c", 0},
      {"big5", "utf-8", "\xa4\xa4", "\xe4\xb8\xad", 0},
      {"utf-8", "utf-8", "same", "same", 0},
      {"cp1252", "utf-8", "", "", 0},
      // A character the target lacks: a substitute, and the warning.
      {"utf-8", "latin1", "a\xe2\x82\xac" "b", "a?b", QUV_NLS_PARTIAL},
      // Bytes not valid in the source: likewise, and the text goes on.
      {"utf-8", "utf-16", "a\xff" "b", u16({0x61, 0xfffd, 0x62}), QUV_NLS_PARTIAL},
      {"cp1252", "utf-8", "x\x81y", "x\xef\xbf\xbdy", QUV_NLS_PARTIAL},
      {"utf-8", "cp1252", "ab\xe2\x82", "ab?", QUV_NLS_PARTIAL},  // cut in a character
  };
  for (const Case &c : cases) {
    std::string out;
    EXPECT_EQ(convert(c.from, c.to, c.in, out), c.rc) << c.from << " -> " << c.to;
    EXPECT_EQ(out, c.out) << c.from << " -> " << c.to;
  }
}

TEST_F(Transcoding, AResultThatDoesNotFitIsCutAtACharacterBoundary) {
  std::string out;
  EXPECT_EQ(convert("latin1", "utf-8", "\xe9\xe9\xe9", out, 5), QUV_NLS_TRUNCATED);
  EXPECT_EQ(out, "\xc3\xa9\xc3\xa9");
  // The same encoding on both ends, too long for the buffer.
  EXPECT_EQ(convert("utf-8", "utf-8", "\xc3\xa9\xc3\xa9", out, 3), QUV_NLS_TRUNCATED);
  EXPECT_EQ(out, "\xc3\xa9");
  EXPECT_EQ(convert("utf-8", "latin1", "abc", out, 0), QUV_NLS_TRUNCATED);
  EXPECT_EQ(out, "");
}

TEST_F(Transcoding, ArbitraryBytesAlwaysConvertAndTheSizeQueryAgrees) {
  const int32_t numbers[] = {QUV_ENC_LATIN1,    QUV_ENC_CP1252, QUV_ENC_ASCII,  QUV_ENC_UTF8,
                             QUV_ENC_UTF16,     QUV_ENC_UTF16BE, QUV_ENC_SHIFT_JIS, QUV_ENC_EUC_JP,
                             QUV_ENC_GB2312,    QUV_ENC_GBK,    QUV_ENC_BIG5,   QUV_ENC_EUC_KR,
                             QUV_ENC_UTF32};
  uint32_t seed = 12345;
  auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int32_t from : numbers) {
    for (int32_t to : numbers) {
      quv_transcoder *t = nullptr;
      ASSERT_EQ(nls_transcoder_create(nls_, from, to, &t), 0) << from << " -> " << to;
      for (int round = 0; round < 8; ++round) {
        std::string in(next() % 40, '\0');
        for (auto &c : in) c = static_cast<char>(next() & 0xff);
        int32_t size = -1, n = -1;
        int32_t rs = nls_transcode_size(t, in.data(), static_cast<int32_t>(in.size()), &size);
        EXPECT_TRUE(rs == 0 || rs == QUV_NLS_PARTIAL) << from << " -> " << to << ": " << rs;
        std::string out(static_cast<size_t>(size) + 1, '\0');
        int32_t rc = nls_transcode(t, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                   size + 1, &n);
        if (from != to) {
          EXPECT_EQ(rc, rs);
        }
        EXPECT_EQ(n, size);
        // Half the room: cut, never past the buffer.
        int32_t half = size / 2;
        std::string small(static_cast<size_t>(half) + 8, '\x5a');
        rc = nls_transcode(t, in.data(), static_cast<int32_t>(in.size()), small.data(), half, &n);
        EXPECT_LE(n, half);
        EXPECT_EQ(small.substr(static_cast<size_t>(half)), std::string(8, '\x5a'));
        if (size > 0 && half < size) {
          EXPECT_EQ(rc, QUV_NLS_TRUNCATED);
        }
      }
      EXPECT_EQ(nls_transcoder_destroy(t), 0);
    }
  }
}

TEST_F(Transcoding, TranscodersKnowWhenNothingNeedsConverting) {
  quv_transcoder *same = nullptr, *other = nullptr;
  ASSERT_EQ(nls_transcoder_create(nls_, QUV_ENC_UTF8, QUV_ENC_UTF8, &same), 0);
  ASSERT_EQ(nls_transcoder_create(nls_, QUV_ENC_CP1252, QUV_ENC_UTF8, &other), 0);
  EXPECT_EQ(nls_transcoder_identity(same), 1);
  EXPECT_EQ(nls_transcoder_identity(other), 0);
  EXPECT_EQ(nls_transcoder_destroy(same), 0);
  EXPECT_EQ(nls_transcoder_destroy(other), 0);
  // Dead transcoders and unknown numbers are refused.
  char buf[8];
  int32_t n = -1;
  EXPECT_EQ(nls_transcode(other, "a", 1, buf, 8, &n), QUV_NLS_BAD_ARGUMENT);
  EXPECT_EQ(nls_transcoder_destroy(other), QUV_NLS_BAD_ARGUMENT);
  quv_transcoder *t = nullptr;
  EXPECT_EQ(nls_transcoder_create(nls_, 999, QUV_ENC_UTF8, &t), QUV_NLS_UNKNOWN_ENCODING);
  EXPECT_EQ(t, nullptr);
}

// Code points (request 20): one 32-bit unit per character in machine
// order, never more than four bytes per byte of the text.
TEST_F(Transcoding, TheCodePointRequestGivesOneUnitPerCharacter) {
  struct Case {
    const char *name;
    int32_t from;
    std::string in;
    std::vector<uint32_t> units;
    int32_t rc;
  } cases[] = {
      {"utf8", QUV_ENC_UTF8, "a\xc3\xa9\xe6\x9d\xb1", {0x61, 0xe9, 0x6771}, 0},
      {"beyond_bmp", QUV_ENC_UTF8, "\xf0\x9f\x98\x80", {0x1f600}, 0},
      {"cp1252", QUV_ENC_CP1252, "\x80\xe9", {0x20ac, 0xe9}, 0},
      {"shift_jis", QUV_ENC_SHIFT_JIS, "\x93\xfa", {0x65e5}, 0},
      {"utf16_pair", QUV_ENC_UTF16, u16({0xd83d, 0xde00}), {0x1f600}, 0},
      {"invalid_byte", QUV_ENC_UTF8, "a\xff", {0x61, 0xfffd}, QUV_NLS_PARTIAL},
      {"empty", QUV_ENC_UTF8, "", {}, 0},
  };
  for (const Case &c : cases) {
    quv_transcoder *t = nullptr;
    ASSERT_EQ(nls_unicode_transcoder_create(nls_, c.from, QUV_UNI_TO_CODE_POINTS, &t), 0)
        << c.name;
    const int32_t cap = 4 * static_cast<int32_t>(c.in.size());
    std::vector<uint32_t> out(c.in.size() + 1, 0xdeadbeef);
    int32_t n = -1;
    EXPECT_EQ(nls_transcode(t, c.in.data(), static_cast<int32_t>(c.in.size()), out.data(), cap,
                            &n),
              c.rc)
        << c.name;
    ASSERT_EQ(n % 4, 0) << c.name;
    out.resize(static_cast<size_t>(n / 4));
    EXPECT_EQ(out, c.units) << c.name;
    EXPECT_EQ(nls_transcoder_destroy(t), 0);
  }
  quv_transcoder *t = reinterpret_cast<quv_transcoder *>(0x1);
  EXPECT_EQ(nls_unicode_transcoder_create(nls_, QUV_ENC_UTF8, 21, &t), QUV_NLS_BAD_ARGUMENT);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(nls_unicode_transcoder_create(nls_, 999, QUV_UNI_TO_CODE_POINTS, &t),
            QUV_NLS_UNKNOWN_ENCODING);
  EXPECT_EQ(nls_unicode_transcoder_create(nullptr, QUV_ENC_UTF8, QUV_UNI_TO_CODE_POINTS, &t),
            QUV_NLS_BAD_ARGUMENT);
}

// One bit per general category, ranges of the character database included;
// code points without properties have no class.
TEST_F(Transcoding, CodePointClassesFollowTheGeneralCategories) {
  struct Case {
    uint32_t cp;
    int32_t bit;
  } cases[] = {
      {'A', QUV_UC_LU},     {'a', QUV_UC_LL},      {0x01c5, QUV_UC_LT}, {0x02b0, QUV_UC_LM},
      {0x05d0, QUV_UC_LO},  {0x6771, QUV_UC_LO},   {0x4e00, QUV_UC_LO}, {0x9fff, QUV_UC_LO},
      {0xac00, QUV_UC_LO},  {0xd7a3, QUV_UC_LO},   {0x20000, QUV_UC_LO},
      {'(', QUV_UC_PS},     {'.', QUV_UC_PO},      {0x3002, QUV_UC_PO}, {')', QUV_UC_PE},
      {'_', QUV_UC_PC},     {'-', QUV_UC_PD},      {0xab, QUV_UC_PQ},   {0xbb, QUV_UC_PQ},
      {'+', QUV_UC_SM},     {'$', QUV_UC_SC},      {'^', QUV_UC_SK},    {0xa9, QUV_UC_SO},
      {0x1f600, QUV_UC_SO}, {0xfffd, QUV_UC_SO},
      {'7', QUV_UC_ND},     {0xff11, QUV_UC_ND},   {0xb2, QUV_UC_NO},   {0x2160, QUV_UC_NL},
      {' ', QUV_UC_ZS},     {0x3000, QUV_UC_ZS},   {0x2028, QUV_UC_ZL}, {0x2029, QUV_UC_ZP},
      {0x0a, QUV_UC_CC},    {0x00, QUV_UC_CC},     {0x200b, QUV_UC_CF}, {0xe0001, QUV_UC_CF},
      {0x0301, QUV_UC_MN},  {0x0903, QUV_UC_MC},   {0x20dd, QUV_UC_ME},
      // No class: unassigned, surrogate, private use, beyond the range.
      {0x0378, 0},          {0xd800, 0},           {0xe000, 0},         {0xf0000, 0},
      {0x10ffff, 0},        {0x110000, 0},         {0xffffffff, 0},
  };
  for (const Case &c : cases) {
    int32_t bit = -1;
    EXPECT_EQ(nls_code_point_class(nls_, c.cp, &bit), c.bit ? 0 : QUV_NLS_UNASSIGNED)
        << std::hex << c.cp;
    EXPECT_EQ(bit, c.bit) << std::hex << c.cp;
  }
  int32_t bit = -1;
  EXPECT_EQ(nls_code_point_class(nullptr, 'a', &bit), QUV_NLS_BAD_ARGUMENT);
  EXPECT_EQ(bit, 0);
}

TEST_F(Transcoding, TheSessionEncodingGivesItsNumberLocaleAndPrefix) {
  struct Case {
    const char *encoding;
    int32_t number, locale;
    const char *prefix;
  } cases[] = {
      {"UTF-8", QUV_ENC_UTF8, QUV_LOCALE_WESTERN, "utf8"},
      {"cp_1252", QUV_ENC_CP1252, QUV_LOCALE_WESTERN, "cp12"},
      {"shift-jis", QUV_ENC_SHIFT_JIS, QUV_LOCALE_JAPANESE, "shif"},
      {"euc-kr", QUV_ENC_EUC_KR, QUV_LOCALE_KOREAN, "euck"},
      {"gbk", QUV_ENC_GBK, QUV_LOCALE_CHINESE_SIMPLIFIED, "gbk"},
      {"big5", QUV_ENC_BIG5, QUV_LOCALE_CHINESE_TRADITIONAL, "big5"},
  };
  for (const Case &c : cases) {
    s_->encoding = c.encoding;
    int32_t n = -1, code = -1;
    char enc4[5];
    EXPECT_EQ(nls_session_encoding(nls_, &n), 0);
    EXPECT_EQ(n, c.number) << c.encoding;
    EXPECT_EQ(nls_session_locale(nls_, &code, enc4), 0);
    EXPECT_EQ(code, c.locale) << c.encoding;
    EXPECT_STREQ(enc4, c.prefix);
    char buf[16];
    wztxlocl(buf, sizeof buf);
    EXPECT_STREQ(buf, c.prefix);
    wztxcnm(buf, sizeof buf);
    EXPECT_STREQ(buf, c.encoding);
  }
  s_->encoding = "klingon";
  int32_t n = -1;
  EXPECT_EQ(nls_session_encoding(nls_, &n), QUV_NLS_UNKNOWN_ENCODING);
}

TEST_F(Transcoding, PrintableBytesDependOnTheSessionEncoding) {
  struct Case {
    const char *encoding;
    int byte;
    int32_t printable;
  } cases[] = {
      {"UTF-8", 'a', 1},    {"UTF-8", 0x07, 0},   {"UTF-8", 0x7f, 0},   {"UTF-8", 0xc3, 1},
      {"cp1252", 0x80, 1},  {"cp1252", 0x81, 0},  {"cp1252", 0xe9, 1},  {"latin1", 0x80, 0},
      {"latin1", 0xe9, 1},  {"us-ascii", 0xe9, 0}, {"UTF-8", 300, 0},
  };
  for (const Case &c : cases) {
    s_->encoding = c.encoding;
    EXPECT_EQ(nls_printable(nls_, c.byte), c.printable) << c.encoding << " " << c.byte;
  }
}

}  // namespace
