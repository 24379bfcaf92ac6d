// Ingest document: boolean terms and their readable forms, the info text
// and the numbers read from it, each type's text with its boolean terms,
// and the parsers over texts and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "kix/coll_context.h"
#include "kix/ig_doc.h"
#include "readers/doc_xml.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::string str(const d_string *s) { return std::string(s->buffer, s->length); }

struct term_case {
  bool standard;
  const char *field;
  const char *value;
  const char *term;
  int result;
};

class BooleanTermCases : public testing::TestWithParam<term_case> {};

TEST_P(BooleanTermCases, EncodeTheTrimmedValue) {
  const term_case &c = GetParam();
  d_string *out = init_d_string(10);
  const int r = c.standard ? get_std_boolean_term_ig_doc(out, c.field, c.value)
                           : get_boolean_term_ig_doc(out, c.field, c.value);
  EXPECT_EQ(str(out), c.term);
  EXPECT_EQ(r, c.result);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, BooleanTermCases,
    testing::Values(term_case{false, "topic", " a b ", "xybt-topic-x97x32x98", 1},
                    term_case{false, "topic", "  ", "xybt-topic-", 0},
                    term_case{false, "topic", "a\tb\n", "xybt-topic-x97x9x98", 1},
                    term_case{false, "f", "\v\f\ra\r", "xybt-f-x97", 1},
                    term_case{false, "f", "\xC3\xA9", "xybt-f-x195x169", 1},
                    term_case{false, "f", "", "xybt-f-", 0},
                    term_case{true, "f", "a\t", "stbt-f-x97x9", 1},
                    term_case{true, "f", " \t ", "stbt-f-x9", 1},
                    term_case{true, "f", "  ", "stbt-f-", 0}));

struct readable_case {
  const char *term;
  const char *text;
  int result;
};

class ReadableFormCases : public testing::TestWithParam<readable_case> {};

TEST_P(ReadableFormCases, DecodeFieldAndValue) {
  d_string *out = strdup_d_string("stale");
  EXPECT_EQ(get_boolean_string_ig_doc(out, GetParam().term), GetParam().result);
  EXPECT_EQ(str(out), GetParam().text);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadableFormCases,
                         testing::Values(readable_case{"xybt-topic-x97x32x98", "topic:a b", 1},
                                         readable_case{"stbt-f-x65", "f:A", 2},
                                         readable_case{"", "", 0},
                                         readable_case{"plain", "", 0},
                                         readable_case{"xybt-field", "field", 1},
                                         readable_case{"xybt-f-x65?x66", "f:A", 1}));

TEST(IgDocTerms, OriginalValueOnlyOfXybtTerms) {
  d_string *out = init_d_string(10);
  EXPECT_EQ(get_original_boolean_string_ig_doc(out, "xybt-f-x65x98", 1), 0);
  EXPECT_EQ(str(out), "ab");
  EXPECT_EQ(get_original_boolean_string_ig_doc(out, "xybt-f-x65x98", 0), 0);
  EXPECT_EQ(str(out), "Ab");
  EXPECT_EQ(get_original_boolean_string_ig_doc(out, "xybt-f", 0), 0);
  EXPECT_EQ(str(out), "");
  EXPECT_NE(get_original_boolean_string_ig_doc(out, "stbt-f-x65", 0), 0);
  free_d_string(out);
}

// A "]]>" in plain text used to end the CDATA section, so the rest was read
// as markup.
TEST(IgDocText, PlainTextStaysTextWhateverItHolds) {
  d_string *out = init_d_string(10);
  ig_parse_text_to_simple_xml(out, "a ]]><x>b</x> c");
  EXPECT_EQ(str(out), "<?xml?><body><![CDATA[a ]]]]><![CDATA[><x>b</x> c]]></body>");
  ig_doc *doc = init_ig_doc(nullptr);
  ASSERT_EQ(txt_parser_ig_doc(doc, nullptr, "a ]]><x>b</x> c", nullptr), 1);
  d_string *x = init_d_string(10);
  get_element_data_doc_xml(x, doc->xml, "x");
  EXPECT_EQ(str(x), "");
  get_element_data_doc_xml(x, doc->xml, "body");
  EXPECT_EQ(str(x), "a ]]><x>b</x> c");
  free_d_string(x);
  rm_ig_doc(doc, 0);
  free_d_string(out);
}

class IgDoc : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("kix_igdoc_");
    set_boolean_term_separator_ig_doc(';');
  }
  void TearDown() override {
    if (doc_ != nullptr) rm_ig_doc(doc_, 0);
    if (cc_ != nullptr) rm_coll_context(cc_, 0);
    std::filesystem::remove_all(dir_);
  }
  std::string file(const char *name, const std::string &bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A document over the configuration of the fields file, parsed from xml.
  void make(const std::string &fields, const std::string &xml) {
    cc_ = load_config_coll_context(file("f.cfg", fields).c_str());
    ASSERT_NE(cc_, nullptr);
    doc_ = init_ig_doc(nullptr);
    doc_->config = cc_;
    doc_->nb_types = static_cast<uint32_t>(cc_->nb_std_types);
    doc_->fresh = 1;
    initialize_content_ig_doc(doc_);
    options_xml *options = init_options_xml();
    set_require_header_options_xml(options, 0);
    ASSERT_EQ(xml_parser_no_replace_ig_doc(doc_, nullptr, xml.c_str(), options), 1);
    free_options_xml(options);
    set_info_ig_doc(doc_);
  }
  std::string type_text(uint32_t t) {
    set_type_ig_doc(doc_, t);
    update_current_text_ig_doc(doc_);
    return str(doc_->text);
  }
  std::filesystem::path dir_;
  coll_context *cc_ = nullptr;
  ig_doc *doc_ = nullptr;
};

TEST_F(IgDoc, BooleanElementSplitsAtTheSeparator) {
  make("std:body:t\nbol:color\n", "<d><t>x</t><color>red;green</color></d>");
  EXPECT_EQ(type_text(0), "x  xybt-color-x114x101x100  xybt-color-x103x114x101x101x110 ");
}

TEST_F(IgDoc, BooleanDefaultWhenNoElementGivesOneTerm) {
  make("std:body:t\nbol:color;DEFAULT=\"misc\"\nbol:size\n", "<d><t>x</t></d>");
  EXPECT_EQ(type_text(0), "x  xybt-color-x109x105x115x99 ");
}

TEST_F(IgDoc, BooleanTermsOnlyOnTheDocumentsFirstRecord) {
  make("std:body:t\nbol:color\n", "<d><t>x</t><color>red</color></d>");
  doc_->fresh = 0;
  EXPECT_EQ(type_text(0), "x ");
}

TEST_F(IgDoc, TypeWithOnlyEmptyFieldsGivesEmptyText) {
  make("std:a:x,y\n", "<d><z>q</z></d>");
  EXPECT_EQ(type_text(0), "");
  EXPECT_EQ(str(doc_->concordance), "");
}

TEST_F(IgDoc, TypeTextJoinsOccurrencesAndAddsStdTerms) {
  make("std:a:t;DEFAULT=\"none\",cat,u\nstd:b:u\nbol:cat\nwildcard:b\n",
       "<d><cat>p;q</cat><u>1\n2</u><u>3</u></d>");
  EXPECT_EQ(type_text(0),
            "none p;q  stbt-cat-x112  stbt-cat-x113 1\n2;3  xybt-cat-x112  xybt-cat-x113 ");
  EXPECT_EQ(str(doc_->concordance), "none p;q 1 2;3 ");
  EXPECT_EQ(str(doc_->wildcard_text), "");
  doc_->fresh = 0;
  EXPECT_EQ(type_text(1), "1\n2;3 ");
  EXPECT_EQ(str(doc_->wildcard_text), "1\n2;3  ");
}

TEST_F(IgDoc, TqxTypeTextHasNoConcordance) {
  make("tqx:a:t\n", "<d><t>/a/b/</t></d>");
  EXPECT_EQ(type_text(0), "/a/b/ ");
  EXPECT_EQ(str(doc_->concordance), "");
}

TEST_F(IgDoc, InfoTextLinesWithDefaultsAndCuts) {
  make("std:a:t\ninfo:title\ninfo:lang;DEFAULT=\"en\"\ninfo:long\nint:n\n",
       "<d><title>A <b>bold</b> one</title><long>caf\xC3\xA9 more</long><n> 42x</n></d>");
  set_max_info_size_coll_context(cc_, 4);
  set_info_ig_doc(doc_);
  EXPECT_EQ(str(doc_->info), "title=A  o\nlang=en\nlong=caf\n");
  EXPECT_EQ(get_at_dl_tab(doc_->int_values, 0), 42);
}

// A value with a line end used to be able to start a line of its own, read
// as another field.
TEST_F(IgDoc, InfoValuesStayOnTheirLine) {
  make("std:a:t\ninfo:note\n", "<d><note>x\npdate=7</note></d>");
  EXPECT_EQ(str(doc_->info), "note=x pdate=7\n");
  EXPECT_EQ(time_stamp_ig_doc(doc_), 0u);
}

struct number_case {
  const char *info;
  uint32_t date;
  uint32_t year;
  float rate;
};

class InfoNumberCases : public IgDoc, public testing::WithParamInterface<number_case> {};

// "pdate=" used to be found inside "xpdate=", a wrong date.
TEST_P(InfoNumberCases, AreReadAtALineStart) {
  doc_ = init_ig_doc(nullptr);
  strcpy_d_string(doc_->info, GetParam().info);
  EXPECT_EQ(time_stamp_ig_doc(doc_), GetParam().date) << GetParam().info;
  EXPECT_EQ(get_number_from_info_field_ig_doc(doc_, "year"), GetParam().year);
  EXPECT_FLOAT_EQ(get_float_from_info_field_ig_doc(doc_, "rate"), GetParam().rate);
  EXPECT_EQ(get_number_from_info_field_ig_doc(doc_, ""), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, InfoNumberCases,
    testing::Values(number_case{"xpdate=5\n", 0, 0, 0.0f},
                    number_case{"xpdate=5\npdate=20240101\n", 20240101, 0, 0.0f},
                    number_case{"year= -3\nrate=2.5\n", 0, 4294967293u, 2.5f},
                    number_case{"pdate=abc\nyear=1999\nrate=-0.25x\n", 0, 1999, -0.25f},
                    number_case{"myyear=1\nyear=2\n", 0, 2, 0.0f}));

TEST_F(IgDoc, IntSorterFindsTheKeyAnywhere) {
  cc_ = init_coll_context();
  doc_ = init_ig_doc(nullptr);
  doc_->config = cc_;
  strcpy_d_string(cc_->int_sorter_key, "rank=");
  strcpy_d_string(doc_->info, "a=1\nxrank=9\n");
  EXPECT_EQ(int_sorter_ig_doc(doc_), 9u);
  EXPECT_EQ(get_document_id_ig_doc(nullptr, 17), 17u);
}

TEST_F(IgDoc, ParsersReadFilesAndTexts) {
  doc_ = init_ig_doc(nullptr);
  options_xml *options = init_options_xml();
  set_require_header_options_xml(options, 0);
  d_string *body = init_d_string(10);
  EXPECT_EQ(txt_parser_ig_doc(doc_, file("a.txt", "one\r\ntwo <b> & ]]> end").c_str(), nullptr,
                              nullptr),
            1);
  get_element_data_doc_xml(body, doc_->xml, "body");
  EXPECT_EQ(str(body), "one\ntwo <b> & ]]> end");
  EXPECT_EQ(line_txt_parser_ig_doc(doc_, file("b.txt", "x\r\ny").c_str(), nullptr, options), 1);
  get_element_data_doc_xml(body, doc_->xml, "body");
  EXPECT_EQ(str(body), "x  y");
  EXPECT_EQ(simple_html_parser_ig_doc(doc_, nullptr, "<html>Q &amp; A&nbsp;!</html>", nullptr), 1);
  get_element_data_doc_xml(body, doc_->xml, "body");
  EXPECT_EQ(str(body), "Q & A\xC2\xA0!");
  EXPECT_EQ(html_parser_ig_doc(doc_, nullptr, "<pwq_text>a &lt; b</pwq_text>", options), 1);
  get_element_data_doc_xml(body, doc_->xml, "pwq_text");
  EXPECT_EQ(str(body), "a < b");
  EXPECT_EQ(simple_html_clean_parser_ig_doc(doc_, nullptr, "<html>c</html>", options), 1);
  EXPECT_EQ(xml_parser_ig_doc(doc_, file("c.xml", "<d>\r\n<e>1\n2</e></d>").c_str(), nullptr, options), 1);
  get_element_data_doc_xml(body, doc_->xml, "e");
  EXPECT_EQ(str(body), "1 2");
  EXPECT_EQ(xml_parser_no_replace_libxml2_ig_doc(doc_, nullptr, "<d><e>1\n2</e></d>", options), 1);
  get_element_data_doc_xml(body, doc_->xml, "e");
  EXPECT_EQ(str(body), "1\n2");
  free_d_string(body);
  {
    RecordingHooks hooks;
    EXPECT_EQ(xml_parser_no_replace_ig_doc(doc_, nullptr, "<d><e></d>", options), 0);
    EXPECT_EQ(xml_parser_no_replace_ig_doc(doc_, (dir_ / "none.xml").c_str(), nullptr, options), 0);
    const std::string missing = (dir_ / "missing.xml").string();
    EXPECT_EQ(xml_parser_ig_doc(doc_, missing.c_str(), nullptr, options), 0);
    EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  }
  free_options_xml(options);
}

// The document holds one reference to each tokenizer and gives it back.
TEST(IgDocLife, HoldsAndGivesBackItsTokenizers) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
  ASSERT_NE(tk, nullptr);
  add_count_tokenizer_o(tk);  // the maker's holding, as a loaded tokenizer has
  const int32_t before = tk->ref_count;
  ig_doc *doc = init_ig_doc(tk);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(tk->ref_count, before + 1);
  EXPECT_NE(doc->token, nullptr);
  sentence_tkzo *sentences = build_sentence_tkzo(tk);
  ASSERT_NE(sentences, nullptr);
  doc->sentence_tokenizer = sentences;
  doc->sentence = get_token_sentence_tkzo(sentences);
  set_url_ig_doc(doc, "u1");
  doc->date = 5;
  initialize_content_ig_doc(doc);
  EXPECT_EQ(str(doc->url), "u1");
  EXPECT_EQ(doc->date, 5u);
  rm_ig_doc(doc, 0);
  EXPECT_EQ(tk->ref_count, before);
  rm_tokenizer_o(tk, tk->owner);
}

}  // namespace
