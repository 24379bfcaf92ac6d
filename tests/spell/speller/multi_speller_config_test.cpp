// The multi-language speller's configuration: bare names in the
// configuration's folder, options, and one failed line failing the whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "morphology/lid.h"
#include "multi_speller_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

using namespace multi_test;

class MultiSpellerConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(speller_files::get().built);
    dir = quv_test::scratch_dir("multi_config_", true);
    write_config_parts(dir);
    write_file(dir, "excluded.txt", "qwerty\nzxcv\n");
    write_file(dir, "user.txt", "blorb\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  multi_speller *load(const std::string &text) {
    return load_config_file_multi_speller(write_file(dir, "spell.multi", text).c_str());
  }
  std::filesystem::path dir;
};

TEST_F(MultiSpellerConfig, LanguagesIdentifierAndTokenizer) {
  multi_speller *ms = load("# two languages\nLANGUAGEID:languages.lid\nTOKENIZER:words.tkz\n"
                           "no colon here\nenglish:en.speller\ngerman:de.speller\n");
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(ms->nb_languages, 2u);
  EXPECT_EQ(ms->lang_ids[0], kEnglish);
  EXPECT_EQ(ms->lang_ids[1], kGerman);
  EXPECT_NE(ms->lid, nullptr);
  EXPECT_NE(get_tokenizer_multi_speller(ms), nullptr);
  EXPECT_EQ(ms->owner_tag, 1);
  EXPECT_EQ(ms->primary_spellers[0]->owner_tag, 1u);
  EXPECT_NE(get_speller_multi_speller(ms, kGerman, 1), nullptr);
  rm_multi_speller(ms, 1);
}

TEST_F(MultiSpellerConfig, OptionsResolveInTheConfigurationsFolder) {
  multi_speller *ms = load("english:en.speller,EXCLUDED_WORDS=excluded.txt,USER_DICTIONARY=user.txt,"
                           "NO_SUCH_OPTION=x\n");
  ASSERT_NE(ms, nullptr);
  const hash_string *accepted = ms->primary_spellers[0]->accepted_words;
  ASSERT_NE(accepted, nullptr);
  for (const char *w : {"qwerty", "zxcv", "blorb"})
    EXPECT_NE(get_info_hash_string(w, accepted), 100000000u) << w;
  rm_multi_speller(ms, 1);
}

TEST_F(MultiSpellerConfig, SecondFileCompletesTheFirst) {
  multi_speller *ms = load("english:en.speller,DATA2=de.speller\n");
  ASSERT_NE(ms, nullptr);
  EXPECT_NE(ms->primary_spellers[0]->speller, nullptr);
  rm_multi_speller(ms, 1);
}

// More language lines than the first layout's thousand.
TEST_F(MultiSpellerConfig, ManyLanguageLinesGrow) {
  std::string text;
  for (int k = 0; k < 1001; ++k) text += k % 2 ? "german:de.speller\n" : "english:en.speller\n";
  multi_speller *ms = load(text);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(ms->nb_languages, 1001u);
  EXPECT_EQ(ms->lang_ids[1000], kEnglish);
  rm_multi_speller(ms, 1);
}

struct FailedLine {
  const char *name;
  const char *line;
  const char *message;  // "" when the loader's own report is enough
};

const FailedLine kFailed[] = {
    {"MissingSpellerFile", "german:missing.speller\n", ""},
    {"UnknownLanguage", "klingon:de.speller\n", "Unknown language klingon in line 2 of %s."},
    {"MissingExcludedWords", "german:de.speller,EXCLUDED_WORDS=none.txt\n", "Unable to open %d/none.txt."},
    {"MissingUserDictionary", "german:de.speller,USER_DICTIONARY=none.txt\n",
     "Unable to open %d/none.txt."},
    {"MissingSecondFile", "german:de.speller,DATA2=none.speller\n", ""},
    {"MissingIdentifier", "LANGUAGEID:none.lid\n", ""},
    {"MissingTokenizer", "TOKENIZER:none.tkz\n", ""},
};

class MultiSpellerConfigFails : public MultiSpellerConfig,
                                public ::testing::WithParamInterface<FailedLine> {};

// A correct line beside the bad one does not save the configuration.
TEST_P(MultiSpellerConfigFails, NoSpellerAtAll) {
  RecordingHooks hooks;
  const std::string config = (dir / "spell.multi").string();
  EXPECT_EQ(load(std::string("english:en.speller\n") + GetParam().line), nullptr);
  EXPECT_GT(hooks.count(), 0u);
  std::string message = GetParam().message;
  if (message.empty()) return;
  if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, config);
  if (size_t at = message.find("%d"); at != std::string::npos) message.replace(at, 2, dir.string());
  EXPECT_TRUE(hooks.saw(message)) << message;
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiSpellerConfigFails, ::testing::ValuesIn(kFailed),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MultiSpellerConfig, MissingConfigurationIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(load_config_file_multi_speller("/nonexistent/spell.multi"), nullptr);
  EXPECT_TRUE(hooks.saw("Cannot open /nonexistent/spell.multi."));
}

}  // namespace
