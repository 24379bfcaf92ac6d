// The engine's sentence tokenizers of the ready tree (en, fr, de
// .utf8.stkzo): each loads as the driver loads it and cuts real text into
// sentences, its abbreviations kept inside a sentence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_names.h"
#include "tokenize/sentence_tkzo.h"

namespace {

struct FileCase {
  const char *code;
  const char *text;
  std::vector<std::string> sentences;
};

class SentenceTokenizerFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(SentenceTokenizerFiles, LoadAndKeepAbbreviationsInsideSentences) {
  const FileCase &c = GetParam();
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + c.code + ".utf8.stkzo";
  sentence_tkzo *rec = load_sentence_tkzo(path.c_str());
  ASSERT_NE(rec, nullptr) << path;
  std::vector<std::string> got;
  sentence_token *s = get_token_sentence_tkzo(rec);
  for (sentence_token *r = first_token_sentence_tkzo(s, c.text, rec, nullptr); r;
       r = next_token_sentence_tkzo(s, c.text, rec, nullptr)) {
    const std::string sentence = get_buff_sentence_token(s);
    // The sentence is the text at its own offset.
    EXPECT_EQ(std::string(c.text).substr(static_cast<size_t>(get_start_sentence_token(s)),
                                         sentence.size()),
              sentence);
    got.push_back(sentence);
  }
  rm_token_sentence_tkzo(s, rec, 0);
  rm_sentence_tkzo(rec, 0);
  EXPECT_EQ(got, c.sentences);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SentenceTokenizerFiles,
    ::testing::Values(
        FileCase{"en",
                 "Mr. Smith met Dr. Jones on Jan. 5 in St. Louis. They talked about the U.S. "
                 "economy, e.g. taxes. Was it useful? Yes!",
                 {"Mr. Smith met Dr. Jones on Jan. 5 in St. Louis.",
                  "They talked about the U.S. economy, e.g. taxes.", "Was it useful?", "Yes!"}},
        FileCase{"fr",
                 "M. Dupont habite au 3, av. Victor Hugo. Voir p. 12 et suiv. pour les "
                 "d\xc3\xa9tails. Quelle belle journ\xc3\xa9" "e !",
                 {"M. Dupont habite au 3, av. Victor Hugo.",
                  "Voir p. 12 et suiv. pour les d\xc3\xa9tails.",
                  "Quelle belle journ\xc3\xa9" "e !"}},
        FileCase{"de",
                 "Dr. M\xc3\xbcller ist unter Tel. 030 erreichbar, bzw. per Post. Er kam z.B. "
                 "mit Prof. Schmidt und Frl. Wei\xc3\x9f. Wie geht es Ihnen?",
                 {"Dr. M\xc3\xbcller ist unter Tel. 030 erreichbar, bzw. per Post.",
                  "Er kam z.B. mit Prof. Schmidt und Frl. Wei\xc3\x9f.", "Wie geht es Ihnen?"}}),
    quv_test::named_by<&FileCase::code>);

}  // namespace
