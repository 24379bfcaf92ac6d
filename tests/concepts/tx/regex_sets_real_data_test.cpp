// Real data: regular-expression sets combined from several patterns (one
// expression a pattern) and matched by the engine's set walk over the
// blank-separated tokens of Debian's changelogs and copyright files. For
// every token, the patterns the set reports over the whole token are the
// expressions that Python's re.fullmatch accepts on it
// (tests/concepts/tx_fullmatch_peer.py): groups, nested groups,
// alternation inside groups, repeated groups and non-capturing groups
// stand beside plain expressions and each other in one automaton.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "concepts/tx/tx_combine.h"
#include "concepts/tx/tx_lattice.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "tokenize/fpat.h"
#include "tx_working_dirs.h"

namespace {

namespace fs = std::filesystem;

const char kPython[] = "/usr/bin/python3";

struct ExpressionSet {
  const char *name;
  bool insensitive;  // an IREGEX set: pattern and text lower-cased
  std::vector<const char *> expressions;
};

const ExpressionSet kSets[] = {
    {"groups_beside_plain_expressions",
     false,
     {"(c)", "by", "\\(c\\)", "[a-z]+", "([0-9]+)", "#[0-9]+[,.:;)]*", "(Closes):"}},
    {"repeated_groups",
     false,
     {"[0-9]+(\\.[0-9]+)*", "[0-9]+", "([0-9]+\\.)+[0-9]+(-[0-9]+)?", "[vV]?[0-9]+(\\.[0-9]+){1,3}",
      "([a-z]+-)+[a-z]+"}},
    {"alternation_inside_groups",
     false,
     {"(1[89]|20)[0-9][0-9]", "(19|20)[0-9][0-9](-(19|20)[0-9][0-9])?,?",
      "<?[A-Za-z0-9._+]+@[A-Za-z0-9]+(\\.[A-Za-z0-9]+)+>?,?", "(Mon|Tue|Wed|Thu|Fri|Sat|Sun),"}},
    {"nested_groups",
     false,
     {"<?((https?|ftp)://)?(([a-z0-9]+)\\.)+(org|com|net|de)(/[^ ]*)?>?",
      "\\((((LP|Closes): *)?#[0-9]+)\\)[,.:]?", "(([A-Z])([a-z]+))+", "((([0-9]+)\\.)[0-9]+)"}},
    {"non_capturing_groups",
     false,
     {"(?:[0-9]+:)?[0-9][0-9a-z.+~]*(?:-[0-9a-z.+~]+)?",
      "\\((?:[0-9]+:)?[0-9][^)]*\\)[;,]?",
      "(?:urgency|distribution)=(?:low|medium|high|critical|emergency)",
      "(?:[a-z]+(?:-[a-z]+)*)", "(?:(?:a|b)+c)"}},
    {"case_insensitive_groups",
     true,
     {"(copyright|license|licence)s?:?", "(gpl|lgpl|bsd|mit)(-[0-9.]+\\+?)?", "[a-z]+",
      "(ubuntu|debian)[0-9.]*"}},
};

std::string quoted(const std::string &s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string lowered(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class RegexSetsRealData : public tx_test::WorkingDirs {
 protected:
  const std::string peer = std::string(QUV_SOURCE_DIR) + "/tests/concepts/tx_fullmatch_peer.py";

  // The combined set: expression k is the only line of pattern k's source.
  fpat *combined(const ExpressionSet &set) {
    dd_string *files = init_dd_string(8);
    hash_string *patterns = init_hash_string(16, 0);
    for (size_t k = 0; k < set.expressions.size(); ++k) {
      const std::string path = write("p" + std::to_string(k) + ".txt",
                                     std::string(set.expressions[k]) + ",e" + std::to_string(k) + "\n");
      set_at_dd_string(files, static_cast<uint32_t>(k), path.c_str());
      add_elt_hash_string(patterns, path.c_str(), static_cast<uint32_t>(k));
    }
    testing::internal::CaptureStderr();
    fpat *f = combine_with_info_regex_from_files(files, patterns,
                                                 static_cast<int32_t>(set.expressions.size()),
                                                 set.insensitive ? 1 : 0);
    const std::string progress = testing::internal::GetCapturedStderr();
    EXPECT_NE(f, nullptr) << progress;
    rm_dd_string(files, 0);
    free_hash_string(patterns);
    return f;
  }
};

// "number:patterns" for every token that the set matches whole, the
// patterns those of the items of the match's information.
std::string whole_token_matches(fpat *f, const std::vector<std::string> &words, bool insensitive) {
  dl_tab *positions = init_dl_tab(16), *values = init_dl_tab(16);
  d_string *info = init_d_string(64);
  std::string out;
  for (size_t n = 0; n < words.size(); ++n) {
    const std::string text = insensitive ? lowered(words[n]) : words[n];
    const int32_t count = match_regex_set_tx(positions, values, text.c_str(), f->forward_fso);
    for (int32_t m = 0; m < count; ++m) {
      if (get_at_dl_tab(positions, 2u * m) != 0 ||
          get_at_dl_tab(positions, 2u * m + 1) != static_cast<int32_t>(text.size()) - 1)
        continue;
      clear_d_string(info);
      if (!get_info_fpat_info(info, get_at_dl_tab(values, static_cast<uint32_t>(m)) - 1, f->info))
        continue;
      std::vector<int> hits;
      for (const char *p = info->buffer; *p != 0;) {
        hits.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (p == nullptr) break;
        ++p;
      }
      std::sort(hits.begin(), hits.end());
      hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
      out += std::to_string(n) + ":";
      for (size_t i = 0; i < hits.size(); ++i) out += (i ? "," : "") + std::to_string(hits[i]);
      out += "\n";
    }
  }
  free_d_string(info);
  free_dl_tab(positions);
  free_dl_tab(values);
  return out;
}

// The tokens come once (the short ones and one in four of the longer ones,
// by their checksum), then each set of the table is built and its
// whole-token matches compared with the peer's.
TEST_F(RegexSetsRealData, WholeTokenMatchesAreThoseOfFullmatch) {
  if (!fs::exists(kPython) || !fs::exists("/usr/share/doc"))
    GTEST_SKIP() << "python3 or /usr/share/doc missing";
  const std::string tokens = (dir / "tokens").string();
  ASSERT_EQ(std::system((std::string(kPython) + " " + peer + " tokens " + tokens + " 4").c_str()), 0);
  std::vector<std::string> words;
  {
    std::ifstream in(tokens, std::ios::binary);
    for (std::string w; std::getline(in, w);) words.push_back(w);
  }
  ASSERT_GT(words.size(), 10000u) << "too few tokens in the real data";
  for (const ExpressionSet &set : kSets) {
    SCOPED_TRACE(set.name);
    fpat *f = combined(set);
    ASSERT_NE(f, nullptr);
    const std::string got = whole_token_matches(f, words, set.insensitive);
    rm_fpat(f, 0);

    std::string command =
        std::string(kPython) + " " + peer + " match " + tokens + (set.insensitive ? " i" : " -");
    for (const char *e : set.expressions) command += " " + quoted(e);
    const std::string want_path = (dir / "want").string();
    ASSERT_EQ(std::system((command + " >" + want_path).c_str()), 0);
    const std::string want = tx_test::read_all(want_path);
    // Every expression matches some token, so that none stands idle.
    for (size_t k = 0; k < set.expressions.size(); ++k) {
      bool seen = false;
      for (size_t at = want.find(':'); at != std::string::npos && !seen; at = want.find(':', at + 1)) {
        const std::string list = "," + want.substr(at + 1, want.find('\n', at) - at - 1) + ",";
        seen = list.find("," + std::to_string(k) + ",") != std::string::npos;
      }
      EXPECT_TRUE(seen) << set.expressions[k] << " matches no token";
    }
    if (got != want) {
      size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      const size_t from = got.rfind('\n', at) == std::string::npos ? 0 : got.rfind('\n', at) + 1;
      auto line_at = [&](const std::string &all) { return all.substr(from, all.find('\n', from) - from); };
      auto token = [&](const std::string &line) {
        const size_t n = static_cast<size_t>(std::atol(line.c_str()));
        return n < words.size() ? words[n] : std::string();
      };
      const std::string ours = line_at(got), theirs = line_at(want);
      ADD_FAILURE() << "first difference: ours " << ours << " (" << token(ours) << "), re.fullmatch "
                    << theirs << " (" << token(theirs) << ")";
    }
  }
}

}  // namespace
