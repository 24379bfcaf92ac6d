// Linguistic-processing settings: setters and getters, environment keys
// (general over per-language), "-set_*" options and the display.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "foundation/lingp_info.h"
#include "support/recording_hook.h"

namespace {

const char *const kKeys[] = {
    "LINGP_LANGUAGE", "LINGP_MDIC",         "LINGP_WDIC",        "LINGP_STEM",
    "LINGP_LEX_SYNTAX", "LINGP_TKIZE_TYPE", "LINGP_MACRO_DIR",   "LINGP_OTAGGER",
    "CASE_SEMANTIC",  "WTAGGER",            "LINGP_german_MDIC", "LINGP_french_MDIC",
    "LINGP_french_STEM", "LINGP_german_WTAGGER", "LINGP_french_CASE_SEMANTIC"};

// Clears the keys for the test and puts back what the process had.
class LingpEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *k : kKeys) {
      const char *v = getenv(k);
      saved_[k] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(k);
    }
  }
  void TearDown() override {
    for (auto &[k, v] : saved_) {
      if (v)
        setenv(k.c_str(), v->c_str(), 1);
      else
        unsetenv(k.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

std::vector<char *> argv_of(std::vector<std::string> &words) {
  std::vector<char *> v;
  for (auto &w : words) v.push_back(w.data());
  v.push_back(nullptr);
  return v;
}

TEST(LingpAccessors, SetGetAndNull) {
  lingp_info *info = init_lingp_info();
  EXPECT_EQ(get_stem_lingp_info(info), nullptr);
  set_stem_lingp_info(info, nullptr);
  EXPECT_EQ(get_stem_lingp_info(info), nullptr);
  std::string text = "stem.bin";
  set_stem_lingp_info(info, text.c_str());
  text = "changed";
  EXPECT_STREQ(get_stem_lingp_info(info), "stem.bin");
  set_stem_lingp_info(info, nullptr);
  EXPECT_STREQ(get_stem_lingp_info(info), "stem.bin");
  set_wtagger_lingp_info(info, "");
  EXPECT_STREQ(get_wtagger_lingp_info(info), "");
  rm_lingp_info(info, 0);
}

TEST_F(LingpEnvironment, GeneralKeyWinsOverLanguageKey) {
  setenv("LINGP_LANGUAGE", "german", 1);
  setenv("LINGP_german_MDIC", "german.mdic", 1);
  setenv("LINGP_MDIC", "general.mdic", 1);
  setenv("LINGP_german_WTAGGER", "german.wtag", 1);
  lingp_info *info = lingparg(1, nullptr);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(get_language_lingp_info(info), "german");
  EXPECT_STREQ(get_mdic_lingp_info(info), "general.mdic");
  EXPECT_STREQ(get_wtagger_lingp_info(info), "german.wtag");
  rm_lingp_info(info, 0);
}

TEST_F(LingpEnvironment, EveryGeneralKeyIsRead) {
  struct Case {
    const char *key;
    const char *(*get)(const lingp_info *);
  };
  const Case cases[] = {
      {"LINGP_MDIC", get_mdic_lingp_info},
      {"LINGP_WDIC", get_wdic_lingp_info},
      {"LINGP_STEM", get_stem_lingp_info},
      {"LINGP_LEX_SYNTAX", get_lex_syntax_lingp_info},
      {"LINGP_TKIZE_TYPE", get_tkize_type_lingp_info},
      {"LINGP_MACRO_DIR", get_macro_dir_lingp_info},
      {"LINGP_OTAGGER", get_otagger_lingp_info},
      {"CASE_SEMANTIC", get_case_semantic_lingp_info},
      {"WTAGGER", get_wtagger_lingp_info},
  };
  for (const Case &c : cases) setenv(c.key, (std::string("v_") + c.key).c_str(), 1);
  lingp_info *info = init_lingp_info();
  read_env_lingp_info(info);
  for (const Case &c : cases) {
    ASSERT_NE(c.get(info), nullptr) << c.key;
    EXPECT_EQ(std::string(c.get(info)), std::string("v_") + c.key);
  }
  EXPECT_EQ(get_language_lingp_info(info), nullptr);
  rm_lingp_info(info, 0);
}

TEST_F(LingpEnvironment, OptionsSetLanguageThenOverride) {
  setenv("LINGP_french_STEM", "french.stem", 1);
  setenv("LINGP_french_MDIC", "french.mdic", 1);
  setenv("LINGP_french_CASE_SEMANTIC", "fr.case", 1);
  std::vector<std::string> words = {"prog", "-set_mdic", "m.bin", "-set_language", "french"};
  auto argv = argv_of(words);
  lingp_info *info = lingparg(static_cast<int>(words.size()), argv.data());
  EXPECT_STREQ(get_language_lingp_info(info), "french");
  EXPECT_STREQ(get_mdic_lingp_info(info), "m.bin");
  EXPECT_STREQ(get_stem_lingp_info(info), "french.stem");
  EXPECT_STREQ(get_case_semantic_lingp_info(info), "fr.case");
  rm_lingp_info(info, 0);
}

TEST_F(LingpEnvironment, LastLanguageOptionWinsOverEnvironment) {
  setenv("LINGP_LANGUAGE", "german", 1);
  std::vector<std::string> words = {"prog", "-set_language", "x", "-set_language", "french"};
  auto argv = argv_of(words);
  lingp_info *info = lingparg(static_cast<int>(words.size()), argv.data());
  EXPECT_STREQ(get_language_lingp_info(info), "french");
  rm_lingp_info(info, 0);
}

TEST_F(LingpEnvironment, MissingOptionValues) {
  struct Case {
    const char *option;
    const char *message;
  };
  const Case cases[] = {
      {"-set_language", "-set_language takes an extra argument."},
      {"-set_mdic", "-set_mdic takes an extra argument."},
      {"-set_wdic", "-set_wdic takes an extra argument."},
      {"-set_stem", "-set_stem takes an extra argument."},
      {"-set_lex_syntax", "-set_lex_syntax takes an extra argument."},
      {"-set_tkize_type", "-set_tkize_type takes an extra argument."},
      {"-set_macro_dir", "-set_macro_dir takes an extra argument."},
      {"-set_otagger", "-set_otagger takes an extra argument."},
      {"-set_case_semantic", "-set_case_semantic takes an extra argument."},
      {"-set_wtagger", "-set_wtagger takes an extra argument."},
  };
  for (const Case &c : cases) {
    RecordingHooks hooks;
    std::vector<std::string> words = {"prog", c.option};
    auto argv = argv_of(words);
    lingp_info *info = lingparg(2, argv.data());
    ASSERT_EQ(hooks.count(), 1u) << c.option;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
    EXPECT_EQ(hooks.reports()[0].text, c.message);
    rm_lingp_info(info, 0);
  }
}

TEST(LingpDisplay, OnlySetSettings) {
  lingp_info *info = init_lingp_info();
  set_stem_lingp_info(info, "s.bin");
  FILE *f = tmpfile();
  display_lingp_info(f, info);
  set_macro_dir_lingp_info(info, "/m");
  set_language_lingp_info(info, "en");
  display_lingp_info(f, info);
  rewind(f);
  char text[256] = {};
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  EXPECT_EQ(std::string(text, n),
            "LINGP_INFO:\nSTEM: s.bin\n"
            "LINGP_INFO:\nLANGUAGE: en\nSTEM: s.bin\nMACRO DIRECTORY: /m\n");
  rm_lingp_info(info, 0);
}

TEST(LingpRelease, CountAndTag) {
  lingp_info *info = init_lingp_info();
  info->ref_count = 3;
  info->owner = 9;
  rm_lingp_info(info, 1);
  EXPECT_EQ(info->ref_count, 3u);
  rm_lingp_info(info, 9);
  EXPECT_EQ(info->ref_count, 2u);
  rm_lingp_info(info, 9);
  EXPECT_EQ(info->ref_count, 1u);
  rm_lingp_info(info, 1);  // below 2: freed whatever the tag
}

}  // namespace
