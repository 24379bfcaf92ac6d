// The HTML tokenizer: pieces and their types, text runs in mode 0, script
// elements kept whole, the composed word tokenizer, and the entity table's
// conversions both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "support/recording_hook.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::vector<std::string> tokens(tokenizer_o *tk, const std::string &text) {
  token *t = tk->getToken(tk);
  std::vector<std::string> out;
  for (token *r = tk->first_token(tk, t, text.c_str()); r != nullptr;
       r = tk->next_token(tk, t, text.c_str()))
    out.emplace_back(t->word->buffer, t->word->length);
  tk->rmToken(tk, t, 0);
  return out;
}

struct PieceCase {
  const char *name;
  int32_t mode;
  std::string text;
  std::vector<std::string> expected;
};

class HtmlPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(HtmlPieces, TextRunsAndTags) {
  tokenizer_o *tk = html_tkz_to_tokenizer_o(init_html_tkz(GetParam().mode));
  EXPECT_EQ(tokens(tk, GetParam().text), GetParam().expected);
  tk->rm(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlPieces,
    testing::Values(PieceCase{"TextRuns", 0, "a <b>bold</b> word", {"a ", "bold", " word"}},
                    PieceCase{"TagsToo", 1, "a <b>bold</b> word", {"a ", "<b>", "bold", "</b>", " word"}},
                    PieceCase{"UnterminatedTagEnds", 0, "x <img src", {"x "}},
                    PieceCase{"UnterminatedTagAsPiece", 1, "x <img src", {"x ", "<img src"}},
                    PieceCase{"OnlyAnOpenTag", 0, "<img", {}},
                    PieceCase{"Empty", 0, "", {}}),
    [](const testing::TestParamInfo<PieceCase> &info) { return std::string(info.param.name); });

struct ScriptCase {
  const char *name;
  std::string text;
  int32_t end, type;
};

class HtmlScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(HtmlScripts, ScriptElementsStayWhole) {
  int32_t end = -1, type = -1;
  ASSERT_EQ(find_next_html_token2(GetParam().text.c_str(), 0, &end, &type), 1);
  EXPECT_EQ(end, GetParam().end);
  EXPECT_EQ(type, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlScripts,
    testing::Values(ScriptCase{"Closed", "<script>a<b</script>x", 19, HTML_TAG},
                    ScriptCase{"Capitals", "<SCRIPT>1>0</SCRIPT> ", 19, HTML_TAG},
                    ScriptCase{"EndTagWithoutBracket", "<script>a</script x", 17, HTML_OPEN_TAG},
                    ScriptCase{"EndTagAtTextEnd", "<script>a</script", 16, HTML_OPEN_TAG},
                    ScriptCase{"TextEndsInside", "<script>a<b>", 11, HTML_OPEN_TAG},
                    ScriptCase{"MixedCaseIsAnOrdinaryTag", "<Script>a<b</script>", 7, HTML_TAG}),
    [](const testing::TestParamInfo<ScriptCase> &info) { return std::string(info.param.name); });

TEST(HtmlPieces, PlainFormEndsScriptAtTheFirstBracket) {
  int32_t end = -1, type = -1;
  ASSERT_EQ(find_next_html_token("<script>a<b</script>x", 0, &end, &type), 1);
  EXPECT_EQ(end, 7);
  EXPECT_EQ(find_next_html_token("", 0, &end, &type), 0);
}

TEST(HtmlWords, ComposedTokenizerGivesTheWordsOfTheTextRuns) {
  tokenizer_o *tk = init_word_html_tkz(0);
  ASSERT_NE(tk, nullptr);
  EXPECT_EQ(tokens(tk, "a <b>bold</b> word"), (std::vector<std::string>{"a", "bold", "word"}));
  EXPECT_EQ(tokens(tk, "caf\xE9 <i title=\"x y\">na\xEFve</i>, ok"),
            (std::vector<std::string>{"caf\xE9", "na\xEFve", "ok"}));
  tk->rm(tk, 0);
}

TEST(HtmlImage, RoundTripKeepsTheMode) {
  tokenizer_o *tk = html_tkz_to_tokenizer_o(init_html_tkz(1));
  std::vector<unsigned char> image(tk->mem(tk));
  ASSERT_EQ(tk->serialize(tk, image.data()), image.size());
  tokenizer_o *back = offset_pointers_html_tkzo_o(image.data(), 0, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(tokens(back, "a<b>c"), (std::vector<std::string>{"a", "<b>", "c"}));
  EXPECT_EQ(back->owner, -1);
  free_tokenizer_o_record(back);
  tk->rm(tk, 0);
}

html_special_char *table_of(const std::string &lines) {
  FILE *f = tmpfile();
  fwrite(lines.data(), 1, lines.size(), f);
  rewind(f);
  html_special_char *t = load_from_file_html_special_char(f);
  fclose(f);
  return t;
}

struct EntityCase {
  const char *name;
  std::string file;
  bool to_char;
  std::string in, out;
};

class HtmlEntities : public testing::TestWithParam<EntityCase> {};

TEST_P(HtmlEntities, Converts) {
  const EntityCase &c = GetParam();
  html_special_char *t = table_of(c.file);
  ASSERT_NE(t, nullptr);
  d_string *out = init_d_string(4);
  if (c.to_char)
    html_entity_to_char(out, c.in.c_str(), t);
  else
    char_to_html_entity(out, c.in.c_str(), t);
  EXPECT_EQ(std::string(out->buffer, out->length), c.out);
  free_d_string(out);
  rm_hsc(t);
}

const std::string kAmpLt = "38:&amp;\n60:&lt;\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlEntities,
    testing::Values(
        EntityCase{"ToCharWithAndWithoutSemicolon", kAmpLt, true, "a&ampb &lt;c", "a&b <c"},
        EntityCase{"ToCharUnknownKeepsAmpersand", kAmpLt, true, "a&gt; & b", "a&gt; & b"},
        EntityCase{"ToEntity", kAmpLt, false, "<", "&lt;"},
        EntityCase{"ToEntityGoesPastSemicolons", kAmpLt, false, "a;<b;&", "a;&lt;b;&amp;"},
        EntityCase{"ByteWithoutEntityIsCopied", "60:&lt;\n", false, "&\xE9<", "&\xE9&lt;"},
        EntityCase{"HighBytes", "233:&eacute;\n160:&nbsp;\n", false, "caf\xE9\xA0!", "caf&eacute;&nbsp;!"},
        EntityCase{"CodeLowByteSelects", "489:&eacute;\n", false, "\xE9", "&eacute;"},
        EntityCase{"ZeroLowByteNeverConverts", "256:&zero;\n38:&amp;\n", true, "&zero;&amp;", "&zero;&"},
        EntityCase{"OtherLinesAreIgnored", "x:&a;\n38&amp;\n\n:&b;\n1234567890:&big;\n62:&gt;\n", false,
                   "<>&", "<&gt;&"},
        EntityCase{"EntityWithoutSemicolonStaysItsOwn", "62:&gt\n60:&lt;\n", false, "><", "&gt;&lt;"},
        EntityCase{"LongLines", "60:&" + std::string(5000, 'l') + ";\n", false, "<",
                   "&" + std::string(5000, 'l') + ";"},
        EntityCase{"EmptyFile", "", false, "<&>", "<&>"}),
    [](const testing::TestParamInfo<EntityCase> &info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(SpellerImages, DispatcherRelocatesTheWordTokenizerComposition) {
  RecordingHooks hooks;
  tokenizer_o *tk = init_word_html_tkz(0);
  std::vector<unsigned char> image(tk->mem(tk));
  ASSERT_EQ(tk->serialize(tk, image.data()), image.size());
  tokenizer_o *back = offset_pointers_tokenizer_speller_o(image.data(), 0, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->kind, 32983);
  EXPECT_EQ(back->owner, -1);
  EXPECT_EQ(tokens(back, "a <b>bold</b> word"), (std::vector<std::string>{"a", "bold", "word"}));
  back->rm_client_shmem(back);
  EXPECT_EQ(hooks.count(), 0u);
  tk->rm(tk, 0);
}

TEST(SpellerImages, UnknownKindIsReported) {
  RecordingHooks hooks;
  std::vector<unsigned char> image(256, 0);
  image[16] = 7;  // kind 7
  EXPECT_EQ(offset_pointers_tokenizer_speller_o(image.data(), 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown type of object in offset_pointers_tokenizer_o."));
}

}  // namespace
