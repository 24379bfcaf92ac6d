// Per-topic files: rule files with their ratios, test benches, the related
// list of a related-topics source, topics files from descriptors, and the
// line sorter with its exchange test.
#include <string>
#include <vector>

#include "categories/tdir/tdir_browse.h"
#include "categories/tdir/tdir_files.h"
#include "topic_folder.h"

namespace {

class TopicFiles : public TopicFolder {
 protected:
  void topics(std::initializer_list<const char *> ids) {
    for (const char *id : ids) fs::create_directories(root + "/" + id);
  }
  std::string in_topic(const std::string &id, const std::string &name) const {
    return slurp(root + "/" + id + "/" + name);
  }
};

TEST_F(TopicFiles, RuleFilesWithTheirRatios) {
  topics({"Top/A", "Top/B", "Top/C"});
  const std::string structure = file("s.rdf",
                                     "<Topic r:id=\"Top/A\">\n"
                                     "<Keywords>fox, wolf</Keywords>\n"
                                     "<Rules type=\"BOOLEAN\">\n"
                                     "(OR,\"fox\")\n"
                                     "</Rules>\n"
                                     "ignored\n"
                                     "</Topic>\n"
                                     "<Topic r:id=\"Top/B\">\n"
                                     "<Rules type=\"LINGUISTIC\">\n"
                                     "walk@\n"
                                     "\n"
                                     "<Ratio p=\"20\">\n"
                                     "  run\n"
                                     "</Topic>\n"
                                     "<Topic r:id=\"Top/C\">\n"
                                     "<ratio p=30>\n"
                                     "<Rules type=\"X\">\n"
                                     "</Rules>\n"
                                     "</Topic>\n");
  EXPECT_EQ(build_rule_files(structure.c_str(), root.c_str()), 1);
  EXPECT_EQ(in_topic("Top/A", "rule.txt"), "CATEGORY:Top/A\nRatio:100\n(OR,\"fox\")\nENDCATEGORY\n");
  // A quoted ratio is read; a topic closed inside its rules keeps the lines so far.
  EXPECT_EQ(in_topic("Top/B", "rule.txt"), "CATEGORY:Top/B\nRatio:20\nwalk@\n  run\nENDCATEGORY\n");
  EXPECT_EQ(in_topic("Top/C", "rule.txt"), "CATEGORY:Top/C\nRatio:30\nENDCATEGORY\n");
  EXPECT_EQ(slurp(path("categ_keywords")), "Top/A -- fox, wolf\n");
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_F(TopicFiles, RefusedIdsAndMissingInputs) {
  const std::string structure = file("s.rdf",
                                     "<Keywords>before any topic</Keywords>\n"
                                     "<Testbench>\nlost\n</Testbench>\n"
                                     "<Topic r:id=\"../out\">\n<Testbench>\nx\n</Testbench>\n</Topic>\n");
  EXPECT_EQ(build_rule_files(structure.c_str(), root.c_str()), 0);
  EXPECT_TRUE(hooks.saw("Invalid topic id: ../out\n"));
  EXPECT_EQ(build_testbench_files(structure.c_str(), root.c_str()), 0);
  EXPECT_FALSE(fs::exists(path("out")));
  EXPECT_FALSE(fs::exists(path("categ_keywords")));
  hooks.clear();
  for (auto *build : {build_rule_files, build_testbench_files})
    EXPECT_EQ(build(path("absent").c_str(), root.c_str()), 0);
  EXPECT_EQ(build_topics(path("absent").c_str(), "r", root.c_str()), 0);
  EXPECT_EQ(hooks.count(), 3u);
  EXPECT_TRUE(hooks.saw("Unable to open " + path("absent") + "."));
}

TEST_F(TopicFiles, TestBenches) {
  topics({"Top/A", "Top/B"});
  EXPECT_EQ(build_testbench_files(file("s.rdf",
                                       "<Topic r:id=\"Top/A\">\n<Testbench>\ndoc1.xml\n\ndoc2.xml\n</Testbench>\n"
                                       "after\n<Topic r:id=\"Top/B\">\n")
                                      .c_str(),
                                  root.c_str()),
            1);
  EXPECT_EQ(in_topic("Top/A", "testbench.txt"), "doc1.xml\ndoc2.xml\n");
  EXPECT_FALSE(fs::exists(root + "/Top/B/testbench.txt"));
}

TEST_F(TopicFiles, RelatedListCountsEachItemOfATopic) {
  const std::string source = file("related.txt",
                                  ";comment\n"
                                  "no separator\n"
                                  "Foxes;den;cub;den\n"
                                  "Foxes;den\n"
                                  "Wolves;pack\n"
                                  "\n"
                                  "Cats;\n");
  const std::string out = written([&](FILE *f) { EXPECT_EQ(build_related(f, source.c_str()), 1); });
  EXPECT_EQ(out,
            "TOPIC:Foxes\ncub::1\nden::3\n___END___\n"
            "TOPIC:Wolves\npack::1\n___END___\n"
            "TOPIC:Cats\n___END___\n");
  EXPECT_EQ(slurp(path("related_topic_list")), "Foxes\nWolves\nCats\n");
  EXPECT_TRUE(scratch->empty());
  EXPECT_FALSE(fs::exists(path("related_one_field")));
}

const char *const kRelated =
    "TOPIC:Foxes\nden::3\ncub::1\n___END___\n"
    "TOPIC:Wolf_Packs\nden::2\npack::4\n___END___\n"
    "TOPIC:Bears\nden::9\n___END___\n"
    "TOPIC:FOXGLOVE\nbloom::2\n___END___\n";

TEST_F(TopicFiles, TopicsFromDescriptorsWhateverTheirCase) {
  const std::string related = file("related.list", kRelated);
  const std::string rule = file("rule.txt", "CATEGORY:x\n(OR,_des:\"fox\",_des:\"WOLF\")\n");
  EXPECT_EQ(create_topics(path("topics.txt").c_str(), related.c_str(), rule.c_str()), 1);
  EXPECT_EQ(slurp(path("topics.txt")), "5:den\n4:pack\n2:bloom\n1:cub\n");
  EXPECT_EQ(create_topics(path("none.txt").c_str(), related.c_str(), file("r2", "_des:\"owl\"\n").c_str()), 1);
  EXPECT_EQ(slurp(path("none.txt")), "0:\n");
  EXPECT_TRUE(scratch->empty());
}

TEST_F(TopicFiles, TopicsFilesOfLeavesWithRules) {
  topics({"A", "A/B", "C"});
  spit(root + "/A/subcats.txt", "TOPIC:A\nB:A/B\n");
  spit(root + "/A/rule.txt", "_des:\"fox\"\n");
  spit(root + "/A/B/subcats.txt", "TOPIC:A/B\n\n");
  spit(root + "/A/B/rule.txt", "_des:\"fox\"\n");
  spit(root + "/C/subcats.txt", "TOPIC:C\n");
  const std::string related = file("related.list", kRelated);
  EXPECT_EQ(build_topics(file("s.rdf", "<Topic r:id=\"A\">\n<Topic r:id=\"A/B\">\n<Topic r:id=\"C\">\n").c_str(),
                         related.c_str(), root.c_str()),
            1);
  EXPECT_FALSE(fs::exists(root + "/A/topics.txt"));
  EXPECT_EQ(in_topic("A/B", "topics.txt"), "3:den\n2:bloom\n1:cub\n");
  EXPECT_FALSE(fs::exists(root + "/C/topics.txt"));
  struct Case {
    std::string list, rule;
    int32_t leaf;
  };
  const Case cases[] = {{root + "/A/B/subcats.txt", root + "/A/B/rule.txt", 1},
                        {root + "/A/subcats.txt", root + "/A/rule.txt", 0},
                        {root + "/C/subcats.txt", root + "/C/rule.txt", 0},
                        {root + "/D/subcats.txt", root + "/A/B/rule.txt", 0}};
  for (const Case &c : cases) EXPECT_EQ(is_leaf_and_has_rule(c.list.c_str(), c.rule.c_str()), c.leaf) << c.list;
}

TEST_F(TopicFiles, SortFileOrders) {
  const std::string in = file("in", "b 2\n10 x\n\na\n9 y\nb 2\n010 z\n");
  struct Case {
    int32_t descending, unique, numeric;
    std::string sorted;
  };
  const Case cases[] = {
      {0, 0, 0, "010 z\n10 x\n9 y\na\nb 2\nb 2\n"},
      {1, 0, 0, "b 2\nb 2\na\n9 y\n10 x\n010 z\n"},
      {0, 1, 0, "010 z\n10 x\n9 y\na\nb 2\n"},
      {1, 1, 0, "b 2\na\n9 y\n10 x\n010 z\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sort_file(path("out").c_str(), in.c_str(), c.descending, c.unique, c.numeric), 1);
    EXPECT_EQ(slurp(path("out")), c.sorted) << c.descending << c.unique << c.numeric;
  }
  // By leading numbers: 9 before 10, lines without digits count as 0.
  const std::string numbers = file("numbers", "10 x\n9 y\n100\n");
  EXPECT_EQ(sort_file(path("out").c_str(), numbers.c_str(), 0, 0, 1), 1);
  EXPECT_EQ(slurp(path("out")), "9 y\n10 x\n100\n");
  EXPECT_EQ(sort_file(path("out").c_str(), numbers.c_str(), 1, 0, 1), 1);
  EXPECT_EQ(slurp(path("out")), "100\n10 x\n9 y\n");
  // No line: an empty output.
  EXPECT_EQ(sort_file(path("out").c_str(), file("empty", "\n\n").c_str(), 0, 0, 0), 1);
  EXPECT_EQ(slurp(path("out")), "");
  EXPECT_EQ(sort_file(path("out").c_str(), path("absent").c_str(), 0, 0, 0), 0);
}

TEST(CompareStr, ExchangeTest) {
  struct Case {
    const char *a, *b;
    int32_t descending, numeric, result;
  };
  const Case cases[] = {
      {"a", "b", 1, 0, 1}, {"a", "b", 0, 0, 0}, {"b", "a", 0, 0, 1}, {"a", "a", 0, 0, 1},
      {"a", "a", 1, 0, 0}, {"9", "10", 0, 1, 0}, {"9", "10", 1, 1, 1}, {"9", "10", 0, 0, 1},
      {"x", "0", 0, 1, 1}, {"4294967297", "2", 0, 1, 0},  // wraps to 1
  };
  for (const Case &c : cases)
    EXPECT_EQ(compare_str(c.a, c.b, c.descending, c.numeric), c.result) << c.a << " " << c.b;
}

}  // namespace
