// The command-line tool over the finite-state kernel: each operation's
// output and files, and its errors (message, exit status 1).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fst/fso_io.h"
#include "fst/fsobject.h"

namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class FstTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char d[] = "/tmp/fsttool_XXXXXX";
    ASSERT_NE(mkdtemp(d), nullptr);
    dir = d;
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }

  std::string path(const std::string &name) const { return dir + "/" + name; }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  static std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  ToolRun run(const std::string &args) const {
    std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool " + args + " >" +
                          path("out") + " 2>" + path("err");
    int raw = system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(path("out")), slurp(path("err"))};
  }

  std::string dir;
};

}  // namespace

TEST_F(FstTool, WordsThenStatsFsifAndDisplay) {
  write("list", "ab\n\nac\tx\n");
  ToolRun bad = run("words " + path("list") + " " + path("a.fso"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad type after the tab"), std::string::npos);
  write("list", "ab\n\nac\t7\r\n");
  ASSERT_EQ(run("words " + path("list") + " " + path("a.fso")).status, 0);
  ToolRun stats = run("stats " + path("a.fso"));
  EXPECT_EQ(stats.status, 0);
  EXPECT_EQ(stats.out, "type 24\nstates 4\ntransitions 3\ndeterministic 1\ntree 1\n");
  ToolRun fsif = run("fsif " + path("a.fso"));
  EXPECT_EQ(fsif.out.substr(fsif.out.find("[0,0]")), "[0,0]:- a ->1\n[1,0]:- b ->2; - c ->3\n[2,5]:\n[3,7]:\n");
  ToolRun shown = run("display " + path("a.fso") + " 2");
  EXPECT_EQ(shown.out, "FSOBJECT of dimension: 1\n\nNUMBER OF STATES  : 4.\nNUMBER OF TRANSITIONS : 3.\n");
}

TEST_F(FstTool, PruneWritesAPrunedCopy) {
  write("list", "abc\n");
  ASSERT_EQ(run("words " + path("list") + " " + path("a.fso")).status, 0);
  ASSERT_EQ(run("prune " + path("a.fso") + " " + path("p.fso")).status, 0);
  FSOBJECT *pruned = load_fsobject(path("p.fso").c_str());
  ASSERT_NE(pruned, nullptr);
  EXPECT_EQ(pruned->nb_states, 4u);
  EXPECT_EQ(pruned->props(pruned) != nullptr, true);
  rm_fsobject(pruned);
}

TEST_F(FstTool, ConflictingTypesAreAnError) {
  write("list", "ab\t3\nab\t4\n");
  ToolRun r = run("words " + path("list") + " " + path("a.fso"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: The automaton contains a path labeled \"ab\""), std::string::npos);
}

TEST_F(FstTool, ErrorsPrintTheirMessageAndExitOne) {
  ToolRun missing = run("stats " + path("none"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "ERROR: " + path("none") + ": Cannot open file\n");
  write("junk", "not an automaton");
  ToolRun junk = run("fsif " + path("junk"));
  EXPECT_EQ(junk.status, 1);
  EXPECT_NE(junk.err.find("File does not have a compatible file type"), std::string::npos);
  EXPECT_EQ(run("").status, 1);
  EXPECT_EQ(run("display " + path("junk") + " x").status, 1);
  EXPECT_EQ(run("words " + path("none") + " " + path("o")).status, 1);
}

TEST_F(FstTool, TopoTreeAndLookup) {
  write("list", "ab\t3\ncb\t3\nc\t4\n");
  ASSERT_EQ(run("tree " + path("list") + " " + path("t.fso")).status, 0);
  ToolRun stats = run("stats " + path("t.fso"));
  EXPECT_NE(stats.out.find("states 4\n"), std::string::npos);  // ab, cb share their ends
  ASSERT_EQ(run("topo " + path("t.fso") + " " + path("o.fso")).status, 0);
  write("queries", "ab\nc\nb\n\ncbx\n");
  ToolRun looked = run("lookup " + path("o.fso") + " <" + path("queries"));
  EXPECT_EQ(looked.status, 0);
  EXPECT_EQ(looked.out, "3\n4\n100000000\n100000000\n100000000\n");
}

TEST_F(FstTool, UnionInterMinusEquiv) {
  write("a", "ab\nac\nb\n");
  write("b", "ac\nb\nd\n");
  ASSERT_EQ(run("words " + path("a") + " " + path("a.fso")).status, 0);
  ASSERT_EQ(run("words " + path("b") + " " + path("b.fso")).status, 0);
  auto words_of = [&](const std::string &file) {
    EXPECT_EQ(run("min " + path(file) + " " + path("m.fso")).status, 0);
    return run("paths " + path("m.fso")).out;
  };
  ASSERT_EQ(run("union " + path("a.fso") + " " + path("b.fso") + " " + path("u.fso")).status, 0);
  EXPECT_EQ(words_of("u.fso"), "ab\nac\nb\nd\n");
  ASSERT_EQ(run("inter " + path("a.fso") + " " + path("b.fso") + " " + path("i.fso")).status, 0);
  EXPECT_EQ(words_of("i.fso"), "ac\nb\n");
  ASSERT_EQ(run("minus " + path("a.fso") + " " + path("b.fso") + " " + path("d.fso")).status, 0);
  EXPECT_EQ(words_of("d.fso"), "ab\n");
  EXPECT_EQ(run("equiv " + path("a.fso") + " " + path("b.fso")).out, "0\n");
  EXPECT_EQ(run("equiv " + path("u.fso") + " " + path("u.fso")).out, "1\n");
  EXPECT_EQ(run("union " + path("a.fso") + " " + path("none") + " " + path("x.fso")).status, 1);
}

// The Debian word list: the in-place minimisation reaches OpenFst's counts
// and the paths are the list in byte order without repeats.
TEST_F(FstTool, DictionaryMinimisesToOpenFstsCountsAndListsItsWords) {
  const std::string list = "/usr/share/dict/american-english";
  if (access(list.c_str(), R_OK) != 0) GTEST_SKIP() << "wamerican is not installed";
  ASSERT_EQ(run("tree " + list + " " + path("d.fso")).status, 0);
  ToolRun paths = run("paths " + path("d.fso"));
  ASSERT_EQ(system(("LC_ALL=C sort -u " + list + " | grep -v '^$' > " + path("sorted")).c_str()), 0);
  EXPECT_TRUE(paths.out == slurp(path("sorted")));
  FSOBJECT *ours = load_fsobject(path("d.fso").c_str());
  ASSERT_NE(ours, nullptr);
  uint32_t states = ours->nb_states, arcs = ours->nb_transitions;
  rm_fsobject(ours);
  if (access("/usr/bin/fstcompile", X_OK) != 0) GTEST_SKIP() << "OpenFst's tools are not installed";
  // The same words as a string-per-path acceptor, minimised by OpenFst.
  std::string script =
      "cd " + dir + " && LC_ALL=C perl -ne 'chomp; next if $_ eq \"\"; $s=0; for $c (unpack(\"C*\",$_)) "
      "{ $n=++$N; print \"$s $n $c\\n\"; $s=$n } print \"$s\\n\"' sorted > words.txt && "
      "fstcompile --acceptor words.txt | fstdeterminize | fstminimize > m.fst && "
      "fstinfo m.fst | awk '/# of states/ {s=$4} /# of arcs/ {a=$4} END {print s, a}' > counts";
  ASSERT_EQ(system(script.c_str()), 0);
  std::istringstream counts(slurp(path("counts")));
  uint32_t want_states = 0, want_arcs = 0;
  counts >> want_states >> want_arcs;
  EXPECT_EQ(states, want_states);
  EXPECT_EQ(arcs, want_arcs);
}

// The codes and MUL_HF commands: a packed acceptor lists the same paths
// and unzips to the same words; Huffman coding of a real file restores it
// byte for byte.
TEST_F(FstTool, ConvertToMulHfUnzipAndWholeFileCodes) {
  write("list", "abc\nabd\nb\nbcd\n");
  ASSERT_EQ(run("tree " + path("list") + " " + path("t.fso")).status, 0);
  ASSERT_EQ(run("convert --layout mul_hf " + path("t.fso") + " " + path("t.mul")).status, 0);
  EXPECT_NE(run("stats " + path("t.mul")).out.find("type 28343"), std::string::npos);
  EXPECT_EQ(run("paths " + path("t.mul")).out, "abc\nabd\nb\nbcd\n");
  ASSERT_EQ(run("unzip " + path("t.mul") + " " + path("u.fso")).status, 0);
  EXPECT_EQ(run("paths " + path("u.fso")).out, "abc\nabd\nb\nbcd\n");
  ToolRun layout = run("convert --layout nowhere " + path("t.fso") + " " + path("x"));
  EXPECT_EQ(layout.status, 1);
  EXPECT_NE(layout.err.find("unknown layout nowhere"), std::string::npos);
  write("nums", "1\n2\n3\n100\n");
  ToolRun cost = run("codecost " + path("nums"));
  EXPECT_EQ(cost.status, 0);
  EXPECT_NE(cost.out.find("GAMMA : "), std::string::npos);
  const char *licence = "/usr/share/common-licenses/GPL-3";
  std::string original = slurp(licence);
  if (original.empty()) GTEST_SKIP() << "base-files' licence texts are not installed";
  write("text", original);
  ASSERT_EQ(run("hf-encode " + path("text")).status, 0);
  ASSERT_EQ(remove(path("text").c_str()), 0);
  ASSERT_EQ(run("hf-decode " + path("text.hf")).status, 0);
  EXPECT_EQ(slurp(path("text")), original);
}
