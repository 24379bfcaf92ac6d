// Taxonomy files: version 1 and 2 topics, settings and multi-line elements
// read into the tree; the five text sources written from it; the category
// object compiled from them and matched, with and without widening.
#include <algorithm>
#include <string>
#include <vector>

#include "categories/linguistic/lgcat_double.h"
#include "categories/mcatobj/mcatobj_fixture.h"
#include "categories/mcatobj/mcatobj_file.h"
#include "categories/tdir/tdir_tree.h"
#include "foundation/binio.h"

namespace {

struct Topic {
  std::string name;
  int32_t ratio;
  float category_bias, relevancy_bias;
  std::string rules, thesaurus, query;
  bool operator==(const Topic &o) const {
    return name == o.name && ratio == o.ratio && category_bias == o.category_bias &&
           relevancy_bias == o.relevancy_bias && rules == o.rules && thesaurus == o.thesaurus &&
           query == o.query;
  }
};

std::ostream &operator<<(std::ostream &os, const Topic &t) {
  return os << "{" << t.name << ", " << t.ratio << ", " << t.category_bias << ", " << t.relevancy_bias
            << ", [" << t.rules << "], [" << t.thesaurus << "], [" << t.query << "]}";
}

std::vector<Topic> topics(const tdir_tree *tree) {
  std::vector<Topic> out;
  for (int32_t i = 0; i < tree->topic_count; ++i) {
    const auto *t = static_cast<const tdir_cat *>(get_at_dp_tab(tree->topics, static_cast<uint32_t>(i)));
    out.push_back({t->name->buffer, t->ratio, t->category_bias, t->relevancy_bias, t->rules_text->buffer,
                   t->thesaurus_text->buffer, t->query_text->buffer});
  }
  return out;
}

const char *const kVersion1 =
    "<Taxonomy>\n"
    "<DefaultField>body</DefaultField>\n"
    "<DefaultCategoryBias>3</DefaultCategoryBias>\n"
    "<Ratio p=\"50\"/>\n"
    "<CategoryBias>9</CategoryBias>\n"
    "\n"
    "<Topic r:id=\"Top/Animals:Wild\">\n"
    "<Ratio p=\"20\"/>\n"
    "<CategoryBias>0.5</CategoryBias>\n"
    "<RelevancyBias>2</RelevancyBias>\n"
    "<Rules type=\"BOOLEAN\">(OR,\"fox\",\"wolf\")</Rules>\n"
    "<Thesaurus>fox,vixen</Thesaurus>\n"
    "<Query>fox query</Query>\n"
    "</Topic>\n"
    "<Topic r:id=\"Top/Plants\">\n"
    "  <Rules>\n"
    "(OR,\"fern\")\n"
    "  line2\n"
    "</Rules>\n"
    "    <Thesaurus>xyzplant</Thesaurus>\n"
    "<Topic r:id=\"Nested\">\n"
    "</Topic>\n"
    "<Topic r:id=\"NoRules\">\n"
    "<Query>only query</Query>\n"
    "</Topic>\n"
    "<Topic r:id=\"Top/Animals:Wild\">\n"
    "<Rules>(OR,\"lynx\")</Rules>\n"
    "<CategoryBias>0.25\n"
    "</Topic>\n"
    "<Topic r:id=\"Unclosed\">\n"
    "<Rules>(OR,\"x\")\n";

class Taxonomy : public ObjectTest {
 protected:
  RecordingHooks hooks;
};

TEST_F(Taxonomy, Version1TopicsSettingsAndElements) {
  tdir_tree *tree = init_tdir_tree();
  ASSERT_EQ(parse_xml_tdir_tree(tree, file("tax.xml", kVersion1).c_str()), 1);
  const std::vector<Topic> expected = {
      {"Top/Animals__KX_COLON__Wild", 20, 0.5f, 2.0f, "(OR,\"fox\",\"wolf\")", "fox,vixen", "fox query"},
      // An indented thesaurus line is read from its fixed column; a second
      // "<Topic" line opens nothing.
      {"Top/Plants", 10, 0.0f, 1.0f, "(OR,\"fern\")\n  line2", "rus>xyzplant", ""},
      {"NoRules", 10, 0.0f, 1.0f, "", "", "only query"},
      // A bias element without its closing tag runs to the line's end.
      {"Top/Animals__KX_COLON__Wild", 10, 0.25f, 1.0f, "(OR,\"lynx\")", "", ""},
  };
  EXPECT_EQ(topics(tree), expected);
  EXPECT_EQ(get_info_hash_string("Top/Animals__KX_COLON__Wild", tree->topic_index), 3u);
  EXPECT_EQ(get_info_hash_string("NoRules", tree->topic_index), 2u);
  EXPECT_EQ(std::string(tree->default_field->buffer), "body");
  EXPECT_EQ(tree->default_category_bias, 3);
  EXPECT_EQ(tree->use_classifier + tree->case_sensitive_concepts, 0);
  rm_tdir_tree(tree);
}

TEST_F(Taxonomy, Version2NamesAndJoinedLines) {
  tdir_tree *tree = init_tdir_tree();
  ASSERT_EQ(parse_xml_tdir_tree(tree, file("tax.xml",
                                            "<VantreloDirectoryStructureV2>\n"
                                            "<ConceptsFile>c.concepts</ConceptsFile>\n"
                                            "<ParagraphFPAT>\\n</ParagraphFPAT>\n"
                                            "<UseClassifier/>\n"
                                            "<CaseSensitiveConcepts/>\n"
                                            "<Topic r:id=\"not-a-name\">\n"
                                            "<StringID>Sports:Ball</StringID>\n"
                                            "<Rules>(OR,\"ball\")\n"
                                            "(OR,\"second\")</Rules>\n"
                                            "<Query>one\n"
                                            "two\n"
                                            "three\n"
                                            "</Query>\n"
                                            "</Topic>\n"
                                            "<Topic>\n"
                                            "<StringID>Open\n"
                                            "</Topic>\n")
                                           .c_str()),
            1);
  const std::vector<Topic> expected = {
      {"Sports__KX_COLON__Ball", 10, 0.0f, 1.0f, "(OR,\"ball\")\n(OR,\"second\")", "", "onetwo\nthree"},
      {"Open", 10, 0.0f, 1.0f, "", "", ""},
  };
  EXPECT_EQ(topics(tree), expected);
  EXPECT_EQ(std::string(tree->concepts_file->buffer), "c.concepts");
  EXPECT_EQ(std::string(tree->paragraph_fpat->buffer), "\\n");
  EXPECT_EQ(std::string(tree->default_field->buffer), "");
  EXPECT_EQ(tree->use_classifier, 1);
  EXPECT_EQ(tree->case_sensitive_concepts, 1);
  rm_tdir_tree(tree);
}

TEST_F(Taxonomy, UnreadableTaxonomyIsReported) {
  tdir_tree *tree = init_tdir_tree();
  EXPECT_EQ(parse_xml_tdir_tree(tree, path("absent.xml").c_str()), 0);
  EXPECT_TRUE(hooks.saw(path("absent.xml") + ": cannot open file\n"));
  rm_tdir_tree(tree);
  EXPECT_EQ(make_mcatobj_from_xml(path("absent.xml").c_str(), nullptr, nullptr, nullptr, tokenizer.c_str(),
                                  semantic.c_str(), nullptr, nullptr, 10, 0, nullptr, nullptr),
            nullptr);
}

TEST_F(Taxonomy, UnwritableSourceIsReportedAndNothingIsCompiled) {
  const std::string tax = file("tax.xml", kVersion1);
  fs::create_directory(tax + ".query");  // a folder where the file should go
  EXPECT_EQ(make_mcatobj_from_xml(tax.c_str(), nullptr, nullptr, nullptr, tokenizer.c_str(), semantic.c_str(),
                                  nullptr, nullptr, 10, 0, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + tax + ".query for writing.\n"));
  EXPECT_FALSE(fs::exists(tax + ".tmpdir2"));
}

TEST_F(Taxonomy, FiveSourcesWrittenExactly) {
  const std::string tax = file("tax.xml", kVersion1);
  testing::internal::CaptureStderr();
  mcatobj *o = make_mcatobj_from_xml(tax.c_str(), nullptr, nullptr, nullptr, tokenizer.c_str(),
                                     semantic.c_str(), nullptr, nullptr, 10, 0, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  if (o) objects.push_back(o);
  EXPECT_EQ(slurp(tax + ".tmpdir1"),
            "CATEGORY:Top/Animals__KX_COLON__Wild\nRatio:20\n(OR,\"fox\",\"wolf\")\nENDCATEGORY\n"
            "CATEGORY:Top/Plants\nRatio:10\n(OR,\"fern\")\n  line2\nENDCATEGORY\n"
            "CATEGORY:Top/Animals__KX_COLON__Wild\nRatio:10\n(OR,\"lynx\")\nENDCATEGORY\n");
  // Without linguistic resources a topic gives its first rule line.
  EXPECT_EQ(slurp(tax + ".tmpdir2"),
            "0:Top/Animals__KX_COLON__Wild:(OR,\"fox\",\"wolf\")\n"
            "1:Top/Plants:(OR,\"fern\")\n"
            "2:Top/Animals__KX_COLON__Wild:(OR,\"lynx\")\n");
  EXPECT_EQ(slurp(tax + ".tmpdir2.wt"),
            "3\nTop/Animals__KX_COLON__Wild:0.500000:2.000000\nTop/Plants:0.000000:1.000000\n"
            "Top/Animals__KX_COLON__Wild:0.250000:1.000000\n");
  EXPECT_EQ(slurp(tax + ".thsrs"), "Top/Animals__KX_COLON__Wild:fox,vixen\nTop/Plants:rus>xyzplant\n");
  EXPECT_EQ(slurp(tax + ".query"), "Top/Animals__KX_COLON__Wild:fox query\nNoRules:only query\n");
}

const char *const kTwoTopics =
    "<Topic r:id=\"Animals\">\n"
    "<Rules>(OR,\"fox\",\"wolf\")</Rules>\n"
    "</Topic>\n"
    "<Topic r:id=\"Plants\">\n"
    "<Rules>(AND,\"green\",\"fern\")</Rules>\n"
    "</Topic>\n";

std::vector<std::string> names_of(const std::vector<Found> &found) {
  std::vector<std::string> out;
  for (const Found &f : found) out.push_back(f.name);
  std::sort(out.begin(), out.end());  // ranked by weight; the set is what counts here
  return out;
}

TEST_F(Taxonomy, ObjectCompiledAndMatched) {
  testing::internal::CaptureStderr();
  mcatobj *o = make_mcatobj_from_xml(file("tax.xml", kTwoTopics).c_str(), nullptr, nullptr, nullptr,
                                     tokenizer.c_str(), semantic.c_str(), nullptr, nullptr, 10, 0, nullptr,
                                     nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  EXPECT_EQ(names_of(found(o, "a fox in the green fern")), (std::vector<std::string>{"Animals", "Plants"}));
  EXPECT_EQ(names_of(found(o, "a green wolf")), (std::vector<std::string>{"Animals"}));
  EXPECT_TRUE(found(o, "a fern").empty());
}

TEST_F(Taxonomy, ObjectWrittenToAFileReadsBack) {
  const std::string out = path("tax.mco");
  FILE *f = std::fopen(out.c_str(), "wb");
  testing::internal::CaptureStderr();
  make_rule_from_xml(f, file("tax.xml", kTwoTopics).c_str(), nullptr, nullptr, nullptr, tokenizer.c_str(),
                     semantic.c_str(), nullptr, nullptr, 10, 0, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  std::fclose(f);
  const std::string bytes = slurp(out);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(words_of(bytes.substr(0, 8)), (std::vector<int32_t>{1, 34389}));
  mcatobj *o = load_mcatobj(out.c_str());
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  EXPECT_EQ(names_of(found(o, "the wolf")), (std::vector<std::string>{"Animals"}));
  // Nothing is written when no object is built.
  f = std::fopen(out.c_str(), "wb");
  make_rule_from_xml(f, path("absent.xml").c_str(), nullptr, nullptr, nullptr, tokenizer.c_str(),
                     semantic.c_str(), nullptr, nullptr, 10, 0, nullptr, nullptr);
  std::fclose(f);
  EXPECT_EQ(slurp(out), "");
}

TEST_F(Taxonomy, LinguisticRulesAreWidenedWhenResourcesAreGiven) {
  LgcatDouble language;
  const std::string tax = file("tax.xml",
                               "<Topic r:id=\"Walking\">\n"
                               "<Ratio p=\"100\"/>\n"
                               "<Rules>\n"
                               "walk@V\n"
                               "+report\n"
                               "</Rules>\n"
                               "</Topic>\n");
  testing::internal::CaptureStderr();
  mcatobj *o = make_mcatobj_from_xml(tax.c_str(), "pkg", "ctx", "thes", tokenizer.c_str(), semantic.c_str(),
                                     nullptr, nullptr, 10, 0, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(tax + ".tmpdir2"),
            "0:Walking:(AND,\"report\",(OR,(MIN_1,(OR,\"walk\",\"walks\",\"walked\",\"walking\"))))\n");
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  EXPECT_EQ(names_of(found(o, "she walked to the report")), (std::vector<std::string>{"Walking"}));
  EXPECT_TRUE(found(o, "she walked home").empty());
}

TEST_F(Taxonomy, SingleLineConversionTakesTheFirstRuleLine) {
  const std::string in = file("cats",
                              "Category:A\nRatio:10\n(OR,\"a\")\n(OR,\"later\")\nENDCATEGORY\n"
                              "CATEGORY:B\nRATIO:5\nMin:2\nEndcategory\n"
                              "category:C\n(OR,\"c\")\n");
  write_to_rule_file(path("rules").c_str(), in.c_str());
  EXPECT_EQ(slurp(path("rules")), "0:A:(OR,\"a\")\n1:B:Min:2\n2:C:(OR,\"c\")\n");
  // Nothing is written when the input cannot be opened.
  write_to_rule_file(path("none").c_str(), path("absent").c_str());
  EXPECT_FALSE(fs::exists(path("none")));
}

}  // namespace
