// A text's words with whether each is tagged a given name, without the
// dictionary and the rules where they cannot give that name: the words,
// their places and the name are the full run's; a tagger that may give the
// name otherwise, or a text with a newline token when the newline class
// has the name, is left to the full run (-1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fortunes_peer.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "small_tagger.h"

namespace fs = std::filesystem;

namespace {

const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";

void addWord(void *data, int32_t start, int32_t end, const char *word, uint32_t length,
             bool named) {
  auto *out = static_cast<std::string *>(data);
  *out += std::to_string(start) + "-" + std::to_string(end) + ":" + std::string(word, length) +
          (named ? "=newline" : "") + " ";
}

// The words of words_named_hntagger as "start-end:word[=newline] ", or
// "none" for -1.
std::string named(const std::string &text, hntagger *tagger, hntagger_engine *engine) {
  std::string out;
  const int32_t n = words_named_hntagger(text.c_str(), tagger, engine, "newline", addWord, &out);
  return n < 0 ? "none" : out;
}

// The same from the full run's words and tags.
std::string full(const std::string &text, hntagger *tagger, hntagger_engine *engine,
                 hntagger_result *result) {
  std::string out;
  const uint32_t n = tag_string_hntagger(result, text.c_str(), tagger, engine, nullptr, nullptr);
  for (uint32_t i = 0; i < n; ++i) {
    const std::string word = get_word_hntagger_result(result, i);
    const std::string tag = get_tagname_hntagger_result(result, i);
    addWord(&out, get_start_hntagger_result(result, i), get_end_hntagger_result(result, i),
            word.data(), static_cast<uint32_t>(word.size()), tag == "newline");
  }
  return out;
}

// Real text: the fortunes and the first copyright files of the system.
std::vector<std::string> realTexts() {
  std::vector<std::string> texts = fortunes_peer::fortunes_of(fortunes_peer::fortune_files());
  std::vector<fs::path> copyrights;
  if (fs::exists("/usr/share/doc"))
    for (const auto &e : fs::directory_iterator("/usr/share/doc"))
      if (fs::is_regular_file(e.path() / "copyright")) copyrights.push_back(e.path() / "copyright");
  std::sort(copyrights.begin(), copyrights.end());
  if (copyrights.size() > 80) copyrights.resize(80);
  for (const fs::path &p : copyrights) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Paragraphs, as the callbacks hand sentences rather than whole files.
    std::string text = ss.str();
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\n\n", at);
      if (end == std::string::npos) end = text.size();
      if (end > at) texts.push_back(text.substr(at, end - at));
      at = end + 2;
    }
  }
  return texts;
}

TEST(WordsNamed, TheEnglishTaggersWordsAreTheFullRunsWithoutItsRules) {
  if (!fs::exists(kTagger)) GTEST_SKIP() << kTagger << " is not built";
  const std::vector<std::string> texts = realTexts();
  if (texts.size() < 100) GTEST_SKIP() << "no fortunes or copyright files";
  hntagger *tagger = load_hntagger(kTagger.c_str());
  ASSERT_NE(tagger, nullptr);
  hntagger_engine *engine = init_hntagger_engine();
  hntagger_result *result = init_hntagger_result(tagger);
  size_t differing = 0, refused = 0;
  std::string first;
  for (const std::string &text : texts) {
    const std::string mine = named(text, tagger, engine);
    if (mine == "none") {
      ++refused;
      continue;
    }
    if (mine != full(text, tagger, engine, result) && differing++ == 0) first = text;
  }
  EXPECT_EQ(differing, 0u) << "first: " << first;
  // The English tagger gives "newline" by no dictionary entry or rule.
  EXPECT_EQ(refused, 0u);
  rm_hntagger_result(result, 0);
  rm_hntagger_engine(engine, 0);
  rm_hntagger(tagger, tagger->owner);
}

struct NamedCase {
  const char *name;
  const char *tokens;     // "" : the small tagger's
  const char *dic;        // added to the small tagger's
  const char *lexical;
  const char *compounds;  // "" : none
  const char *text;
  bool refused;           // -1: the full run decides
};
void PrintTo(const NamedCase &c, std::ostream *os) { *os << c.name; }

// Blanks and line ends apart: a line end is a newline token (type 6).
const char *kNewlineTokens =
    "[A-Za-z]+(?:-[A-Za-z]*)*,2\n"
    "[0-9]+(?:[.,][0-9]+)*,4\n"
    "[.!?],13\n"
    "[,;:\"],5\n"
    "\\n,6\n"
    "[ \\t\\r]+,1\n";

class WordsNamedSmall : public SmallTaggerTest, public testing::WithParamInterface<NamedCase> {};

TEST_P(WordsNamedSmall, AreTheFullRunsOrLeftToIt) {
  const NamedCase &c = GetParam();
  SmallTaggerTexts t;
  if (*c.tokens) t.tokens = c.tokens;
  t.dic += c.dic;
  t.lexical = c.lexical;
  start(t);
  if (*c.compounds) {
    ASSERT_EQ(add_compounds_to_hntagger(tagger, write("compounds.txt", c.compounds).c_str()), 1);
  }
  const std::string mine = named(c.text, tagger, engine);
  if (c.refused) {
    EXPECT_EQ(mine, "none");
  } else {
    EXPECT_NE(mine, "none");
    EXPECT_EQ(mine, full(c.text, tagger, engine, result));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordsNamedSmall,
    testing::Values(
        NamedCase{"PlainWords", "", "", "", "", "the dog barks. he runs fast", false},
        NamedCase{"LineEndsAsBlanks", "", "", "", "", "the dog\nbarks\n\nhe runs", false},
        NamedCase{"NewlineTokensWithoutOneInTheText", kNewlineTokens, "", "", "",
                  "the dog barks", false},
        NamedCase{"NewlineTokenInTheText", kNewlineTokens, "", "", "", "the dog\nbarks", true},
        NamedCase{"ADictionaryEntryNamedSo", "", "nl,0:newline\n", "", "", "the dog barks",
                  true},
        NamedCase{"ALexicalRuleOutputNamedSo", "", "", "dogs,newline:7\n", "", "the dogs", true},
        NamedCase{"ACompoundTaggedSo", "", "", "", "new york:0::newline\n",
                  "he met new york dogs", false},
        NamedCase{"ACompoundTaggedOtherwise", "", "", "", "new york:0::NN\n", "in new york",
                  false}),
    [](const auto &info) { return std::string(info.param.name); });

// The answer is the tagger's: one engine asked of a tagger that may give
// the name, then of one that may not, answers each by its own tables.
TEST_F(WordsNamedSmall, AnEngineAsksEachTaggerOfItsOwn) {
  SmallTaggerTexts refusing;
  refusing.dic += "nl,0:newline\n";
  start(refusing);
  EXPECT_EQ(named("the dog", tagger, engine), "none");
  hntagger *other = make(SmallTaggerTexts{});
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(named("the dog", other, engine), "0-2:the 4-6:dog ");
  EXPECT_EQ(named("the dog", tagger, engine), "none");
  rm_hntagger(other, 0);
}

}  // namespace
