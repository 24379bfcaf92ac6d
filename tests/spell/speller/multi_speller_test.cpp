// The multi-language speller: the choice of a text's language, look-ups by
// language and by key, and correction by the chosen speller, misuse first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/tables.h"
#include "morphology/lid.h"
#include "multi_speller_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/text_check.h"
#include "spell/speller/thread_speller.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

using namespace multi_test;

// ---------------------------------------------------------------------------
// The language of a text

struct ChoiceCase {
  const char *name;
  const char *sentence;
  std::vector<int32_t> candidates;  // ended by 1 here
  int32_t chosen;
};

const ChoiceCase kChoices[] = {
    {"TieGoesToTheFirstCandidateGerman", "haus maison", {kGerman, kFrench, 1}, kGerman},
    {"TieGoesToTheFirstCandidateFrench", "haus maison", {kFrench, kGerman, 1}, kFrench},
    {"MoreKnownWordsWin", "haus und maison", {kFrench, kGerman, 1}, kGerman},
    {"UnknownLanguageLargestGivesNone", "qqq rrr haus", {kGerman, kFrench, 1}, 0},
    {"CandidateZeroIsPassedOver", "haus", {0, kGerman, 1}, kGerman},
    {"CandidatesAfterTheEndMarkAreNotSeen", "haus", {kFrench, 1, kGerman}, 0},
    {"LargestOutsideTheCandidatesGivesNone", "house the", {kGerman, kFrench, 1}, 0},
    {"NoCandidate", "haus", {1}, 0},
    {"SentenceWithoutWords", "", {kGerman, 1}, 0},
};

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, Chosen) {
  const ChoiceCase &c = GetParam();
  language_id *lid = small_identifier({{kGerman, {"haus", "und"}},
                                       {kFrench, {"maison", "et"}},
                                       {kEnglish, {"house", "the"}},
                                       {0, {"qqq", "rrr"}}});
  ASSERT_NE(lid, nullptr);
  multi_speller *ms = build_multi_speller(0, lid, nullptr, nullptr, nullptr, nullptr);
  rm_language_id(lid, 0);
  Sentence s(c.sentence);
  EXPECT_EQ(isin_lang_filter_multi_speller(s.si, c.candidates.data(), ms), c.chosen);
  rm_multi_speller(ms, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageChoice, ::testing::ValuesIn(kChoices),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LanguageChoiceWithoutIdentifier, ChoosesNothing) {
  multi_speller *ms = init_multi_speller();
  Sentence s("haus");
  const int32_t candidates[] = {kGerman, 1};
  EXPECT_EQ(isin_lang_filter_multi_speller(s.si, candidates, ms), 0);
  rm_multi_speller(ms, 0);
}

// ---------------------------------------------------------------------------
// Look-ups

TEST_F(MultiSpellerWithSpellers, ByLanguage) {
  build();
  EXPECT_EQ(get_speller_multi_speller(ms, kEnglish, 1), english);
  EXPECT_EQ(get_speller_multi_speller(ms, kEnglish, 0), english);
  EXPECT_EQ(get_speller_multi_speller(ms, kGerman, 1), german);
  EXPECT_EQ(get_speller_multi_speller(ms, kGerman, 0), second);
  EXPECT_EQ(get_speller_multi_speller(ms, kFrench, 0), nullptr);
  EXPECT_EQ(ms->nb_id_slots, static_cast<uint32_t>(kGerman) + 1);
  EXPECT_EQ(ms->id_index[kGerman], 1);
  EXPECT_EQ(ms->id_index[kEnglish], 0);
}

TEST_F(MultiSpellerWithSpellers, AfterAKeyOnlyKeysAnswer) {
  build();
  add_key_speller_multi_speller(ms, "de", second);
  EXPECT_EQ(ms->nb_languages, 3u);
  EXPECT_EQ(ms->lang_ids[2], 0);
  EXPECT_EQ(ms->primary_spellers[2], nullptr);
  EXPECT_EQ(get_speller_multi_speller(ms, kGerman, 1), second);
  // English was loaded under its id but is not a key: nothing.
  EXPECT_EQ(get_speller_multi_speller(ms, kEnglish, 1), nullptr);
  EXPECT_EQ(get_speller_multi_speller(ms, kEnglish, 0), nullptr);
}

TEST_F(MultiSpellerWithSpellers, ReferencesFollowTheHolders) {
  build();
  const uint32_t before = second->ref_count;
  add_key_speller_multi_speller(ms, "de", second);
  EXPECT_EQ(second->ref_count, before + 1);
  rm_multi_speller(ms, 0);
  ms = nullptr;
  EXPECT_EQ(second->ref_count, before - 1);
  EXPECT_EQ(get_tokenizer_multi_speller(nullptr), nullptr);
}

// ---------------------------------------------------------------------------

struct ProperCase {
  const char *word;
  const char *suggestion;
  int32_t answer;
};

TEST(ProperNoSuggest, CapitalisedWordAgainstItsSuggestion) {
  const ProperCase cases[] = {
      {"Paris", "paris", 0}, {"Paris", "parks", 1}, {"paris", "parks", 0},
      {"Paris", "Paris", 1}, {"\xc9te", "\xe9te", 0}, {"", "", 0},
  };
  for (const ProperCase &c : cases)
    EXPECT_EQ(proper_no_suggest(c.word, c.suggestion), c.answer) << c.word << " " << c.suggestion;
}

}  // namespace
