// Host routines as the table serves them: pools, anchors, macro variables,
// string helpers, the message catalogue.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host.h"
#include "quvhost/log.h"
#include "quvhost/session.h"

namespace {

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.log.set_stderr(false);
    s_.make_current();
  }
  quvhost::Session s_;
  quv_host_table &t_ = s_.table;
};

TEST_F(Routines, NamedPoolsAreFoundAndFreedWithTheirBlocks) {
  quv_pool *p = t_.pool_create("TERMS", 4096, 1024, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(t_.pool_find("TERMS"), p);
  EXPECT_EQ(t_.pool_create("TERMS", 0, 1024, 0), nullptr) << "names are unique";
  auto *z = static_cast<unsigned char *>(t_.pool_alloc(p, 64, QUV_ALLOC_ZERO));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(z[i], 0);
  void *b = t_.pool_alloc(p, 10, 0);
  t_.pool_free(p, b);
  EXPECT_EQ(s_.pools.live_blocks(), 1u);
  t_.pool_delete(p);
  EXPECT_EQ(t_.pool_find("TERMS"), nullptr);
  EXPECT_EQ(s_.pools.live_blocks(), 0u);
}

TEST_F(Routines, StepPoolsGoAtStepEndLongLivedOnesStay) {
  quv_pool *step = t_.pool_create("S", 0, 1024, 0);
  quv_pool *keep = t_.pool_create("L", 0, 1024, QUV_POOL_LONG_LIVED);
  t_.pool_alloc(step, 8, 0);
  t_.pool_alloc(keep, 8, 0);
  t_.pool_alloc(t_.pool_long_lived(), 8, 0);
  s_.pools.end_step();
  EXPECT_EQ(t_.pool_find("S"), nullptr);
  EXPECT_EQ(t_.pool_find("L"), keep);
  EXPECT_EQ(s_.pools.live_blocks(), 2u);
}

TEST_F(Routines, FailureInjectionExhaustsPoolsAfterNAllocations) {
  quv_pool *p = t_.pool_create("X", 0, 1024, 0);
  s_.pools.fail_after(2);
  EXPECT_NE(t_.pool_alloc(p, 8, 0), nullptr);
  EXPECT_NE(t_.pool_alloc(p, 8, 0), nullptr);
  EXPECT_EQ(t_.pool_alloc(p, 8, 0), nullptr);
  EXPECT_EQ(t_.step_alloc(8, 0), nullptr);
  s_.pools.fail_after(-1);
  EXPECT_NE(t_.pool_alloc(p, 8, 0), nullptr);
}

TEST_F(Routines, OversizedRequestsFailInsteadOfWrapping) {
  quv_pool *p = t_.pool_create("X", 0, 1024, 0);
  EXPECT_EQ(t_.pool_alloc(p, SIZE_MAX, 0), nullptr);
  EXPECT_EQ(t_.pool_alloc(p, SIZE_MAX - 8, 0), nullptr);
}

TEST_F(Routines, MacroVariablesPutGetDelete) {
  quv_symtab *tab = t_.symtab();
  EXPECT_NE(t_.sym_put(tab, "MyVar  ", 7, "value", 5, 71, 0), 0) << "trailing blanks are padding";
  char buf[16];
  EXPECT_EQ(t_.sym_get(tab, "MYVAR", 5, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "value");
  EXPECT_EQ(t_.sym_get(tab, "MYVAR", 5, buf, 3), 5) << "full length even when cut";
  EXPECT_STREQ(buf, "va");
  EXPECT_EQ(t_.sym_put(tab, "9bad", 4, "x", 1, 71, 0), 0);
  EXPECT_EQ(t_.sym_delete(tab, "myvar", 5), 0);
  EXPECT_EQ(t_.sym_get(tab, "MYVAR", 5, buf, sizeof buf), -1);
  EXPECT_NE(t_.sym_delete(tab, "myvar", 5), 0);
}

TEST_F(Routines, AnchorsHoldOneValuePerName) {
  EXPECT_EQ(t_.anchor_find("__FNC_UWUZXSCR", 14), nullptr);
  void **a = t_.anchor_create("__FNC_UWUZXSCR", 14);
  ASSERT_NE(a, nullptr);
  int value = 0;
  *a = &value;
  EXPECT_EQ(t_.anchor_create("__FNC_UWUZXSCR", 14), a);
  EXPECT_EQ(*t_.anchor_find("__FNC_UWUZXSCR", 14), &value);
}

TEST_F(Routines, ExitRoutinesNeedAStep) {
  EXPECT_NE(t_.exit_register([]() -> int32_t { return 0; }), 0);
}

TEST_F(Routines, EnvironmentQuvrootIsTheSessionRoot) {
  s_.root = "/opt/quvroot";
  char buf[1024];
  EXPECT_EQ(t_.env_get("QUVROOT", buf, sizeof buf), 12);
  EXPECT_STREQ(buf, "/opt/quvroot");
  EXPECT_EQ(t_.env_get("QUV_SURELY_NOT_SET_12345", buf, sizeof buf), -1);
}

TEST_F(Routines, SystemOptionWorkIsTheWorkFolder) {
  char buf[64] = "x";
  EXPECT_EQ(t_.option_get("WORK", buf, sizeof buf), -1) << "no work folder yet";
  s_.work_dir = "/tmp/quv-work";
  EXPECT_EQ(t_.option_get("work", buf, sizeof buf), 13);
  EXPECT_STREQ(buf, "/tmp/quv-work");
  EXPECT_EQ(t_.option_get("WORK", nullptr, 0), 13) << "the length alone";
  EXPECT_EQ(t_.option_get("VALIDVARNAME", buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "V7");
}

TEST_F(Routines, CharacterClassesAndLowerMap) {
  const uint8_t *cc = t_.char_classes();
  const uint8_t *lo = t_.lower_map();
  EXPECT_EQ(cc['A'], QUV_CC_UPPER);
  EXPECT_EQ(cc['z'], QUV_CC_LOWER);
  EXPECT_EQ(cc['5'], QUV_CC_DIGIT);
  EXPECT_EQ(cc[' '], QUV_CC_BLANK);
  EXPECT_EQ(cc['.'], QUV_CC_PUNCT);
  EXPECT_EQ(lo['Q'], 'q');
}

// The upper half of the table follows the session encoding: accented
// letters of the Western code pages, every byte of a multi-byte character
// in UTF-8 and the double-byte encodings, nothing in ASCII.
TEST_F(Routines, CharacterClassesFollowTheSessionEncoding) {
  struct Case {
    const char *encoding;
    int byte;
    uint8_t klass;
    int lower;
  } cases[] = {
      {"cp_1252", 0xC9, QUV_CC_UPPER, 0xE9},  // É
      {"cp_1252", 0xE9, QUV_CC_LOWER, 0xE9},  // é
      {"cp_1252", 0xD7, 0, 0xD7},             // ×
      {"cp_1252", 0x81, 0, 0x81},             // unassigned
      {"latin1", 0xDF, QUV_CC_LOWER, 0xDF},   // ß
      {"UTF-8", 0xC3, QUV_CC_LOWER, 0xC3},    // lead byte
      {"UTF-8", 0xA9, QUV_CC_LOWER, 0xA9},    // continuation byte
      {"shift-jis", 0x82, QUV_CC_LOWER, 0x82},
      {"ascii", 0xC3, 0, 0xC3},
  };
  for (const Case &c : cases) {
    s_.set_encoding(c.encoding);
    EXPECT_EQ(t_.char_classes()[c.byte], c.klass) << c.encoding << " " << c.byte;
    EXPECT_EQ(t_.lower_map()[c.byte], c.lower) << c.encoding << " " << c.byte;
    EXPECT_EQ(t_.char_classes()['a'], QUV_CC_LOWER) << c.encoding;
  }
}

TEST_F(Routines, ClockIsSecondsSince1960) {
  double now = t_.clock_seconds();
  EXPECT_GT(now, 1.9e9);  // past 2020 in the host's calendar
}

TEST_F(Routines, StringHelpers) {
  EXPECT_EQ(t_.str_casecmp("AbC", "aBc", 3), 0);
  EXPECT_NE(t_.str_casecmp("abd", "abc", 3), 0);
  EXPECT_EQ(t_.str_unpadded("ab  \0\0", 6), 2);
  EXPECT_EQ(t_.str_strip("ab  ", 4), 2);
  char s[] = "P E R";
  EXPECT_EQ(t_.str_delete(s, 5, ' '), 3);
  EXPECT_EQ(std::string(s, 3), "PER");
  EXPECT_EQ(t_.str_index("hello", 5, "ll", 2), 2);
  EXPECT_EQ(t_.str_index("hello", 5, "xl", 2), -1);
  char d[6];
  t_.str_move(d, 6, "ab", 2);
  EXPECT_EQ(std::string(d, 6), "ab    ");
  t_.str_move(d, 2, "abcdef", 6);
  EXPECT_EQ(std::string(d, 2), "ab");
  EXPECT_EQ(t_.str_compare("ab", 2, "ab", 2), 0);
  EXPECT_NE(t_.str_compare("ab", 2, "abc", 3), 0);
  char n[4];
  EXPECT_EQ(t_.str_from_int(-12345, n, sizeof n), 6);
  EXPECT_STREQ(n, "-12");
}

// Names under VALIDVARNAME, through the module stubs: validity and the
// corrected name for each setting and cap.
struct NameCase {
  const char *label, *setting, *name;
  int32_t most;
  int32_t valid;
  const char *corrected;
};

class Names : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override {
    s_.log.set_stderr(false);
    s_.make_current();
    quv_host_attach(&s_.anchor1, &s_.anchor2);
  }
  void TearDown() override { quv_host_attach(nullptr, nullptr); }
  quvhost::Session s_;
};

TEST_P(Names, AreTestedAndCorrectedUnderTheSetting) {
  const NameCase &c = GetParam();
  s_.options["VALIDVARNAME"] = c.setting;
  const int32_t len = static_cast<int32_t>(std::strlen(c.name));
  EXPECT_EQ(wznmvld(c.name, len, c.most), c.valid);
  char buf[64];
  const int32_t n = wznmfix(c.name, len, c.most, buf, sizeof buf);
  EXPECT_STREQ(buf, c.corrected);
  EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.corrected)));
}

const NameCase kNames[] = {
    {"PlainV7", "V7", "abc", 0, 1, "abc"},
    {"UnderscoreFirst", "V7", "_x1", 0, 1, "_x1"},
    {"TrailingBlanksArePadding", "V7", "abc   ", 0, 1, "abc"},
    {"ThirtyTwoUnderV7", "V7", "abcdefghijabcdefghijabcdefghijab", 0, 1, "abcdefghijabcdefghijabcdefghijab"},
    {"ThirtyThreeCutUnderV7", "V7", "abcdefghijabcdefghijabcdefghijabc", 0, 0,
     "abcdefghijabcdefghijabcdefghijab"},
    {"DigitFirstGetsUnderscore", "V7", "1abc", 0, 0, "_1abc"},
    {"OtherCharactersBecomeUnderscores", "V7", "a-b c", 0, 0, "a_b_c"},
    {"EmptyBecomesUnderscore", "V7", "", 0, 0, "_"},
    {"EightUnderV6", "v6", "abcdefgh", 0, 1, "abcdefgh"},
    {"NineCutUnderV6", "V6", "abcdefghi", 0, 0, "abcdefgh"},
    {"CapBelowTheSetting", "V6", "abcdefgh", 4, 0, "abcd"},
    {"CapAboveTheSettingIsTheSetting", "V6", "abcdefghi", 16, 0, "abcdefgh"},
    {"AnyKeepsTheCharacterRule", "ANY", "a b", 0, 0, "a_b"},
    {"AnyAllowsThirtyTwo", "ANY", "abcdefghijabcdefghijabcdefghijab", 0, 1,
     "abcdefghijabcdefghijabcdefghijab"},
    {"CorrectionThenCut", "V6", "9abcdefgh", 0, 0, "_9abcdef"},
};

INSTANTIATE_TEST_SUITE_P(Table, Names, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase> &i) { return std::string(i.param.label); });

TEST_F(Routines, NamesWithoutAHostAreNotServed) {
  quv_host_attach(nullptr, nullptr);
  char buf[8];
  EXPECT_EQ(wznmvld("a", 1, 0), QUV_RC_NOT_SERVED);
  EXPECT_EQ(wznmfix("a", 1, 0, buf, sizeof buf), QUV_RC_NOT_SERVED);
}

TEST_F(Routines, IndexKeysSortLikeTheirNumbers) {
  const double values[] = {-1e9, -2.5, -0.0, 0.0, 1.0, 2.5, 1e9};
  std::string prev;
  for (double v : values) {
    char k[8];
    t_.key_from_double(v, k);
    std::string key(k, 8);
    if (!prev.empty()) {
      EXPECT_LE(std::memcmp(prev.data(), key.data(), 8) <= 0, true) << v;
    }
    prev = key;
  }
}

TEST_F(Routines, MessageFormattingFitsTheBuffer) {
  char buf[1024];
  std::string lang(2000, 'x');
  va_list none{};
  (void)none;
  int32_t n = [&](int32_t set, int32_t num, ...) {
    va_list ap;
    va_start(ap, num);
    int32_t r = t_.vpmstr(buf, set, num, ap);
    va_end(ap);
    return r;
  }(842, 119, static_cast<int>(lang.size()), lang.data());
  EXPECT_LE(n, 1023);
  EXPECT_EQ(std::strlen(buf), static_cast<size_t>(n));
  EXPECT_GT(t_.rcstr(buf, 1012), 0);
  EXPECT_EQ(std::string(buf), quvhost::return_code_text(1012));
}

TEST(Catalogue, EveryEntryIsUniqueAndNonEmpty) {
  const auto &cat = quvhost::message_catalogue();
  for (size_t i = 0; i < cat.size(); ++i) {
    EXPECT_GT(std::strlen(cat[i].text), 10u) << cat[i].set << "/" << cat[i].number;
    for (size_t j = i + 1; j < cat.size(); ++j)
      EXPECT_FALSE(cat[i].set == cat[j].set && cat[i].number == cat[j].number)
          << cat[i].set << "/" << cat[i].number;
  }
}

TEST(Catalogue, UnknownNumbersStillLogSomething) {
  quvhost::Session s;
  s.log.set_stderr(false);
  s.log.message(842, 9999);
  ASSERT_EQ(s.log.records().size(), 1u);
  EXPECT_NE(s.log.records()[0].text.find("9999"), std::string::npos);
}

}  // namespace
