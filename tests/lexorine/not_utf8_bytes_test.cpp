// Bytes of a UTF-8 session's documents that are not UTF-8 are kept as
// U+FFFD, one for each byte, with the terms' offsets and lengths still
// counted in the document's own bytes, and the step says so once: how many
// bytes and the first document, the same on one thread and on four.
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "lexorine/doc_fold.h"
#include "lexorine/doc_text.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct CopyCase {
  const char *name;
  std::string text;
  std::string copied;
  std::vector<int32_t> replaced;
};
void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

class NotUtf8Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(NotUtf8Copy, ReplacesEachByteThatStartsNoCharacter) {
  const CopyCase &c = GetParam();
  std::vector<char> out;
  std::vector<int32_t> replaced;
  const int64_t count =
      copyReplacingNotUtf8(c.text.data(), static_cast<int32_t>(c.text.size()), out, replaced);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), 0) << "a NUL after the text";
  EXPECT_EQ(std::string(out.data(), out.size() - 1), c.copied);
  EXPECT_EQ(replaced, c.replaced);
  EXPECT_EQ(count, static_cast<int64_t>(c.replaced.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NotUtf8Copy,
    ::testing::Values(
        CopyCase{"well_formed", "ok \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "ok \xC3\xA9t\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", {}},
        CopyCase{"empty", "", "", {}},
        CopyCase{"latin1_letter", "caf\xE9 ok", "caf" + kFffd + " ok", {3}},
        CopyCase{"two_bytes", "\xFF\xFE", kFffd + kFffd, {0, 3}},
        CopyCase{"lone_continuation", "a\x80" "b", "a" + kFffd + "b", {1}},
        CopyCase{"lead_before_ascii", "\xC3X", kFffd + "X", {0}},
        CopyCase{"cut_at_the_end", "ab\xE4\xB8", "ab" + kFffd + kFffd, {2, 5}},
        CopyCase{"overlong", "\xC0\x80", kFffd + kFffd, {0, 3}},
        CopyCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, {0, 3, 6}},
        CopyCase{"beyond_u10ffff", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, {0, 3, 6, 9}},
        // The replacement character itself is well formed and stays.
        CopyCase{"replacement_character", kFffd + "\xE9", kFffd + kFffd, {3}}),
    [](const ::testing::TestParamInfo<CopyCase> &i) { return std::string(i.param.name); });

TEST(NotUtf8Offsets, CountTheDocumentsBytes) {
  // "caf\xE9 ok \xFF\xFE x" as the engine reads it: caf FFFD " ok " FFFD FFFD " x".
  docFold fold;
  fold.replaced = {3, 10, 13};
  struct {
    int32_t offset;
    bool end;
    int32_t document;
  } const cases[] = {
      {0, false, 0},  {3, false, 3}, {6, true, 4},  {7, false, 5},   {9, true, 7},
      {10, false, 8}, {16, true, 10}, {17, false, 11}, {18, true, 12},
      // Inside a replacement: its byte, and past it for an end.
      {4, false, 3},  {4, true, 4},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fold.documentOffset(c.offset, c.end), c.document) << c.offset << (c.end ? " end" : "");
  fold.replaced.clear();
  EXPECT_EQ(fold.documentOffset(42, false), 42);
}

struct Outcome {
  int32_t code = 0;
  std::vector<std::string> datasets;
  std::vector<std::string> warnings;
};

class NotUtf8Documents : public Documents {
 protected:
  Outcome step(int threads, const std::string &program) {
    session_->options["THREADS"] = std::to_string(threads);
    session_->log.clear();
    Outcome o;
    o.code = run(program);
    for (const char *set : {"work.k", "work.o", "work.oo"}) o.datasets.push_back(dump(set));
    for (const auto &r : session_->log.records())
      if (r.text.rfind("WARNING:", 0) == 0) o.warnings.push_back(r.text);
    return o;
  }
};

TEST_F(NotUtf8Documents, KeepTheirBytesAsReplacementCharactersWithOneWarning) {
  table("work.docs", "text char(40), id num",
        {{"ok", "1"}, {"caf\xE9 ok \xFF\xFE x", "2"}, {"bad \x80", "3"}});
  const Outcome o = step(1, "proc lexorine data=docs out=o outoffset=oo key=k addterm "
                            "language=french; var text id; run;");
  ASSERT_EQ(o.code, 0);
  auto key = keyRows();
  ASSERT_EQ(key.count("caf" + kFffd), 1u);
  EXPECT_EQ(key.count("caf"), 0u);
  // Offsets and lengths in the document's bytes.
  std::map<std::string, std::string> where;
  std::map<std::string, std::string> termOf;
  for (auto &[term, row] : key) termOf[row["Key"]] = term;
  for (Row &r : rows("work.oo"))
    if (r["_DOCUMENT_"] == "2") where[termOf[r["_TERMNUM_"]]] = r["_OFFSET_"] + "+" + r["_LENGTH_"];
  EXPECT_EQ(where["caf" + kFffd], "0+4");
  EXPECT_EQ(where["ok"], "5+2");
  EXPECT_EQ(where["x"], "11+1");
  ASSERT_EQ(o.warnings.size(), 1u);
  EXPECT_EQ(o.warnings[0],
            "WARNING: 4 bytes that are not UTF-8 were read as U+FFFD (the first in document 2). "
            "The documents are read in the session encoding, UTF-8: if they are in another one, "
            "name it with --encoding (LEXORINE's ENCODING= does not convert them).");
}

TEST_F(NotUtf8Documents, GiveTheSameOutputsAndWarningOnFourThreads) {
  std::vector<std::vector<std::string>> docs;
  for (int i = 1; i <= 600; ++i)
    docs.push_back({i % 7 == 3 ? "Caf\xE9 cr\xE8me ok x" : "caf\xC3\xA9 cr\xC3\xA8me ok", std::to_string(i)});
  table("work.docs", "text char(40), id num", docs);
  const std::string program =
      "proc lexorine data=docs out=o outoffset=oo key=k addterm language=french; var text id; run;";
  const Outcome one = step(1, program), four = step(4, program);
  ASSERT_EQ(one.code, 0);
  EXPECT_EQ(four.code, 0);
  EXPECT_EQ(four.datasets, one.datasets);
  ASSERT_EQ(one.warnings.size(), 1u);
  EXPECT_NE(one.warnings[0].find("172 bytes that are not UTF-8"), std::string::npos) << one.warnings[0];
  EXPECT_NE(one.warnings[0].find("the first in document 3"), std::string::npos) << one.warnings[0];
  EXPECT_EQ(four.warnings, one.warnings);
}

TEST_F(NotUtf8Documents, AreNotLookedForInAnotherSessionEncoding) {
  session_->set_encoding("latin1");
  table("work.docs", "text char(40), id num", {{"caf\xE9 ok", "1"}});
  const Outcome o = step(1, "proc lexorine data=docs out=o outoffset=oo key=k language=french; "
                            "var text id; run;");
  ASSERT_EQ(o.code, 0);
  EXPECT_EQ(keyRows().count("caf\xE9"), 1u) << "é in Latin-1";
  EXPECT_TRUE(o.warnings.empty());
}

}  // namespace
