// A tagging run: dictionary morphology and the shapes of unknown words,
// lexical rules (forcing, raising, units), weighted grammatical rules, the
// wrap-up's choice, the trace texts, and appending sentence results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "morphology/hntagger_switches.h"
#include "small_tagger.h"
#include "tokenize/lang_tokenizer.h"
#include "tokenize/sent_info.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/token.h"

namespace {

struct RunCase {
  const char *name;
  const char *lexical;
  const char *rules;
  const char *text;
  const char *tags;
  int disable_rules = 0;
};

std::vector<RunCase> run_cases() {
  return {
      {"UnknownCapitalisedMidSentenceIsProperNoun", "", "", "he met Zorp", "he:PRP met:VBD Zorp:PN"},
      {"SentenceStartLooksUpLowerFormFirst", "", "", "Dog barks", "Dog:NN barks:VBZ"},
      {"SentenceStartUnknownEverywhereIsProperNounByShape", "", "", "Zorp barks",
       "Zorp:PN barks:VBZ"},
      // The same capitalised word again in one run, where the engine
      // already holds the answer for the other place.
      {"CapitalisedWordAtTheStartThenInside", "", "", "Dog barks . the Dog",
       "Dog:NN barks:VBZ .:sep the:DT Dog:PN"},
      {"CapitalisedWordInsideThenAtTheStart", "", "", "the Dog . Dog barks",
       "the:DT Dog:PN .:sep Dog:NN barks:VBZ"},
      {"HyphenatedUnknownTakesItsLastPart", "", "", "the super-dog", "the:DT super-dog:NN"},
      {"WordEndingInDashIsNotCut", "", "", "the dog-", "the:DT dog-:inc"},
      {"QuestionMarkIsSeparatorDecimalIsNumberLowerIsInc", "", "", "zorp 3.14 ?",
       "zorp:inc 3.14:digit ?:sep"},
      {"AllWeightsZeroKeepTheFirstTag", "", "", "the dogs", "the:DT dogs:NNS"},
      {"LexicalRuleRaisesAWeight", "dogs,VBZ:7\n", "", "dogs", "dogs:VBZ"},
      {"LexicalForcingRuleSetsBothWords", "new/york,JJ/NN:-\n", "", "new york", "new:JJ york:NN"},
      {"LexicalRuleLongerMatchThanOutputsChangesOnlyOutputWords", "the/dog,DT:-\n", "",
       "the dog", "the:DT dog:NN"},
      {"GrammaticalRuleRaisesCandidates", "", "100 :DT/:DT :VBZ/:VBZ\n", "the dogs",
       "the:DT dogs:VBZ"},
      {"GrammaticalRuleOnAWordInputRaisesTheOutput", "", "100 he/:PRP runs/:VBZ\n", "he runs",
       "he:PRP runs:VBZ"},
      {"GrammaticalRuleChangesOnlyACandidateEqualToTheOutput", "", "100 he/:PRP :VBZ/:NNS\n",
       "he runs", "he:PRP runs:VBZ"},
      {"ContextPositionRaisesItsWord", "", "100 :VB/:VB :VBZ/:VBZ\n", "dog dogs",
       "dog:VB dogs:VBZ"},
      {"StarPositionIsAContextOnly", "", "100 :VB/* :VBZ/:VBZ\n", "dog dogs", "dog:NN dogs:VBZ"},
      {"GrammaticalRuleOfWeight50000ChangesNothing", "", "50000 :DT/:DT :VBZ/:VBZ\n", "the dogs",
       "the:DT dogs:NNS"},
      {"DisabledRulesLeaveMorphologyAndLexical", "", "100 :DT/:DT :VBZ/:VBZ\n", "the dogs",
       "the:DT dogs:NNS", 1},
      {"EqualHighestWeightsFirstWins", "", "100 :DT/:DT :NN/:NN\n100 :DT/:DT :VB/:VB\n",
       "the dog", "the:DT dog:NN"},
      {"HigherRuleBeatsLower", "", "100 :DT/:DT :NN/:NN\n200 :DT/:DT :VB/:VB\n", "the dog",
       "the:DT dog:VB"},
      {"UnitWithEquivalentIsOneSymbolAndRulesResumeAfterIt", "new/york,JJ/NN:-:NNP\n",
       "100 :IN/:IN :NNP/:NNP :VBZ/:VBZ\n", "in new york runs",
       "in:IN new:JJ york:NN runs:VBZ"},
  };
}

class TaggingRun : public SmallTaggerTest, public testing::WithParamInterface<RunCase> {};

TEST_P(TaggingRun, ChoosesTheTags) {
  const RunCase &c = GetParam();
  SmallTaggerTexts t;
  t.dic += "NNP,0:NNP\n";  // a tag for the unit's equivalent
  t.lexical = c.lexical;
  t.rules = c.rules;
  start(t);
  set_disable_rules(c.disable_rules);
  std::string got = tag(c.text);
  set_disable_rules(0);
  EXPECT_EQ(got, c.tags);
}

INSTANTIATE_TEST_SUITE_P(Cases, TaggingRun, testing::ValuesIn(run_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

class TaggingDetails : public SmallTaggerTest {};

TEST_F(TaggingDetails, UrlKeepsItsForcedWeightAgainstALowerRule) {
  SmallTaggerTexts t;
  t.dic += "x,0:NN\n";
  t.rules = "100 :DT/:DT :url/:NN\n";
  start(t);
  EXPECT_EQ(tag("the http://a.b/c"), "the:DT http://a.b/c:url");
}

// An engine outlives the taggers it runs: each later tagger, made where
// the one before was freed and of its shape, gets its own dictionary
// answers and its own rules, not the kept ones of the tagger before.
TEST_F(TaggingDetails, AKeptEngineAnswersEachLaterTaggerOfTheSameShapeByItsOwnTables) {
  struct Case {
    const char *met, *rule, *expected;
  };
  const Case cases[] = {
      {"met,0:VBD\n", "100 :DT/:DT :NNS/:NNS\n", "the:DT dogs:NNS met:VBD"},
      {"met,0:NN\n", "100 :DT/:DT :VBZ/:VBZ\n", "the:DT dogs:VBZ met:NN"},
      {"met,0:VBD\n", "100 :DT/:DT :NNS/:NNS\n", "the:DT dogs:NNS met:VBD"},
  };
  engine = init_hntagger_engine();
  for (const Case &c : cases) {
    SmallTaggerTexts t;
    const size_t at = t.dic.find("met,0:VBD\n");
    t.dic.replace(at, std::string("met,0:VBD\n").size(), c.met);
    t.rules = c.rule;
    tagger = make(t);
    ASSERT_NE(tagger, nullptr);
    result = init_hntagger_result(tagger);
    EXPECT_EQ(tag("the dogs met"), c.expected) << c.met << c.rule;
    rm_hntagger_result(result, 0);
    rm_hntagger(tagger, 0);
    result = nullptr;
    tagger = nullptr;
  }
}

// Three words that fall in one set of the engine's memo of dictionary
// answers (two slots a set) keep their own answers however often they
// take each other's slots.
TEST_F(TaggingDetails, WordsSharingAMemoSetKeepTheirOwnAnswers) {
  SmallTaggerTexts t;
  t.dic += "eia,0:NN\njwt,0:VB\nrty,0:JJ\n";
  start(t);
  EXPECT_EQ(tag("he eia jwt rty eia rty jwt jwt eia"),
            "he:PRP eia:NN jwt:VB rty:JJ eia:NN rty:JJ jwt:VB jwt:VB eia:NN");
}

// One engine runs two taggers whose dictionaries differ only in a word's
// root: each run gives its own tagger's root, not one the engine kept from
// the other's.
TEST_F(TaggingDetails, AnEngineGivesEachTaggerItsOwnRoots) {
  SmallTaggerTexts other;
  const std::string from = "dogs,1:NNS,1:VBZ\n";
  other.dic.replace(other.dic.find(from), from.size(), "dogs,2:NNS,2:VBZ\n");
  start(SmallTaggerTexts{});
  hntagger *second = make(other);
  ASSERT_NE(second, nullptr);
  hntagger_result *second_result = init_hntagger_result(second);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(tag_string_hntagger(result, "the dogs", tagger, engine, nullptr, nullptr), 2u);
    EXPECT_STREQ(get_root_hntagger_result(result, 1), "dog") << round;
    ASSERT_EQ(tag_string_hntagger(second_result, "the dogs", second, engine, nullptr, nullptr), 2u);
    EXPECT_STREQ(get_root_hntagger_result(second_result, 1), "do") << round;
  }
  rm_hntagger_result(second_result, 0);
  rm_hntagger(second, 0);
}

TEST_F(TaggingDetails, RootsOffsetsAndTheResultDisplay) {
  start(SmallTaggerTexts{});
  ASSERT_EQ(tag_string_hntagger(result, "the dogs bark", tagger, engine, nullptr, nullptr), 3u);
  EXPECT_STREQ(get_root_hntagger_result(result, 1), "dog");
  EXPECT_EQ(get_start_hntagger_result(result, 1), 4);
  EXPECT_EQ(get_end_hntagger_result(result, 1), 7);
  EXPECT_EQ(get_word_hntagger_result(result, 3), nullptr);
  EXPECT_EQ(get_tagname_hntagger_result(result, 3), nullptr);
  EXPECT_EQ(get_start_hntagger_result(result, 3), 0);
  testing::internal::CaptureStdout();
  display_hntagger_result_std(result);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[0(0-2)] the:DT (ROOT=the)\n[1(4-7)] dogs:NNS (ROOT=dog)\n"
            "[2(9-12)] bark:VB (ROOT=bark)\n");
}

// A UTF-8 tagger without a case semantic lower-cases ASCII only: a
// lower-case word with an accented first letter is not taken for a
// capitalised one.
TEST_F(TaggingDetails, Utf8WordsKeepTheirLettersWhenLowerCased) {
  SmallTaggerTexts t;
  t.tokens = "[A-Za-z\\x80-\\xf4]+,2\n[ ]+,1\n";
  t.dic += "\xc3\xa9t\xc3\xa9,0:NN\n";
  start(t);
  tagger->internal_encoding = 85;
  EXPECT_EQ(tag("he \xc3\xa9t\xc3\xa9 \xc3\xa9" "cole"),
            "he:PRP \xc3\xa9t\xc3\xa9:NN \xc3\xa9" "cole:inc");
}

// A UTF-8 text tagged in its ISO-8859-1 form: offsets and words come back
// in UTF-8.
TEST_F(TaggingDetails, Utf8RunGivesOffsetsAndWordsInUtf8) {
  SmallTaggerTexts t;
  t.tokens = "[A-Za-z\\x80-\\xff]+,2\n[ ]+,1\n";
  t.dic += "caf\xe9,0:NN\n";
  start(t);
  const char *text = "le caf\xc3\xa9 au lait";
  ASSERT_EQ(tag_string_with_encoding_hntagger(result, text, tagger, engine, nullptr, nullptr, nullptr), 4u);
  const int32_t starts[] = {0, 3, 9, 12}, ends[] = {1, 7, 10, 15};
  for (uint32_t w = 0; w < 4; ++w) {
    EXPECT_EQ(get_start_hntagger_result(result, w), starts[w]) << w;
    EXPECT_EQ(get_end_hntagger_result(result, w), ends[w]) << w;
  }
  EXPECT_STREQ(get_word_hntagger_result(result, 1), "caf\xc3\xa9");
  EXPECT_STREQ(get_tagname_hntagger_result(result, 1), "NN");
  EXPECT_STREQ(get_buff_d_string(result->text), text);
}

TEST_F(TaggingDetails, TextWithoutTokensGivesNoWords) {
  start(SmallTaggerTexts{});
  EXPECT_EQ(tag_string_hntagger(result, "   ", tagger, engine, nullptr, nullptr), 0u);
  EXPECT_EQ(tag_string_hntagger(result, "", tagger, engine, nullptr, nullptr), 0u);
}

TEST_F(TaggingDetails, TraceTextsComeInStageOrder) {
  SmallTaggerTexts t;
  t.lexical = "dogs,VBZ:7\n";
  t.rules = "100 :DT/:DT :VBZ/:VBZ\n";
  start(t);
  set_trace_hntagger(1);
  testing::internal::CaptureStdout();
  tag_string_hntagger(result, "the dogs", tagger, engine, nullptr, nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  set_trace_hntagger(0);
  std::vector<std::string> order = {"AFTER MORPHO:\n",
                                    "CURRENT INTERNAL: 2 words\n[0(0-2)] the:  (:DT,0)\n[1(4-7)] dogs:  (:NNS,0) (:VBZ,0)\n",
                                    "END OF INTERNAL\n\n",
                                    "APPLIED LEXICAL RULES:\n<1-1>:\nLEXICAL RULE 0. WEIGHT=7. LEN=1\n"
                                    "-- NO EQUIVALENT TAG --\nOUTPUTS: /:VBZ\nEND OF APPLIED LEXICAL RULE\n",
                                    "AFTER LEXICAL:\n",
                                    "TRACE: match rule 0\nRULE 0 weight=100 len=2\nOUTPUT: :DT/:DT :VBZ/:VBZ \n",
                                    "INPUT:the(0)dogs(1)\nEND OF RULE MATCH\n\n",
                                    "AFTER GRAMMATICAL RULES:\n"};
  size_t at = 0;
  for (const std::string &piece : order) {
    size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << out;
    at = found + piece.size();
  }
}

TEST_F(TaggingDetails, SingleWordLookupListsRootsAndInternalTags) {
  start(SmallTaggerTexts{});
  d_string *out = init_d_string(64);
  EXPECT_EQ(lookup_single_word_hntagger(out, "dogs", tagger, result, engine, nullptr), 1);
  EXPECT_STREQ(get_buff_d_string(out), "dog:NNS,dog:VBZ,");
  EXPECT_EQ(lookup_single_word_hntagger(out, "zorp", tagger, result, engine, nullptr), 0);
  free_d_string(out);
}

TEST_F(TaggingDetails, AppendingAtOffset100AsSentence2) {
  start(SmallTaggerTexts{});
  hntagger_result *target = init_hntagger_result(tagger);
  tag_string_hntagger(result, "he met", tagger, engine, nullptr, nullptr);
  append_hntagger_results_with_offset(target, result, 0, 1);
  ASSERT_EQ(tag_string_hntagger(result, "the dog barks", tagger, engine, nullptr, nullptr), 3u);
  EXPECT_EQ(append_hntagger_results_with_offset(target, result, 100, 2), 5u);
  const int32_t starts[] = {100, 104, 108}, ends[] = {102, 106, 112};
  for (uint32_t w = 0; w < 3; ++w) {
    EXPECT_EQ(get_start_hntagger_result(target, w + 2), starts[w]);
    EXPECT_EQ(get_end_hntagger_result(target, w + 2), ends[w]);
    token *t = si_token(target->words, w + 2);
    EXPECT_EQ(t->sent_id, 2);
    EXPECT_EQ(t->start, starts[w]);
    EXPECT_EQ(t->word_start, static_cast<int32_t>(w + 2));
    EXPECT_EQ(t->word_end, static_cast<int32_t>(w + 3));
  }
  EXPECT_STREQ(get_tagname_hntagger_result(target, 4), "VBZ");
  rm_hntagger_result(target, 0);
}

// Rules whose first or second words are many (so that the rule automaton
// has states of many transitions: 78 with three first letters, 26 with
// one) apply for each of those words, first, middle and last, and for no
// other.
struct ManyRulesCase {
  const char *name;
  const char *text;
  const char *tags;
  const char *firsts = "xyz";  // the first letters of the many words
};

class ManyRules : public SmallTaggerTest, public testing::WithParamInterface<ManyRulesCase> {};

TEST_P(ManyRules, ApplyForEachOfTheirWords) {
  SmallTaggerTexts t;
  for (const char *first = GetParam().firsts; *first != 0; ++first)
    for (char c = 'a'; c <= 'z'; ++c) {
      const std::string word = std::string(1, *first) + c;
      t.rules += "100 " + word + "/* dogs/:VBZ\n";
      t.rules += "100 the/* " + word + "/* bark/:NN\n";
    }
  start(t);
  EXPECT_EQ(tag(GetParam().text), GetParam().tags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManyRules,
    testing::Values(ManyRulesCase{"FirstWordOfTheFirst", "xa dogs", "xa:inc dogs:VBZ"},
                    ManyRulesCase{"MiddleWordOfTheFirst", "ym dogs", "ym:inc dogs:VBZ"},
                    ManyRulesCase{"LastWordOfTheFirst", "zz dogs", "zz:inc dogs:VBZ"},
                    ManyRulesCase{"OtherWordBeforeTheFirst", "qq dogs", "qq:inc dogs:NNS"},
                    ManyRulesCase{"FirstWordOfTheSecond", "the xa bark", "the:DT xa:inc bark:NN"},
                    ManyRulesCase{"LastWordOfTheSecond", "the zz bark", "the:DT zz:inc bark:NN"},
                    ManyRulesCase{"OtherWordInTheSecond", "the qq bark", "the:DT qq:inc bark:VB"},
                    ManyRulesCase{"SecondsWordsAloneAreNoRule", "xa bark", "xa:inc bark:VB"},
                    ManyRulesCase{"FirstOfFewerWords", "xa dogs", "xa:inc dogs:VBZ", "x"},
                    ManyRulesCase{"LastOfFewerWords", "xz dogs", "xz:inc dogs:VBZ", "x"},
                    ManyRulesCase{"OtherThanFewerWords", "ya dogs", "ya:inc dogs:NNS", "x"},
                    ManyRulesCase{"MiddleOfFewerSecondWords", "the xm bark", "the:DT xm:inc bark:NN", "x"},
                    ManyRulesCase{"OtherThanFewerSecondWords", "the ym bark", "the:DT ym:inc bark:VB", "x"}),
    [](const auto &info) { return std::string(info.param.name); });

// A run sentence by sentence: every word keeps its text, tag, root and
// byte span in the whole text, and its token record the span, its word
// number and its sentence's number, also when the result and engine ran a
// longer text before (records and names of that run are reused).
struct SentenceRunCase {
  const char *name;
  const char *before;  // tagged first with the same result and engine, or null
  const char *text;
  const char *words;   // per word: word:TAG=root start-end #sentence
};

class SentenceRuns : public SmallTaggerTest, public testing::WithParamInterface<SentenceRunCase> {};

TEST_P(SentenceRuns, GiveEachWordItsPlaceInTheWholeText) {
  const SentenceRunCase &c = GetParam();
  start(SmallTaggerTexts{});
  // Sentences end at a full stop (the tagger's own tokens mark no ends).
  sentence_tkzo *stk = build_sentence_tkzo(lang_tokenizer_to_tokenizer_o(create_lang_tokenizer(2)));
  ASSERT_NE(stk, nullptr);
  if (c.before != nullptr) tag_string_hntagger(result, c.before, tagger, engine, nullptr, stk);
  const uint32_t n = tag_string_hntagger(result, c.text, tagger, engine, nullptr, stk);
  std::string out;
  for (uint32_t w = 0; w < n; ++w) {
    const token *t = si_token(result->words, w);
    out += std::string(w > 0 ? " " : "") + get_word_hntagger_result(result, w) + ":" +
           get_tagname_hntagger_result(result, w) + "=" + get_root_hntagger_result(result, w) + " " +
           std::to_string(get_start_hntagger_result(result, w)) + "-" +
           std::to_string(get_end_hntagger_result(result, w)) + " #" + std::to_string(t->sent_id);
    EXPECT_EQ(t->start, get_start_hntagger_result(result, w)) << w;
    EXPECT_EQ(t->end, get_end_hntagger_result(result, w)) << w;
    EXPECT_EQ(t->word_start, static_cast<int32_t>(w));
    EXPECT_EQ(t->word_end, static_cast<int32_t>(w) + 1);
  }
  EXPECT_EQ(out, c.words);
  EXPECT_EQ(nb_words_sent_info(result->words), n);
  rm_sentence_tkzo(stk, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SentenceRuns,
    testing::Values(
        SentenceRunCase{"ThreeSentences", nullptr, "the dogs bark. he met a dog. Zorp runs.",
                        "the:DT=the 0-2 #0 dogs:NNS=dog 4-7 #0 bark:VB=bark 9-12 #0 .:sep=. 13-13 #0 "
                        "he:PRP=he 15-16 #1 met:VBD=met 18-20 #1 a:DT=a 22-22 #1 dog:NN=dog 24-26 #1 "
                        ".:sep=. 27-27 #1 Zorp:PN=Zorp 29-32 #2 runs:VBZ=run 34-37 #2 .:sep=. 38-38 #2"},
        SentenceRunCase{"AfterALongerText", "the dogs bark fast. he met a dog. the dog runs.",
                        "he met. dogs runs.",
                        "he:PRP=he 0-1 #0 met:VBD=met 3-5 #0 .:sep=. 6-6 #0 dogs:NNS=dog 8-11 #1 "
                        "runs:VBZ=run 13-16 #1 .:sep=. 17-17 #1"}),
    [](const auto &info) { return std::string(info.param.name); });

// Tag names are read for each run: a tag mapping added between two runs of
// one result and engine names the second run's tags.
TEST_F(TaggingDetails, ARunNamesItsTagsByTheTaggersMappingAtTheTime) {
  start(SmallTaggerTexts{});
  EXPECT_EQ(tag("the dogs"), "the:DT dogs:NNS");
  d_string *a = init_d_string(16), *b = init_d_string(16);
  add_tagmap_hntagger_dic(tagger->dic, "NNS", "PLURAL", a, b);
  free_d_string(a);
  free_d_string(b);
  EXPECT_EQ(tag("the dogs"), "the:DT dogs:PLURAL");
}

// Compound lists added to the tagger's automaton tokenizer: the words of a
// listed compound come as one word carrying the list's tag, whatever the
// dictionary says of each word.
struct CompoundCase {
  const char *name;
  const char *list;
  const char *text;
  const char *tags;
};

class CompoundLists : public SmallTaggerTest, public testing::WithParamInterface<CompoundCase> {};

TEST_P(CompoundLists, JoinListedWordsIntoOneTaggedWord) {
  const CompoundCase &c = GetParam();
  start(SmallTaggerTexts{});
  ASSERT_EQ(add_compounds_to_hntagger(tagger, write("compounds.txt", c.list).c_str()), 1);
  EXPECT_EQ(tag(c.text), c.tags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompoundLists,
    testing::Values(
        CompoundCase{"TwoWordsTakeTheListedTag", "new york:0::NN\n", "in new york runs",
                     "in:IN new york:NN runs:VBZ"},
        CompoundCase{"ThreeWords", "the dog barks:0::NN\n", "he met the dog barks",
                     "he:PRP met:VBD the dog barks:NN"},
        CompoundCase{"LongestListedCompoundWins", "the dog:0::NN\nthe dog barks:0::VB\n",
                     "the dog barks", "the dog barks:VB"},
        CompoundCase{"PartOfACompoundAloneIsLookedUp", "new york:0::NN\n", "new dogs",
                     "new:JJ dogs:NNS"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TaggingDetails, CompoundsNeedAnAutomatonTokenizerAndAReadableList) {
  start(SmallTaggerTexts{});
  EXPECT_EQ(add_compounds_to_hntagger(tagger, (dir / "absent.txt").c_str()), 0);
  EXPECT_EQ(tag("new york"), "new:JJ york:NN");
  tokenizer_o *kept = tagger->tokenizer;
  tagger->tokenizer = nullptr;
  EXPECT_EQ(add_compounds_to_hntagger(tagger, write("compounds.txt", "new york:0::NN\n").c_str()), 0);
  tagger->tokenizer = kept;
}

}  // namespace
