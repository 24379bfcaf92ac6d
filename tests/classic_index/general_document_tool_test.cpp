// classictool texts and disable-files: a general document's field texts,
// boolean terms and information text printed; documents named by their
// files disabled in a saved index.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classictool_run.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using classic_test::ToolRun;

ToolRun tool(const std::string &args) { return classic_test::run_classictool(args); }

class GeneralDocumentTool : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("classic_texts_"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(GeneralDocumentTool, TextsOfEachContentType) {
  const std::string config = file("config", "std:text:title,body\nstd:other:src\nbol:lang\ninfo:title\n");
  struct Case {
    const char *name, *content, *out;
  };
  const std::vector<Case> cases = {
      {"a.html",
       "<html lang=\"en\"><head><meta name=\"title\" content=\"T&amp;C\"><meta name=\"lang\" content=\"en\">"
       "</head><body>Hi</body></html>",
       "field text: T&C  .  .  .  .  . Hi .   xybt-lang-x101x110 \nfield other:  \ninfo:\nurl=@\ntitle=T&C\n"},
      {"b.xml", "<doc><title>X</title><src>s</src>\n<lang>de</lang></doc>",
       "field text: X   xybt-lang-x100x101 \nfield other: s \ninfo:\nurl=@\ntitle=X\n"},
      {"c.other", "plain & <text>", "field text:  plain & <text> \nfield other:  \ninfo:\nurl=@\ntitle=\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name, c.content);
    const ToolRun r = tool("texts " + config + " " + path);
    EXPECT_EQ(r.status, 0);
    std::string expected = c.out;
    expected.replace(expected.find('@'), 1, path);
    EXPECT_EQ(r.out, expected);
  }
  const ToolRun missing = tool("texts " + config + " " + (dir_ / "none.html").string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("none.html: cannot open file"), std::string::npos);
  EXPECT_EQ(tool("texts " + config + " " + file("bad.xml", "<a>")).status, 1);
}

TEST_F(GeneralDocumentTool, DisableFilesByTheirIds) {
  std::string names;
  for (int i = 0; i < 3; ++i) names += " " + file("d" + std::to_string(i), "word " + std::to_string(i));
  const std::string prefix = (dir_ / "ix").string();
  ASSERT_EQ(tool("build " + prefix + names).status, 0);
  const std::string config = file("config", "info:id\n");
  const std::string list = file("list", file("x.xml", "<doc><id>1</id></doc>") + "\n");
  const ToolRun r = tool("disable-files " + prefix + " " + config + " " + list);
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(tool("delete " + prefix + " " + (dir_ / "kept").string()).status, 0);
  const ToolRun p = tool("postings " + (dir_ / "kept").string() + " word");
  const ToolRun q = tool("postings " + prefix + " word");
  EXPECT_NE(p.out, q.out);
  EXPECT_EQ(tool("disable-files " + prefix + " " + config + " " + (dir_ / "nolist").string()).status, 1);
}

}  // namespace
