// Whole documents of real text: Debian's package descriptions matched
// against rules written from their own words, beside Xapian answering the
// same rules as boolean and phrase queries and pyahocorasick finding the
// same terms; and the HTML manuals of debian-reference cleaned beside a
// second reading of the clean-up.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/matchpos.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/text_prep.h"
#include "matching_fixture.h"
#include "real_data.h"
#include "support/ahocorasick_peer.h"

namespace {

bool ascii_word(const std::string &w) {
  return w.size() >= 3 && std::all_of(w.begin(), w.end(), [](unsigned char c) {
           return c >= 'a' && c <= 'z';
         });
}

class RealDocuments : public RuleSetMatching {
 protected:
  void SetUp() override {
    RuleSetMatching::SetUp();
    if (descriptions().size() < 2000) GTEST_SKIP() << "apt-cache dumpavail gave too few descriptions";
    // Words by decreasing frequency, and adjacent pairs of them.
    std::map<std::string, size_t> counts;
    std::map<std::pair<std::string, std::string>, size_t> pairs;
    for (const std::string &d : descriptions()) {
      const auto w = tokens_of(d);
      for (size_t i = 0; i < w.size(); ++i) {
        if (!ascii_word(w[i])) continue;
        ++counts[w[i]];
        if (i + 1 < w.size() && ascii_word(w[i + 1])) ++pairs[{w[i], w[i + 1]}];
      }
    }
    std::vector<std::pair<size_t, std::string>> byfreq;
    for (auto &[w, n] : counts) byfreq.push_back({n, w});
    std::sort(byfreq.rbegin(), byfreq.rend());
    for (size_t k = 10; k < 50 && k < byfreq.size(); ++k) words.push_back(byfreq[k].second);
    std::vector<std::pair<size_t, std::pair<std::string, std::string>>> byfreq2;
    for (auto &[p, n] : pairs) byfreq2.push_back({n, p});
    std::sort(byfreq2.rbegin(), byfreq2.rend());
    for (size_t k = 0; k < 20 && k < byfreq2.size(); ++k) phrases.push_back(byfreq2[k].second);
  }
  // The lowercased words of a text as the rule set's tokenizer cuts it.
  std::vector<std::string> words_of(const std::string &text) const {
    std::vector<std::string> out = tokens_with(rules->matchers[0]->tokenizer, text);
    for (std::string &w : out)
      for (char &c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> phrases;
};

TEST_F(RealDocuments, BooleanAndPhraseRulesMatchAsXapianQueries) {
  // The rules, in the rule language and as queries.
  std::string rule_text, queries;
  int id = 0;
  auto add = [&](const std::string &kind, const std::string &a, const std::string &b) {
    std::string rule;
    if (kind == "or") rule = "(OR,\"" + a + "\",\"" + b + "\")";
    if (kind == "and") rule = "(AND,\"" + a + "\",\"" + b + "\")";
    if (kind == "andnot") rule = "(AND,\"" + a + "\",(NOT,\"" + b + "\"))";
    if (kind == "phrase") rule = "(OR,\"" + a + " " + b + "\")";
    rule_text += std::to_string(id++) + ":" + rule + "\n";
    queries += kind + " " + a + " " + b + "\n";
  };
  for (size_t i = 0; i + 3 < words.size(); ++i) {
    add("or", words[i], words[i + 1]);
    add("and", words[i], words[i + 2]);
    add("andnot", words[i], words[i + 3]);
  }
  for (const auto &[a, b] : phrases) add("phrase", a, b);
  build(rule_text, 0);

  std::ostringstream docs;
  std::vector<std::set<size_t>> ours(static_cast<size_t>(id));
  set_type_mcat_input(input, "txt");
  const auto &texts = descriptions();
  for (size_t k = 0; k < texts.size(); ++k) {
    for (const std::string &w : words_of(texts[k])) docs << (w.size() > 200 ? "x" : w) << ' ';
    docs << '\n';
    set_string_mcat_input(input, texts[k].c_str());
    match_mcatrules_2(result, input, rules, context, engine, nullptr, 0, nullptr, nullptr);
    for (uint32_t i = 0; i < get_nb_rules_mcat_result(result); ++i)
      ours[static_cast<size_t>(get_internal_id_mcat_result(result, i))].insert(k);
  }
  spit(path("docs"), docs.str());
  spit(path("rules"), queries);
  const std::string command = "/usr/bin/python3 " + std::string(QUV_SOURCE_DIR) +
                              "/tests/categories/mcatrules/peers/xapian_queries.py " +
                              dir.string();
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "python3-xapian did not run";
  std::ifstream out(path("out"));
  size_t rule = 0, differing = 0, matched = 0;
  for (std::string line; std::getline(out, line); ++rule) {
    std::set<size_t> theirs;
    std::istringstream in(line);
    for (size_t d; in >> d;) theirs.insert(d);
    matched += theirs.size();
    if (rule < ours.size() && theirs != ours[rule] && ++differing <= 5)
      ADD_FAILURE() << "rule " << rule << ": " << ours[rule].size() << " documents here, "
                    << theirs.size() << " by Xapian";
  }
  EXPECT_EQ(rule, ours.size());
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(matched, 10000u);  // the rules do match
}

// Positional and counting rules over words, decided again from the words'
// positions in the description as the operators are defined: within n
// words, in order, in the first or last n words of the field (never before
// its first word), outside every occurrence of a two-word term, at least n
// of the operands, at least or at most n occurrences.
struct positional_rule {
  std::string text;
  bool (*holds)(const std::vector<std::vector<int>> &at, size_t words, int n);
  int n;
  std::vector<std::string> terms;  // the last one of NOTIN is "x y"
};

bool within(const std::vector<std::vector<int>> &at, size_t, int n) {
  for (int a : at[0])
    for (int b : at[1])
      if (std::abs(a - b) <= n) return true;
  return false;
}
bool in_order(const std::vector<std::vector<int>> &at, size_t, int) {
  return !at[0].empty() && !at[1].empty() && at[1].back() > at[0].front();
}
bool at_start(const std::vector<std::vector<int>> &at, size_t, int n) {
  return std::any_of(at[0].begin(), at[0].end(), [&](int a) { return a < n; });
}
bool at_end(const std::vector<std::vector<int>> &at, size_t words, int n) {
  const int from = std::max(0, static_cast<int>(words) - n);
  return std::any_of(at[0].begin(), at[0].end(), [&](int a) { return a >= from; });
}
// at[1] holds the first words of the two-word term "x y", whose second
// word is the first operand.
bool outside(const std::vector<std::vector<int>> &at, size_t, int) {
  return std::any_of(at[0].begin(), at[0].end(), [&](int a) {
    return std::find(at[1].begin(), at[1].end(), a - 1) == at[1].end();
  });
}
bool at_least_operands(const std::vector<std::vector<int>> &at, size_t, int n) {
  int matched = 0;
  for (const auto &v : at) matched += v.empty() ? 0 : 1;
  return matched >= n;
}
bool at_least_occurrences(const std::vector<std::vector<int>> &at, size_t, int n) {
  size_t total = 0;
  for (const auto &v : at) total += v.size();
  return total >= static_cast<size_t>(n);
}
bool at_most_occurrences(const std::vector<std::vector<int>> &at, size_t, int n) {
  size_t total = 0;
  for (const auto &v : at) total += v.size();
  return total >= 1 && total <= static_cast<size_t>(n);
}

TEST_F(RealDocuments, PositionalAndCountingRulesMatchAsTheirDefinitions) {
  std::vector<positional_rule> list;
  auto q = [](const std::string &w) { return "\"" + w + "\""; };
  for (size_t i = 0; i + 2 < words.size(); i += 3) {
    const std::string &a = words[i], &b = words[i + 1], &c = words[i + 2];
    for (int n : {1, 2, 5})
      list.push_back({"(DIST_" + std::to_string(n) + "," + q(a) + "," + q(b) + ")", within, n, {a, b}});
    list.push_back({"(ORD," + q(a) + "," + q(b) + ")", in_order, 0, {a, b}});
    for (int n : {3, 10}) {
      list.push_back({"(START_" + std::to_string(n) + "," + q(a) + ")", at_start, n, {a}});
      list.push_back({"(END_" + std::to_string(n) + "," + q(b) + ")", at_end, n, {b}});
    }
    list.push_back({"(MIN_2," + q(a) + "," + q(b) + "," + q(c) + ")", at_least_operands, 2, {a, b, c}});
    list.push_back({"(MINOC_2," + q(a) + "," + q(b) + ")", at_least_occurrences, 2, {a, b}});
    list.push_back({"(MINOC_3," + q(c) + ")", at_least_occurrences, 3, {c}});
    list.push_back({"(MAXOC_1," + q(a) + ")", at_most_occurrences, 1, {a}});
    list.push_back({"(MAXOC_2," + q(a) + "," + q(b) + ")", at_most_occurrences, 2, {a, b}});
  }
  for (const auto &[x, y] : phrases)
    list.push_back({"(NOTIN," + q(y) + "," + q(x + " " + y) + ")", outside, 0, {y, x + " " + y}});
  std::string rule_text;
  for (size_t k = 0; k < list.size(); ++k) rule_text += std::to_string(k) + ":" + list[k].text + "\n";
  build(rule_text, 0);
  set_type_mcat_input(input, "txt");
  size_t differing = 0, matched = 0;
  for (const std::string &text : descriptions()) {
    const std::vector<std::string> tokens = words_of(text);
    set_string_mcat_input(input, text.c_str());
    match_mcatrules_2(result, input, rules, context, engine, nullptr, 0, nullptr, nullptr);
    std::set<int32_t> ours;
    for (uint32_t i = 0; i < get_nb_rules_mcat_result(result); ++i)
      ours.insert(get_internal_id_mcat_result(result, i));
    for (size_t k = 0; k < list.size(); ++k) {
      std::vector<std::vector<int>> at;
      for (const std::string &term : list[k].terms) {
        std::vector<int> where;
        const size_t blank = term.find(' ');
        for (size_t t = 0; t < tokens.size(); ++t)
          if (blank == std::string::npos ? tokens[t] == term
                                         : t + 1 < tokens.size() &&
                                               tokens[t] == term.substr(0, blank) &&
                                               tokens[t + 1] == term.substr(blank + 1))
            where.push_back(static_cast<int>(t));
        at.push_back(where);
      }
      const bool expected = list[k].holds(at, tokens.size(), list[k].n);
      matched += expected ? 1 : 0;
      if (expected != (ours.count(static_cast<int32_t>(k)) > 0) && ++differing <= 5)
        ADD_FAILURE() << list[k].text << " over \"" << text << "\": expected " << expected;
    }
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(matched, 10000u);
}

TEST_F(RealDocuments, MatchPositionsAreTheTermOccurrencesAhoCorasickFinds) {
  std::string rule_text;
  for (size_t k = 0; k < words.size(); ++k)
    rule_text += std::to_string(k) + ":(OR,\"" + words[k] + "\")\n";
  build(rule_text, 0);
  std::string joined;
  for (size_t k = 0; k < 20000 && k < descriptions().size(); ++k) joined += descriptions()[k] + "\n";
  const uint32_t n = matchpos_mcatrules(result, joined.c_str(), rules, context, engine, nullptr,
                                        nullptr);
  std::set<std::pair<int, int>> ours;
  for (uint32_t k = 0; k < n; ++k) {
    int32_t a = 0, b = 0;
    get_matchpos_mcat_result(&a, &b, k, result);
    ours.insert({a, b});
  }
  std::string lowered = joined;
  for (char &c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool ran = false;
  const auto found = quv_test::ahocorasick_matches(words, lowered, &ran);
  if (!ran) GTEST_SKIP() << "pyahocorasick did not run";
  std::set<std::pair<int, int>> theirs;
  for (auto [s, e, i] : found) {
    // Whole words only.
    const bool before = s > 0 && word_byte(static_cast<unsigned char>(lowered[s - 1]));
    const bool after = e + 1 < static_cast<int>(lowered.size()) &&
                       word_byte(static_cast<unsigned char>(lowered[e + 1]));
    if (!before && !after) theirs.insert({s, e});
  }
  EXPECT_EQ(ours.size(), n);
  EXPECT_GT(theirs.size(), 1000u);
  EXPECT_TRUE(ours == theirs) << ours.size() << " spans here, " << theirs.size() << " by the peer";
}

TEST_F(RealDocuments, CleanedManualsKeepTheirLengthAndMatchASecondReading) {
  std::vector<fs::path> pages;
  if (fs::exists("/usr/share/debian-reference"))
    for (const auto &e : fs::directory_iterator("/usr/share/debian-reference"))
      if (e.path().string().size() > 8 &&
          e.path().string().compare(e.path().string().size() - 8, 8, ".en.html") == 0)
        pages.push_back(e.path());
  if (pages.size() < 5) GTEST_SKIP() << "no debian-reference-en manuals";
  size_t bytes = 0;
  for (const fs::path &page : pages)
    for (int keep_meta = 0; keep_meta < 2; ++keep_meta) {
      const std::string source = slurp(page.string());
      std::string ours = source;
      cleanup_html_mcatrules(ours.data(), keep_meta);
      const std::string command = "/usr/bin/python3 " + std::string(QUV_SOURCE_DIR) +
                                  "/tests/categories/mcatrules/peers/html_cleanup.py " +
                                  page.string() + " " + path("ref") + " " +
                                  std::to_string(keep_meta);
      if (std::system(command.c_str()) != 0) GTEST_SKIP() << "the second reading did not run";
      EXPECT_EQ(ours.size(), source.size());
      EXPECT_TRUE(ours == slurp(path("ref"))) << page << " keep_meta " << keep_meta;
      bytes += source.size();
    }
  EXPECT_GT(bytes, 1000000u);
}

}  // namespace
