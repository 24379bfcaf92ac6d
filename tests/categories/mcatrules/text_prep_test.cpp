// Document text before term matching: HTML blanked in place, XML field text
// rewritten with its source map, blank sentences and lowercased terms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "categories/mcatrules/text_prep.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

std::string cleaned(std::string text, int32_t keep_meta) {
  std::string copy = text;
  cleanup_html_mcatrules(copy.data(), keep_meta);
  EXPECT_EQ(copy.size(), text.size());
  return copy;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

TEST(HtmlCleanup, MarkupIsBlankedInPlace) {
  struct Case {
    const char *name;
    std::string in;
    int32_t keep_meta;
    std::string out;
  };
  const Case cases[] = {
      {"entities", "<p>Hi&nbsp;there</p>", 0, blanks(3) + "Hi" + blanks(6) + "there" + blanks(4)},
      {"ampersand", "a &amp; b &lt; c", 0, "a " + blanks(5) + " b &lt; c"},
      {"script", "<script>var a;</script>text <b>bold</b>", 0, blanks(31) + "bold" + blanks(4)},
      {"upper script", "<SCRIPT>x>y</SCRIPT>z <i>k", 0, blanks(25) + "k"},
      {"mixed case is no script", "<ScRiPt>x</ScRiPt>y", 0, blanks(8) + "x" + blanks(9) + "y"},
      {"meta dropped", "<meta name=\"keywords\" content=\"cars\">t", 0, blanks(37) + "t"},
      {"meta keywords kept", "<meta name=\"keywords\" content=\"cars, trucks\">", 1,
       blanks(31) + "cars, trucks" + blanks(2)},
      {"meta description kept", "<META NAME=\"Description\" CONTENT=\"x y\">", 1,
       blanks(34) + "x y" + blanks(2)},
      {"meta content first", "<meta content=\"cars\" name=\"keywords\">", 1, blanks(37)},
      {"meta other name", "<meta name=\"author\" content=\"me\">", 1, blanks(33)},
      {"unclosed tag", "ab<cd", 0, "ab" + blanks(3)},
      {"unclosed script", "<script>a", 0, blanks(9)},
      {"entity at the end", "x&nbsp", 0, "x&nbsp"},
      {"meta cut short", "<meta name=\"keywords", 1, blanks(20)},
      {"meta content unclosed", "<meta name=\"keywords\" content=\"ab", 1, blanks(31) + "ab"},
  };
  for (const Case &k : cases) EXPECT_EQ(cleaned(k.in, k.keep_meta), k.out) << k.name;
}

struct Rewrite {
  std::string text;
  std::vector<int32_t> map;
};

Rewrite rewritten(const std::string &in, int32_t keep) {
  d_string *out = init_d_string(10);
  dl_tab *map = init_dl_tab(10);
  remove_special_xml_characters(out, in.c_str(), keep, map);
  Rewrite r{std::string(out->buffer, last_c_d_string(out)), {}};
  for (size_t i = 0; i < r.text.size(); ++i)
    r.map.push_back(get_at_dl_tab(map, static_cast<uint32_t>(i)));
  free_d_string(out);
  free_dl_tab(map);
  return r;
}

TEST(XmlRewrite, EntitiesPunctuationAndTheirMap) {
  struct Case {
    std::string in;
    int32_t keep;
    std::string out;
    std::vector<int32_t> map;  // empty: not checked
  };
  const Case cases[] = {
      {"a&amp;b", 0, "a&b", {0, 1, 6}},
      {"x&gy", 0, "xgy", {0, 2, 3}},
      {"it's", 0, "it s", {}},
      {"it's", 1, "it's", {}},
      {"why?", 0, "why.", {}},
      {"why?", 1, "why?", {}},
      {"&lt;&gt;&quot;&apos;", 0, "<>\" ", {0, 4, 8, 14}},
      {"&apos;", 1, "'", {}},
      {"a,b/c", 0, "a b c", {}},
      {"&ax&lz&qz&z", 0, "&axlzqz&z", {0, 1, 2, 4, 5, 7, 8, 9, 10}},
      {"a\xC2\xA0" "b\xC2" "c", 0, "a  b\xC2" "c", {0, 1, 2, 3, 4, 5}},
      {"end&", 0, "end&", {}},
      {"end&g", 0, "endg", {}},
  };
  for (const Case &k : cases) {
    Rewrite r = rewritten(k.in, k.keep);
    EXPECT_EQ(r.text, k.out) << k.in;
    if (!k.map.empty()) {
      EXPECT_EQ(r.map, k.map) << k.in;
    }
  }
}

TEST(EmptySentence, OnlyWhiteSpace) {
  const std::pair<const char *, int32_t> cases[] = {
      {"", 1}, {" \t\n", 1}, {"\r\v\f", 1}, {" . ", 0}, {"\xA0", 0}};
  for (const auto &[text, expected] : cases) EXPECT_EQ(is_empty_sentence_mcatrules(text), expected);
}

TEST(NormalizeTerm, AppendsLowercaseAndANul) {
  d_string *out = strdup_d_string("ab");
  normalize_term_mcatrules("New", out);
  ASSERT_EQ(last_c_d_string(out), 6u);
  EXPECT_EQ(std::string(out->buffer, 6), std::string("abnew\0", 6));
  free_d_string(out);
}

}  // namespace
