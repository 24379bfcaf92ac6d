// File references and external files as the modules reach them: names for
// paths (temporary ones too), records with the continued status, bytes,
// output, size, delete, and the codes for missing files and dead handles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/extfile_routines.h"
#include "host/fileref_routines.h"
#include "host/host.h"
#include "quvhost/extfiles.h"
#include "quvhost/program.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quvxf");
    s_ = std::make_unique<quvhost::Session>();
    s_->log.set_stderr(false);
    s_->make_current();
    quv_host_attach(&s_->anchor1, &s_->anchor2);
  }
  void TearDown() override {
    quv_host_attach(nullptr, nullptr);
    s_.reset();
    fs::remove_all(dir_);
  }
  std::string put(const std::string &name, const std::string &bytes) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  quv_extfile *assign(const std::string &path, const char *ref = "") {
    quv_extfile *f = nullptr;
    EXPECT_EQ(wxasgn(&f, ref, "DISK    ", path.c_str(), static_cast<int32_t>(path.size()), 0), 0);
    return f;
  }
  // Every record piece of a file as "code:text|".
  std::string records(const std::string &path, int32_t reclen, int32_t bufsize) {
    quv_extfile *f = assign(path);
    EXPECT_EQ(wxopen(f, QUV_XF_INPUT, reclen), 0);
    std::vector<char> buf(static_cast<size_t>(bufsize));
    std::string out;
    for (;;) {
      int32_t n = -1;
      int32_t rc = wxread(f, buf.data(), bufsize, &n);
      if (rc == QUV_XF_EOF) break;
      out += (rc == QUV_XF_CONTINUED ? "C:" : rc == 0 ? "R:" : "?:") +
             std::string(buf.data(), static_cast<size_t>(n)) + "|";
      if (rc != 0 && rc != QUV_XF_CONTINUED) break;
    }
    EXPECT_EQ(wxclose(f), 0);
    return out;
  }
  fs::path dir_;
  std::unique_ptr<quvhost::Session> s_;
};

// ---- File references ----------------------------------------------------------

TEST_F(Files, ANamedReferenceGivesItsAbsolutePathAndIsReleased) {
  std::string p = put("a.txt", "x");
  char name[9];
  ASSERT_EQ(xxrasgn("mydoc   ", 8, p.c_str(), -1, name), 0);
  EXPECT_STREQ(name, "MYDOC");
  char buf[1024];
  int32_t len = 0;
  ASSERT_EQ(xxrinfo("MyDoc", -1, buf, sizeof buf, &len), 0);
  EXPECT_EQ(std::string(buf), p);
  EXPECT_EQ(len, static_cast<int32_t>(p.size()));
  EXPECT_EQ(xxrexsp("MYDOC", -1), 1);
  ASSERT_EQ(xxrdasg("MYDOC", -1), 0);
  EXPECT_EQ(xxrexsp("MYDOC", -1), QUV_FR_NOT_ASSIGNED);
  EXPECT_EQ(xxrdasg("MYDOC", -1), QUV_FR_NOT_ASSIGNED);
  EXPECT_TRUE(fs::exists(p));  // releasing leaves the file
}

TEST_F(Files, TheDirectoryTestTellsFoldersFromFilesAndMissingPaths) {
  fs::create_directories(dir_ / "sub");
  const struct Case {
    const char *ref;
    std::string path;
    int32_t answer;
  } cases[] = {
      {"FOLDER", (dir_ / "sub").string(), 1},
      {"SLASHED", (dir_ / "sub").string() + "/", 1},
      {"AFILE", put("f.txt", "x"), 0},
      {"NOTHING", (dir_ / "none").string(), 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(xxrasgn(c.ref, -1, c.path.c_str(), -1, nullptr), 0) << c.ref;
    EXPECT_EQ(xxrisdir(c.ref, -1), c.answer) << c.ref;
  }
  EXPECT_EQ(xxrisdir("folder  ", 8), 1) << "names are case-blind and blank-padded";
  EXPECT_EQ(xxrisdir("NOSUCH", -1), QUV_FR_NOT_ASSIGNED);
}

TEST_F(Files, ABlankNameTakesAFreshTemporaryName) {
  char a[9], b[9];
  ASSERT_EQ(xxrasgn("        ", 8, (dir_ / "x").c_str(), -1, a), 0);
  ASSERT_EQ(xxrasgn(nullptr, 0, (dir_ / "y").c_str(), -1, b), 0);
  EXPECT_EQ(a[0], '#');
  EXPECT_STRNE(a, b);
  EXPECT_EQ(xxrexsp(a, -1), 0);  // assigned, but no such file
  char buf[1024];
  ASSERT_EQ(xxrinfo(b, -1, buf, sizeof buf, nullptr), 0);
  EXPECT_EQ(std::string(buf), (dir_ / "y").string());
}

TEST_F(Files, BadNamesAndPathsAreRefused) {
  struct Case {
    const char *name, *path;
    int32_t rc;
  } cases[] = {
      {"TOOLONGNAME", "/tmp/x", QUV_FR_BAD_NAME},
      {"1ABC", "/tmp/x", QUV_FR_BAD_NAME},
      {"A-B", "/tmp/x", QUV_FR_BAD_NAME},
      {"OK", "", QUV_FR_BAD_PATH},
      {"OK", "    ", QUV_FR_BAD_PATH},
  };
  for (const Case &c : cases)
    EXPECT_EQ(xxrasgn(c.name, -1, c.path, -1, nullptr), c.rc) << c.name << "/" << c.path;
  EXPECT_EQ(xxrasgn("OK", -1, "/tmp/a\0b", 8, nullptr), QUV_FR_BAD_PATH) << "a NUL inside";
  EXPECT_TRUE(s_->filerefs.empty());
  char buf[8] = "x";
  EXPECT_EQ(xxrinfo("NOPE", -1, buf, sizeof buf, nullptr), QUV_FR_NOT_ASSIGNED);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Files, TheFilenameStatementAssignsAndClears) {
  quvhost::ProgramRunner run(*s_);
  std::string p = put("doc.txt", "hello");
  EXPECT_EQ(run.run("filename doc '" + p + "'; filename bad 'x' 'y';"), 1);
  EXPECT_EQ(s_->filerefs["DOC"], p);
  EXPECT_EQ(xxrexsp("doc", -1), 1);
  EXPECT_FALSE(s_->filerefs.count("BAD"));
  quvhost::ProgramRunner run2(*s_);
  EXPECT_EQ(run2.run("filename doc clear; filename 9x '/tmp/a';"), 1);
  EXPECT_FALSE(s_->filerefs.count("DOC"));
  EXPECT_TRUE(s_->log.contains("FILENAME needs a name"));
}

// ---- External files: reading ---------------------------------------------------

TEST_F(Files, RecordsAreLinesWithoutTheirEnds) {
  struct Case {
    const char *bytes, *expected;
  } cases[] = {
      {"", ""},
      {"one\ntwo\n", "R:one|R:two|"},
      {"one\r\ntwo", "R:one|R:two|"},
      {"\n\nx", "R:|R:|R:x|"},
      {"a\rb\n", "R:a\rb|"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(records(put("r.txt", c.bytes), 0, 16384), c.expected) << c.bytes;
}

TEST_F(Files, ALongRecordComesInContinuedPieces) {
  // Cut by the record length, by the buffer, and exactly at the length.
  std::string p = put("long.txt", "abcdefghij\nabcd\r\nxy");
  EXPECT_EQ(records(p, 4, 100), "C:abcd|C:efgh|R:ij|R:abcd|R:xy|");
  EXPECT_EQ(records(p, 100, 3), "C:abc|C:def|C:ghi|R:j|C:abc|R:d|R:xy|");
  std::string big(40000, 'z');
  std::string p2 = put("big.txt", big + "\n");
  std::string whole;
  quv_extfile *f = assign(p2);
  ASSERT_EQ(wxopen(f, QUV_XF_INPUT, 1 << 20), 0);  // capped at 16384 for records
  std::vector<char> buf(1 << 20);
  int32_t n = 0, rc, pieces = 0;
  while ((rc = wxread(f, buf.data(), 1 << 20, &n)) == 0 || rc == QUV_XF_CONTINUED) {
    EXPECT_LE(n, QUV_XF_MAX_RECORD);
    EXPECT_EQ(rc & 0x803fffff, rc == 0 ? 0 : 0x1009);
    whole.append(buf.data(), static_cast<size_t>(n));
    ++pieces;
  }
  EXPECT_EQ(rc, QUV_XF_EOF);
  EXPECT_EQ(pieces, 3);
  EXPECT_EQ(whole, big);
  EXPECT_EQ(wxclose(f), 0);
}

TEST_F(Files, BinaryInputGivesTheBytesAsTheyStand) {
  std::string bytes("a\r\nb\0c\n", 7);
  std::string p = put("bin", bytes);
  quv_extfile *f = assign(p);
  double size = -1;
  ASSERT_EQ(wxinfo(f, QUV_XFI_SIZE, &size), 0);  // before open
  EXPECT_EQ(size, 7.0);
  ASSERT_EQ(wxopen(f, 0x1021, 1048576), 0);
  char buf[4];
  int32_t n = 0;
  EXPECT_EQ(wxread(f, buf, 0, &n), QUV_XF_BAD_MODE) << "nothing asked, not at the end";
  std::string got;
  ASSERT_EQ(wxread(f, buf, 4, &n), 0);
  got.append(buf, static_cast<size_t>(n));
  ASSERT_EQ(wxread(f, buf, 4, &n), 0);
  got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(wxread(f, buf, 0, &n), QUV_XF_EOF) << "a reader whose buffer is full asks with 0";
  EXPECT_EQ(wxread(f, buf, 4, &n), QUV_XF_EOF);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(wxclose(f), 0);
}

TEST_F(Files, AMissingFileAnswersNotFoundOnOpen) {
  quv_extfile *f = assign((dir_ / "nothere.txt").string(), "COMDHIST");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(wxopen(f, QUV_XF_INPUT, 16384), static_cast<int32_t>(0x80001006u));
  double size = 0;
  EXPECT_EQ(wxinfo(f, QUV_XFI_SIZE, &size), QUV_XF_NOT_FOUND);
  EXPECT_EQ(wxclose(f), 0);
  // A folder is not a file to read.
  quv_extfile *d = assign(dir_.string());
  EXPECT_EQ(wxopen(d, QUV_XF_INPUT, 0), QUV_XF_OPEN_FAILED);
  EXPECT_EQ(wxclose(d), 0);
}

// ---- External files: writing, deleting, handles -------------------------------------

TEST_F(Files, OutputWritesBytesAndDeleteRemovesTheOldFile) {
  std::string p = put("out.bin", "old content");
  quv_extfile *f = assign(p);
  ASSERT_EQ(wxdelet(f), 0);
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(wxdelet(f), 0);  // nothing left to delete
  ASSERT_EQ(wxopen(f, QUV_XF_OUTPUT, 1048576), 0);
  ASSERT_EQ(wxwrite(f, "ab\0", 3), 0);
  ASSERT_EQ(wxwrite(f, "cd\n", 3), 0);
  double size = 0;
  ASSERT_EQ(wxinfo(f, QUV_XFI_SIZE, &size), 0);
  EXPECT_EQ(size, 6.0);
  EXPECT_EQ(wxdelet(f), QUV_XF_BAD_MODE);  // not while open
  char buf[4];
  int32_t n;
  EXPECT_EQ(wxread(f, buf, 4, &n), QUV_XF_BAD_MODE);
  ASSERT_EQ(wxclose(f), 0);
  std::ifstream in(p, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, std::string("ab\0cd\n", 6));
}

TEST_F(Files, OutputIntoAMissingFolderAnswersNotFound) {
  quv_extfile *f = assign((dir_ / "no" / "such" / "x.bin").string());
  EXPECT_EQ(wxopen(f, QUV_XF_OUTPUT, 0), static_cast<int32_t>(0x80001006u));
  EXPECT_EQ(wxwrite(f, "x", 1), QUV_XF_NOT_OPEN);
  EXPECT_LT(wxwrite(f, "x", 1), 0);
  EXPECT_EQ(wxclose(f), 0);
}

TEST_F(Files, AssignUsesAnAssignedNameAndRefusesOtherDevices) {
  std::string p = put("named.txt", "line\n");
  ASSERT_EQ(xxrasgn("NAMED", -1, p.c_str(), -1, nullptr), 0);
  quv_extfile *f = nullptr;
  ASSERT_EQ(wxasgn(&f, "NAMED", "DISK", "", 0, 0), 0);
  ASSERT_EQ(wxopen(f, QUV_XF_INPUT, 0), 0);
  char buf[16];
  int32_t n = 0;
  ASSERT_EQ(wxread(f, buf, 16, &n), 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "line");
  ASSERT_EQ(wxclose(f), 0);
  EXPECT_TRUE(s_->filerefs.count("NAMED"));  // the user's name stays
  EXPECT_EQ(wxasgn(&f, "NOPE", "DISK", "", 0, 0), QUV_FR_NOT_ASSIGNED);
  EXPECT_EQ(wxasgn(&f, "", "PIPE", p.c_str(), -1, 0), QUV_XF_BAD_DEVICE);
  EXPECT_EQ(f, nullptr);
}

TEST_F(Files, TemporaryReferencesGoWithTheirHandle) {
  size_t before = s_->filerefs.size();
  quv_extfile *f = assign(put("t.txt", "x"));
  EXPECT_EQ(s_->filerefs.size(), before + 1);
  ASSERT_EQ(wxclose(f), 0);
  EXPECT_EQ(s_->filerefs.size(), before);
}

TEST_F(Files, DeadHandlesAndBadModesAreRefused) {
  quv_extfile *f = assign(put("h.txt", "x\n"));
  EXPECT_EQ(wxopen(f, QUV_XF_INPUT | QUV_XF_OUTPUT, 0), QUV_XF_BAD_MODE);
  EXPECT_EQ(wxopen(f, 0, 0), QUV_XF_BAD_MODE);
  char buf[4];
  int32_t n;
  EXPECT_EQ(wxread(f, buf, 4, &n), QUV_XF_NOT_OPEN);
  ASSERT_EQ(wxopen(f, QUV_XF_INPUT, 0), 0);
  EXPECT_EQ(wxopen(f, QUV_XF_INPUT, 0), QUV_XF_BAD_MODE);  // already open
  EXPECT_EQ(wxwrite(f, "x", 1), QUV_XF_BAD_MODE);
  ASSERT_EQ(wxclose(f), 0);
  EXPECT_EQ(wxclose(f), QUV_XF_BAD_HANDLE);
  EXPECT_EQ(wxread(f, buf, 4, &n), QUV_XF_BAD_HANDLE);
  EXPECT_EQ(wxopen(nullptr, QUV_XF_INPUT, 0), QUV_XF_BAD_HANDLE);
}

TEST_F(Files, HandlesLeftOpenAreClosedWhenTheStepEnds) {
  quv_extfile *f = assign(put("left.txt", "x\n"));
  ASSERT_EQ(wxopen(f, QUV_XF_INPUT, 0), 0);
  EXPECT_EQ(s_->extfiles->live_handles(), 1u);
  quvhost::end_step_host_services(*s_);
  EXPECT_EQ(s_->extfiles->live_handles(), 0u);
  EXPECT_EQ(wxclose(f), QUV_XF_BAD_HANDLE);
}

}  // namespace
