// Fact extraction on real text beside Python's re: an object whose light
// concepts are miscfiles' proper names (FIRST) and wamerican's capitalised
// words (CAP), with the rule FIRST-0 CAP-1 for NAME(FIRST,CAP), finds in
// every fortune line exactly the leftmost non-overlapping FIRST CAP word
// pairs, with their words, bytes and texts; every fact's XML parses with
// xmllint and gives the texts back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "thesaurus/lei/fortune_lines.h"
#include "thesaurus/lei/thstool_run.h"

namespace fs = std::filesystem;

namespace {


// The words of a list file that match the pattern, one a line.
std::vector<std::string> words_of(const std::string &text, const std::regex &pattern) {
  std::vector<std::string> out;
  std::string::size_type pos = 0;
  while (pos < text.size()) {
    std::string::size_type nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    const std::string w = text.substr(pos, nl - pos);
    if (std::regex_match(w, pattern)) out.push_back(w);
    pos = nl + 1;
  }
  return out;
}

TEST(NamePairsRealText, FactsAreTheLeftmostFirstNameCapitalisedWordPairs) {
  const std::vector<std::string> lines = thesaurus_test::fortune_lines();
  if (lines.empty() || !fs::exists("/usr/share/dict/propernames.gz") ||
      !fs::exists("/usr/share/dict/american-english") || std::system("command -v xmllint >/dev/null") != 0)
    GTEST_SKIP() << "needs fortunes, miscfiles, wamerican and libxml2-utils";
  thesaurus_test::ThstoolRunner tool;
  std::ofstream(tool.at("lines.txt"), std::ios::binary) << [&] {
    std::string all;
    for (const auto &l : lines) all += l + "\n";
    return all;
  }();
  ASSERT_EQ(std::system(("zcat /usr/share/dict/propernames.gz >" + tool.at("propernames")).c_str()), 0);
  const auto first = words_of(thesaurus_test::file_bytes(tool.at("propernames")), std::regex("[A-Za-z]+"));
  const auto cap = words_of(thesaurus_test::file_bytes("/usr/share/dict/american-english"), std::regex("[A-Z][a-z]+"));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(cap.empty());
  std::string lc, first_list, cap_list;
  for (const auto &w : first) lc += "CLASSIFIER:FIRST:" + w + "\n", first_list += w + "\n";
  for (const auto &w : cap) lc += "CLASSIFIER:CAP:" + w + "\n", cap_list += w + "\n";
  thesaurus_test::write_file(tool.at("lc.conf"), lc);
  thesaurus_test::write_file(tool.at("first.txt"), first_list);
  thesaurus_test::write_file(tool.at("cap.txt"), cap_list);
  thesaurus_test::write_file(tool.at("db.txt"), "CONCEPT:FIRST\nCONCEPT:CAP\nRELTYPE:NAME:FIRST:CAP\n");
  thesaurus_test::write_file(tool.at("name.rules"), "NAME: FIRST=FIRST-0 CAP=CAP-1\n");
  thesaurus_test::write_file(tool.at("x.conf"),
                             "TOKENIZER=charset:[A-Za-z]\nLIGHT_CONCEPTS=names.lc\nSSEMDB=db\nFSRULES=name.fso\n");
  for (const std::string &step : {"lc " + tool.at("lc.conf") + " 'charset:[A-Za-z]' " + tool.at("names.lc"),
                                 "ssemdb " + tool.at("db.txt") + " " + tool.at("db"),
                                 "rules " + tool.at("name.rules") + " " + tool.at("name.fso"),
                                 "lei " + tool.at("x.conf") + " " + tool.at("x.lei")}) {
    const auto r = tool.run(step);
    ASSERT_EQ(r.status, 0) << step << "\n" << r.err;
  }
  const std::string bin = std::string(QUV_BUILD_ROOT) + "/bin/thstool facts ";
  ASSERT_EQ(std::system((bin + tool.at("x.lei") + " <" + tool.at("lines.txt") + " >" + tool.at("listing")).c_str()), 0);
  ASSERT_EQ(std::system((bin + "--xml " + tool.at("x.lei") + " <" + tool.at("lines.txt") + " >" + tool.at("xml")).c_str()), 0);
  const std::string script = std::string(QUV_SOURCE_DIR) + "/tests/thesaurus/lei/name_pairs.py";
  const std::string command = "/usr/bin/python3 '" + script + "' " + tool.at("lines.txt") + " " + tool.at("first.txt") +
                              " " + tool.at("cap.txt") + " " + tool.at("listing") + " " + tool.at("xml") + " >" +
                              tool.at("pairs") + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string said = thesaurus_test::file_bytes(tool.at("pairs"));
  ASSERT_EQ(status, 0) << said;
  std::printf("%zu lines, %s name pairs\n", lines.size(), said.substr(0, said.find('\n')).c_str());
  EXPECT_GT(std::atoi(said.c_str()), 100);
}

}  // namespace
