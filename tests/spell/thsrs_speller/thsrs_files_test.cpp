// The misuse speller's file: what is written reads back and answers alike;
// a damaged or foreign file gives its message and no speller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/binio.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "support/file_bytes.h"
#include "support/recording_hook.h"
#include "support/saver_checks.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "thsrs_fixture.h"
#include "tokenize/classifier.h"

namespace {

using thsrs_test::Misuse;
using thsrs_test::write_file;

using quv_test::bytes_of;
using quv_test::le32;

struct Saved {
  std::filesystem::path dir = quv_test::scratch_dir("thsrs_files_", true);
  Misuse m{dir, "peace\tpiece\n", "piece/of/cake\n"};
  std::string path = (dir / "misuse.thsrs").string();
  std::string bytes;
  Saved() {
    EXPECT_EQ(save_thsrs_speller(path.c_str(), m.sp), 1);
    bytes = bytes_of(path);
  }
};

TEST(ThsrsSpellerFile, SavedSpellerReadsBackAndAnswersAlike) {
  Saved s;
  ASSERT_GE(s.bytes.size(), 16u);
  EXPECT_EQ(s.bytes.substr(0, 16),
            le32(106) + le32(THSRS_SPELLER_TYPE) + le32(THSRS_SPELLER_TYPE) + le32(1));
  thsrs_speller *back = load_thsrs_speller(s.path.c_str());
  ASSERT_NE(back, nullptr);
  const Misuse::Answer a = s.m.check_with(back, "a peace of cake");
  EXPECT_EQ(a.found, 1);
  EXPECT_EQ(a.first, 1);
  EXPECT_EQ(a.last, 3);
  EXPECT_EQ(a.phrase, "piece of cake");
  EXPECT_EQ(s.m.check_with(back, "a slice of cake").found, 0);
  rm_thsrs_speller(back, 0);
}

// Saves went through the fixed name "<path>.partial", which two writers share.
TEST(ThsrsSpellerFile, FailedSaveKeepsTheEarlierFile) {
  Saved s;
  quv_test::expect_saver_keeps_earlier_files(
      s.dir, [&s](const char *p) { return save_thsrs_speller(p, s.m.sp); });
  std::filesystem::remove_all(s.dir);
}

TEST(ThsrsSpellerFile, UserContextsAreNotWritten) {
  Saved s;
  const std::string user = write_file(s.dir, "user.txt", "peace/of/cake,1\n");
  ASSERT_EQ(add_user_context_thsrs_speller(s.m.sp, user.c_str()), 1);
  ASSERT_EQ(s.m.check("a peace of cake").found, 0);
  ASSERT_EQ(save_thsrs_speller(s.path.c_str(), s.m.sp), 1);
  thsrs_speller *back = load_thsrs_speller(s.path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->user_contexts, nullptr);
  EXPECT_EQ(s.m.check_with(back, "a peace of cake").found, 1);
  rm_thsrs_speller(back, 0);
}

TEST(ThsrsSpellerFile, ThesaurusWithoutAStoreIsNotWrittenAndTheOldFileStays) {
  Saved s;
  thesaurus *th = classifier_thesaurus_from_list(
      write_file(s.dir, "list.txt", "peace\tpiece\n").c_str());
  ASSERT_NE(th, nullptr);
  thsrs_speller *sp = build_thsrs_speller(th, s.m.sp->contexts);
  rm_thesaurus(th);
  RecordingHooks hooks;
  EXPECT_EQ(save_thsrs_speller(s.path.c_str(), sp), 0);
  EXPECT_TRUE(hooks.saw("A thesaurus without a store cannot be written."));
  EXPECT_EQ(bytes_of(s.path), s.bytes);
  EXPECT_FALSE(std::filesystem::exists(s.path + ".partial"));
  rm_thsrs_speller(sp, 0);
}

struct BadFile {
  const char *name;
  // Built from the good file's bytes.
  std::string (*make)(const std::string &good);
  const char *message;  // the path's place is "%s"
};

const BadFile kBadFiles[] = {
    {"WrongHeaderType",
     [](const std::string &g) { return le32(106) + le32(32098) + g.substr(8); },
     "Incorrect file type in %s.\n"},
    {"WrongBodyType",
     [](const std::string &g) { return g.substr(0, 8) + le32(30987) + g.substr(12); },
     "Incorrect file type.\n"},
    {"UnknownVersion",
     [](const std::string &g) { return g.substr(0, 12) + le32(2) + g.substr(16); },
     "Unknown version.\n"},
    {"ThesaurusOfAnotherType",
     [](const std::string &g) { return g.substr(0, 16) + le32(20398493) + g.substr(20); },
     "Bad thesaurus speller in file.\n"},
    {"EndsAfterTheVersion", [](const std::string &g) { return g.substr(0, 16); },
     "Bad thesaurus speller in file.\n"},
    {"EmptyFile", [](const std::string &) { return std::string(); }, "Incorrect file type in %s.\n"},
};

class ThsrsSpellerBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(ThsrsSpellerBadFile, MessageAndNoSpeller) {
  Saved s;
  const std::string bad = write_file(s.dir, "bad.thsrs", GetParam().make(s.bytes));
  RecordingHooks hooks;
  EXPECT_EQ(load_thsrs_speller(bad.c_str()), nullptr);
  std::string message = GetParam().message;
  const size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, bad);
  EXPECT_TRUE(hooks.saw(message)) << message;
}

INSTANTIATE_TEST_SUITE_P(Cases, ThsrsSpellerBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ThsrsSpellerBadFile, MissingFileIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(load_thsrs_speller("/nonexistent/misuse.thsrs"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/misuse.thsrs.\n"));
  thsrs_speller *sp = init_thsrs_speller();
  EXPECT_EQ(add_user_thsrs_thsrs_speller(sp, "/nonexistent/user.txt"), 0);
  rm_thsrs_speller(sp, 0);
}

// Every cut of the file short of its end gives no speller and a report.
TEST(ThsrsSpellerBadFile, EveryTruncationGivesNone) {
  Saved s;
  const std::string cut = (s.dir / "cut.thsrs").string();
  for (size_t n = 0; n < s.bytes.size(); ++n) {
    std::ofstream(cut, std::ios::binary) << s.bytes.substr(0, n);
    RecordingHooks hooks;
    thsrs_speller *sp = load_thsrs_speller(cut.c_str());
    EXPECT_EQ(sp, nullptr) << "cut at " << n;
    EXPECT_GT(hooks.count(), 0u) << "cut at " << n;
    rm_thsrs_speller(sp, 0);
  }
}

TEST(ThsrsSpellerRelease, SharedSpellerLivesUntilItsLastHolder) {
  Saved s;
  ++s.m.sp->ref_count;
  rm_thsrs_speller(s.m.sp, 0);
  EXPECT_EQ(s.m.sp->ref_count, 1u);
  rm_thsrs_speller(s.m.sp, 7);  // not its owner: nothing happens
  EXPECT_EQ(s.m.sp->ref_count, 1u);
  EXPECT_EQ(s.m.check("a peace of cake").found, 1);
  EXPECT_EQ(load_config_thsrs_speller(), 0);
}

}  // namespace
