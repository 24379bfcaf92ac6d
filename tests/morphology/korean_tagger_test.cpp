// The Korean tagger over a dictionary and tokenizer of our own: expression
// overrides, the candidate choice, the class names of unknown tokens, noun
// phrases with masked sequences, and its file body.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "language_tagger_fixture.h"
#include "morphology/korean_tagger.h"
#include "morphology/mdic_o.h"
#include "morphology/tagger_results.h"

namespace {

const char *kDictionary =
    "seoul,seoul/NNP\n"
    "si,si/N\n"
    "mok,m/N\n"
    "mok,mok/V.past\n"
    "xy,p/N\n"
    "xy,q/M\n"
    "a,a/N\n"
    "b,b/N\n"
    "c,c/N\n";

class KoreanTagger : public LanguageTaggerTest {
 protected:
  void TearDown() override {
    free_korean_tagger(tagger);
    LanguageTaggerTest::TearDown();
  }
  // Builds the tagger from the lists given (empty: none).
  void make(const std::string &expressions = "", const std::string &patterns = "",
            const std::string &not_np = "") {
    const std::string e = expressions.empty() ? "" : write("expr.txt", expressions);
    const std::string p = patterns.empty() ? "" : write("np.txt", patterns);
    const std::string n = not_np.empty() ? "" : write("notnp.txt", not_np);
    tagger = build_korean_tagger(dictionary_file(kDictionary).c_str(), tokenizer_file().c_str(),
                                 e.empty() ? nullptr : e.c_str(), p.empty() ? nullptr : p.c_str(),
                                 n.empty() ? nullptr : n.c_str(), build_dir.c_str());
    ASSERT_NE(tagger, nullptr);
    result = init_tagger_result_o(TAGGER_RESULT_KOREAN);
  }
  std::string tag(const std::string &text) {
    clear_tagger_result_o(result);
    tag_string_korean_tagger(result, text.c_str(), tagger);
    return entries();
  }
  korean_tagger *tagger = nullptr;
};

TEST_F(KoreanTagger, TheLongestRootWinsAndTheTagStopsAtItsDot) {
  make();
  EXPECT_EQ(tag("mok xy"), "mok:mok/V xy:p/N");
  EXPECT_EQ(get_char_start_pos_tagger_result_o(result, 1), 4);
  EXPECT_EQ(get_char_end_pos_tagger_result_o(result, 1), 5);
}

struct ClassCase {
  const char *name;
  const char *text;
  const char *tag;
};

class KoreanTaggerClasses : public KoreanTagger,
                            public ::testing::WithParamInterface<ClassCase> {};

TEST_P(KoreanTaggerClasses, UnknownTokensTakeTheirClassNameAndTheWordAsRoot) {
  make();
  const auto &c = GetParam();
  tag(c.text);
  ASSERT_EQ(get_nb_results_tagger_result_o(result), 1) << entries();
  EXPECT_STREQ(get_tag_name_tagger_result_o(result, 0), c.tag);
  EXPECT_STREQ(get_root_tagger_result_o(result, 0), c.text);
  EXPECT_STREQ(get_word_tagger_result_o(result, 0), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Types, KoreanTaggerClasses,
    ::testing::Values(ClassCase{"Number", "42", "NUMBER"}, ClassCase{"Punctuation", ",", "PUNC"},
                      ClassCase{"Newline", "\n", "NEWLINE"}, ClassCase{"File", "~a/b", "FILE"},
                      ClassCase{"Url", "http://a.b", "URL"}, ClassCase{"Date", "1-2-3", "DATE"},
                      ClassCase{"Time", "10:30", "TIME"},
                      ClassCase{"NonAsciiDefault", "\xED\x95\x9C\xEA\xB5\xAD", "DEFAULT"},
                      ClassCase{"AsciiWord", "zzz", "ASCII"},
                      ClassCase{"SentenceEndIsNoClass", ".", "ASCII"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KoreanTagger, AnExpressionDictatesItsWordsButASlashItemDefers) {
  make("seoul si,seoul/CITY /X\n");
  EXPECT_EQ(tag("seoul si"), "seoul:seoul/CITY si:si/N");
}

TEST_F(KoreanTagger, AWordSpanOtherThanTheTokensIsNotOverridden) {
  make("seoul s,foo/Z bar/Y\n");
  EXPECT_EQ(tag("seoul si"), "seoul:foo/Z si:si/N");
}

TEST_F(KoreanTagger, AnItemWithoutSlashGivesAnEmptyTagAndAReport) {
  make("xy,plain\n");
  RecordingHooks hooks;
  EXPECT_EQ(tag("xy"), "xy:plain/");
  EXPECT_TRUE(hooks.saw("err:03295643"));
}

TEST_F(KoreanTagger, MoreItemsThanWordsAreReportedAndTheWordsStillOverridden) {
  make("mok,one/A two/B\n");
  RecordingHooks hooks;
  EXPECT_EQ(tag("mok"), "mok:one/A");
  EXPECT_TRUE(hooks.saw("e:02394305309"));
}

TEST_F(KoreanTagger, BuildingReportsBadAndRepeatedExpressionLines) {
  RecordingHooks hooks;
  make("mok,x/A\nmok,y/B\nnocomma\n\nxy,z/C\n");
  EXPECT_TRUE(hooks.saw("err:039854035"));
  EXPECT_TRUE(hooks.saw("e: 093240928"));
  // The first of the sorted duplicates stays; the informations are one a
  // line with no line end after the last.
  EXPECT_EQ(tag("mok xy"), "mok:x/A xy:z/C");
  std::FILE *f = std::fopen((build_dir / "expr.txt.info").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "x/A\nz/C");
}

TEST_F(KoreanTagger, ThreeNounsGiveNounPhrasesAtTheFirstAndTheSecond) {
  make("", "/N//N/\n");
  EXPECT_EQ(extract_np_string_korean_tagger(result, "a b c", tagger), 2);
  EXPECT_EQ(text_form(), "0-2: a b\n2-4: b c\n");
  auto *k = reinterpret_cast<korean_tagger_result *>(result);
  EXPECT_EQ(get_word_pos_start_korean_tagger_result(k, 1), 1);
  EXPECT_EQ(get_word_pos_end_korean_tagger_result(k, 1), 2);
  EXPECT_STREQ(get_at_d_strings(nullptr, get_np_roots_korean_tagger_result(k), 0), "a#b");
}

TEST_F(KoreanTagger, AMaskedWordBreaksEveryPhraseOverIt) {
  make("", "/N//N/\n/N/\n", "/b/\n");
  // "b" contributes NOT_NP, so only the one-noun phrases of a and c remain.
  EXPECT_EQ(extract_np_string_korean_tagger(result, "a b c", tagger), 2);
  EXPECT_EQ(text_form(), "0-0: a\n4-4: c\n");
}

TEST_F(KoreanTagger, WithoutPatternsThereAreNoNounPhrases) {
  make();
  EXPECT_EQ(extract_np_string_korean_tagger(result, "a b c", tagger), 0);
  EXPECT_EQ(get_nb_results_tagger_result_o(result), 3);
}

TEST_F(KoreanTagger, APatternNotFramedBySlashesIsSkipped) {
  make("", "N//N\n");
  EXPECT_EQ(extract_np_string_korean_tagger(result, "a b c", tagger), 0);
}

TEST_F(KoreanTagger, ItTagsIntoAKrResultToo) {
  make("", "/N//N/\n");
  free_tagger_result_o(result);
  result = init_tagger_result_o(TAGGER_RESULT_KR);
  EXPECT_EQ(extract_np_string_korean_tagger(result, "a b", tagger), 1);
  EXPECT_STREQ(get_np_tagger_result_o(result, 0), "a b");
}

TEST_F(KoreanTagger, TheDictionaryObjectIsTheOneInsideTheDictionary) {
  make();
  ASSERT_NE(get_mdic_korean_tagger(tagger), nullptr);
  EXPECT_EQ(get_mdic_o_korean_tagger(tagger), get_mdic_korean_tagger(tagger)->mdic_o);
}

class KoreanTaggerFiles : public KoreanTagger {
 protected:
  std::string body() {
    return bytes_of([&](FILE *f) { EXPECT_EQ(fwrite_korean_tagger(tagger, f), 1); });
  }
  korean_tagger *read_back(const std::string &bytes) {
    FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    korean_tagger *t = fread_korean_tagger(f);
    p_fclose(f);
    return t;
  }
};

TEST_F(KoreanTaggerFiles, TheBodyReadsBackAndTagsAlike) {
  make("seoul si,seoul/CITY /X\n", "/N//N/\n", "/c/\n");
  const std::string bytes = body();
  EXPECT_EQ(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data())), 2u);
  korean_tagger *copy = read_back(bytes);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, KOREAN_TAGGER_KIND);
  tagger_result_o *r = init_tagger_result_o(TAGGER_RESULT_KOREAN);
  EXPECT_EQ(extract_np_string_korean_tagger(r, "a b c", copy), 1);
  EXPECT_EQ(extract_np_string_korean_tagger(result, "a b c", tagger), 1);
  clear_tagger_result_o(r);
  tag_string_korean_tagger(r, "seoul si", copy);
  EXPECT_STREQ(get_tag_name_tagger_result_o(r, 0), "CITY");
  free_tagger_result_o(r);
  std::swap(copy, tagger);
  EXPECT_EQ(body(), bytes);
  free_korean_tagger(copy);
}

TEST_F(KoreanTaggerFiles, ATaggerWithoutListsWritesAReadableBody) {
  make();
  korean_tagger *copy = read_back(body());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->np_patterns, nullptr);
  EXPECT_EQ(copy->not_np, nullptr);
  tagger_result_o *r = init_tagger_result_o(TAGGER_RESULT_KOREAN);
  EXPECT_EQ(tag_string_korean_tagger(r, "mok xy", copy), 2);
  free_tagger_result_o(r);
  free_korean_tagger(copy);
}

TEST_F(KoreanTaggerFiles, AVersionOneBodyHasNoMaskedSequences) {
  make("", "/N//N/\n");
  std::string bytes = body();
  // Version 1 ends after the noun-phrase patterns: drop the last flag.
  bytes.resize(bytes.size() - 4);
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[0]), 1);
  korean_tagger *copy = read_back(bytes);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->np_patterns, nullptr);
  EXPECT_EQ(copy->not_np, nullptr);
  free_korean_tagger(copy);
}

TEST_F(KoreanTaggerFiles, AnotherVersionIsRefused) {
  make();
  std::string bytes = body();
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[0]), 3);
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (3)\n"));
}

TEST_F(KoreanTaggerFiles, ATruncatedOrDamagedBodyGivesTheMessageAndNone) {
  make("seoul si,seoul/CITY /X\n", "/N//N/\n", "/c/\n");
  const std::string bytes = body();
  RecordingHooks hooks;
  for (size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{12}, bytes.size() / 2,
                     bytes.size() - 8, bytes.size() - 1}) {
    hooks.clear();
    EXPECT_EQ(read_back(bytes.substr(0, cut)), nullptr) << cut;
    EXPECT_TRUE(hooks.saw("Bad korean_tagger in file.")) << cut;
  }
}

TEST_F(KoreanTaggerFiles, AFlagOtherThanZeroOrOneIsRefused) {
  make();
  std::string bytes = body();
  // Without lists the body ends with the two flags 0 and 0.
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[bytes.size() - 8]), 7);
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad korean_tagger in file."));
}

}  // namespace
