// HTML conversions: the region each keeps, the tags each treats specially,
// the shape of the output, and XML that the reader accepts whatever the page
// holds (references, bare "&", META names, DocBook's line-broken "<html").
#include <gtest/gtest.h>

#include <string>

#include "foundation/d_string.h"
#include "kix/html_conversions.h"
#include "readers/doc_xml.h"

namespace {

using xml_conversion = void (*)(d_string *, const char *);

std::string run(xml_conversion f, const char *html) {
  d_string *out = init_d_string(10);
  strcpy_d_string(out, "stale");
  f(out, html);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

std::string tqx_text(const char *html, std::string *title, bool fast = false) {
  d_string *t = strdup_d_string("stale");
  d_string *out = strdup_d_string("stale");
  (fast ? new_tqx_html_to_text : tqx_html_to_text)(t, out, html);
  *title = std::string(t->buffer, t->length);
  std::string s(out->buffer, out->length);
  free_d_string(t);
  free_d_string(out);
  return s;
}

std::string tqx_text_of(const char *html) {
  std::string title;
  return tqx_text(html, &title);
}

struct conversion_case {
  const char *what;
  xml_conversion f;
  const char *html;
  const char *xml;
};

class HtmlConversionCases : public testing::TestWithParam<conversion_case> {};

TEST_P(HtmlConversionCases, GivesTheExpectedXml) {
  const conversion_case &c = GetParam();
  EXPECT_EQ(run(c.f, c.html), c.xml) << c.what;
}

const conversion_case kCases[] = {
    {"line end and br in the region", ig_parse_simple_html_to_simple_xml,
     "<html>a\nb<br>c</html>", "<?xml?><body>a . b c</body>"},
    {"outside the region only the blanks of tags", ig_parse_simple_html_to_simple_xml,
     "x<b>y</b><html>t</html>z<i>w", "<?xml?><body>  t </body>"},
    {"region opened by a tag with attributes", ig_parse_simple_html_to_simple_xml,
     "<html lang=\"en\">t</html>", "<?xml?><body>t</body>"},
    {"script with attributes in any case dropped", ig_parse_simple_html_to_simple_xml,
     "<html>a<SCRIPT type=x>var b;</ScRiPt>c</html>", "<?xml?><body>a c</body>"},
    {"bare script tag is an ordinary tag", ig_parse_simple_html_to_simple_xml,
     "<html>a<script>b</script>c</html>", "<?xml?><body>a b c</body>"},
    {"comment dropped with a blank", ig_parse_simple_html_to_simple_xml,
     "<html>a<!-- x > y -->b</html>", "<?xml?><body>a b</body>"},
    {"comment opening with dashes", ig_parse_simple_html_to_simple_xml,
     "<html>a<!---->b</html>", "<?xml?><body>a b</body>"},
    {"nested angle brackets in a tag", ig_parse_simple_html_to_simple_xml,
     "<html>a<x <y> z>b</html>", "<?xml?><body>a b</body>"},
    {"META skipped by the simple conversion", ig_parse_simple_html_to_simple_xml,
     "<html><meta name=\"k\" content=\"v\">t</html>", "<?xml?><body> t</body>"},
    {"unterminated comment ends the scan", ig_parse_simple_html_to_simple_xml,
     "<html>a<!-- b", "<?xml?><body>a </body>"},
    {"unterminated tag ends the scan", ig_parse_simple_html_to_simple_xml, "<html>a<b",
     "<?xml?><body>a </body>"},
    {"empty input", ig_parse_simple_html_to_simple_xml, "", "<?xml?><body></body>"},
    {"pwq region, line ends removed, META element", ig_parse_html_to_simple_xml,
     "<meta name=\"author\" content=\"Jo\">x<pwq_text>a\nb<i>c</pwq_text>y",
     "<author>Jo</author><pwq_text> ab c</pwq_text>"},
    {"pwq: html tags are ordinary", ig_parse_html_to_simple_xml, "<pwq_text><html>a</html></pwq_text>",
     "<pwq_text> a </pwq_text>"},
    {"META with an empty name makes no element", ig_parse_html_to_simple_xml,
     "<meta name=\"\" content=\"v\"><pwq_text>a</pwq_text>", "<pwq_text> a</pwq_text>"},
    {"cleaned: no leading or doubled blanks", ig_parse_simple_html_to_cleaned_simple_xml,
     "<p><html><b><i>a\n\nb</i></b></html>", "<body>a b </body>"},
    {"cleaned: only <html> opens", ig_parse_simple_html_to_cleaned_simple_xml,
     "<html lang=en>a</html><html>b</html>", "<body>b</body>"},
    {"cleaned: META element", ig_parse_simple_html_to_cleaned_simple_xml,
     "<meta name=\"k\" content=\"v\"><html>b</html>", "<k>v</k><body>b</body>"},
    {"chinese: style, title, bare script, unquoted name", chinese_vusksearch_html_to_xml,
     "<html><title>T</title><style>p{}</style>a<script>x</script>b<meta name=kw content=\"v\">"
     "</html>",
     "<kw>v</kw>\n<body>\n a b \n</body>\n<title>T</title>\n"},
    {"chinese: blank at the start, never doubled", chinese_vusksearch_html_to_xml,
     "<br><html>\n<i>a</i>\n</html>", "<body>\n a \n</body>\n<title></title>\n"},
};

INSTANTIATE_TEST_SUITE_P(Conversions, HtmlConversionCases, testing::ValuesIn(kCases));

TEST(HtmlConversions, TqxTextTakesTheLastTitleAndKeepsMetaOrdinary) {
  std::string title;
  const std::string text = tqx_text(
      "<html><title>one</title><title>two &amp; 3</title>a <meta name=\"k\" content=\"v\">b"
      "<script>x</script>c\nd</html>",
      &title);
  EXPECT_EQ(title, "two &amp; 3");
  EXPECT_EQ(text, "a b c d");
}

TEST(HtmlConversions, TqxTextWithoutTitleGivesEmptyTitle) {
  std::string title = "x";
  EXPECT_EQ(tqx_text("<html>a</html>", &title), "a");
  EXPECT_EQ(title, "");
}

TEST(HtmlConversions, TqxTextDecodesWithoutEscaping) {
  EXPECT_EQ(tqx_text_of("<html>a &lt;b&gt; &amp; caf&eacute;</html>"), "a <b> & caf\xC3\xA9");
}

TEST(HtmlConversions, NewTqxTextTakesTheFirstTitleInOrder) {
  std::string title;
  const std::string text = tqx_text("<TITLE>A b</Title><p>x</p>", &title, true);
  EXPECT_EQ(title, "A b");
  EXPECT_NE(text.find('x'), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos);
  tqx_text("</title>x<title>", &title, true);
  EXPECT_EQ(title, "");
}

// References and bare "&" used to stay as they were, so the XML reader
// refused the whole page.
struct escape_case {
  const char *html;
  const char *body;
};

class HtmlReferenceCases : public testing::TestWithParam<escape_case> {};

TEST_P(HtmlReferenceCases, AreDecodedAndEscaped) {
  const escape_case &c = GetParam();
  EXPECT_EQ(run(ig_parse_simple_html_to_simple_xml, c.html),
            std::string("<?xml?><body>") + c.body + "</body>");
}

const escape_case kReferences[] = {
    {"<html>a&nbsp;b</html>", "a\xC2\xA0" "b"},
    {"<html>R&amp;D &lt;x&gt;</html>", "R&amp;D &lt;x&gt;"},
    {"<html>Q & A</html>", "Q &amp; A"},
    {"<html>&#233;&#x20AC;&eacute</html>", "\xC3\xA9\xE2\x82\xAC\xC3\xA9"},
    {"<html>&#1;&unknown;</html>", " &amp;unknown;"},
    {"<html>a\x01" "b</html>", "a b"},
};

INSTANTIATE_TEST_SUITE_P(References, HtmlReferenceCases, testing::ValuesIn(kReferences));

// Every XML conversion of a page full of hazards is read by the XML reader.
TEST(HtmlConversions, OutputIsReadByTheXmlReader) {
  const char *page =
      "<html>\n<head><meta name=\"a&b\" content=\"x\"><meta name=\"1x\" content=\"y\">"
      "<meta name=\"ok.name\" content=\"c &amp; <d> &nbsp;\"></head>"
      "<body>Q & A &nbsp; ]]> <pwq_text>z&lt;</pwq_text></body></html>";
  for (xml_conversion f : {ig_parse_html_to_simple_xml, ig_parse_simple_html_to_simple_xml,
                           ig_parse_simple_html_to_cleaned_simple_xml,
                           chinese_vusksearch_html_to_xml}) {
    const std::string xml = "<?xml version=\"1.0\"?><r>" + run(f, page) + "</r>";
    std::string checked = xml;
    const size_t header = checked.find("<?xml?>");
    if (header != std::string::npos) checked.erase(header, 7);
    doc_xml *doc = init_doc_xml();
    EXPECT_EQ(parse_with_options_xml_libxml(doc, checked.c_str(), nullptr), 1) << checked;
    free_doc_xml(doc);
  }
}

TEST(HtmlConversions, MetaNamesMustBeElementNames) {
  EXPECT_EQ(run(ig_parse_html_to_simple_xml,
                "<meta name=\"a b\" content=\"1\"><meta name=\"x-y.z_1\" content=\"a&b\">"
                "<meta name=\"-q\" content=\"2\"><pwq_text></pwq_text>"),
            "<x-y.z_1>a&amp;b</x-y.z_1><pwq_text>   </pwq_text>");
}

// DocBook pages break the opening tag across lines; they used to lose all text.
TEST(HtmlConversions, LineEndOrTabAfterHtmlOpensTheRegion) {
  EXPECT_EQ(run(ig_parse_simple_html_to_simple_xml, "<html\nxmlns=\"x\">a</html>"),
            "<?xml?><body>a</body>");
  EXPECT_EQ(run(ig_parse_simple_html_to_simple_xml, "<html\txmlns=\"x\">a</html>"),
            "<?xml?><body>a</body>");
  EXPECT_EQ(run(chinese_vusksearch_html_to_xml, "<html\r\n>a</html>"),
            "<body>\na\n</body>\n<title></title>\n");
}

}  // namespace
