// Making a query speller: the special-speller configuration, the file
// (written, read back, refused when damaged) and the text configuration
// that names the file and adds ranked and thread spellers by key.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/thread_speller.h"
#include "support/recording_hook.h"
#include "support/saver_checks.h"
#include "query_speller_fixtures.h"

namespace {

using qs_test::parts;
using qs_test::write_file;

// The query speller file of one special speller (both triggers), made once.
const std::string &speller_file() {
  static const std::string path = [] {
    const parts &p = parts::get();
    query_speller *qs = load_from_config_file_query_speller(
        p.special_config("one.cfg", {p.special_lines(2)}, "MAX_WORDS_TRIGGER:4\n").c_str());
    const std::string out = (p.dir / "one.qsp").string();
    const bool saved = qs != nullptr && save_query_speller(out.c_str(), qs) == 1;
    rm_query_speller(qs, 0);
    return saved ? out : std::string();
  }();
  return path;
}

// --- Special-speller configuration -----------------------------------------

TEST(SpecialSpellerConfiguration, GivesEveryPartAndTheLimits) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  const std::string context = write_file(p.dir, "ctx.cfg", "BLOCKING_CHAR:@\n");
  query_speller *qs = load_from_config_file_query_speller(
      p.special_config("full.cfg", {p.special_lines(2), "SPELLER:" + p.special + "\nFIRST_WORDS_TRIGGER:" + p.first_trigger + "\n"},
                       "DEFAULT_CONTEXT:" + context + "\n")
          .c_str());
  ASSERT_NE(qs, nullptr);
  EXPECT_EQ(qs->nb_special_spellers, 2u);
  EXPECT_EQ(qs->max_query_words[0], 2u);
  EXPECT_EQ(qs->max_query_words[1], 5u);  // the default of a special speller
  EXPECT_EQ(qs->max_words_trigger, 3u);
  EXPECT_NE(qs->first_words_trigger[1], nullptr);
  EXPECT_EQ(qs->next_words_trigger[1], nullptr);
  ASSERT_NE(qs->multi, nullptr);
  EXPECT_EQ(qs->multi->nb_languages, 2u);
  EXPECT_NE(qs->tokenizer, nullptr);
  EXPECT_NE(qs->html_tokenizer, nullptr);
  EXPECT_NE(qs->case_sem, nullptr);
  ASSERT_NE(qs->default_context, nullptr);
  EXPECT_EQ(qs->default_context->block_chars[static_cast<unsigned char>('@')], 1);
  rm_query_speller(qs, 0);
}

struct refused_case {
  std::string name;
  std::string text;     // the configuration; {parts} fields are filled in below
  std::string message;  // the report that names the fault
};

std::string fill(std::string text) {
  const parts &p = parts::get();
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"{multi}", p.multi},       {"{tokenizer}", p.tokenizer}, {"{case}", p.case_semantic},
      {"{special}", p.special},   {"{first}", p.first_trigger}, {"{next}", p.next_trigger},
      {"{dir}", p.dir.string()}};
  for (const auto &[key, value] : fields)
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  return text;
}

const std::string kParts = "MULTI_SPELLER:{multi}\nTOKENIZER:{tokenizer}\nCASE_SEMANTIC:{case}\n";
const std::string kSpecial0 = "SPECIAL_SPELLER_0\nSPELLER:{special}\nFIRST_WORDS_TRIGGER:{first}\n";

class RefusedSpecialConfiguration : public ::testing::TestWithParam<refused_case> {};

TEST_P(RefusedSpecialConfiguration, GivesNoneAfterItsReport) {
  QS_REQUIRE_PARTS();
  const std::string path = write_file(parts::get().dir, GetParam().name + ".cfg", fill(GetParam().text));
  RecordingHooks hooks;
  EXPECT_EQ(load_from_config_file_query_speller(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(fill(GetParam().message))) << hooks.reports().size() << " reports";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSpecialConfiguration,
    ::testing::Values(
        refused_case{"NoMultiSpeller", "NB_SPECIAL_SPELLERS:0\nTOKENIZER:{tokenizer}\nCASE_SEMANTIC:{case}\n",
                     "No MULTI_SPELLER was specified\n"},
        refused_case{"NoTokenizer", "NB_SPECIAL_SPELLERS:0\nMULTI_SPELLER:{multi}\nCASE_SEMANTIC:{case}\n",
                     "No TOKENIZER was specified\n"},
        refused_case{"NoCaseSemantic", "NB_SPECIAL_SPELLERS:0\nMULTI_SPELLER:{multi}\nTOKENIZER:{tokenizer}\n",
                     "No CASE_SEMANTIC was specified\n"},
        refused_case{"NoSpellerOfAnIndex", "NB_SPECIAL_SPELLERS:2\n" + kSpecial0 + kParts,
                     "No speller was specified for SPECIAL_SPELLER_1\n"},
        refused_case{"NoTriggers", "NB_SPECIAL_SPELLERS:1\nSPECIAL_SPELLER_0\nSPELLER:{special}\n" + kParts,
                     "No FIRST and NEXT_WORDS_TRIGGER were specified for SPECIAL_SPELLER_0\n"},
        refused_case{"IndexAtTheCount", "NB_SPECIAL_SPELLERS:1\n" + kSpecial0 +
                         "SPECIAL_SPELLER_1\nSPELLER:{special}\nFIRST_WORDS_TRIGGER:{first}\n" + kParts,
                     "Invalid special speller 1\n"},
        refused_case{"IndexWithoutCount", kSpecial0 + kParts, "Invalid special speller 0\n"},
        // The value starts right after the colon: the blank stays in the
        // path of special speller 1.
        refused_case{"BlankAfterTheColonKept", "NB_SPECIAL_SPELLERS:2\n" + kSpecial0 +
                         "SPECIAL_SPELLER_1\nSPELLER: {special}\nFIRST_WORDS_TRIGGER:{first}\n" + kParts,
                     "Unable to open  {special}."},
        // A part that cannot be loaded fails the whole configuration.
        refused_case{"TriggerThatCannotBeLoaded",
                     "NB_SPECIAL_SPELLERS:1\nSPECIAL_SPELLER_0\nSPELLER:{special}\nNEXT_WORDS_TRIGGER:{dir}/none.fso\n" + kParts,
                     "{dir}/none.fso: Cannot open file"},
        refused_case{"MultiSpellerThatCannotBeLoaded",
                     "NB_SPECIAL_SPELLERS:0\nMULTI_SPELLER:{dir}/none.ms\nTOKENIZER:{tokenizer}\nCASE_SEMANTIC:{case}\n",
                     "Cannot open {dir}/none.ms."},
        refused_case{"ContextThatCannotBeLoaded", "NB_SPECIAL_SPELLERS:0\n" + kParts + "DEFAULT_CONTEXT:{dir}/none.ctx\n",
                     "Unable to open {dir}/none.ctx."}),
    [](const ::testing::TestParamInfo<refused_case> &info) { return info.param.name; });

TEST(SpecialSpellerConfiguration, MissingFileIsReported) {
  QS_REQUIRE_PARTS();
  RecordingHooks hooks;
  const std::string path = (parts::get().dir / "nowhere.cfg").string();
  EXPECT_EQ(load_from_config_file_query_speller(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": cannot open file\n"));
}

TEST(SpecialSpellerConfiguration, LinesBeforeAnIndexAndUnknownCommands) {
  QS_REQUIRE_PARTS();
  const std::string path = write_file(
      parts::get().dir, "early.cfg",
      fill("MAX_QUERY_WORDS:1\nSPELLER:{dir}/none\nNB_SPECIAL_SPELLERS:0\nFROBNICATE:1\nlower line\n" + kParts));
  RecordingHooks hooks;
  query_speller *qs = load_from_config_file_query_speller(path.c_str());
  ASSERT_NE(qs, nullptr);  // the lines before any index are passed over
  EXPECT_TRUE(hooks.saw("Unknown command \"FROBNICATE:1\"\n"));
  EXPECT_FALSE(hooks.saw("Unknown command \"lower line\"\n"));
  rm_query_speller(qs, 0);
}

// --- The file ----------------------------------------------------------------

TEST(QuerySpellerFile, ReadsBackWhatWasWritten) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(speller_file().empty());
  query_speller *qs = load_query_speller(speller_file().c_str(), 7);
  ASSERT_NE(qs, nullptr);
  EXPECT_EQ(qs->owner_tag, 7);
  EXPECT_EQ(qs->nb_special_spellers, 1u);
  EXPECT_EQ(qs->max_query_words[0], 2u);
  EXPECT_EQ(qs->max_words_trigger, 4u);
  EXPECT_EQ(qs->special_spellers[0]->owner_tag, 7u);
  EXPECT_NE(qs->first_words_trigger[0], nullptr);
  EXPECT_NE(qs->next_words_trigger[0], nullptr);
  ASSERT_NE(qs->multi, nullptr);
  EXPECT_EQ(qs->multi->owner_tag, 7);
  EXPECT_EQ(qs->multi->nb_languages, 2u);
  EXPECT_NE(qs->html_tokenizer, nullptr);
  EXPECT_EQ(qs->default_context, nullptr);
  // Neither ranked nor key spellers are stored.
  EXPECT_EQ(qs->has_rspellers, 0);
  EXPECT_EQ(qs->has_key_spellers, 0);
  EXPECT_EQ(qs->nb_rspellers, 0u);
  EXPECT_EQ(get_rspeller_from_id_query_speller(qs, 0), nullptr);
  // Written again, the block is the same bytes.
  const std::string again = (parts::get().dir / "again.qsp").string();
  ASSERT_EQ(save_query_speller(again.c_str(), qs), 1);
  EXPECT_EQ(qs_test::contents(again), qs_test::contents(speller_file()));
  rm_query_speller(qs, 7);
}

TEST(QuerySpellerFile, KeepsTheDefaultContext) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  const std::string context = write_file(p.dir, "ctx2.cfg", "BLOCKING_CHAR:#\n");
  query_speller *qs = load_from_config_file_query_speller(
      p.special_config("ctx.cfg", {}, "DEFAULT_CONTEXT:" + context + "\n").c_str());
  ASSERT_NE(qs, nullptr);
  const std::string out = (p.dir / "ctx.qsp").string();
  ASSERT_EQ(save_query_speller(out.c_str(), qs), 1);
  rm_query_speller(qs, 0);
  query_speller *back = load_query_speller(out.c_str(), 0);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->default_context, nullptr);
  EXPECT_EQ(back->default_context->block_chars[static_cast<unsigned char>('#')], 1);
  rm_query_speller(back, 0);
}

TEST(QuerySpellerFile, NotWrittenWhenASpecialSpellerLacksATrigger) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  query_speller *qs = load_from_config_file_query_speller(
      p.special_config("half.cfg", {"SPELLER:" + p.special + "\nFIRST_WORDS_TRIGGER:" + p.first_trigger + "\n"}).c_str());
  ASSERT_NE(qs, nullptr);
  const std::string out = write_file(p.dir, "earlier.qsp", "earlier");
  EXPECT_EQ(save_query_speller(out.c_str(), qs), 0);
  EXPECT_EQ(qs_test::contents(out), "earlier");  // the earlier file stays
  rm_query_speller(qs, 0);
}

// Saves went through the fixed name "<path>.partial", which two writers share.
TEST(QuerySpellerFile, FailedSaveKeepsTheEarlierFile) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  query_speller *qs = load_from_config_file_query_speller(p.special_config("keep.cfg", {}).c_str());
  ASSERT_NE(qs, nullptr);
  quv_test::expect_saver_keeps_earlier_files(
      p.dir, [qs](const char *path) { return save_query_speller(path, qs); });
  rm_query_speller(qs, 0);
}

struct damaged_case {
  std::string name;
  std::vector<int32_t> words;  // the block's first words
  std::string message;
};

class DamagedQuerySpellerBlock : public ::testing::TestWithParam<damaged_case> {};

TEST_P(DamagedQuerySpellerBlock, IsRefusedWithItsReport) {
  FILE *f = tmpfile();
  for (int32_t w : GetParam().words) kx_write_int32_t(f, w);
  rewind(f);
  RecordingHooks hooks;
  EXPECT_EQ(read_query_speller(f), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message));
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedQuerySpellerBlock,
    ::testing::Values(damaged_case{"OtherType", {99383, 1}, "Unknown object type\n"},
                      damaged_case{"Empty", {}, "Unknown object type\n"},
                      damaged_case{"OtherVersion", {3843902, 2}, "Unknown version (2)\n"},
                      damaged_case{"CountBeyondTheFile", {3843902, 1, 1000000}, "Bad query speller in file.\n"},
                      damaged_case{"NegativeCount", {3843902, 1, -1}, "Bad query speller in file.\n"},
                      damaged_case{"NoParts", {3843902, 1, 0, 3}, "Bad query speller in file.\n"}),
    [](const ::testing::TestParamInfo<damaged_case> &info) { return info.param.name; });

// Every cut of a good file is refused, never read past its end.
TEST(QuerySpellerFile, EveryCutIsRefused) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(speller_file().empty());
  const std::string whole = qs_test::contents(speller_file());
  RecordingHooks hooks;
  for (size_t cut = 8; cut < whole.size(); cut += 1 + cut / 16) {
    FILE *f = tmpfile();
    fwrite(whole.data() + 8, 1, cut - 8, f);
    rewind(f);
    query_speller *qs = read_query_speller(f);
    EXPECT_EQ(qs, nullptr) << "cut at " << cut;
    rm_query_speller(qs, 0);
    fclose(f);
  }
}

TEST(QuerySpellerFile, LoaderReports) {
  QS_REQUIRE_PARTS();
  const parts &p = parts::get();
  RecordingHooks hooks;
  const std::string missing = (p.dir / "none.qsp").string();
  EXPECT_EQ(load_query_speller(missing.c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw(missing + ": cannot open file\n"));
  EXPECT_EQ(load_query_speller(p.multi.c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw(p.multi + ": unknown file type\n"));
}

// --- Text configuration ------------------------------------------------------

struct text_case {
  std::string name;
  std::string text;        // {qsp} is the query speller file, {dir} the folder
  bool loads;              // a query speller comes back
  std::string message;     // a report that must be given ("" for none asked)
};

std::string fill_text(std::string text) {
  for (size_t at; (at = text.find("{qsp}")) != std::string::npos;) text.replace(at, 5, speller_file());
  return fill(text);
}

class TextConfiguration : public ::testing::TestWithParam<text_case> {};

TEST_P(TextConfiguration, LoadsOrReports) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(speller_file().empty());
  const std::string path = write_file(parts::get().dir, GetParam().name + ".qspeller", fill_text(GetParam().text));
  RecordingHooks hooks;
  query_speller *qs = load_txt_query_speller(path.c_str());
  EXPECT_EQ(qs != nullptr, GetParam().loads);
  if (!GetParam().message.empty()) {
    EXPECT_TRUE(hooks.saw(fill_text(GetParam().message)));
  }
  rm_query_speller(qs, qs ? qs->owner_tag : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextConfiguration,
    ::testing::Values(
        text_case{"KeyLineBeforeBindata", "en: {dir}/en.speller\nBINDATA= {qsp}\n", false, "Missing BINDATA\n"},
        text_case{"RankedLineBeforeBindata", "en: {dir}/en.rs\nBINDATA= {qsp}\n", false, "Missing BINDATA\n"},
        text_case{"ChmapFirstEndsTheReading", "CHMAP= {dir}/chmap.bin\nBINDATA= {qsp}\n", false, ""},
        text_case{"CaseMappingFirstEndsTheReading", "CASE_MAPPING= {dir}/cm.bin\nBINDATA= {qsp}\n", false, ""},
        text_case{"BindataMissing", "BINDATA= {dir}/none.qsp\n", false, "{dir}/none.qsp: cannot open file\n"},
        text_case{"BindataOfAnotherType", "BINDATA= {multi}\n", false, "{multi}: unknown file type\n"},
        text_case{"ImageMissing", "BINDATA= {dir}/spell.sqs\n", false, "{dir}/spell.sqs: cannot open file\n"},
        text_case{"BindataAlone", "# a comment\n\nBINDATA=\t{qsp}\n", true, "No main dictionary loaded"},
        text_case{"LastKeyLineWithoutDictionary",
                  "BINDATA= {qsp}\nen: {dir}/en.speller\nde: EXCLUDED_WORDS={dir}/x\n", true,
                  "No main dictionary loaded"},
        text_case{"LineWithoutColon", "BINDATA= {qsp}\nen {dir}/en.speller\nen: {dir}/en.speller\n", true,
                  "Ignoring invalid line in config file: en {dir}/en.speller"},
        text_case{"DictionaryThatCannotBeLoaded", "BINDATA= {qsp}\nen: {dir}/none.speller\n", false, ""}),
    [](const ::testing::TestParamInfo<text_case> &info) { return info.param.name; });

TEST(TextConfigurationKeys, ThreadAndRankedSpellersByKey) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(speller_file().empty());
  const parts &p = parts::get();
  // A ranked speller of the English thread speller, and its line.
  rspeller *made = init_rspeller();
  made->speller = load_thread_speller(p.english.c_str(), 0);
  const std::string ranked = (p.dir / "en.rs").string();
  ASSERT_EQ(save_rspeller(ranked.c_str(), made), 1);
  rm_rspeller(made, 0);
  // Bare names are taken in the configuration's folder.
  const std::string path = write_file(
      p.dir, "keys.qspeller",
      "BINDATA= " + speller_file() + "\nen: en.speller\n de : de.speller\nren: en.rs\n");
  RecordingHooks hooks;
  query_speller *qs = load_txt_query_speller(path.c_str());
  ASSERT_NE(qs, nullptr);
  EXPECT_FALSE(hooks.saw("No main dictionary loaded"));
  EXPECT_EQ(qs->has_key_spellers, 1);
  EXPECT_NE(find_key_speller_query_speller(qs, "en"), 100000000u);
  EXPECT_NE(find_key_speller_query_speller(qs, "de "), 100000000u);  // the blank before the colon stays
  EXPECT_EQ(find_key_speller_query_speller(qs, "de"), 100000000u);
  EXPECT_EQ(qs->has_rspellers, 1);
  EXPECT_EQ(qs->rspellers_keyed, 1);
  ASSERT_EQ(qs->nb_rspellers, 1u);
  EXPECT_EQ(get_rspeller_from_key_query_speller(qs, "ren"), qs->rspellers[0]);
  EXPECT_EQ(get_rspeller_from_key_query_speller(qs, "en"), nullptr);
  EXPECT_EQ(get_rspeller_from_id_query_speller(qs, 0), qs->rspellers[0]);
  EXPECT_EQ(get_rspeller_from_id_query_speller(qs, 1), nullptr);  // at the count
  // With ranked spellers present only they answer for a key.
  EXPECT_EQ(get_speller_for_lang_query_speller(qs, "ren"), qs->rspellers[0]->speller->speller);
  EXPECT_EQ(get_speller_for_lang_query_speller(qs, "en"), nullptr);
  EXPECT_EQ(get_language_id_query_speler(qs), qs->multi->lid);
  rm_query_speller(qs, qs->owner_tag);
}

TEST(TextConfigurationKeys, KeySpellerGivesItsSpeller) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(speller_file().empty());
  const std::string path =
      write_file(parts::get().dir, "key.qspeller", "BINDATA= " + speller_file() + "\nen: en.speller\n");
  query_speller *qs = load_txt_query_speller(path.c_str());
  ASSERT_NE(qs, nullptr);
  const uint32_t slot = find_key_speller_query_speller(qs, "en");
  ASSERT_NE(slot, 100000000u);
  EXPECT_EQ(get_speller_for_lang_query_speller(qs, "en"), qs->multi->key_spellers[slot]->speller);
  EXPECT_EQ(get_speller_for_lang_query_speller(qs, "fr"), nullptr);
  rm_query_speller(qs, qs->owner_tag);
}

// Only a name that ends in ".sqs" is an image: a folder named so holds
// plain files.
TEST(TextConfigurationKeys, ImageSuffixOnlyAtTheNamesEnd) {
  QS_REQUIRE_PARTS();
  ASSERT_FALSE(speller_file().empty());
  const std::filesystem::path folder = parts::get().dir / "old.sqs.d";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(speller_file(), folder / "spell.qsp",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string path = write_file(parts::get().dir, "folder.qspeller",
                                      "BINDATA= " + (folder / "spell.qsp").string() + "\n");
  RecordingHooks hooks;
  query_speller *qs = load_txt_query_speller(path.c_str());
  EXPECT_NE(qs, nullptr);
  EXPECT_FALSE(hooks.saw("mmap() load error\n"));
  rm_query_speller(qs, qs ? qs->owner_tag : 0);
}

// The image hook gets the name; without it the image is refused.
query_speller *image_stub(const char *path) {
  static std::string seen;
  seen = path;
  return init_query_speller();
}

TEST(TextConfigurationKeys, ImagesGoToTheImageLoader) {
  QS_REQUIRE_PARTS();
  const std::string path = write_file(parts::get().dir, "image.qspeller", "BINDATA= spell.sqs\n");
  EXPECT_EQ(set_query_speller_image_hook(image_stub), nullptr);
  query_speller *qs = load_txt_query_speller(path.c_str());
  EXPECT_EQ(set_query_speller_image_hook(nullptr), image_stub);
  ASSERT_NE(qs, nullptr);
  rm_query_speller(qs, qs->owner_tag);
}

}  // namespace
