// Correction by the multi-language speller: the chosen language's thread
// speller, a misused phrase first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "multi_speller_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_speller.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"

namespace {

using namespace multi_test;

// ---------------------------------------------------------------------------
// Correction

struct Misuse {
  thsrs_speller *sp = nullptr;
  explicit Misuse(const std::filesystem::path &dir) {
    thesaurus *th = thesaurus_from_list(write_file(dir, "th.txt", "peace\tpiece\n").c_str());
    set_trace_build_classifier(0);
    classifier *cl =
        build_classifier_with_strings(write_file(dir, "cx.txt", "piece/cake,1\n").c_str(), 0, ',', 1);
    sp = build_thsrs_speller(th, cl);
    rm_thesaurus(th);
    rm_classifier(cl, 0);
    std::filesystem::remove_all(dir);  // the speller holds what it needs
  }
};

class MultiSpellerCorrection : public MultiSpellerWithSpellers {
 protected:
  uint32_t correct(corrections &c, Sentence &s, int32_t mode, std::vector<int32_t> selection) {
    return spell_and_correct_all_multi_speller(
        c.spans, c.offsets, c.counts, c.first_slots, c.suggestion_offsets, c.suggestions, c.costs,
        s.si, s.text.data(), ms, 1, selection.data(), mode, 2, 0, 0, nullptr, engine, nullptr);
  }
  void SetUp() override {
    MultiSpellerWithSpellers::SetUp();
    engine = init_thread_speller_engine();
    build();
  }
  void TearDown() override {
    rm_thread_speller_engine(engine, 0);
    MultiSpellerWithSpellers::TearDown();
  }
  thread_speller_engine *engine = nullptr;
};

TEST_F(MultiSpellerCorrection, MisusedPhraseThenAMisspelledWord) {
  english->thesaurus = Misuse(quv_test::scratch_dir("multi_")).sp;
  Sentence s("it was a peace cake and a tset");
  corrections c;
  ASSERT_EQ(correct(c, s, 1, {kEnglish}), 2u);
  EXPECT_EQ(get_at_dl_tab(c.spans, 0), 3);
  EXPECT_EQ(get_at_dl_tab(c.spans, 1), 5);  // one past the last token
  EXPECT_EQ(get_at_dl_tab(c.offsets, 0), 9);
  EXPECT_EQ(get_at_dl_tab(c.offsets, 1), 18);
  EXPECT_EQ(get_at_dl_tab(c.counts, 0), 1);
  EXPECT_EQ(get_at_dl_tab(c.first_slots, 0), 0);
  EXPECT_EQ(get_at_dl_tab(c.suggestion_offsets, 0), 0);
  EXPECT_EQ(c.of(0), std::vector<std::string>{"piece cake"});
  EXPECT_EQ(get_at_dl_tab(c.spans, 2), 7);
  EXPECT_EQ(get_at_dl_tab(c.spans, 3), 8);
  EXPECT_EQ(get_at_dl_tab(c.offsets, 2), 26);
  EXPECT_EQ(get_at_dl_tab(c.offsets, 3), 29);
  EXPECT_EQ(get_at_dl_tab(c.first_slots, 1), 2);
  const std::vector<std::string> words = c.of(1);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0], "test");
  EXPECT_EQ(static_cast<size_t>(get_at_dl_tab(c.counts, 1)), words.size());
}

// Without a misuse the tables are the thread speller's own.
TEST_F(MultiSpellerCorrection, WithoutMisuseTheLanguagesSpellerAnswers) {
  english->thesaurus = Misuse(quv_test::scratch_dir("multi_")).sp;
  Sentence s("a tset of the house");
  corrections by_multi, direct;
  const uint32_t n = correct(by_multi, s, 1, {kEnglish});
  Sentence again("a tset of the house");
  const uint32_t m = check_and_correct_all_words_in_context_thread_speller(
      direct.spans, direct.offsets, direct.counts, direct.first_slots, direct.suggestion_offsets,
      direct.suggestions, direct.costs, again.si, again.text.data(), english, 0, 2, 0, 0, nullptr,
      engine, nullptr);
  ASSERT_EQ(n, m);
  ASSERT_GT(n, 0u);
  for (uint32_t k = 0; k < n; ++k) {
    EXPECT_EQ(get_at_dl_tab(by_multi.spans, 2 * k), get_at_dl_tab(direct.spans, 2 * k));
    EXPECT_EQ(by_multi.of(k), direct.of(k));
  }
}

struct NoSpellerCase {
  const char *name;
  int32_t mode;
  std::vector<int32_t> selection;
};

const NoSpellerCase kNoSpeller[] = {
    {"LanguageZero", 1, {0, 1}},
    {"LanguageWithoutASpeller", 1, {kFrench, 1}},
    {"SlotBeyondTheSlots", 2, {7}},
    {"SlotWithoutAKeySpeller", 2, {0}},
    {"NoIdentifierChoosesNothing", 0, {kEnglish, 1}},
};

class MultiSpellerNoSpeller : public MultiSpellerCorrection,
                              public ::testing::WithParamInterface<NoSpellerCase> {};

TEST_P(MultiSpellerNoSpeller, NoCorrection) {
  Sentence s("a tset");
  corrections c;
  EXPECT_EQ(correct(c, s, GetParam().mode, GetParam().selection), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiSpellerNoSpeller, ::testing::ValuesIn(kNoSpeller),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MultiSpellerCorrection, KeySlotReachesItsSpeller) {
  Sentence s("das hauss");
  corrections c;
  EXPECT_EQ(correct(c, s, 2, {1}), 1u);
  EXPECT_EQ(c.of(0).at(0), "haus");
}

}  // namespace
