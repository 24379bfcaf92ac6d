// General documents: the HTML converters' simple XML (meta data, the body
// element, separators, references decoded and escaped so that the XML
// reader takes every page), the clean-up of the PDF converter's output,
// boolean terms and their decoding, the information and field texts built
// through a collection context, and disabling documents named by their
// files.
#include "classic_index/general_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/collection_context.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/upkeep_context.h"
#include "classic_index/upkeep_documents.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "readers/doc_xml.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

std::string text_of(const d_string *s) { return std::string(s->buffer, s->length); }

using converter = void (*)(d_string *, const char *);

std::string convert(converter f, const std::string &in) {
  d_string *out = init_d_string(16);
  f(out, in.c_str());
  std::string r = text_of(out);
  free_d_string(out);
  return r;
}

TEST(GeneralDocumentConverters, SimpleXmlOfEachForm) {
  struct Case {
    const char *what;
    converter f;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"pwqd meta, script and element", parse_html_to_simple_xml,
       "<html><head><meta name=\"author\" content=\"Smith\"><script type=\"x\">var a;</script></head>"
       "<pwq_text><p>Hello</p></pwq_text></html>",
       "<author>Smith</author><pwq_text>      Hello  </pwq_text>"},
      {"pwqd line ends removed first", parse_html_to_simple_xml, "<pwq_text>a\nb\r\nc</pwq_text>",
       "<pwq_text>abc</pwq_text>"},
      {"pwqd comment up to the > after --", parse_html_to_simple_xml, "<pwq_text>a<!-- x > y -- z >b</pwq_text>",
       "<pwq_text>a b</pwq_text>"},
      {"html lines inside and outside", parse_simple_html_to_simple_xml, "first line\n<html>a\nb</html>",
       "<body>a . b</body>"},
      {"html tags as separators", parse_simple_html_to_simple_xml, "x<html><p>a</p></html>",
       "<body> . a . </body>"},
      {"html element with attributes", parse_simple_html_to_simple_xml, "<HTML lang=\"en\"><p>word</p></HTML>",
       "<body> . word . </body>"},
      {"html element after a line end", parse_simple_html_to_simple_xml, "<html\nlang=en>word</html>",
       "<body>word</body>"},
      {"not the html element", parse_simple_html_to_simple_xml, "<htmlx>word</htmlx>", "<body> .  . </body>"},
      {"cleaned single blanks", parse_simple_html_to_cleaned_simple_xml, "<html><p><b>a</b></p>\n<p>b</p></html>",
       "<body>a b </body>"},
      {"references decoded", parse_simple_html_to_cleaned_simple_xml, "<html>a&nbsp;b &eacute;&#233;&#x41;</html>",
       "<body>a\xC2\xA0" "b \xC3\xA9\xC3\xA9" "A</body>"},
      {"markup characters escaped", parse_simple_html_to_cleaned_simple_xml, "<html>R&D &lt;x&gt; &amp;</html>",
       "<body>R&amp;D &lt;x&gt; &amp;</body>"},
      {"bytes XML forbids", parse_simple_html_to_cleaned_simple_xml, "<html>a\x01" "b&#1;c</html>",
       "<body>a b c</body>"},
      {"meta name no XML name", parse_simple_html_to_cleaned_simple_xml,
       "<meta name=\"dc date\" content=\"1\"><meta name=\"dc.date\" content=\"a&amp;b\"><html>t</html>",
       "<dc.date>a&amp;b</dc.date><body>t</body>"},
      {"unclosed tag", parse_simple_html_to_cleaned_simple_xml, "<html>a<p", "<body>a </body>"},
      {"text escaped", parse_text_to_simple_xml, "a<b & c\x02", "<body>a&lt;b &amp; c </body>"},
      {"clean-up keeps the outer element", clean_up_xml_document, "<doc><b>x</b></doc>", "<doc>bx/b</doc>"},
      {"clean-up of two elements", clean_up_xml_document, "<body>a &lt; b<i>c</i></body>\n<t>1</t>",
       "<body>a &lt; bic/i</body>\n<t>1</t>"},
      {"clean-up unclosed", clean_up_xml_document, "<body>a<b", "<body>ab"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(convert(c.f, c.in), c.out);
  }
}

// Every converted page is one XML document the reader takes.
TEST(GeneralDocumentConverters, ParsedPagesKeepTheirText) {
  general_document *d = init_general_document(nullptr);
  ASSERT_NE(d, nullptr);
  d_string *out = init_d_string(16);
  const std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta name=\"author\" content=\"A &amp; B\">"
      "<meta name=\"2bad\" content=\"x\"><title>T</title></head>\n<body>Tom&nbsp;&amp; Jerry & co</body></html>";
  ASSERT_EQ(simple_html_clean_parser_general_document(d, nullptr, page.c_str(), nullptr), 1);
  get_element_data_doc_xml(out, d->xml, "body");
  EXPECT_EQ(text_of(out), "T Tom\xC2\xA0& Jerry & co ");
  get_element_data_doc_xml(out, d->xml, "author");
  EXPECT_EQ(text_of(out), "A & B");
  ASSERT_EQ(simple_html_parser_general_document(d, nullptr, page.c_str(), nullptr), 1);
  ASSERT_EQ(html_parser_general_document(d, nullptr, "<pwq_text>x & y</pwq_text><meta name=\"k\" content=\"v\">",
                                         nullptr),
            1);
  get_element_data_doc_xml(out, d->xml, "pwq_text");
  EXPECT_EQ(text_of(out), "x & y ");  // the meta tag after it still adds its blank
  ASSERT_EQ(text_parser_general_document(d, nullptr, "1 < 2 & 3", nullptr), 1);
  get_element_data_doc_xml(out, d->xml, "body");
  EXPECT_EQ(text_of(out), "1 < 2 & 3");
  EXPECT_EQ(xml_parser_general_document(d, nullptr, "<a>x</a><b/>", nullptr), 0);
  EXPECT_EQ(simple_pdf_parser_general_document(d, nullptr, nullptr, nullptr), 0);
  free_d_string(out);
  rm_general_document(d, 0);
}

TEST(GeneralDocumentTerms, BuiltAndDecoded) {
  d_string *out = init_d_string(16);
  struct Build {
    int32_t (*f)(d_string *, const char *, const char *);
    const char *field, *value;
    int32_t result;
    const char *term;
  };
  const std::vector<Build> builds = {
      {get_boolean_term_general_document, "lang", "en ", 1, "xybt-lang-x101x110"},
      {get_boolean_term_general_document, "lang", "  ", 0, ""},
      {get_boolean_term_general_document, "lang", " \ta\t\n", 1, "xybt-lang-x97"},
      {get_boolean_term_general_document_old, "lang", "\ta ", 1, "xybt-lang-x9x97"},
      {get_std_boolean_term_general_document, "src", " a b ", 1, "stbt-src-x97x32x98"},
      {get_std_boolean_term_general_document, "src", "\xE9", 1, "stbt-src-x233"},
  };
  for (const Build &b : builds) {
    SCOPED_TRACE(b.value);
    EXPECT_EQ(b.f(out, b.field, b.value), b.result);
    EXPECT_EQ(text_of(out), b.term);
  }
  struct Decode {
    const char *term, *both, *value;
  };
  const std::vector<Decode> decodes = {
      {"xybt-lang-x101x110", "lang:en", "en"},
      {"xybt-lang-x69x78", "lang:EN", "en"},
      {"xybt-a-b-x97", "a:", ""},        // a "-" in the field name: the value part ends at once
      {"xybt-f-x97x999x98", "f:a", "a"},  // no byte above 255
      {"xybt-f-x97y", "f:a", "a"},
      {"xybt-f", "f:", ""},
  };
  for (const Decode &d : decodes) {
    SCOPED_TRACE(d.term);
    EXPECT_EQ(get_boolean_string_general_document(out, d.term), 1);
    EXPECT_EQ(text_of(out), d.both);
    EXPECT_EQ(get_original_boolean_string_general_document(out, d.term, 1), 0);
    EXPECT_EQ(text_of(out), d.value);
  }
  EXPECT_EQ(get_original_boolean_string_general_document(out, "xybt-lang-x69x78", 0), 0);
  EXPECT_EQ(text_of(out), "EN");
  EXPECT_EQ(get_boolean_string_general_document(out, "stbt-lang-x101"), 0);
  EXPECT_EQ(text_of(out), "");
  EXPECT_NE(get_original_boolean_string_general_document(out, "lang-x101", 0), 0);
  EXPECT_EQ(xstrncmp("HeLLo", "hello!", 5), 0);
  EXPECT_EQ(xstrncmp("hello", "help", 4), 1);
  free_d_string(out);
}

class GeneralDocument : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("classic_general_"); }
  void TearDown() override {
    kx_upkeep_context_service_table() = saved_;
    fs::remove_all(dir_);
  }
  std::string file(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
  kx_upkeep_context_services saved_ = kx_upkeep_context_service_table();
};

TEST_F(GeneralDocument, InformationAndFieldTextsFromTheContext) {
  collection_context *c = load_config_collection_context(
      file("config",
           "std:text:title,body\nstd:sub:subject;DEFAULT=\"none\",src\nbol:lang;DEFAULT=\"xx\"\nbol:src\n"
           "info:title\ninfo:pdate\n")
          .c_str());
  ASSERT_NE(c, nullptr);
  general_document *d = init_general_document(nullptr);
  ASSERT_NE(d, nullptr);
  d->context = c;
  const std::string page =
      "<html><head><meta name=\"title\" content=\"A title\"><meta name=\"pdate\" content=\"20040105\">"
      "<meta name=\"lang\" content=\"en ; fr;  \"><meta name=\"src\" content=\"s1; s2 \"></head>"
      "<body>Body</body></html>";
  ASSERT_EQ(simple_html_clean_parser_general_document(d, nullptr, page.c_str(), nullptr), 1);
  putInfo_general_document(d, "http://x");
  EXPECT_EQ(text_of(d->info), "url=http://x\ntitle=A title\npdate=20040105\n");
  EXPECT_EQ(time_stamp_general_document(d), 20040105);
  EXPECT_EQ(get_number_from_info_field_general_document(d, "pdate"), 20040105);
  EXPECT_EQ(get_number_from_info_field_general_document(d, "date"), 0);
  EXPECT_EQ(get_number_from_info_field_general_document(d, ""), 0);
  update_current_text_general_document(d);
  EXPECT_EQ(text_of(d->current),
            "A title Body   xybt-lang-x101x110  xybt-lang-x102x114  xybt-src-x115x49  xybt-src-x115x50 ");
  setType_general_document(d, 1);
  update_current_text_general_document(d);
  EXPECT_EQ(text_of(d->current), "none s1; s2   stbt-src-x115x49  stbt-src-x115x50 ");
  // Without a value the boolean field's default gives the term.
  ASSERT_EQ(simple_html_clean_parser_general_document(d, nullptr, "<html>b</html>", nullptr), 1);
  setType_general_document(d, 0);
  update_current_text_general_document(d);
  EXPECT_EQ(text_of(d->current), " b  xybt-lang-x120x120 ");
  set_max_info_size_collection_context(c, 3);
  ASSERT_EQ(simple_html_clean_parser_general_document(d, nullptr, page.c_str(), nullptr), 1);
  putInfo_general_document(d, nullptr);
  EXPECT_EQ(text_of(d->info), "title=A t\npdate=200\n");
  EXPECT_EQ(time_stamp_general_document(d), 200);
  initialize_content_general_document(d);
  EXPECT_EQ(d->info->length, 0u);
  EXPECT_EQ(d->part_kind, 0);
  EXPECT_EQ(time_stamp_general_document(d), 0);
  rm_general_document(d, 0);
  rm_collection_context(c, 0);
}

int64_t plus_ten(general_document *, int64_t id) { return id + 10; }

// Each listed document file is read with the parser of its extension and
// its id disables its units; files of other types, without an id or that do
// not parse are passed over.
TEST_F(GeneralDocument, DisablingDocumentsNamedByTheirFiles) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  add_count_tokenizer_o(tk);
  std::vector<std::string> names;
  for (int i = 0; i < 14; ++i) names.push_back(file("doc" + std::to_string(i), "word"));
  std::vector<const char *> paths;
  for (const auto &n : names) paths.push_back(n.c_str());
  paths.push_back(nullptr);
  ::testing::internal::CaptureStderr();
  kx_index *x = build_from_local_files_kx_index(paths.data(), tk, nullptr);
  ::testing::internal::GetCapturedStderr();
  ASSERT_NE(x, nullptr);
  collection_context *c = load_config_collection_context(file("config", "info:id\n").c_str());
  ASSERT_NE(c, nullptr);
  d_strings *types = init_d_strings(4), *extensions = init_d_strings(4);
  for (const char *t : {"XML", "HTML", "TEXT", "PWQD_HTML"}) d_strings_add_str(types, t);
  for (const char *e : {"xml", "html", "txt", "pw"}) d_strings_add_str(extensions, e);
  options_xml *options = init_options_xml();
  set_content_type_collection_context(types, extensions, options, c);
  const std::string list = file(
      "list", file("a.xml", "<doc>\n<id>2</id></doc>") + "\n" + file("b.html", "<meta name=\"id\" content=\"3\">") +
                  "\n" + file("c.txt", "no id") + "\n" + file("d.pdf", "x") + "\n" + file("e.xml", "<a>") + "\n" +
                  file("f.pw", "<meta name=\"id\" content=\"1\">") + "\n");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  disable_document_kx_index_old(x, nullptr, list.c_str(), c);
  std::vector<int> got;
  for (uint32_t i = 0; i < 14; ++i)
    if (is_disabled_kx_index_docs(i, x)) got.push_back(static_cast<int>(i));
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  set_get_document_id_collection_context(c, reinterpret_cast<void *>(&plus_ten));
  disable_document_kx_index_old(x, nullptr, file("list2", file("g.xml", "<doc><id>2</id></doc>")).c_str(), c);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(is_disabled_kx_index_docs(12, x), 1);
  rm_d_strings(types, 0);
  rm_d_strings(extensions, 0);
  rm_collection_context(c, 0);
  free_options_xml(options);
  rm_kx_index(x, 0);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
