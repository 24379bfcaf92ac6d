// Every fsttool command that reads an automaton takes it in every input
// form: a typed automaton file or image:PATH, a memory image of the same
// automaton. One table over the commands, each run on both forms: the
// same status, the same text (the argument's spelling aside) and an output
// automaton with the same paths.
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fst/support/tool_run.h"

namespace {

using fst_test::ToolRun;

struct Command {
  const char *name;
  // {A} an acceptor, {N} a numbering transducer, {M} a packed acceptor,
  // {OUT} an output automaton file, {IMG} an output image file.
  const char *args;
  const char *input;  // standard input, or none
  int status;
};

const Command kCommands[] = {
    {"fsif", "fsif {A}", "", 0},
    {"display", "display {A} 0", "", 0},
    {"prune", "prune {A} {OUT}", "", 0},
    {"stats", "stats {A}", "", 0},
    {"det", "det {A} {OUT}", "", 0},
    {"rmeps", "rmeps {A} {OUT}", "", 0},
    {"min", "min {A} {OUT}", "", 0},
    {"paths", "paths {A}", "", 0},
    {"topo", "topo {A} {OUT}", "", 0},
    {"union", "union {A} {A} {OUT}", "", 0},
    {"inter", "inter {A} {A} {OUT}", "", 0},
    {"minus", "minus {A} {A} {OUT}", "", 0},
    {"equiv", "equiv {A} {A}", "", 0},
    {"lookup", "lookup {A}", "car\ncab\n", 0},
    {"number", "number {A} {OUT}", "", 1},  // an AT_L13 only, in either form
    {"apply", "apply {N} 0 1", "car\ndog\n", 0},
    {"rank", "rank {N}", "car\ndog\ncab\n", 0},
    {"compose", "compose {N} {N} {OUT}", "", 0},
    {"compose_acceptors", "compose {A} {A} {OUT}", "", 1},  // refused in either form
    {"reverse", "reverse {A} {OUT}", "", 0},
    {"image", "image {A} {IMG}", "", 0},
    {"unzip", "unzip {M} {OUT}", "", 0},
    {"convert", "convert --layout mul_hf {A} {OUT}", "", 0},
    {"expand", "expand {A} {OUT}", "", 0},
    {"dyn_det", "dyn det {A} {OUT}", "", 0},
    {"dyn_union", "dyn union {A} {A} {OUT}", "", 0},
    {"dyn_inter", "dyn inter {A} {A} {OUT}", "", 0},
};

class InputForms : public fst_test::FstToolFixture, public ::testing::WithParamInterface<Command> {
 protected:
  void SetUp() override {
    fst_test::FstToolFixture::SetUp();
    // One word list in three compact layouts, each also as a memory image.
    write("list", "car\ncat\ndog\n");
    ASSERT_EQ(run("tree " + path("list") + " " + path("tree.fso")).status, 0);
    for (const char *layout : {"at_lt44", "tr_d143", "mul_hf"}) {
      const std::string file = path(std::string(layout) + ".fso");
      ASSERT_EQ(run("convert --layout " + std::string(layout) + " " + path("tree.fso") + " " + file).status, 0);
      ASSERT_EQ(run("image " + file + " " + path(std::string(layout) + ".img")).status, 0) << layout;
    }
  }

  static std::string replaced(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
    return text;
  }

  // The command on one form: status, output and error text with the
  // arguments' spelling replaced by their names, and the paths of what it
  // wrote.
  std::string outcome(const Command &c, bool image) {
    auto form = [&](const char *layout) {
      return image ? "image:" + path(std::string(layout) + ".img") : path(std::string(layout) + ".fso");
    };
    const std::pair<std::string, std::string> args[] = {
        {"{A}", form("at_lt44")}, {"{N}", form("tr_d143")}, {"{M}", form("mul_hf")},
        {"{OUT}", path("out.fso")}, {"{IMG}", path("out.img")}};
    std::string command = c.args;
    for (const auto &[name, value] : args) command = replaced(command, name, value);
    std::remove(path("out.fso").c_str());
    std::remove(path("out.img").c_str());
    if (*c.input) write("in.txt", c.input);
    ToolRun r = run(command, *c.input ? path("in.txt") : "");
    std::string seen = "status " + std::to_string(r.status) + "\n" + r.out + r.err;
    for (const auto &[name, value] : args) seen = replaced(seen, value, name);
    for (const char *written : {"out.fso", "image:out.img"}) {
      const bool mapped = std::string(written).rfind("image:", 0) == 0;
      const std::string file = path(mapped ? written + 6 : written);
      if (!std::ifstream(file)) continue;
      ToolRun listed = run("paths " + std::string(mapped ? "image:" : "") + file);
      seen += std::string("paths of ") + written + ":\n" + listed.out + listed.err;
    }
    return seen;
  }
};

TEST_P(InputForms, AnImageServesWhereTheFileDoes) {
  const Command &c = GetParam();
  const std::string from_file = outcome(c, false), from_image = outcome(c, true);
  EXPECT_EQ(from_image, from_file);
  EXPECT_EQ(from_file.rfind("status " + std::to_string(c.status) + "\n", 0), 0u) << from_file;
  if (c.status != 0) {
    EXPECT_NE(from_file.find("ERROR: "), std::string::npos) << from_file;  // said why
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, InputForms, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command> &info) { return std::string(info.param.name); });

class MissingImage : public fst_test::FstToolFixture {};

// A missing image is refused by every command alike.
TEST_F(MissingImage, EndsEveryCommandWithStatusOne) {
  for (const Command &c : kCommands) {
    std::string command = c.args;
    for (const char *name : {"{A}", "{N}", "{M}"})
      for (size_t at; (at = command.find(name)) != std::string::npos;) command.replace(at, 3, "image:" + path("none.img"));
    for (const char *name : {"{OUT}", "{IMG}"})
      for (size_t at; (at = command.find(name)) != std::string::npos;) command.replace(at, std::string(name).size(), path("out"));
    ToolRun r = run(command, "/dev/null");
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_FALSE(r.err.empty()) << command;
  }
}

}  // namespace
