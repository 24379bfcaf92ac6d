// The simple XML tree: its options, its element data, and the two parse
// routes (the engine's parser and libxml2) giving the same trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "readers_support.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "support/test_names.h"

using readers_test::dump;
using readers_test::text_of;

namespace {

using parse_route = int32_t (*)(doc_xml *, const char *, const options_xml *);

struct route {
  const char *name;
  parse_route parse;
};

const route kRoutes[] = {{"engine", parse_with_options_xml},
                         {"libxml2", parse_with_options_xml_libxml}};

class Routes : public ::testing::TestWithParam<route> {
 protected:
  void SetUp() override {
    doc_ = init_doc_xml();
    options_ = init_options_xml();
  }
  void TearDown() override {
    free_doc_xml(doc_);
    free_options_xml(options_);
  }
  int32_t parse(const char *text, const options_xml *o) { return GetParam().parse(doc_, text, o); }
  doc_xml *doc_ = nullptr;
  options_xml *options_ = nullptr;
};

TEST_P(Routes, WithoutOptionsTheHeaderIsRequired) {
  RecordingHooks hooks;
  EXPECT_EQ(parse("<a>x</a>", nullptr), 0);
  EXPECT_TRUE(hooks.saw("Invalid XML Header"));
  EXPECT_EQ(doc_->tree->nb_nodes, 0);
  EXPECT_EQ(parse("<a>x</a>", options_), 0);  // the defaults require it too
  EXPECT_EQ(parse("<?xml version=\"1.0\"?><a>x</a>", nullptr), 1);
  EXPECT_EQ(dump(doc_), "a{\"x\"}");
}

TEST_P(Routes, RestrictedTagsAloneAreKept) {
  set_require_header_options_xml(options_, 0);
  add_restrict_tags_options_xml(options_, "title");
  ASSERT_EQ(parse("<doc><title>T</title><body>B</body></doc>", options_), 1);
  EXPECT_EQ(dump(doc_), "title{\"T\"}");
  add_restrict_tags_options_xml(options_, "TITLE");  // compared in lower case
  ASSERT_EQ(parse("<doc><Title>T</Title><body>B<title>U</title></body></doc>", options_), 1);
  EXPECT_EQ(dump(doc_), "Title{\"T\"}title{\"U\"}");
  d_string *out = init_d_string(16);
  get_element_data_doc_xml(out, doc_, "all");
  EXPECT_EQ(text_of(out), "TU");
  free_d_string(out);
}

TEST_P(Routes, ElementDataFollowsDocumentOrder) {
  set_require_header_options_xml(options_, 0);
  ASSERT_EQ(parse("<a>x<B>y</B>z</a>", options_), 1);
  d_string *out = init_d_string(16);
  struct {
    const char *name, *separator, *data;
  } const cases[] = {{"a", "", "xz"},     {"all", "", "xyz"},   {"b", "", "y"},
                     {"A", "|", "x|z"},   {"all", "|", "x|y|z"}, {"c", "|", ""}};
  for (const auto &c : cases) {
    get_element_data_with_separator_doc_xml(out, doc_, c.name, c.separator);
    EXPECT_EQ(text_of(out), c.data) << c.name << " " << c.separator;
  }
  get_element_data_doc_xml(out, doc_, "all");
  EXPECT_EQ(text_of(out), "xyz");
  get_element_data_doc_xml(out, doc_, nullptr);
  EXPECT_EQ(text_of(out), "");
  free_d_string(out);
}

TEST_P(Routes, AnEmptyTreeGivesNothing) {
  RecordingHooks hooks;
  d_string *out = init_d_string(16);
  strcpy_d_string(out, "old");
  get_element_data_with_separator_doc_xml(out, doc_, "all", "|");
  EXPECT_EQ(text_of(out), "");
  set_require_header_options_xml(options_, 0);
  ASSERT_EQ(parse("<a>x</a>", options_), 1);
  EXPECT_EQ(parse("<a>x</b>", options_), 0);  // a failed parse empties the tree
  get_element_data_with_separator_doc_xml(out, doc_, "all", "|");
  EXPECT_EQ(text_of(out), "");
  free_d_string(out);
}

// Neither a DTD nor an external entity is fetched: no file is read, and
// such an entity's text never reaches the tree; entities that expand past
// the limit are refused.
TEST_P(Routes, NothingOutsideTheTextIsLoaded) {
  RecordingHooks hooks;
  const auto dir = quv_test::scratch_dir("readers_dtd_");
  const std::string dtd = (dir / "x.dtd").string();
  FILE *f = fopen(dtd.c_str(), "w");
  fputs("<!ENTITY e \"EXPANDED\">\n", f);
  fclose(f);
  set_require_header_options_xml(options_, 0);
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"LOL\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><a>&l9;</a>";
  const std::string texts[] = {
      "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>&e;</a>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + dtd + "\">]><a>&x;</a>",
      laughs,
  };
  d_string *out = init_d_string(16);
  for (const std::string &t : texts) {
    if (parse(t.c_str(), options_) != 0) {
      get_element_data_doc_xml(out, doc_, "all");
      EXPECT_EQ(text_of(out), "") << t;
    }
  }
  EXPECT_EQ(parse(laughs.c_str(), options_), 0);
  EXPECT_TRUE(hooks.saw("Entity references expand to more than 1048576 bytes.\n"));
  free_d_string(out);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Xml, Routes, ::testing::ValuesIn(kRoutes), quv_test::named_by<&route::name>);

struct document_case {
  const char *name;
  const char *xml;
};

class SameTree : public ::testing::TestWithParam<document_case> {};

TEST_P(SameTree, OnBothRoutes) {
  RecordingHooks hooks;
  doc_xml *ours = init_doc_xml();
  doc_xml *theirs = init_doc_xml();
  options_xml *o = init_options_xml();
  set_require_header_options_xml(o, 0);
  const int32_t a = parse_with_options_xml(ours, GetParam().xml, o);
  const int32_t b = parse_with_options_xml_libxml(theirs, GetParam().xml, o);
  EXPECT_EQ(a, b);
  EXPECT_EQ(dump(ours), dump(theirs));
  free_options_xml(o);
  free_doc_xml(ours);
  free_doc_xml(theirs);
}

const document_case kDocuments[] = {
    {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>x</a>\n"},
    {"attributes", "<a x='1' y=\"2 3\" z='&lt;&#65;'/>"},
    {"attribute_blanks", "<a x='1\t2\n3'/>"},
    {"nested", "<a>x<b>y<c/>z</b>w</a>"},
    {"references", "<a>&lt;&gt;&amp;&apos;&quot;&#233;&#x20AC;</a>"},
    {"cdata_merges", "<a>x<![CDATA[<y>]]>z</a>"},
    {"comment_inside", "<a>x<!-- c -->y<?p q?>z</a>"},
    {"whitespace", "<a>\n  <b> </b>\n</a>"},
    {"crlf", "<a>1\r\n2\r3</a>"},
    {"prefixes", "<x:a xmlns:x='u' x:k='v'><x:b/></x:a>"},
    {"doctype_subset", "<!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a v CDATA #IMPLIED>]><a>t</a>"},
    {"byte_order_mark", "\xEF\xBB\xBF<a>x</a>"},
    {"mismatch", "<a><b></a>"},
    {"undefined_entity", "<a>&nbsp;</a>"},
    {"bad_reference", "<a>&#0;</a>"},
    {"two_tops", "<a/><b/>"},
    {"text_outside", "<a/>x"},
    {"truncated", "<a><b>x</b"},
    {"bare_ampersand", "<a x='&'/>"},
    {"invalid_utf8", "<a>\xFF</a>"},
    {"empty", ""},
};

INSTANTIATE_TEST_SUITE_P(Xml, SameTree, ::testing::ValuesIn(kDocuments),
                         quv_test::named_by<&document_case::name>);

}  // namespace
