// Bad input: elements cut off at the end of their line, missing attributes
// and closing marks, NUL bytes and files without a last line end, read by
// every reader of the taxonomy tool; what each takes stays inside its line.
#include <string>
#include <vector>

#include "categories/tdir/tdir_browse.h"
#include "categories/tdir/tdir_files.h"
#include "categories/tdir/tdir_tree.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/tables.h"
#include "topic_folder.h"

namespace {

class BadInput : public TopicFolder {};

struct TaxonomyCase {
  std::string name, text;
  std::string topic_name, rules, thesaurus, query;
  int32_t ratio;
};

class CutTaxonomy : public BadInput, public testing::WithParamInterface<TaxonomyCase> {};

TEST_P(CutTaxonomy, TakesWhatItsLineHolds) {
  const TaxonomyCase &c = GetParam();
  tdir_tree *tree = init_tdir_tree();
  ASSERT_EQ(parse_xml_tdir_tree(tree, file("t.xml", c.text).c_str()), 1);
  ASSERT_EQ(tree->topic_count, 1);
  const auto *t = static_cast<const tdir_cat *>(get_at_dp_tab(tree->topics, 0));
  EXPECT_EQ(std::string(t->name->buffer, t->name->length), c.topic_name);
  EXPECT_EQ(std::string(t->rules_text->buffer, t->rules_text->length), c.rules);
  EXPECT_EQ(std::string(t->thesaurus_text->buffer), c.thesaurus);
  EXPECT_EQ(std::string(t->query_text->buffer), c.query);
  EXPECT_EQ(t->ratio, c.ratio);
  rm_tdir_tree(tree);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CutTaxonomy,
    testing::Values(
        TaxonomyCase{"id_without_closing_quote", "<Topic r:id=\"Top/A\n</Topic>", "Top/A", "", "", "", 10},
        TaxonomyCase{"topic_without_id", "<Topic>\n<Rules>(OR,\"a\")</Rules>\n</Topic>", "", "(OR,\"a\")", "", "", 10},
        TaxonomyCase{"rules_without_gt", "<Topic r:id=\"A\">\n<Rules\nx\n</Rules>\n</Topic>\n", "A", "x", "", "", 10},
        TaxonomyCase{"short_rules_line", "<Topic r:id=\"A\">\n<Rules\n</Topic>\n", "A", "", "", "", 10},
        TaxonomyCase{"ratio_cut_at_its_quote", "<Topic r:id=\"A\">\n<Ratio p=\"\n</Topic>\n", "A", "", "", "", 0},
        TaxonomyCase{"thesaurus_alone", "<Topic r:id=\"A\">\n<Thesaurus>\n</Topic>\n", "A", "", "", "", 10},
        TaxonomyCase{"indented_query_past_its_content", "<Topic r:id=\"A\">\n   <Query>\n</Topic>\n", "A", "", "", "ry>", 10},
        TaxonomyCase{"nul_in_rules", "<Topic r:id=\"A\">\n<Rules>" + std::string("a\0b", 3) + "</Rules>\n</Topic>\n", "A",
                     std::string("a\0b", 3), "", "", 10},
        TaxonomyCase{"string_id_unclosed",
                     "<VantreloDirectoryStructureV2>\n<Topic>\n<StringID>N:1\n</Topic>", "N__KX_COLON__1", "", "", "",
                     10}),
    [](const testing::TestParamInfo<TaxonomyCase> &i) { return i.param.name; });

TEST_F(BadInput, StructureChildListsAndDocumentsCutShort) {
  // A child without its resource value's closing quote, one without any,
  // a file without a last line end.
  ASSERT_EQ(extract_subcats(root.c_str(), file("s.rdf",
                                               "<Topic r:id=\"T\">\n"
                                               "<narrow r:resource=\"T/a\n"
                                               "<symbolic r:resource=\n"
                                               "<narrow r:resource=\"\"/>\n"
                                               "</Topic>")
                                              .c_str()),
            1);
  EXPECT_EQ(slurp(root + "/T/subcats.txt"), "TOPIC:T\na:T/a\n:\n");
  // The page of a child list whose first line has no ':' and lines without ':'.
  spit(root + "/T/subcats.txt", "TOPIC\nlevel only\n");
  EXPECT_EQ(update_branch_html((root + "/T").c_str(), 1), 1);
  EXPECT_NE(slurp(root + "/T/index.html").find("<b>Category : </b>"), std::string::npos);
  dd_string *names = init_dd_string(4), *links = init_dd_string(4);
  EXPECT_EQ(get_sub_sub_cats(names, links, root.c_str(), "T"), 0);
  rm_dd_string(names, 0);
  rm_dd_string(links, 0);
  d_string *s = init_d_string(4);
  EXPECT_EQ(get_info_from_doc(s, file("d.xml", "<headline>cut").c_str()), 1);
  EXPECT_EQ(std::string(s->buffer), "<headline>cut");
  free_d_string(s);
}

TEST_F(BadInput, RuleAndRelatedFilesCutShort) {
  fs::create_directories(root + "/A");
  ASSERT_EQ(build_rule_files(file("s.rdf",
                                  "<Topic r:id=\"A\n"
                                  "<Keywords>open\n"
                                  "<Rules type=\"\n"
                                  "<Ratio p=\n"
                                  "</Topic>")
                                 .c_str(),
                             root.c_str()),
            1);
  EXPECT_EQ(slurp(root + "/A/rule.txt"), "CATEGORY:A\nRatio:0\nENDCATEGORY\n");
  // A related source whose items end the line, a descriptor without its
  // closing quote.
  const std::string related = written([&](FILE *f) { EXPECT_EQ(build_related(f, file("r", "T;a;\nT;").c_str()), 1); });
  EXPECT_EQ(related, "TOPIC:T\na::1\n___END___\n");
  EXPECT_EQ(create_topics(path("topics").c_str(), file("rel", "TOPIC:Tx\nz::4\nno separator\n").c_str(),
                          file("rule", "_des:\"t").c_str()),
            1);
  EXPECT_EQ(slurp(path("topics")), "4:z\n0:no separator\n");
  // A categorisation line without its closing mark.
  FILE *f = stream_of("A<FILENAME>x");
  EXPECT_EQ(analyze_categ_result(root.c_str(), f, 0), 0);
  std::fclose(f);
  EXPECT_TRUE(scratch->empty());
}

}  // namespace
