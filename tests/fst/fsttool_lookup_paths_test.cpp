// What fsttool paths lists, fsttool lookup finds: for the output of every
// builder the tool has, and for the copies other commands make of it. One
// table over the builders.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fst/support/tool_run.h"

namespace {

using fst_test::ToolRun;

struct Builder {
  const char *name;
  const char *command;  // with its list
  const char *list;
  // How a listed path is written as a look-up line: bytes as they are, or
  // the labels paths ends with '/' joined by '|'.
  bool labels;
};

const Builder kBuilders[] = {
    {"words", "words", "car\ncart\ncat\ndog\n", false},
    {"tree", "tree", "car\ncart\ncat\ndog\n", false},
    {"dicnum", "dicnum", "car,x\ncart,y\ncat,z\ndog,w\n", false},
    {"incmin", "incmin", "car,0\ncart,1\ncat,2\ndog,3\n", false},
    {"dicnc", "dicnc", "the/cat\nthe/cart\nred/dog\n", true},
};

class LookupAndPaths : public fst_test::FstToolFixture, public ::testing::WithParamInterface<Builder> {
 protected:
  // The look-up lines of the paths the automaton lists.
  std::vector<std::string> listed(const std::string &automaton, bool labels) {
    ToolRun r = run("paths " + automaton);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      if (labels) {
        if (!line.empty() && line.back() == '/') line.pop_back();
        for (char &ch : line)
          if (ch == '/') ch = '|';
      }
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_P(LookupAndPaths, EveryListedPathIsFound) {
  const Builder &b = GetParam();
  write("list", b.list);
  ToolRun built = run(std::string(b.command) + " " + path("list") + " " + path("built.fso"));
  ASSERT_EQ(built.status, 0) << built.err;
  // The automaton as built, and its copies by other commands.
  const std::vector<std::string> copies = {"prune", "min", "expand", "det"};
  std::vector<std::string> automata = {path("built.fso")};
  for (const auto &op : copies) {
    ToolRun made = run(op + " " + path("built.fso") + " " + path(op + ".fso"));
    ASSERT_EQ(made.status, 0) << op << ": " << made.err;
    automata.push_back(path(op + ".fso"));
  }
  const std::vector<std::string> words = listed(path("built.fso"), b.labels);
  ASSERT_EQ(words.size(), 4u - b.labels);
  for (const auto &automaton : automata) {
    EXPECT_EQ(listed(automaton, b.labels), words) << automaton;
    std::string lines;
    for (const auto &w : words) lines += w + "\n";
    lines += b.labels ? "the|dog\n" : "ca\n";  // a prefix or mix of listed words
    write("in.txt", lines);
    ToolRun found = run("lookup " + automaton, path("in.txt"));
    ASSERT_EQ(found.status, 0) << found.err;
    std::istringstream answers(found.out);
    std::vector<std::string> got;
    for (std::string a; std::getline(answers, a);) got.push_back(a);
    ASSERT_EQ(got.size(), words.size() + 1) << automaton;
    for (size_t i = 0; i < words.size(); ++i) EXPECT_NE(got[i], "100000000") << automaton << ": " << words[i];
    EXPECT_EQ(got.back(), "100000000") << automaton;
  }
}

INSTANTIATE_TEST_SUITE_P(Builders, LookupAndPaths, ::testing::ValuesIn(kBuilders),
                         [](const ::testing::TestParamInfo<Builder> &info) { return std::string(info.param.name); });

}  // namespace
