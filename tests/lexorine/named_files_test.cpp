// NAMEDFILE: the text variable names the file each document is read from.
#include <fstream>

#include "documents_fixture.h"
#include "host/extfile_routines.h"

namespace {

class NamedFiles : public Documents {
 protected:
  std::string file(const std::string &name, const std::string &text) {
    std::filesystem::create_directories(dir_ / "texts");
    std::string path = (dir_ / "texts" / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Each message names the file and the observation that names it; the
// closing note counts them all, the unlisted ones too.
TEST_F(NamedFiles, EightMissingFilesGiveSevenMessagesAndThenOne) {
  std::vector<std::vector<std::string>> paths;
  for (int i = 0; i < 8; ++i) paths.push_back({(dir_ / ("gone" + std::to_string(i))).string()});
  paths.push_back({file("here.txt", "present words")});
  table("work.files", "path char(300)", paths);
  ASSERT_EQ(run("proc lexorine data=files out=o key=k namedfile; var path; run;"), 0);
  EXPECT_EQ(count(710, 959), 7);
  EXPECT_EQ(count(710, 960), 1);
  EXPECT_TRUE(logged("WARNING: The file " + (dir_ / "gone0").string() +
                     " named by observation 1 does not exist; its document is empty."));
  EXPECT_TRUE(logged("gone6 named by observation 7 does not exist"));
  EXPECT_TRUE(logged("NOTE: 8 of the 9 documents were not read: the files their observations "
                     "name do not exist."));
  auto key = keyRows();
  EXPECT_EQ(key["present"]["numdocs"], "1");
  std::set<std::string> docs;
  for (auto &r : rows("work.o")) docs.insert(r["_DOCUMENT_"]);
  EXPECT_EQ(docs, std::set<std::string>{"9"}) << "missing files still count as documents";
}

TEST_F(NamedFiles, FilesListedByImportAreReadWhole) {
  file("a.txt", "first line ends\nsecond line\n");
  // No line end after the last word, and a text longer than one read.
  file("b.txt", std::string(20000, ' ') + "tail");
  ASSERT_EQ(run("proc import datafile='" + (dir_ / "texts").string() +
                "' out=files dbms=dir; run; "
                "proc lexorine data=files out=o key=k namedfile; var path; run;"),
            0);
  auto key = keyRows();
  EXPECT_EQ(key.count("ends"), 1u) << "line ends separate words";
  EXPECT_EQ(key.count("endssecond"), 0u);
  EXPECT_EQ(key["line"]["Freq"], "2");
  EXPECT_EQ(key.count("tail"), 1u) << "the last word of a file is a term";
  EXPECT_EQ(key.size(), 5u);
}

TEST_F(NamedFiles, InADoubleByteLanguageEveryMissingFileIsReported) {
  std::vector<std::vector<std::string>> paths;
  for (int i = 0; i < 9; ++i) paths.push_back({(dir_ / ("gone" + std::to_string(i))).string()});
  table("work.files", "path char(300)", paths);
  run("proc lexorine data=files out=o key=k namedfile language='japanese'; var path; run;");
  EXPECT_EQ(count(710, 959), 9);
  EXPECT_EQ(count(710, 960), 0);
  EXPECT_TRUE(logged("gone8 named by observation 9 does not exist"));
  EXPECT_TRUE(logged("NOTE: 9 of the 9 documents were not read"));
  EXPECT_TRUE(saw(842, 109)) << "the documents count but give no terms";
}

TEST_F(NamedFiles, AnEmptyFileEndsTheStepOnlyInADoubleByteLanguage) {
  table("work.files", "path char(300)", {{file("empty.txt", "")}, {file("full.txt", "words")}});
  EXPECT_EQ(run("proc lexorine data=files out=o key=k namedfile; var path; run;"), 0);
  EXPECT_EQ(run("proc lexorine data=files out=o2 key=k2 namedfile language='korean'; var path; "
                "run;"),
            1);
  EXPECT_FALSE(exists("work.k2"));
}

// A word longer than a KEY term can hold ends the step when its document
// is parsed, naming the document, not after every document when KEY= is
// written.
TEST_F(NamedFiles, ATermTooLongForKeyEndsTheStepAtItsDocument) {
  table("work.files", "path char(300), id num",
        {{file("a.txt", "short words"), "7"},
         {file("long.txt", "x " + std::string(QUV_MAX_CHAR_LENGTH + 1, 'w') + " y"), "40"},
         {(dir_ / "gone").string(), "41"}});
  table("work.k", "x num", {{"1"}});
  // (The engine cuts words at 256 bytes; the simple parser does not.)
  EXPECT_EQ(run("proc lexorine data=files out=o key=k namedfile language=dutch; var path id; run;"),
            kFailure);
  const std::string text = "Document 40 has a term of 1048577 bytes; a KEY term holds at most "
                           "1048576 bytes.";
  EXPECT_TRUE(logged("ERROR: " + text));
  EXPECT_EQ(sys(), text);
  EXPECT_EQ(count(710, 959), 0) << "the documents after it are not read";
  EXPECT_EQ(dump("work.k"), "x=1\n");
}

struct UnreadableCase {
  const char *name;
  bool folder;         // the observation names a folder
  bool failingReads;   // the host's reads fail
  const char *reason;  // the host's word for it
  const char *options; // the double-byte languages have a reader of their own
};
void PrintTo(const UnreadableCase &c, std::ostream *os) { *os << c.name; }

class UnreadableFiles : public NamedFiles, public ::testing::WithParamInterface<UnreadableCase> {};

// A file that is there but cannot be read ends the step with a message
// that names it and the observation that named it; the earlier KEY= stays.
TEST_P(UnreadableFiles, NameTheFileAndTheObservation) {
  const UnreadableCase &c = GetParam();
  std::string bad = c.folder ? (dir_ / "texts").string() : file("bad.txt", "some words");
  table("work.files", "path char(300)", {{file("good.txt", "fine words")}, {bad}});
  table("work.k", "x num", {{"1"}});
  quv_extfile_routines failing = *session_->table.extfiles;
  quv_extfile_routines *saved = session_->table.extfiles;
  if (c.failingReads) {
    failing.read = [](quv_extfile *, void *, int32_t, int32_t *length) -> int32_t {
      *length = 0;
      return QUV_XF_IO_ERROR;
    };
    session_->table.extfiles = &failing;
  }
  int32_t rc = run(std::string("proc lexorine data=files out=o key=k namedfile ") + c.options +
                   "; var path; run;");
  session_->table.extfiles = saved;
  EXPECT_LT(rc, 0);
  const int observation = c.failingReads ? 1 : 2;
  const std::string path = c.failingReads ? (dir_ / "texts" / "good.txt").string() : bad;
  const std::string text = "The file " + path + " named by observation " +
                           std::to_string(observation) + " could not be read: " + c.reason;
  EXPECT_TRUE(logged("ERROR: " + text));
  EXPECT_EQ(sys(), text);
  EXPECT_EQ(dump("work.k"), "x=1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, UnreadableFiles,
    ::testing::Values(
        UnreadableCase{"folder", true, false, "The physical file could not be opened.", ""},
        UnreadableCase{"failing_reads", false, true,
                       "The file could not be read, written or deleted.", ""},
        UnreadableCase{"folder_japanese", true, false, "The physical file could not be opened.",
                       "language='japanese'"},
        UnreadableCase{"failing_reads_japanese", false, true,
                       "The file could not be read, written or deleted.", "language='japanese'"}),
    [](const ::testing::TestParamInfo<UnreadableCase> &i) { return std::string(i.param.name); });

}  // namespace
