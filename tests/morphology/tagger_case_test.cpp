// The French and German taggers of the ready tree carry a UTF-8 case
// semantic: capitals with accents are lowered before the dictionary is
// asked, at a sentence start and in words written all in capitals.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "encodings/case_semantic_ext.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_run.h"
#include "tagger_fixtures.h"

namespace {

struct CaseSample {
  const char *name;
  const char *tagger;
  const char *text;
  std::vector<std::string> tags;  // "word:TAG" per word
};

// "word:TAG" for each word the tagger of the ready tree finds in the text.
std::vector<std::string> tags_of(hntagger *tagger, const char *text) {
  hntagger_result *r = init_hntagger_result(tagger);
  hntagger_engine *e = init_hntagger_engine();
  const uint32_t n = tag_string_hntagger(r, text, tagger, e, nullptr, nullptr);
  std::vector<std::string> got;
  for (uint32_t w = 0; w < n; ++w)
    got.push_back(std::string(get_word_hntagger_result(r, w)) + ":" + get_tagname_hntagger_result(r, w));
  rm_hntagger_engine(e, 0);
  rm_hntagger_result(r, 0);
  return got;
}

class AccentedCapitals : public testing::TestWithParam<CaseSample> {};

TEST_P(AccentedCapitals, AreLookedUpLowerCased) {
  const CaseSample &c = GetParam();
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + c.tagger;
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "needs " << path;
  hntagger *tagger = load_hntagger(path.c_str());
  ASSERT_NE(tagger, nullptr);
  EXPECT_NE(tagger->dic->cs, nullptr);
  EXPECT_EQ(tags_of(tagger, c.text), c.tags);
  rm_hntagger(tagger, 0);
}

// The English tagger reads UTF-8: a word with accented letters is one
// word, not cut where its first non-ASCII letter stands.
TEST(EnglishTaggerText, AccentedLettersStayInTheirWords) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "needs " << path;
  hntagger *tagger = load_hntagger(path.c_str());
  ASSERT_NE(tagger, nullptr);
  std::vector<std::string> words;
  for (const std::string &wt : tags_of(tagger, "a caf\xC3\xA9 and a na\xC3\xAFve r\xC3\xB4le."))
    words.push_back(wt.substr(0, wt.rfind(':')));
  EXPECT_EQ(words, (std::vector<std::string>{"a", "caf\xC3\xA9", "and", "a", "na\xC3\xAFve", "r\xC3\xB4le", "."}));
  rm_hntagger(tagger, 0);
}

// Every character of an English text is in a word or is a punctuation
// term or a blank, by its Unicode category: letters and digits of any
// script make words, marks and symbols beyond ASCII are punctuation as
// ASCII's are (the tag of "("), the spaces of other scripts are blanks.
struct TextSample {
  const char *name;
  const char *text;
  std::vector<std::string> words;
  std::vector<std::string> punctuation;  // words tagged as "(" is
};

class EnglishTaggerCharacters : public testing::TestWithParam<TextSample> {};

TEST_P(EnglishTaggerCharacters, MakeWordsOrPunctuation) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "needs " << path;
  hntagger *tagger = load_hntagger(path.c_str());
  ASSERT_NE(tagger, nullptr);
  const std::string paren = tags_of(tagger, "(").at(0);
  const std::string sep = paren.substr(paren.rfind(':'));
  std::vector<std::string> words;
  std::vector<std::string> punctuation;
  for (const std::string &wt : tags_of(tagger, GetParam().text)) {
    const size_t colon = wt.rfind(':');
    words.push_back(wt.substr(0, colon));
    if (wt.substr(colon) == sep) punctuation.push_back(wt.substr(0, colon));
  }
  EXPECT_EQ(words, GetParam().words);
  for (const std::string &p : GetParam().punctuation)
    EXPECT_NE(std::find(punctuation.begin(), punctuation.end(), p), punctuation.end()) << p << " is not punctuation";
  rm_hntagger(tagger, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EnglishTaggerCharacters,
    testing::Values(
        TextSample{"OtherScripts", "\xE4\xBB\xB7\xE6\xA0\xBC and \xD0\xBC\xD0\xB8\xD1\x80 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
                   {"\xE4\xBB\xB7\xE6\xA0\xBC", "and", "\xD0\xBC\xD0\xB8\xD1\x80", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82"},
                   {}},
        TextSample{"MarksAndSymbols", "\xC2\xAB" "caf\xC3\xA9\xC2\xBB \xE2\x80\x94 5\xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA7",
                   {"\xC2\xAB", "caf\xC3\xA9", "\xC2\xBB", "\xE2\x80\x94", "5", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\xA7"},
                   {"\xC2\xAB", "\xC2\xBB", "\xE2\x80\x94", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\xA7"}},
        // U+FFFD stands for a byte that is not UTF-8: a symbol of its own.
        TextSample{"ReplacementCharacter", "caf\xEF\xBF\xBD ok", {"caf", "\xEF\xBF\xBD", "ok"}, {"\xEF\xBF\xBD"}},
        // The no-break space and the ideographic space are blanks.
        TextSample{"OtherSpaces", "one\xC2\xA0two\xE3\x80\x80three", {"one", "two", "three"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Taggers, AccentedCapitals,
    testing::Values(
        CaseSample{"FrenchSentenceStart", "fr.utf8.std.hntagger", "\xC3\x89" "cole ferm\xC3\xA9" "e",
                   {"\xC3\x89" "cole:N", "ferm\xC3\xA9" "e:A"}},
        // "été" is read as the past participle, its likelier reading.
        CaseSample{"FrenchAllCapitals", "fr.utf8.std.hntagger", "\xC3\x89T\xC3\x89",
                   {"\xC3\x89T\xC3\x89:V"}},
        CaseSample{"GermanAllCapitals", "de.utf8.std.hntagger", "\xC3\x9C" "BER",
                   {"\xC3\x9C" "BER:PREP"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A dictionary built with a case semantic keeps it through its file; the
// case semantic without a character map is refused.
class CaseSemanticBuild : public TaggerFilesTest {
 protected:
  hntagger_dic *build(bool with_map) {
    at_val *keys = init_at_val();
    keys_.push_back(keys);
    set_info_at_val(keys, "dic", write("dic.txt", "\xE9t\xE9,0:N\n").c_str());
    set_info_at_val(keys, "encoding", "85");
    set_info_at_val(keys, "case_semantic",
                    write("cs.txt", "CASE_STANDARD\nEe\xE9 \xC9\xE9\nTt\n\n").c_str());
    std::string table;
    for (int b = 0; b < 256; ++b) {
      char line[32];
      snprintf(line, sizeof line, "0x%02X\t0x%04X\n", b, b);
      table += line;
    }
    if (with_map)
      set_info_at_val(keys, "case_chmap",
                      write("chmap.cfg", "ISO_8859_1=" + write("latin1.txt", table) + "\n").c_str());
    hntagger_dic_build_settings s{keys, 0};
    return build_hntagger_dic(&s);
  }
};

TEST_F(CaseSemanticBuild, KeptThroughTheFile) {
  hntagger_dic *d = build(true);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->cs, nullptr);
  const std::string bytes = bytes_of([&](FILE *f) { write_hntagger_dic(f, d); });
  rm_hntagger_dic(d, 0);
  FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  hntagger_dic *back = read_hntagger_dic(in);
  fclose(in);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->cs, nullptr);
  EXPECT_EQ(back->cs->text_encoding, 85);
  rm_hntagger_dic(back, 0);
}

TEST_F(CaseSemanticBuild, WithoutACharacterMapIsRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(build(false), nullptr);
  EXPECT_TRUE(hooks.saw((dir / "cs.txt").string() + ": a case semantic needs a character map (case_chmap)\n"))
      << (hooks.count() ? hooks.reports()[0].text : "");
}

}  // namespace
