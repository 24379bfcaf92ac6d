// The byte search and the marked-line display over the licence texts of
// base-files, beside GNU grep -o -b -F and GNU sed 's/PATTERN/<<&>>/g'.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "grammar/fso_algorithms/det_failure_fso.h"
#include "grammar/fso_algorithms/grep_output.h"
#include "grammar/fso_algorithms/string_search.h"
#include "grammar/fso_algorithms/command_output.h"

namespace {

const char *const kDir = "/usr/share/common-licenses";

const std::vector<std::string> kPatterns{
    "the",     "The",      "License", "of the",   "software", "Free",     "copy",   "ion",
    "a",       "e",        "  ",      "Software", "or",       "GNU",      "you",    "distribut",
    "work",    "(c)",      "any",     "that",     "Licensor", "ss",       "Version", "shall",
    "modify",  "warranty", "2",       "in ",      "ee",       "conditions"};

std::vector<std::string> licence_files() {
  std::vector<std::string> names;
  if (DIR *d = opendir(kDir)) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(std::string(kDir) + "/" + e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string quoted(const std::string &text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The concordance lines of the matches grep reports ("offset:match"), as
// match_string_file words them.
std::string expected_concordance(const std::string &file, const std::string &grep, uint32_t w) {
  std::string out;
  std::istringstream lines(grep);
  for (std::string row; std::getline(lines, row);) {
    const size_t colon = row.find(':');
    const size_t at = std::stoul(row.substr(0, colon));
    const size_t m = row.size() - colon - 1;
    const size_t line_start = file.rfind('\n', at) == std::string::npos ? 0 : file.rfind('\n', at) + 1;
    size_t line_end = file.find('\n', at);
    if (line_end == std::string::npos) line_end = file.size();
    const size_t start = at - line_start;
    std::string left = start < w ? std::string(w - start, ' ') + file.substr(line_start, start)
                                 : file.substr(at - w, w);
    const size_t end = at + m;
    out += left + " << " + file.substr(at, m) + " >> " +
           file.substr(end, std::min<size_t>(w, line_end - end)) + "\n";
  }
  return out;
}

TEST(GrepLicences, MatchStringFilePrintsWhatGrepFinds) {
  const auto files = licence_files();
  if (files.empty()) GTEST_SKIP() << kDir << " is missing (package base-files)";
  size_t total = 0;
  for (const auto &path : files) {
    const std::string file = read_whole(path);
    for (const auto &pattern : kPatterns) {
      const std::string grep =
          command_output("LC_ALL=C grep -o -b -F -e " + quoted(pattern) + " " + quoted(path));
      FILE *in = fopen(path.c_str(), "rb");
      FILE *out = tmpfile();
      const uint32_t count = match_string_file(out, pattern.c_str(), in, 12);
      fclose(in);
      std::string ours(static_cast<size_t>(ftell(out)), '\0');
      rewind(out);
      ASSERT_EQ(fread(ours.data(), 1, ours.size(), out), ours.size());
      fclose(out);
      EXPECT_EQ(count, static_cast<uint32_t>(std::count(grep.begin(), grep.end(), '\n')))
          << path << " " << pattern;
      EXPECT_EQ(ours, expected_concordance(file, grep, 12)) << path << " " << pattern;
      total += count;
    }
  }
  EXPECT_GT(total, 10000u);
}

// A failure automaton of one pattern, walked with strstr_pos_fso.
struct OnePattern {
  FSOBJECT *aut = at_l13_to_fsobject(init_at_l13(64));
  dl_tab *failure = init_dl_tab(64);
  uint32_t length;
  explicit OnePattern(const std::string &p) : length(static_cast<uint32_t>(p.size())) {
    AT_L13 *t = init_at_l13(p.size() + 1);
    add_state_atl13(t);
    add_path_tree_atl13(t, 0, p.c_str(), 5);
    FSOBJECT *in = at_l13_to_fsobject(t);
    det_failure_fso(aut, failure, in, 0);
    rm_fsobject(in);
  }
  ~OnePattern() {
    rm_fsobject(aut);
    free_dl_tab(failure);
  }
  std::vector<uint32_t> pairs(const std::string &line) {
    std::vector<uint32_t> out;
    uint32_t start = 0, end = 0;
    for (uint32_t at = 0;
         strstr_pos_fso(&start, &end, at, line.c_str(), aut, failure, length, nullptr) == 1;
         at = end) {
      out.push_back(start);
      out.push_back(end);
    }
    return out;
  }
};

std::string sed_escaped(const std::string &p) {
  std::string out;
  for (char c : p) {
    if (std::string("\\/.*[]^$&").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

TEST(GrepLicences, MarkedLinesAreWhatSedPrints) {
  const auto files = licence_files();
  if (files.empty()) GTEST_SKIP() << kDir << " is missing (package base-files)";
  display_context *ctx = init_display_context(2, 100000000, 100000000, nullptr, nullptr);
  for (const auto &path : files) {
    const std::string file = read_whole(path);
    for (const auto &pattern : kPatterns) {
      const std::string sed = command_output("LC_ALL=C sed " +
                                             quoted("s/" + sed_escaped(pattern) + "/<<&>>/g") +
                                             " " + quoted(path));
      OnePattern one(pattern);
      FILE *out = tmpfile();
      std::istringstream lines(file);
      for (std::string line; std::getline(lines, line);) {
        const auto pairs = one.pairs(line);
        display_grep_results(out, line.c_str(), static_cast<uint32_t>(pairs.size() / 2),
                             pairs.data(), ctx, nullptr);
      }
      std::string ours(static_cast<size_t>(ftell(out)), '\0');
      rewind(out);
      ASSERT_EQ(fread(ours.data(), 1, ours.size(), out), ours.size());
      fclose(out);
      EXPECT_EQ(ours, sed) << path << " " << pattern;
    }
  }
  rm_display_grep_context(ctx);
}

}  // namespace
