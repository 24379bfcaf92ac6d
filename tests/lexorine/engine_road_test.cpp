// LEXORINE's documents through the linguistic engine: English words carry
// the tagger's roles and stems and the attributes of their own text; a
// language without a tagger file keeps the simple parser's plain words with
// a note; the fortunes, and Debian's copyright files with groups, entities
// and stems, give the same KEY and OUT on one thread and on eight.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "support/copyright_texts.h"

namespace {

using EngineRoad = Documents;

struct WordCase {
  const char *term, *role, *attribute, *parent;  // parent "" : none
};

TEST_F(EngineRoad, EnglishTermsCarryTheEnginesRolesStemsAndAttributes) {
  table("work.docs", "text char(80), id num",
        {{"The cats were sleeping. Dogs barked at 3 cars!", "1"}, {"A dog sleeps.", "2"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k tagging=yes stemming=yes; var text id; run;"),
            0);
  auto key = keyRows();
  // Stems are summary rows of their own (_ispar "+"), which Parent names.
  std::map<std::string, std::string> termOfKey;
  std::map<std::string, Row> summaries;
  for (Row &r : rows("work.k")) {
    termOfKey[r["Key"]] = r["Term"];
    if (r["_ispar"] == "+") summaries[r["Term"]] = r;
  }
  for (const WordCase &c : {WordCase{"cats", "Noun", "Alpha", "cat"},
                            WordCase{"sleeping", "Verb", "Alpha", "sleep"},
                            WordCase{"were", "Aux", "Alpha", "be"},
                            WordCase{"the", "Det", "Alpha", ""}, WordCase{"3", "Num", "Num", ""},
                            WordCase{".", "Punct", "Punct", ""},
                            WordCase{"!", "Punct", "Punct", ""}}) {
    ASSERT_EQ(key.count(c.term), 1u) << c.term;
    Row &r = key[c.term];
    EXPECT_EQ(r["Role"], c.role) << c.term;
    EXPECT_EQ(r["Attribute"], c.attribute) << c.term;
    if (*c.parent)
      EXPECT_EQ(termOfKey[r["Parent"]], c.parent) << c.term;
    else
      EXPECT_EQ(r["Parent"], ".") << c.term;
  }
  // "dog" is a word of document 2 and the stem of "Dogs" in document 1.
  ASSERT_EQ(summaries.count("dog"), 1u);
  EXPECT_EQ(summaries["dog"]["numdocs"], "2");
  EXPECT_EQ(summaries["cat"]["Attribute"], "Alpha");
}

// A stem's summary row counts the distinct documents of the stem and its
// words, whatever order the document numbers come in; a number that comes
// back after another document counts once.
TEST_F(EngineRoad, StemSummaryRowsCountDistinctDocumentsInAnyOrder) {
  struct Case {
    const char *ids[3];
    const char *numdocs;
  };
  for (const Case &c : {Case{{"1", "2", "3"}, "3"}, Case{{"3", "2", "1"}, "3"},
                        Case{{"1", "2", "1"}, "2"}, Case{{"5", "5", "5"}, "1"}}) {
    SCOPED_TRACE(std::string(c.ids[0]) + c.ids[1] + c.ids[2]);
    table("work.docs", "text char(40), id num",
          {{"Dogs bark.", c.ids[0]}, {"A dog sleeps.", c.ids[1]}, {"Two dogs.", c.ids[2]}});
    ASSERT_EQ(run("proc lexorine data=docs out=o key=k tagging=yes stemming=yes; var text id; "
                  "run;"),
              0);
    std::string numdocs = "none";
    for (Row &r : rows("work.k"))
      if (r["_ispar"] == "+" && r["Term"] == "dog") numdocs = r["numdocs"];
    EXPECT_EQ(numdocs, c.numdocs);
  }
}

// An authors list: 800 made-up first names, one a line, which the tagger
// takes for proper nouns, so that the noun-group rule could run from any
// name to any later one. The walk stays within its bounds: no warning, no
// error, and the groups are there.
TEST_F(EngineRoad, AnAuthorsListOfEightHundredNamesGivesItsGroupsWithoutAWarning) {
  const char *syllables[] = {"ka", "lo", "mi", "ra", "ben", "do", "sa", "ti", "vel", "no",
                             "gar", "fen", "lu", "ze", "pa", "ri", "mon", "ha", "qui", "jo"};
  std::string text;
  for (int i = 0; i < 800; ++i) {
    std::string name = std::string(syllables[i % 20]) + syllables[i / 20 % 20] + syllables[i / 400];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    text += name + "\n";
  }
  table("work.docs", "text char(8000), id num", {{text, "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k ng=std entities=yes; var text id; run;"), 0);
  EXPECT_EQ(count(710, 965), 0);
  EXPECT_EQ(count(710, 980), 0);
  int groups = 0;
  for (auto &[term, row] : keyRows()) groups += row["Role"] == "NOUN_GROUP";
  EXPECT_GT(groups, 10);
}

// A noun group's attribute comes from its own characters, as a word's does,
// whatever road the document takes: parsed in an arena on a worker, on the
// step's thread (groups with stems), or converted back to a code page; an
// entity keeps Entity. A SELECT by attribute then keeps the same groups in
// every session.
TEST_F(EngineRoad, NounGroupsTakeTheAttributeOfTheirCharactersOnEveryRoad) {
  struct Case {
    const char *name, *session, *options;
  };
  for (const Case &c : {Case{"arena", nullptr, ""}, Case{"step thread", nullptr, "stemming=yes"},
                        Case{"code page", "cp_1252", ""}}) {
    SCOPED_TRACE(c.name);
    if (c.session) session_->set_encoding(c.session);
    table("work.docs", "text char(80), id num",
          {{"A quiet train with a friendly guard, Anna Berg.", "1"}});
    ASSERT_EQ(run(std::string("proc lexorine data=docs out=o key=k tagging=yes ng=std "
                              "entities=yes ") +
                  c.options + "; var text id; run;"),
              0);
    auto key = keyRows();
    ASSERT_EQ(key.count("quiet train"), 1u);
    EXPECT_EQ(key["quiet train"]["Role"], "NOUN_GROUP");
    EXPECT_EQ(key["quiet train"]["Attribute"], "Alpha");
    ASSERT_EQ(key.count("anna berg"), 1u);
    EXPECT_EQ(key["anna berg"]["Attribute"], "Entity");
  }
}

TEST_F(EngineRoad, ALanguageWithoutATaggerKeepsThePlainWordsWithItsNote) {
  table("work.docs", "text char(80), id num", {{"De katten sliepen. Honden blaften!", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k tagging=yes language=dutch; var text id; "
                "run;"),
            0);
  EXPECT_TRUE(logged("NOTE: The linguistic engine has no tagger for the language dutch; its "
                     "documents are parsed into plain words."));
  auto key = keyRows();
  EXPECT_EQ(key.size(), 5u);
  for (const char *term : {"de", "katten", "sliepen", "honden", "blaften"}) {
    ASSERT_EQ(key.count(term), 1u) << term;
    EXPECT_EQ(key[term]["Role"], "") << term;
  }
}

// Chinese goes through the Unicode tagger the build makes: the text is cut
// into the dictionary's words, each with the Chinese mapper's role.
TEST_F(EngineRoad, ChineseWordsComeFromTheUnicodeTagger) {
  table("work.docs", "text char(80), id num", {{"我爱北京天安门。", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k tagging=yes language=chinese; var text id; "
                "run;"),
            0);
  EXPECT_FALSE(logged("NOTE: The linguistic engine has no tagger for the language chinese; its "
                      "documents are parsed into plain words."));
  auto key = keyRows();
  for (const char *term : {"我", "爱", "北京", "天安门"}) {
    ASSERT_EQ(key.count(term), 1u) << term;
    EXPECT_NE(key[term]["Role"], "") << term;
  }
}

// Host blocks taken by the step, counted through the routine table.
std::atomic<long> g_stepBlocks{0};
void *(*g_stepAlloc)(size_t, int32_t) = nullptr;
void *countedStepAlloc(size_t size, int32_t flags) {
  ++g_stepBlocks;
  return g_stepAlloc(size, flags);
}

// Noun groups and entities with stemming parse the documents on the step's
// own thread; in a UTF-8 session the engine's callbacks take their nodes
// and texts from an arena the step lends them, not a host block or more a
// word: ten times the words of the same document take no more host blocks.
TEST_F(EngineRoad, TheStepsThreadParsesWithoutHostBlocksPerWord) {
  auto blocks = [&](int repeats) {
    std::string text;
    for (int i = 0; i < repeats; ++i)
      text += "Dr Ann Lee sold the old red barns to Mr Bo Smith in Paris on June 12, 2023. ";
    table("work.docs", "text char(20000), id num", {{text, "1"}, {text, "2"}});
    g_stepAlloc = session_->table.step_alloc;
    session_->table.step_alloc = countedStepAlloc;
    g_stepBlocks = 0;
    const int32_t rc = run("options threads=1; proc lexorine data=docs out=o key=k ng=std "
                           "entities=yes tagging=yes stemming=yes; var text id; run;");
    session_->table.step_alloc = g_stepAlloc;
    EXPECT_EQ(rc, 0);
    return g_stepBlocks.load();
  };
  const long few = blocks(10), many = blocks(100);
  ASSERT_GT(few, 0);
  // 180 more sentences of 16 words: some 16,000 more blocks before.
  EXPECT_LT(many - few, 200) << few << " then " << many;
}

struct SameCase {
  const char *name;
  const char *options;
  const char *statements;  // after VAR
  // Whether eight threads parse the documents (the verbose note says how
  // many did); a kept role list with stemming stays on the step's thread.
  bool parallel;
};

class ThreadsEngineRoad : public Documents, public ::testing::WithParamInterface<SameCase> {
 protected:
  void SetUp() override {
    Documents::SetUp();
    const std::string src = QUV_SOURCE_DIR;
    csv_ = (dir_ / "fortunes.csv").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 " + src + "/tests/zxutil/fortunes_subset.py " + src +
                           "/examples " + csv_ + " 40")
                              .c_str()),
              0);
  }
  std::vector<std::string> runWith(int threads) {
    session_->options["THREADS"] = std::to_string(threads);
    EXPECT_EQ(run("proc import datafile=\"" + csv_ + "\" out=work.docs dbms=csv; run;"
                  "proc lexorine data=work.docs out=work.o key=work.k verbose " +
                  GetParam().options + "; var text _document_; " + GetParam().statements + " run;"),
              0);
    return {dump("work.k"), dump("work.o")};
  }
  std::string csv_;
};

TEST_P(ThreadsEngineRoad, TheFortunesGiveTheSameKeyAndOutOnOneThreadAndOnEight) {
  const std::vector<std::string> one = runWith(1), eight = runWith(8);
  EXPECT_EQ(logged("NOTE: LEXORINE on 8 thread(s)"), GetParam().parallel);
  ASSERT_GT(one[0].size(), 0u);
  EXPECT_TRUE(one[0] == eight[0]) << "KEY differs";
  EXPECT_TRUE(one[1] == eight[1]) << "OUT differs";
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ThreadsEngineRoad,
    ::testing::Values(SameCase{"tagging_and_stemming", "tagging=yes stemming=yes", "", true},
                      SameCase{"stemming", "stemming=yes", "", true},
                      SameCase{"tagging", "tagging=yes", "", true}, SameCase{"plain", "", "", true},
                      // Groups and entities with their stems: the workers
                      // take the groups' stem links too.
                      SameCase{"groups_entities_and_stemming",
                               "ng=std entities=yes tagging=yes stemming=yes", "", true},
                      SameCase{"kept_roles_and_stemming", "tagging=yes stemming=yes",
                               "select 'Noun' 'Verb' / keep;", false}),
    [](const ::testing::TestParamInfo<SameCase> &i) { return std::string(i.param.name); });

// Debian's copyright files, every fourth in path order (a few hundred),
// each cut to its first `longest` bytes at a character boundary: real text
// with licences, names and addresses, some files long enough to be parsed
// window by window.
std::vector<std::vector<std::string>> copyrightDocuments(size_t longest, size_t *widest) {
  const std::vector<std::string> paths = quv_test::copyrightPaths();
  std::vector<std::vector<std::string>> rows;
  *widest = 1;
  for (size_t i = 0; i < paths.size(); i += 4) {
    std::ifstream in(paths[i], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    quv_test::cutAtCharacter(text, longest);
    if (text.empty()) continue;
    *widest = std::max(*widest, text.size());
    rows.push_back({text, std::to_string(rows.size() + 1)});
  }
  return rows;
}

using CopyrightThreads = Documents;

TEST_F(CopyrightThreads, GroupsEntitiesAndStemsGiveTheSameKeyAndOutOnOneThreadAndOnEight) {
  size_t widest = 0;
  const auto documents = copyrightDocuments(160000, &widest);
  if (documents.size() < 100) GTEST_SKIP() << "fewer than 400 copyright files in /usr/share/doc";
  table("work.docs", "text char(" + std::to_string(widest) + "), id num", documents);
  auto outputs = [&](int threads) {
    session_->options["THREADS"] = std::to_string(threads);
    EXPECT_EQ(run("proc lexorine data=work.docs out=work.o key=work.k verbose ng=std entities=yes "
                  "tagging=yes stemming=yes; var text id; run;"),
              0);
    return std::vector<std::string>{dump("work.k"), dump("work.o")};
  };
  const std::vector<std::string> one = outputs(1), eight = outputs(8);
  EXPECT_TRUE(logged("NOTE: LEXORINE on 8 thread(s)"));
  int groups = 0, parents = 0;
  for (Row &r : rows("work.k")) {
    groups += r["Role"] == "NOUN_GROUP";
    parents += r["_ispar"] == "+";
  }
  EXPECT_GT(groups, 1000);
  EXPECT_GT(parents, 1000);
  EXPECT_TRUE(one[0] == eight[0]) << "KEY differs";
  EXPECT_TRUE(one[1] == eight[1]) << "OUT differs";
}

}  // namespace
