// The speller word tokenizers over the tokenizer interface: contractions,
// O'Brien, abbreviations, invalid bytes, hyphens before and after
// set_keep_hyphens, TeX control words, and the token offsets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

enum class Kind { Plain, Tex };

tokenizer_o *make(Kind kind) {
  return kind == Kind::Plain ? speller_tokenizer_to_tokenizer_o(init_speller_tokenizer())
                             : speller_tex_tokenizer_to_tokenizer_o(init_speller_tex_tokenizer());
}

// "word@start-end" for every token.
std::vector<std::string> words(Kind kind, const std::string &text) {
  tokenizer_o *tk = make(kind);
  token *t = init_token();
  std::vector<std::string> out;
  for (token *r = tk->first_token(tk, t, text.c_str()); r != nullptr;
       r = tk->next_token(tk, t, text.c_str()))
    out.push_back(std::string(t->word->buffer, t->word->length) + "@" + std::to_string(t->start) +
                  "-" + std::to_string(t->end));
  rm_token(t, 0);
  tk->rm(tk, 0);
  return out;
}

struct WordCase {
  const char *name;
  Kind kind;
  bool keep_hyphens;
  std::string text;
  std::vector<std::string> expected;
};

class SpellerWords : public testing::TestWithParam<WordCase> {};

TEST_P(SpellerWords, CutsTheWords) {
  const WordCase &c = GetParam();
  if (!c.keep_hyphens) {
    EXPECT_EQ(words(c.kind, c.text), c.expected);
    return;
  }
  // The switch is process-wide and one-way: it runs in a child process.
  EXPECT_EXIT(
      {
        set_keep_hyphens();
        std::exit(words(c.kind, c.text) == c.expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpellerWords,
    testing::Values(
        WordCase{"ContractionsNamesAbbreviations", Kind::Plain, false, "don't stop, O'Brien e.g. test.",
                 {"don't@0-4", "stop@6-9", "O'Brien@12-18", "e.g@20-22", "test@25-28"}},
        WordCase{"PossessiveIsNoContraction", Kind::Plain, false, "Neil's", {"Neil@0-3", "s@5-5"}},
        WordCase{"EveryContraction", Kind::Plain, false, "we're they've I'll can't I'd",
                 {"we're@0-4", "they've@6-12", "I'll@14-17", "can't@19-23", "I'd@25-27"}},
        WordCase{"ApostropheAtTextStartIsPassedOver", Kind::Plain, false, "'tis", {"tis@1-3"}},
        WordCase{"InvalidBytesDropTheWord", Kind::Plain, false, "a+b x#1 ok", {"ok@8-9"}},
        WordCase{"HyphenSeparates", Kind::Plain, false, "well-known", {"well@0-3", "known@5-9"}},
        WordCase{"HyphenJoinsAfterKeepHyphens", Kind::Plain, true, "well-known", {"well-known@0-9"}},
        WordCase{"TexHyphenStillSeparates", Kind::Tex, true, "well-known", {"well@0-3", "known@5-9"}},
        WordCase{"InvertedMarksSeparate", Kind::Plain, false, "\xA1Hola! \xBFqu\xE9?",
                 {"Hola@1-4", "qu\xE9@8-10"}},
        WordCase{"DoublePeriodEndsTheWord", Kind::Plain, false, "a..b", {"a@0-0", "b@3-3"}},
        WordCase{"PlainDropsFinalPeriod", Kind::Plain, false, "end.", {"end@0-2"}},
        WordCase{"TexKeepsFinalPeriod", Kind::Tex, false, "end.", {"end.@0-3"}},
        WordCase{"TexDropsControlWordsDigitsAndSigns", Kind::Tex, false,
                 "\\section{Intro} and $x_1$ y2", {"Intro@9-13", "and@16-18"}},
        WordCase{"TexBackslashEndsAWord", Kind::Tex, false, "ab\\cd ef", {"ab@0-1", "ef@6-7"}},
        WordCase{"PlainBackslashIsALetter", Kind::Plain, false, "ab\\cd", {"ab\\cd@0-4"}},
        WordCase{"SeparatorsOnly", Kind::Plain, false, " ,;-!?()\t\r\n", {}},
        WordCase{"TexSeparatorsOnly", Kind::Tex, false, " {}$%", {}},
        WordCase{"EmptyText", Kind::Plain, false, "", {}}),
    [](const testing::TestParamInfo<WordCase> &info) { return std::string(info.param.name); });

TEST(SpellerTokenizerRelease, ObjectsFollowTheirOwners) {
  // The plain kind frees at the last reference whoever asks; the TeX kind
  // does nothing for another owner.
  tokenizer_o *plain = make(Kind::Plain);
  plain->rm(plain, 7);  // freed (ASan would report a leak otherwise)
  tokenizer_o *tex = make(Kind::Tex);
  tex->rm(tex, 7);
  EXPECT_EQ(tex->ref_count, 0);
  tex->rm(tex, 0);
  speller_tokenizer shared{};
  tokenizer_o *a = speller_tokenizer_to_tokenizer_o(&shared);
  EXPECT_EQ(shared.ref_count, 1u);
  a->impl = nullptr;  // the record is on the stack
  a->rm(a, 0);
}

TEST(SpellerTokenizerImage, RoundTripKeepsTheKindAndCuts) {
  for (Kind kind : {Kind::Plain, Kind::Tex}) {
    tokenizer_o *tk = make(kind);
    std::vector<unsigned char> image(tk->mem(tk));
    ASSERT_EQ(tk->serialize(tk, image.data()), image.size());
    tokenizer_o *back = kind == Kind::Plain ? offset_pointers_speller_tokenizer(image.data(), 0, 1)
                                            : offset_pointers_speller_tex_tokenizer(image.data(), 0, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, tk->kind);
    EXPECT_EQ(back->owner, -1);
    token *t = init_token();
    ASSERT_NE(back->first_token(back, t, "one two"), nullptr);
    EXPECT_STREQ(t->word->buffer, "one");
    rm_token(t, 0);
    back->rm(back, -1);  // over an image: nothing
    free_tokenizer_o_record(back);
    // Another kind's image is not relocated as this one.
    EXPECT_EQ(kind == Kind::Plain ? offset_pointers_speller_tex_tokenizer(image.data(), 0, 1)
                                  : offset_pointers_speller_tokenizer(image.data(), 0, 1),
              nullptr);
    tk->rm(tk, 0);
  }
}

}  // namespace
