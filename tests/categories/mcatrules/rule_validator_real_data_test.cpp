// The rule validator on rule texts written from the words of Debian's
// package descriptions, valid ones and mutated ones, beside a flex scanner
// and bison parser made from the same lexer rows and productions, with the
// strict checks applied to the tree the bison parser builds.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "categories/mcatrules/real_data.h"
#include "categories/mcatrules/rule_validator.h"
#include "categories/mcatrules/rule_writer.h"

extern "C" int peer_rule_verdict(const char *text, int counts, int nesting, int fields);

namespace {

constexpr int kRules = 50000;

TEST(ValidatorRealData, VerdictsOnRulesFromPackageDescriptionsMatchTheBisonParser) {
  std::vector<std::string> words;
  for (const std::string &line : descriptions())
    for (std::string &w : tokens_of(line))
      if (words.size() < 200000) words.push_back(std::move(w));
  if (words.empty()) GTEST_SKIP() << "apt-cache dumpavail gave no descriptions";

  struct setting {
    const char *name;
    int counts, nesting, fields;
    mcat_rule_validator *validator;
  };
  std::vector<setting> settings = {{"no switch", 0, 0, 0, nullptr},
                                   {"strict argument counts", 1, 0, 0, nullptr},
                                   {"strict nesting", 0, 1, 0, nullptr},
                                   {"strict fields", 0, 0, 1, nullptr},
                                   {"all switches", 1, 1, 1, nullptr}};
  for (setting &s : settings) {
    s.validator = init_mcat_rule_validator();
    ASSERT_NE(s.validator, nullptr);
    set_strict_argument_counts_mcat_rule_validator(s.validator, s.counts);
    set_strict_nesting_mcat_rule_validator(s.validator, s.nesting);
    set_strict_fields_mcat_rule_validator(s.validator, s.fields);
  }
  mcat_rule_validator_engine *engine = init_mcat_rule_validator_engine();
  RuleWriter writer(words);
  std::vector<std::string> mismatches;
  bool seen_valid = false, seen_invalid = false;
  for (int i = 0; i < kRules; ++i) {
    const std::string rule = writer.rule();
    for (const setting &s : settings) {
      const int expected = peer_rule_verdict(rule.c_str(), s.counts, s.nesting, s.fields);
      if (expected < 0) continue;  // beyond the peer's fixed tables
      const int got = rule_is_valid_mcat_rule_validator(s.validator, engine, rule.c_str());
      (expected ? seen_valid : seen_invalid) = true;
      if (got != expected && mismatches.size() < 10)
        mismatches.push_back(std::string(s.name) + ": " + std::to_string(got) + " for " + rule);
    }
  }
  free_mcat_rule_validator_engine(engine);
  for (setting &s : settings) free_mcat_rule_validator(s.validator);
  std::ostringstream report;
  for (const std::string &m : mismatches) report << m << "\n";
  EXPECT_TRUE(mismatches.empty()) << report.str();
  // The written rules reach both verdicts.
  EXPECT_TRUE(seen_valid);
  EXPECT_TRUE(seen_invalid);
}

}  // namespace
