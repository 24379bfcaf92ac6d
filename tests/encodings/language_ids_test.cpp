#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encodings/lingp_language.h"
#include "foundation/d_string.h"

namespace {

TEST(LanguageIds, EveryLanguageAndItsTwin) {
  d_string *name = init_d_string(8);
  d_string *code = init_d_string(8);
  int count = 0;
  for (int32_t id = 2; id <= 142; ++id, ++count) {
    std::string n = id_to_str_lingp_language(name, id);
    std::string c = id_to_str_iso_lingp_language(id);
    ASSERT_NE(n, "LINGP_UNKNOWN_LANGUAGE") << id;
    // The twin has the same name and code.
    EXPECT_EQ(std::string(id_to_str_lingp_language(name, id + 142)), n) << id;
    EXPECT_EQ(std::string(id_to_iso_lingp_language(code, id + 142)), c) << id;
    // The name looks up to the base id, its UTF-8 forms to the twin.
    EXPECT_EQ(language_str_to_id(n.c_str()), id) << n;
    EXPECT_EQ(language_str_to_id(("UTF8_" + n).c_str()), id + 142) << n;
    EXPECT_EQ(language_str_to_id((n + "-UTF8").c_str()), id + 142) << n;
    EXPECT_EQ(language_str_to_id((n + "_UTF8").c_str()), 0) << n;
  }
  EXPECT_EQ(count, 141);
  free_d_string(name);
  free_d_string(code);
}

TEST(LanguageIds, NamesAndCodes) {
  const std::pair<const char *, int32_t> cases[] = {
      {"ENGLISH", 2},       {"english", 2},        {"EngLish", 2},      {"EN", 2},
      {"en", 2},            {"utf8_english", 144}, {"english-utf8", 144}, {"UTF8_en", 0},
      {"en-UTF8", 0},       {"rw", 72},            {"rn", 74},          {"???", 55},
      {"tg", 119},          {"vls", 52},           {"CHINESE ", 16},    {"chinese ", 16},
      {"CHINESE", 16},      {"CHINESE  ", 0},      {" CHINESE", 0},     {"CHINESE (SIMPLIFIED)", 0},
      {"", 0},              {"ZULU", 142},         {"zu", 142},         {"klingon", 0},
      {"SERBO_CROATIAN", 106}, {"hbs", 106},       {" english", 0}};
  for (const auto &[text, id] : cases) EXPECT_EQ(language_str_to_id(text), id) << text;
}

TEST(LanguageIds, ReverseLookups) {
  d_string *out = init_d_string(8);
  EXPECT_STREQ(id_to_str_lingp_language(out, 144), "ENGLISH");
  EXPECT_STREQ(id_to_str_lingp_language(out, 285), "CHINESE (SIMPLIFIED)");
  EXPECT_STREQ(id_to_str_lingp_language(out, 286), "CHINESE (TRADITIONAL)");
  EXPECT_STREQ(id_to_str_iso_lingp_language(285), "zh");
  EXPECT_STREQ(id_to_str_iso_lingp_language(99), "rw");
  EXPECT_STREQ(id_to_str_iso_lingp_language(85), "???");
  EXPECT_STREQ(id_to_str_iso_lingp_language(98), "???");
  for (int32_t id : {0, 1, 143, -1, 287, 100000}) {
    EXPECT_STREQ(id_to_str_lingp_language(out, id), "LINGP_UNKNOWN_LANGUAGE") << id;
    EXPECT_STREQ(id_to_str_iso_lingp_language(id), "xx") << id;
    EXPECT_STREQ(id_to_iso_lingp_language(out, id), "xx") << id;
  }
  char dst[6] = {'#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(id_to_iso_str_lingp_language(dst, 52), dst);
  EXPECT_EQ(std::string(dst, 6), std::string("vls\0##", 6));
  EXPECT_STREQ(id_to_iso_str_lingp_language(dst, 3), "fr");
  free_d_string(out);
}

}  // namespace
