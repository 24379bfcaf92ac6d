#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encodings/html/fast_html.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"

namespace {

class HtmlToText : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = init_d_string(0);
    memset(zeros_, 0, sizeof(zeros_));
    memset(ones_, 1, sizeof(ones_));
    nbsp_ = create_control_char_loc();
  }
  void TearDown() override {
    free_d_string(out_);
    kx_free(nbsp_);
  }
  std::string convert(const std::string &html, const unsigned char *table) {
    fast_html_to_text_loc(out_, html.c_str(), 1, table);
    EXPECT_EQ(out_->buffer[out_->length], 0);
    return std::string(out_->buffer, out_->length);
  }
  d_string *out_ = nullptr;
  unsigned char zeros_[256];
  unsigned char ones_[256];
  unsigned char *nbsp_ = nullptr;
};

TEST_F(HtmlToText, Markup) {
  const std::pair<const char *, const char *> cases[] = {
      {"", ""},
      {"a<br>b", "ab"},
      {"a < b > c", "a  c"},
      {"a<<b>>c", "a>c"},
      {"a>b", "a>b"},
      {"x<script>y</script>z", "xz"},
      {"a<SCRIPT LANGUAGE=x>y</SCRIPT>b", "ab"},
      {"a<Script>x</Script>b", "axb"},
      {"a<script>y</Script>b</script>c", "ac"},
      {"a<scripts>y</script>b", "ab"},
      {"a<!-- x -->b", "ab"},
      {"a<!DOCTYPE html>b", "ab"},
      {"a<!-- x", "a"},
      {"a<b", "a"},
      {"a<script>", "a"},
      {"a<style>p{}</style>b", "ap{}b"},
      {"\xE6\x97\xA5<i>\xE6\x9C\xAC</i>\n\t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC\n\t\xC3\xA9"},
  };
  for (const auto &[in, want] : cases) EXPECT_EQ(convert(in, zeros_), want) << in;
}

TEST_F(HtmlToText, ReferencesWithATableOfZeros) {
  const std::pair<const char *, std::string> cases[] = {
      {"&Agrave;", "\xC0"},       {"&Agrave", "\xC0"},      {"&#192;", "\xC0"},
      {"&nbsp;", "\xA0"},         {"&notin;", "\xACin;"},   {"&AMP;", "&AMP;"},
      {"&#65;", "&#65;"},         {"&#065;", "A"},          {"&#0065;", "&#0065;"},
      {"&#065", "&#065"},         {"&#x41;", "&#x41;"},     {"&#008;", "&#008;"},
      {"&#009;", "\t"},           {"&#010;", "\n"},         {"&#013;", "\r"},
      {"&#031;", "&#031;"},       {"&#255;", "\xFF"},       {"&#256;", "&#256;"},
      {"a&", "a&"},               {"&amp;lt;", "&lt;"},     {"&lt;b&gt;", "<b>"},
      {"&quot;&yuml;&szlig", "\"\xFF\xDF"}, {"&Atilde;&acirc;", "\xC3\xE2"},
      {"&frac12;&frac34x", "\xBD\xBEx"}, {"&zz;", "&zz;"},  {"&;", "&;"},
      {"&\xC3\xA9", "&\xC3\xA9"},
  };
  for (const auto &[in, want] : cases) EXPECT_EQ(convert(in, zeros_), want) << in;
}

// Every named reference decodes to its ISO-8859-1 code.
TEST_F(HtmlToText, AllNamedReferences) {
  const char *names[] = {
      "AElig", "Aacute", "Acirc", "Agrave", "Aring", "Atilde", "Auml", "Ccedil", "ETH",
      "Eacute", "Ecirc", "Egrave", "Euml", "Iacute", "Icirc", "Igrave", "Iuml", "Ntilde",
      "Oacute", "Ocirc", "Ograve", "Oslash", "Otilde", "Ouml", "THORN", "Uacute", "Ucirc",
      "Ugrave", "Uuml", "Yacute", "aacute", "acirc", "acute", "aelig", "agrave", "amp",
      "aring", "atilde", "auml", "brvbar", "ccedil", "cedil", "cent", "copy", "curren", "deg",
      "divide", "eacute", "ecirc", "egrave", "eth", "euml", "frac12", "frac14", "frac34", "gt",
      "iacute", "icirc", "iexcl", "igrave", "iquest", "iuml", "laquo", "lt", "macr", "micro",
      "middot", "nbsp", "not", "ntilde", "oacute", "ocirc", "ograve", "ordf", "ordm", "oslash",
      "otilde", "ouml", "para", "plusmn", "pound", "quot", "raquo", "reg", "sect", "shy",
      "sup1", "sup2", "sup3", "szlig", "thorn", "times", "uacute", "ucirc", "ugrave", "uml",
      "uuml", "yacute", "yen", "yuml"};
  EXPECT_EQ(sizeof(names) / sizeof(names[0]), 100u);
  std::string all;
  for (const char *n : names) all += std::string("&") + n + ";";
  const std::string text = convert(all, zeros_);
  ASSERT_EQ(text.size(), 100u);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xC6);   // AElig
  EXPECT_EQ(static_cast<unsigned char>(text[35]), 0x26);  // amp
  EXPECT_EQ(static_cast<unsigned char>(text[67]), 0xA0);  // nbsp
  EXPECT_EQ(static_cast<unsigned char>(text[99]), 0xFF);  // yuml
  // Each code of the no-break space to y with diaeresis comes exactly once.
  for (int v = 0xA0; v <= 0xFF; ++v)
    EXPECT_EQ(std::count(text.begin(), text.end(), static_cast<char>(v)), 1) << v;
}

TEST_F(HtmlToText, ControlTables) {
  EXPECT_EQ(convert("&nbsp;&#160;&eacute;", nbsp_), "  \xE9");
  EXPECT_EQ(nbsp_[0xA0], 1);
  EXPECT_EQ(nbsp_[0xE9], 0);
  EXPECT_EQ(convert("&#032;&eacute;&amp;amp;", ones_), "   amp;");
  // Bytes of the text itself are never affected by the table.
  EXPECT_EQ(convert("\xA0\t\n\xE9", ones_), "\xA0\t\n\xE9");
}

TEST_F(HtmlToText, OutputIsSizedOnceAndNeverLonger) {
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "<p class=x>w&eacute;rd &amp; \xE2\x82\xAC</p>\n";
  const std::string text = convert(page, ones_);
  EXPECT_LE(text.size(), page.size());
  EXPECT_GE(out_->capacity, page.size() + 1000);
  EXPECT_EQ(text.substr(0, 12), "w rd   \xE2\x82\xAC\nw");
}

}  // namespace
