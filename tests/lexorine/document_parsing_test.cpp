// Documents through a whole LEXORINE step run by quv: terms folded into
// KEY= and OUT=, their layouts, and the collections that give nothing.
#include "documents_fixture.h"
#include "support/test_names.h"

namespace {

using DocumentParsing = Documents;

TEST_F(DocumentParsing, ATermInTwoDocumentsIsOneKeyRowWithItsCounts) {
  table("work.docs", "text char(40), id num", {{"Bank and bank.", "1"}, {"the river bank", "2"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k; var text; run;"), 0);
  auto key = keyRows();
  // The engine keeps the full stop as a term of its own.
  ASSERT_EQ(key.size(), 5u);
  EXPECT_EQ(key["."]["Attribute"], "Punct");
  EXPECT_EQ(key["bank"]["Freq"], "3");
  EXPECT_EQ(key["bank"]["numdocs"], "2");
  EXPECT_EQ(key["bank"]["Keep"], "Y");
  EXPECT_EQ(key["bank"]["Attribute"], "Alpha");
  EXPECT_EQ(key["and"]["numdocs"], "1");
  // One OUT row per term per document, keyed by the KEY row's number.
  std::multiset<std::string> out;
  for (auto &r : rows("work.o")) out.insert(r["_TERMNUM_"] + "/" + r["_DOCUMENT_"] + "/" + r["_COUNT_"]);
  const std::string bank = key["bank"]["Key"];
  EXPECT_EQ(out.count(bank + "/1/2"), 1u);
  EXPECT_EQ(out.count(bank + "/2/1"), 1u);
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(session_->pools.live_blocks(), 0u) << "the loop gives its memory back";
}

TEST_F(DocumentParsing, TheDocumentIdVariableNumbersTheDocuments) {
  table("work.docs", "text char(40), id num", {{"alpha beta", "40"}, {"beta", "7"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k; var text id; run;"), 0);
  std::vector<std::string> docs;
  for (auto &r : rows("work.o")) docs.push_back(r["_DOCUMENT_"]);
  EXPECT_EQ(docs, (std::vector<std::string>{"40", "40", "7"}));
}

TEST_F(DocumentParsing, KeyAndOutLayouts) {
  table("work.docs", "text char(60), id num", {{"Longerword x x", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k outoffset=offs addoffset addterm; var text; run;"), 0);
  // L = 10 (longerword), R taken as 1.
  EXPECT_EQ(layout("work.k"),
            (std::vector<std::string>{"Term:c10@0", "Role:c1@10", "Attribute:c8@11", "Freq:n8@19",
                                      "numdocs:n8@27", "Keep:c1@35", "Key:n8@36", "Parent:n8@44",
                                      "Parent_id:n8@52", "_ispar:c1@60"}));
  // OUTOFFSET= takes the detail form; OUT= stays one row per term.
  EXPECT_EQ(layout("work.o"), (std::vector<std::string>{"_TERMNUM_:n8@0", "_DOCUMENT_:n8@8",
                                                        "_COUNT_:n8@16", "_TERM_:c48@24"}));
  EXPECT_EQ(layout("work.offs"),
            (std::vector<std::string>{"_TERMNUM_:n8@0", "_DOCUMENT_:n8@8", "_COUNT_:n8@16",
                                      "_OFFSET_:n8@24", "_LENGTH_:n8@32", "_TERM_:c48@40"}));
  EXPECT_EQ(rows("work.o").size(), 2u);
  std::multiset<std::string> occurrences;
  for (auto &r : rows("work.offs"))
    occurrences.insert(r["_TERM_"] + "@" + r["_OFFSET_"] + "x" + r["_COUNT_"] + "/" + r["_LENGTH_"]);
  // ADDTERM gives the occurrence's own bytes; KEY holds the folded term.
  EXPECT_EQ(occurrences, (std::multiset<std::string>{"Longerword@0x1/10", "x@11x2/1", "x@13x2/1"}));
}

TEST_F(DocumentParsing, OffsetsInOutGiveOneRowPerOccurrence) {
  table("work.docs", "text char(40), id num", {{"a b a", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k addoffset; var text; run;"), 0);
  std::multiset<std::string> got;
  for (auto &r : rows("work.o")) got.insert(r["_OFFSET_"] + ":" + r["_COUNT_"]);
  EXPECT_EQ(got, (std::multiset<std::string>{"0:2", "4:2", "2:1"}));
}

TEST_F(DocumentParsing, AnEmptyDataSetEndsTheStepWith110) {
  table("work.docs", "text char(40), id num", {});
  table("work.k", "x num", {{"1"}});
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k; var text; run;"), kFailure);
  EXPECT_TRUE(saw(842, 110));
  EXPECT_FALSE(saw(842, 109));
  EXPECT_TRUE(saw(842, 302));
  EXPECT_EQ(dump("work.k"), "x=1\n") << "the earlier KEY= stays";
  EXPECT_FALSE(exists("work.o"));
}

TEST_F(DocumentParsing, DocumentsWithoutTermsEndTheStepWith109) {
  table("work.docs", "text char(40), id num", {{"   ", "1"}, {"", "2"}});
  EXPECT_EQ(run("proc lexorine data=docs out=o key=k; var text; run;"), kFailure);
  EXPECT_TRUE(saw(842, 109));
  EXPECT_FALSE(saw(842, 110));
  EXPECT_FALSE(exists("work.k"));
}

TEST_F(DocumentParsing, OptionsThatNeedTheEngineAreAcceptedWithOneNote) {
  table("work.docs", "text char(40), id num", {{"rivers flow", "1"}, {"banks", "2"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k stemming=yes tagging=yes buildindex=yes; "
                "var text; run;"),
            0);
  int notes = 0;
  for (const auto &r : session_->log.records()) notes += r.text.find("not available yet") != std::string::npos;
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(keyRows().size(), 3u);
}

TEST_F(DocumentParsing, ANewConfigurationDataSetIsCreatedWithoutAnError) {
  table("work.docs", "text char(40), id num", {{"alpha", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k config=cfg; var text; run;"), 0);
  EXPECT_FALSE(logged("does not exist"));
  EXPECT_TRUE(exists("work.cfg"));
  EXPECT_FALSE(exists("work.nosuch"));
  EXPECT_EQ(xoexist("nolib.cfg", -1) < 0, true) << "an unknown library is an error";
}

// Words in other scripts stay whole in a UTF-8 session: every byte of a
// multi-byte character counts as a letter.
TEST_F(DocumentParsing, WordsWithNonAsciiLettersStayWhole) {
  table("work.docs", "text char(60), id num",
        {{"Caf\xC3\xA9 cr\xC3\xA8me", "1"}, {"\xD0\xBC\xD0\xB8\xD1\x80 caf\xC3\xA9", "2"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k; var text; run;"), 0);
  auto key = keyRows();
  EXPECT_EQ(key["caf\xC3\xA9"]["Freq"], "2");
  EXPECT_EQ(key["cr\xC3\xA8me"]["Freq"], "1");
  EXPECT_EQ(key["\xD0\xBC\xD0\xB8\xD1\x80"]["numdocs"], "1");
}

struct BudgetCase {
  const char *name;
  const char *options;
  int documents;  // 710/953 messages for five unconvertible documents
  int terms;      // 710/957 messages for the terms made of such characters
};
void PrintTo(const BudgetCase &c, std::ostream *os) { *os << c.name; }
class TranscodingBudget : public Documents, public ::testing::WithParamInterface<BudgetCase> {};

// A session in a code page: documents go to the provider in UTF-8 and the
// terms come back in the session's encoding; the warnings about characters
// that could not be converted, in documents and in terms together, stop
// after three, unless VERBOSE. The unconvertible character is a word of its
// own, as the byte is in a UTF-8 session, and comes back as "?".
TEST_P(TranscodingBudget, UnconvertibleDocumentsAreWarnedAboutThreeTimes) {
  session_->set_encoding("cp_1252");
  std::vector<std::vector<std::string>> docs;
  for (int i = 0; i < 5; ++i) docs.push_back({"alpha \x81 beta", std::to_string(i + 1)});
  table("work.docs", "text char(40), id num", docs);
  ASSERT_EQ(run(std::string("proc lexorine data=docs out=o key=k language=dutch ") + GetParam().options +
                "; var text; run;"),
            0);
  EXPECT_EQ(count(710, 953), GetParam().documents);
  EXPECT_EQ(count(710, 957), GetParam().terms);
  auto key = keyRows();
  EXPECT_EQ(key["alpha"]["Freq"], "5");
  EXPECT_EQ(key["beta"]["numdocs"], "5");
  EXPECT_EQ(key["?"]["numdocs"], "5");
}

// Without VERBOSE: document 1, its term, document 2, then silence.
INSTANTIATE_TEST_SUITE_P(Lexorine, TranscodingBudget,
                         ::testing::Values(BudgetCase{"budget", "", 2, 1},
                                           BudgetCase{"verbose", "verbose", 5, 5}),
                         [](const ::testing::TestParamInfo<BudgetCase> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
