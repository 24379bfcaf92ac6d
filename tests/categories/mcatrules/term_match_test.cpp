// Matching a field's text with its term matcher: the two word texts and
// their folding, the spans each sub-matcher reports, their order, and a
// text that cannot be matched.
#include "categories/mcatrules/term_match.h"

#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"
#include "support/test_names.h"

namespace {

// Words of letters, digits, '/' and every byte of a UTF-8 sequence.
tokenizer_o *utf8_word_tokenizer() {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9/\x80-\xFF]"));
}

class TermMatch : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    enter_build_folder(dir);
    fs::current_path(old);
    tk = utf8_word_tokenizer();
    add_count_tokenizer_o(tk);
    init_mcat();
    engine = init_mcat_engine();
  }
  void TearDown() override {
    if (matcher) rm_mcat_matcher(matcher, 0);
    rm_mcat_engine(engine, 0);
    free_mcat();
    tk->rm(tk, 0);
    for (dl_tab *t : {starts, pool, words, offsets}) free_dl_tab(t);
    free_d_string(strings);
    ScratchTest::TearDown();
  }
  void build(const std::string &terms) {
    uint32_t count = 0, pool_size = 0;
    int32_t exist = 0, absent = 0, concept_entries = 0;
    matcher = build_mcat_matcher(file("terms", terms).c_str(), &count, starts, &pool_size, pool,
                                 &exist, &absent, &concept_entries, nullptr, 0, tk, nullptr,
                                 nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(matcher, nullptr);
  }
  // A matcher with the tokenizer alone, for the word texts.
  void bare() {
    matcher = init_mcat_matcher();
    matcher->tokenizer = tk;
    add_count_tokenizer_o(tk);
  }
  int32_t match(const char *text, const case_mapping *cm = nullptr,
                const uni_punc_mapping *pm = nullptr, int32_t skip_concepts = 0) {
    return match_string_mcat_matcher(words, offsets, strings, &last_word, text, nullptr, 0, 0, 1,
                                     matcher, engine, cm, 0, nullptr, pm, &counted, nullptr,
                                     skip_concepts);
  }
  std::string cased() const { return engine->term_scratch->cased->buffer; }
  std::string lowered() const { return engine->term_scratch->lowered->buffer; }
  std::vector<int32_t> pairs(const dl_tab *t, int32_t n) const {
    return std::vector<int32_t>(t->cells, t->cells + 2 * n);
  }
  std::vector<std::string> action_sets(int32_t n) const {
    std::vector<std::string> out;
    uint64_t at = 0;
    for (int32_t k = 0; k < n; ++k) {
      out.emplace_back(strings->buffer + at);
      at += out.back().size() + 1;
    }
    return out;
  }

  fs::path old = fs::current_path();
  tokenizer_o *tk = nullptr;
  mcat_engine *engine = nullptr;
  mcat_matcher *matcher = nullptr;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  dl_tab *words = init_dl_tab(4), *offsets = init_dl_tab(4);
  d_string *strings = init_d_string(16);
  uint32_t last_word = 0;
  int32_t counted = 0;
};

struct FoldCase {
  std::string name;
  std::string text;
  std::string cased;
  std::string lowered;
  uint32_t words;
  bool punctuation;  // U+2019 maps to an apostrophe
  bool case_mapping; // U+0100 lowercases to U+0101
};

class WordTexts : public TermMatch, public testing::WithParamInterface<FoldCase> {};

TEST_P(WordTexts, CasedAndLoweredTexts) {
  const FoldCase &c = GetParam();
  bare();
  uni_punc_mapping punc{0, 1, init_dl_tab(0x2020)};
  for (uint32_t i = 0; i < 0x2020; ++i) set_at_dl_tab(punc.table, i, i == 0x2019 ? '\'' : 0);
  case_mapping cm{0, 1, init_dl_tab(0x200), init_dl_tab(0x200)};
  for (uint32_t i = 0; i < 0x200; ++i) {
    set_at_dl_tab(cm.lower, i, i == 0x100 ? 0x101 : 0);
    set_at_dl_tab(cm.upper, i, 0);
  }
  match(c.text.c_str(), c.case_mapping ? &cm : nullptr, c.punctuation ? &punc : nullptr);
  EXPECT_EQ(cased(), c.cased);
  EXPECT_EQ(lowered(), c.lowered);
  EXPECT_EQ(last_word, c.words);
  for (dl_tab *t : {punc.table, cm.lower, cm.upper}) free_dl_tab(t);
}

INSTANTIATE_TEST_SUITE_P(
    Folding, WordTexts,
    testing::Values(
        FoldCase{"two_words", "Red fox", "/!!/Red/fox/!!/", "/!!/red/fox/!!/", 2, false, false},
        FoldCase{"slash_inside_a_token", "a/b", "/!!/a sb/!!/", "/!!/a sb/!!/", 1, false, false},
        FoldCase{"latin_capitals_without_mapping", "\xC3\x89" "COLE", "/!!/\xC3\x89" "COLE/!!/",
                 "/!!/\xC3\xA9" "cole/!!/", 1, false, false},
        FoldCase{"latin_small_letters_kept", "\xC3\xA9t\xC3\xA9", "/!!/\xC3\xA9t\xC3\xA9/!!/",
                 "/!!/\xC3\xA9t\xC3\xA9/!!/", 1, false, false},
        FoldCase{"cyrillic_without_mapping", "\xD0\xA0\xD0\xAF\xD0\x94",
                 "/!!/\xD0\xA0\xD0\xAF\xD0\x94/!!/", "/!!/\xD1\x80\xD1\x8F\xD0\xB4/!!/", 1, false,
                 false},
        FoldCase{"apostrophe_splits_by_punctuation", "l\xE2\x80\x99homme", "/!!/l/homme/!!/",
                 "/!!/l/homme/!!/", 2, true, false},
        FoldCase{"apostrophe_kept_without_punctuation", "l\xE2\x80\x99homme",
                 "/!!/l\xE2\x80\x99homme/!!/", "/!!/l\xE2\x80\x99homme/!!/", 1, false, false},
        FoldCase{"case_mapping_lowers_L_only", "\xC4\x80" "B", "/!!/\xC4\x80" "B/!!/",
                 "/!!/\xC4\x81" "b/!!/", 1, false, true},
        FoldCase{"no_tokens", "  ", "/!!/!!/", "/!!/!!/", 0, false, false}),
    quv_test::named_by<&FoldCase::name>);

TEST_F(TermMatch, PlainTermSpansWordsAndBytes) {
  build("red fox,0\n");
  ASSERT_EQ(match("Red fox"), 1);
  EXPECT_EQ(lowered(), "/!!/red/fox/!!/");
  EXPECT_EQ(pairs(words, 1), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(pairs(offsets, 1), (std::vector<int32_t>{0, 6}));
  EXPECT_EQ(action_sets(1), (std::vector<std::string>{"0"}));
}

TEST_F(TermMatch, LaterWordsReportTheirOwnIndexAndBytes) {
  build("fox,0\n");
  ASSERT_EQ(match("the quick fox jumps"), 1);
  EXPECT_EQ(pairs(words, 1), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(pairs(offsets, 1), (std::vector<int32_t>{10, 12}));
  EXPECT_EQ(last_word, 4u);
}

TEST_F(TermMatch, SecondSubMatcherFollowsTheFirst) {
  build("KXNUMGT5,0\napple,1\n");
  ASSERT_EQ(match("7 red apple"), 2);
  // The plain-term classifier runs before the numeric matcher.
  EXPECT_EQ(pairs(words, 2), (std::vector<int32_t>{2, 2, 0, 0}));
  EXPECT_EQ(offsets->cells[0], 6);
  EXPECT_EQ(offsets->cells[1], 10);
  EXPECT_EQ(offsets->cells[2], 0);
  const auto sets = action_sets(2);
  EXPECT_NE(sets[0], sets[1]);
}

TEST_F(TermMatch, EveryKindOfTermMatchesInClassOrder) {
  build("fox,0\nFox_C,1\nfo*,2\nF?x_C,3\nred Fox_L,4\n");
  ASSERT_EQ(match("red Fox"), 5);
  // Plain, case-sensitive plain, wildcard, case-sensitive question mark,
  // then the literal over the text itself.
  EXPECT_EQ(pairs(words, 5), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(pairs(offsets, 5), (std::vector<int32_t>{4, 6, 4, 6, 4, 6, 4, 6, 0, 6}));
  const auto sets = action_sets(5);
  for (size_t k = 1; k < sets.size(); ++k) EXPECT_LT(std::stoi(sets[k - 1]), std::stoi(sets[k]));
}

TEST_F(TermMatch, NumericMatchReportsWordZero) {
  build("KXNUMLT100,0\n");
  ASSERT_EQ(match("42 units"), 1);
  EXPECT_EQ(pairs(words, 1), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(pairs(offsets, 1), (std::vector<int32_t>{0, 1}));
}

TEST_F(TermMatch, SkippedConceptsLeaveNothing) {
  build("[CITY],0\n");
  EXPECT_EQ(match("Paris", nullptr, nullptr, 1), 0);
}

TEST_F(TermMatch, OutputsAreOverwrittenByTheNextCall) {
  build("fox,0\n");
  ASSERT_EQ(match("fox fox"), 2);
  ASSERT_EQ(match("a fox"), 1);
  EXPECT_EQ(pairs(words, 1), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(strings->length, 2u);
}

TEST_F(TermMatch, NoTokenizerReportsAndMatchesNothing) {
  RecordingHooks hooks;
  d_string_add_char_pos(strings, 'x', 0);
  EXPECT_EQ(match_string_mcat_matcher(words, offsets, strings, &last_word, "fox", nullptr, 0, 0,
                                      1, nullptr, engine, nullptr, 0, nullptr, nullptr, &counted,
                                      nullptr, 0),
            0);
  EXPECT_TRUE(hooks.saw("NO Tokenizer found \n"));
  EXPECT_EQ(strings->length, 0u);
  EXPECT_EQ(last_word, 0u);
}

}  // namespace
