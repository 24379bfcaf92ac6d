// The grammar-file tokenizer in the configuration of its rule tests against
// ICU's word breaks (comparison only): the share of ICU's ASCII letter and
// number words that are tokens of their own.
#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <set>
#include <string>
#include <utility>

#include "corpus.h"
#include "fst/layouts/at_l13.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize_helpers.h"

namespace {

tokenizer_o *rule_test_tokenizer() { return gram_from_text(rule_test_grammar("ENGLISH")); }

// Share of ICU's words made of ASCII letters and digits that are tokens.
double covered_share(tokenizer_o *tk, const std::vector<std::string> &texts) {
  size_t words = 0;
  size_t covered = 0;
  for (const std::string &text : texts) {
    std::set<std::pair<int, int>> spans;
    for (const Tok &t : walk(tk, text.c_str())) spans.insert({t.start, t.end + 1});
    UErrorCode status = U_ZERO_ERROR;
    UText *ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator *bi = ubrk_open(UBRK_WORD, "en", nullptr, 0, &status);
    ubrk_setUText(bi, ut, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    int32_t start = ubrk_first(bi);
    for (int32_t end = ubrk_next(bi); end != UBRK_DONE; start = end, end = ubrk_next(bi)) {
      int32_t rule = ubrk_getRuleStatus(bi);
      if (rule < UBRK_WORD_NUMBER || rule >= UBRK_WORD_KANA) continue;
      bool ascii = true;
      for (int32_t i = start; i < end && ascii; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        ascii = std::isalnum(c) != 0;
      }
      if (!ascii) continue;
      ++words;
      covered += spans.count({start, end});
    }
    ubrk_close(bi);
    utext_close(ut);
  }
  return words ? static_cast<double>(covered) / static_cast<double>(words) : 0.0;
}

TEST(GramCorpus, MostIcuWordsOfTheLicencesAreTokens) {
  tokenizer_o *tk = rule_test_tokenizer();
  double share = covered_share(tk, corpus_texts(licence_files()));
  RecordProperty("share", std::to_string(share));
  EXPECT_GE(share, 0.98);
  rm_tokenizer_o(tk, 0);
}

TEST(GramCorpus, MostIcuWordsOfTheFortunesAreTokens) {
  tokenizer_o *tk = rule_test_tokenizer();
  std::vector<std::string> texts;
  for (std::string &t : corpus_texts(fortune_files()))
    if (valid_utf8(t)) texts.push_back(std::move(t));
  double share = covered_share(tk, texts);
  RecordProperty("share", std::to_string(share));
  EXPECT_GE(share, 0.97);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
