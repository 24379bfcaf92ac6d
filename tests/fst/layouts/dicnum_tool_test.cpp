// fsttool dicnum: options, the saved dictionary, refused lists (status 1,
// the message, no temporary file left) and bad usage.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"

namespace {

class DicnumTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/fsttool_dicnum_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
    ASSERT_EQ(system(("mkdir " + path("tmp")).c_str()), 0);
    before = dictionary_files();
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }

  std::string path(const std::string &name) const { return dir + "/" + name; }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // The tool's temporary files go to dir/tmp.
  int run(const std::string &args) const {
    std::string command = "TMPDIR=" + path("tmp") + " " + std::string(QUV_BUILD_ROOT) +
                          "/bin/fsttool " + args + " >" + path("out") + " 2>" + path("err");
    int raw = system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string err() const {
    std::ifstream in(path("err"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The directory of the engine's temporary files: TMPDIR is not honoured
  // for the super-user, whose files go to /var/tmp.
  std::string temp_dir() const { return geteuid() == 0 ? "/var/tmp" : path("tmp"); }
  // The partial-automaton files (kx*, starting with the AT_L13 header) in
  // the temporary directory.
  std::set<std::string> dictionary_files() const {
    std::set<std::string> found;
    DIR *d = opendir(temp_dir().c_str());
    if (d == nullptr) return found;
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.rfind("kx", 0) != 0) continue;
      std::ifstream in(temp_dir() + "/" + name, std::ios::binary);
      unsigned char head[8] = {};
      in.read(reinterpret_cast<char *>(head), 8);
      if (in.gcount() == 8 && head[0] == 106 && head[4] == 24 && head[1] == 0 && head[5] == 0)
        found.insert(name);
    }
    closedir(d);
    return found;
  }
  // Files of that kind that appeared during the run and are still there.
  // Other suites running at the same time make such files for a moment:
  // only those still there a few seconds later count.
  int temporary_files() const {
    std::set<std::string> fresh;
    for (const std::string &f : dictionary_files())
      if (before.count(f) == 0) fresh.insert(f);
    if (fresh.empty()) return 0;
    sleep(3);
    int n = 0;
    for (const std::string &f : dictionary_files()) n += fresh.count(f);
    return n;
  }
  std::set<std::string> before;
  uint32_t lookup(const std::string &file, const char *word) const {
    FSOBJECT *fso = load_fsobject(path(file).c_str());
    if (fso == nullptr) return 0;
    uint32_t t = isin_asword_det_fso(fso, word);
    rm_fsobject(fso);
    return t;
  }

  std::string dir;
};

}  // namespace

TEST_F(DicnumTool, FormatsAndSeparator) {
  write("list", "dog,7\ncat,0\n");
  ASSERT_EQ(run("dicnum --format 0 " + path("list") + " " + path("d0.fso")), 0);
  EXPECT_EQ(lookup("d0.fso", "dog"), 8u);
  EXPECT_EQ(lookup("d0.fso", "cat"), 1u);
  EXPECT_EQ(err(), "0...65536...done.\n");
  ASSERT_EQ(run("dicnum " + path("list") + " " + path("d1.fso")), 0);
  EXPECT_EQ(lookup("d1.fso", "dog"), 5u);
  write("semi", "a,b;3\n");
  ASSERT_EQ(run("dicnum --format 4 --sep ';' --block 1 --save-ram " + path("semi") + " " +
                path("d4.fso")),
            0);
  EXPECT_EQ(lookup("d4.fso", "a,b"), 4u);
  EXPECT_EQ(temporary_files(), 0);
}

TEST_F(DicnumTool, RefusedListLeavesNoTemporaryFile) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "w" + std::to_string(i) + ",1\n";
  write("list", text + "neg,-1\n");
  EXPECT_EQ(run("dicnum --format 0 --block 2 --save-ram " + path("list") + " " + path("d.fso")), 1);
  EXPECT_NE(err().find("ERROR: Input line incorrectly formatted, number outside 0 to 99999998:\n----\n  neg,-1\n"),
            std::string::npos)
      << err();
  EXPECT_EQ(temporary_files(), 0);
  EXPECT_NE(access(path("d.fso").c_str(), F_OK), 0);
  write("nosep", text + "nosep\n");
  EXPECT_EQ(run("dicnum --block 3 --save-ram " + path("nosep") + " " + path("d.fso")), 1);
  EXPECT_NE(err().find("separator \",\" missing"), std::string::npos);
  EXPECT_EQ(temporary_files(), 0);
}

TEST_F(DicnumTool, BadUsageAndMissingList) {
  EXPECT_EQ(run("dicnum --block 0 a b"), 1);
  EXPECT_NE(err().find("usage: fsttool dicnum"), std::string::npos);
  EXPECT_EQ(run("dicnum --sep ab a b"), 1);
  EXPECT_EQ(run("dicnum onlyone"), 1);
  EXPECT_EQ(run("dicnum " + path("missing") + " " + path("d.fso")), 1);
  EXPECT_NE(err().find(path("missing") + ": cannot open file"), std::string::npos);
}
