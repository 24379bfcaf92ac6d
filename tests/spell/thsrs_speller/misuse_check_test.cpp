// The misuse check: a word with confusable alternatives is reported only
// when its own context is unknown and an alternative's context, covering
// the word, is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/p_engine.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "thsrs_fixture.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

using thsrs_test::Misuse;

struct MisuseCase {
  const char *name;
  const char *thesaurus;  // "key TAB alternatives" lines
  const char *contexts;   // classifier lines
  const char *sentence;
  int32_t found;
  int32_t first;
  int32_t last;
  const char *phrase;
};

const MisuseCase kCases[] = {
    {"AlternativeInAKnownContext", "peace\tpiece\n", "piece/of/cake\n", "a peace of cake", 1, 1, 3,
     "piece of cake"},
    {"OwnContextKnownToo", "peace\tpiece\n", "piece/of/cake\npeace/of/cake\n", "a peace of cake",
     0, 0, 0, ""},
    {"NoWordHasAlternatives", "peace\tpiece\n", "piece/of/cake\n", "a slice of cake", 0, 0, 0, ""},
    {"SecondAlternativeFits", "there\tthey're,their\n", "their/house\n", "at there house", 1, 1, 2,
     "their house"},
    {"MatchWhollyLeftOfTheWordIgnored", "peace\tpiece\n", "of/cake\n", "of cake peace", 0, 0, 0,
     ""},
    {"MatchWhollyRightOfTheWordIgnored", "peace\tpiece\n", "of/cake\n", "peace of cake", 0, 0, 0,
     ""},
    {"UpperCaseWordsLowered", "Peace\tpiece\n", "piece/of/cake\n", "A Peace OF CAKE", 1, 1, 3,
     "piece of cake"},
    // The context of word 7 starts at word 2: a pattern from word 2 is seen,
    // one from word 1 is not.
    {"ContextStartsFiveWordsBack", "x\ty\n", "c/d/e/f/g/y\n", "a b c d e f g x", 1, 2, 7,
     "c d e f g y"},
    {"WordsBeyondFiveBackUnseen", "x\ty\n", "b/c/d/e/f/g/y\n", "a b c d e f g x", 0, 0, 0, ""},
    {"ContextOfAnEarlyWordStartsAtZero", "x\ty\n", "a/b/c/y/d\n", "a b c x d e f g h", 1, 0, 4,
     "a b c y d"},
    {"WordsBeyondFiveAheadUnseen", "x\ty\n", "y/a/b/c/d/e/f\n", "x a b c d e f", 0, 0, 0, ""},
    {"FirstMisusedWordEndsTheCheck", "peace\tpiece\nthere\ttheir\n", "piece/of/cake\ntheir/house\n",
     "a peace of cake and then at there house", 1, 1, 3, "piece of cake"},
    // Any known context around the word, however far from it, clears it.
    {"KnownContextAwayFromTheWordClearsIt", "peace\tpiece\n", "piece/of/cake\ntheir/house\n",
     "their house a peace of cake", 0, 0, 0, ""},
};

class MisuseCheck : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(MisuseCheck, SpanAndPhrase) {
  const MisuseCase &c = GetParam();
  Misuse m(quv_test::scratch_dir("thsrs_"), c.thesaurus, c.contexts);
  ASSERT_NE(m.sp, nullptr);
  const Misuse::Answer a = m.check(c.sentence);
  EXPECT_EQ(a.found, c.found);
  if (c.found) {
    EXPECT_EQ(a.first, c.first);
    EXPECT_EQ(a.last, c.last);
    EXPECT_EQ(a.phrase, c.phrase);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MisuseCheck, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// User lines added after loading change the answer.
struct UserCase {
  const char *name;
  const char *thesaurus;
  const char *contexts;
  bool user_thesaurus;  // else user contexts
  const char *user_lines;
  int32_t before;
  int32_t after;
};

const UserCase kUserCases[] = {
    {"UserContextKnowsThePhraseAsWritten", "peace\tpiece\n", "piece/of/cake\n", false,
     "peace/of/cake,1\n", 1, 0},
    {"UserContextServesWhenTheMainOnesFindNothing", "peace\tpiece\n", "other/words\n", false,
     "piece/of/cake,1\n", 0, 1},
    {"UserThesaurusLineAddsAnAlternative", "other\tword\n", "piece/of/cake\n", true,
     "peace,piece\n", 0, 1},
};

class MisuseCheckUserLines : public ::testing::TestWithParam<UserCase> {};

TEST_P(MisuseCheckUserLines, ChangeTheAnswer) {
  const UserCase &c = GetParam();
  const auto dir = quv_test::scratch_dir("thsrs_");
  Misuse m(dir, c.thesaurus, c.contexts);
  ASSERT_EQ(m.check("a peace of cake").found, c.before);
  const std::string user = thsrs_test::write_file(dir, "user.txt", c.user_lines);
  ASSERT_EQ(c.user_thesaurus ? add_user_thsrs_thsrs_speller(m.sp, user.c_str())
                             : add_user_context_thsrs_speller(m.sp, user.c_str()),
            1);
  const Misuse::Answer a = m.check("a peace of cake");
  EXPECT_EQ(a.found, c.after);
  if (c.after) {
    EXPECT_EQ(a.phrase, "piece of cake");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MisuseCheckUserLines, ::testing::ValuesIn(kUserCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MisuseCheckPlainText, OffsetsAreTheBytesOfThePhrase) {
  Misuse m(quv_test::scratch_dir("thsrs_"), "peace\tpiece\n", "piece/of/cake\n");
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
  d_string *out = init_d_string(16);
  dl_tab *offsets = init_dl_tab(2);
  const std::string text = "It is a  peace of cake!";
  EXPECT_EQ(check_misuse_str_thsrs_speller(out, offsets, text.c_str(), tk, m.sp), 1);
  EXPECT_EQ(get_at_dl_tab(offsets, 0), 9);
  EXPECT_EQ(get_at_dl_tab(offsets, 1), 21);
  EXPECT_EQ(std::string(get_buff_d_string(out)), "piece of cake");
  EXPECT_EQ(check_misuse_str_thsrs_speller(out, offsets, "no confusion here", tk, m.sp), 0);
  free_dl_tab(offsets);
  free_d_string(out);
  rm_tokenizer_o(tk, 0);
}

TEST(MisuseCheckScratch, WithAndWithoutAPoolAlike) {
  Misuse m(quv_test::scratch_dir("thsrs_"), "peace\tpiece\n", "piece/of/cake\n");
  p_engine *pool = init_p_engine();
  for (p_engine *p : {pool, static_cast<p_engine *>(nullptr), pool}) {
    const Misuse::Answer a = m.check("a peace of cake", p);
    EXPECT_EQ(a.found, 1);
    EXPECT_EQ(a.first, 1);
    EXPECT_EQ(a.last, 3);
  }
  rm_p_engine(pool, 0);
}

TEST(MisuseCheckScratch, EmptySentenceFindsNothing) {
  Misuse m(quv_test::scratch_dir("thsrs_"), "peace\tpiece\n", "piece/of/cake\n");
  EXPECT_EQ(m.check("").found, 0);
}

}  // namespace
