// fsttool strdic and strdic-lookup over Debian's British word list: a
// compressed dictionary numbers each word by its place in the byte-sorted
// list (the empty text first), in both directions, through its file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *kWords = "/usr/share/dict/british-english";

std::vector<std::string> lines_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tool's exit status; its standard output goes to `out`.
int tool(const std::string &args, const std::string &in, const std::string &out) {
  std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool " + args +
                        (in.empty() ? "" : " <" + in) + " >" + out + " 2>/dev/null";
  int raw = system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void write_lines(const std::string &path, const std::vector<std::string> &lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string &l : lines) out << l << '\n';
}

}  // namespace

TEST(StrdicTool, BritishWordsAreNumberedByTheirSortedPlaceBothWays) {
  if (access(kWords, R_OK) != 0) GTEST_SKIP() << "wbritish is not installed";
  char d[] = "/tmp/strdic_XXXXXX";
  ASSERT_NE(mkdtemp(d), nullptr);
  std::string dir = d;
  std::vector<std::string> sorted = lines_of(kWords);
  std::sort(sorted.begin(), sorted.end());  // bytes, as LC_ALL=C sort -u
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  ASSERT_GT(sorted.size(), 50000u);

  ASSERT_EQ(tool(std::string("strdic ") + kWords + " " + dir + "/wb.dic", "", dir + "/o"), 0);
  write_lines(dir + "/sorted", sorted);
  ASSERT_EQ(tool("strdic-lookup " + dir + "/wb.dic", dir + "/sorted", dir + "/numbers"), 0);
  std::vector<std::string> numbers = lines_of(dir + "/numbers");
  ASSERT_EQ(numbers.size(), sorted.size());
  size_t wrong = 0;
  for (size_t i = 0; i < sorted.size(); ++i)
    if (numbers[i] != std::to_string(i + 2)) ++wrong;
  EXPECT_EQ(wrong, 0u);

  std::vector<std::string> asked = {"1"};
  for (size_t i = 0; i < sorted.size(); ++i) asked.push_back(std::to_string(i + 2));
  // The number after the words is the empty text's own entry; the one after
  // it is beyond the last.
  asked.push_back(std::to_string(sorted.size() + 3));
  write_lines(dir + "/asked", asked);
  ASSERT_EQ(tool("strdic-lookup -r " + dir + "/wb.dic", dir + "/asked", dir + "/texts"), 0);
  std::vector<std::string> texts = lines_of(dir + "/texts");
  ASSERT_EQ(texts.size(), asked.size());
  EXPECT_EQ(texts.front(), "");
  wrong = 0;
  for (size_t i = 0; i < sorted.size(); ++i)
    if (texts[i + 1] != sorted[i]) ++wrong;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(texts.back(), "100000000");

  write_lines(dir + "/unknown", {"", "notawordxyz"});
  ASSERT_EQ(tool("strdic-lookup " + dir + "/wb.dic", dir + "/unknown", dir + "/u"), 0);
  EXPECT_EQ(lines_of(dir + "/u"), (std::vector<std::string>{"1", "100000000"}));
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(StrdicTool, BadArgumentsAndFilesExitOne) {
  EXPECT_EQ(tool("strdic /nonexistent/list /tmp/never.dic", "", "/dev/null"), 1);
  EXPECT_EQ(tool("strdic-lookup /nonexistent/dic", "", "/dev/null"), 1);
  EXPECT_EQ(tool("strdic-lookup -x a b", "", "/dev/null"), 1);
}
