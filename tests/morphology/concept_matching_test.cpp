// Concept matching over tagged texts: which matches are kept when they
// share a start or overlap, lexical concepts as one item, texts without
// words, and matching after a sentence-by-sentence run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "small_tagger.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/lang_tokenizer.h"
#include "tokenize/sentence_tkzo.h"

namespace {

struct ConceptCase {
  const char *name;
  const char *lexical;
  const char *patterns;
  const char *text;
  std::vector<std::string> matches;
};

std::vector<ConceptCase> concept_cases() {
  return {
      {"SingleMatch", "", ":DT/:NN,1\n", "he met the dog", {"the dog"}},
      {"SameStartKeepsTheOneRecordedLast", "", ":DT/:JJ,1\n:DT/:JJ/:NN,2\n",
       "the new dog barks", {"the new dog"}},
      {"OverlapEarlierStartWins", "", ":DT/:JJ/:NN,1\n:JJ/:NN/:VBZ,2\n", "the new dog barks",
       {"the new dog"}},
      {"MatchesOneAfterAnother", "", ":DT/:NN,1\n", "the dog met a dog", {"the dog", "a dog"}},
      {"WordCodesAreItems", "", "he/:VBD,1\n", "he met the dog", {"he met"}},
      {"LexicalConceptIsOneItemFromItsFirstWord", "new/york,;CITY\n", ":IN/_CITY,1\n",
       "he met in new york", {"in new york"}},
      {"NoMatch", "", ":DT/:NN,1\n", "he met", {}},
      {"NoWords", "", ":DT/:NN,1\n", "  ", {}},
  };
}

class ConceptMatching : public SmallTaggerTest, public testing::WithParamInterface<ConceptCase> {
 protected:
  std::vector<std::string> strings() {
    std::vector<std::string> out;
    d_string *s = init_d_string(32);
    for (uint32_t m = 0; m < result->nb_concepts; ++m) {
      get_concept_string_hntagger_result(s, m, result);
      out.push_back(get_buff_d_string(s));
    }
    free_d_string(s);
    return out;
  }
};

TEST_P(ConceptMatching, KeepsTheSelectedMatches) {
  const ConceptCase &c = GetParam();
  SmallTaggerTexts t;
  t.lexical = c.lexical;
  t.concepts = c.patterns;
  start(t);
  EXPECT_EQ(match_concept_hntagger(result, c.text, tagger, engine, nullptr, nullptr),
            c.matches.size());
  EXPECT_EQ(strings(), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConceptMatching, testing::ValuesIn(concept_cases()),
                         [](const auto &info) { return std::string(info.param.name); });

class ConceptSpans : public ConceptMatching {};

TEST_F(ConceptSpans, WordAndByteSpans) {
  SmallTaggerTexts t;
  t.concepts = ":DT/:NN,1\n";
  start(t);
  ASSERT_EQ(match_concept_hntagger(result, "he met the dog", tagger, engine, nullptr, nullptr), 1u);
  int32_t a = 0, b = 0;
  get_concept_word_pos_hntagger_result(&a, &b, 0, result);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  get_concept_pos_hntagger_result(&a, &b, 0, result);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 13);
}

// After a run sentence by sentence the matcher must see every sentence's
// words and the whole text, not the last sentence's state.
TEST_F(ConceptSpans, SentenceBySentenceRunMatchesEverySentence) {
  SmallTaggerTexts t;
  t.lexical = "new/york,;CITY\n";
  t.concepts = ":DT/:NN,1\n:IN/_CITY,2\n";
  start(t);
  sentence_tkzo *stk = build_sentence_tkzo(tagger->tokenizer);
  ASSERT_NE(stk, nullptr);
  const char *text = "the dog barks. he met a dog in new york. he runs.";
  EXPECT_EQ(match_concept_hntagger(result, text, tagger, engine, nullptr, stk), 3u);
  EXPECT_EQ(strings(), (std::vector<std::string>{"the dog", "a dog", "in new york"}));
  rm_sentence_tkzo(stk, 0);
}

// String patterns run over the joined words of the whole text, every
// sentence's, after a run sentence by sentence.
TEST_F(ConceptSpans, StringPatternsSeeEverySentenceOfASentenceBySentenceRun) {
  SmallTaggerTexts t;
  t.concepts = ":DT/:NN,1\n";
  start(t);
  tagger->concepts->strings = build_dicnum_fpat(write("strings.txt", "/new/york/,3\n").c_str(), 0, 1, 0);
  ASSERT_NE(tagger->concepts->strings, nullptr);
  // Sentences end at a full stop (the tagger's own tokens mark no ends).
  sentence_tkzo *stk = build_sentence_tkzo(lang_tokenizer_to_tokenizer_o(create_lang_tokenizer(2)));
  ASSERT_NE(stk, nullptr);
  const char *text = "the dog barks. he met in new york. he runs.";
  EXPECT_EQ(match_concept_hntagger(result, text, tagger, engine, nullptr, stk), 2u);
  EXPECT_EQ(strings(), (std::vector<std::string>{"the dog", "new york"}));
  rm_sentence_tkzo(stk, 0);
}

}  // namespace
