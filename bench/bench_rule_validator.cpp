// The rule validator and the quick syntax scan of category lines, side by
// side with a flex scanner and bison parser made from the validator's own
// lexer rows and productions: validating 100,000 rule texts written from
// Debian's package descriptions (valid and spoiled ones, the three strict
// checks on for both), and the scan of those texts as category lines
// against the flex scanner alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "categories/mcatobj/rule_syntax_check.h"
#include "categories/mcatrules/real_data.h"
#include "categories/mcatrules/rule_validator.h"
#include "categories/mcatrules/rule_writer.h"
#include "foundation/d_string.h"

extern "C" int peer_rule_verdict(const char *text, int counts, int nesting, int fields);
extern "C" int peer_rule_token_count(const char *text);

namespace {

constexpr int kRules = 100000;

const std::vector<std::string> &rules() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> words, out;
    for (const std::string &line : descriptions())
      for (std::string &w : tokens_of(line))
        if (words.size() < 200000) words.push_back(std::move(w));
    if (words.empty()) return out;
    RuleWriter writer(words);
    for (int i = 0; i < kRules; ++i) out.push_back(writer.rule());
    return out;
  }();
  return texts;
}

const std::vector<std::string> &lines() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    int i = 0;
    for (const std::string &r : rules()) out.push_back(std::to_string(i++) + ":category:" + r);
    return out;
  }();
  return texts;
}

void report(benchmark::State &state, int64_t valid) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rules().size()));
  state.counters["valid"] = static_cast<double>(valid);
}

void BM_validate_ours(benchmark::State &state) {
  if (rules().empty()) return state.SkipWithError("no package descriptions");
  mcat_rule_validator *v = init_strict_mcat_rule_validator();
  mcat_rule_validator_engine *e = init_mcat_rule_validator_engine();
  int64_t valid = 0;
  for (auto _ : state) {
    valid = 0;
    for (const std::string &r : rules()) valid += rule_is_valid_mcat_rule_validator(v, e, r.c_str());
    benchmark::DoNotOptimize(valid);
  }
  report(state, valid);
  free_mcat_rule_validator_engine(e);
  free_mcat_rule_validator(v);
}

void BM_validate_flex_bison(benchmark::State &state) {
  if (rules().empty()) return state.SkipWithError("no package descriptions");
  int64_t valid = 0;
  for (auto _ : state) {
    valid = 0;
    for (const std::string &r : rules()) valid += peer_rule_verdict(r.c_str(), 1, 1, 1) == 1;
    benchmark::DoNotOptimize(valid);
  }
  report(state, valid);
}

void BM_check_syntax_ours(benchmark::State &state) {
  if (rules().empty()) return state.SkipWithError("no package descriptions");
  d_string *message = init_d_string(256);
  int64_t valid = 0;
  for (auto _ : state) {
    valid = 0;
    for (const std::string &l : lines()) valid += check_rule_syntax_mcatobj(message, l.c_str());
    benchmark::DoNotOptimize(valid);
  }
  report(state, valid);
  free_d_string(message);
}

void BM_scan_flex_alone(benchmark::State &state) {
  if (rules().empty()) return state.SkipWithError("no package descriptions");
  int64_t tokens = 0;
  for (auto _ : state) {
    tokens = 0;
    for (const std::string &r : rules()) tokens += peer_rule_token_count(r.c_str());
    benchmark::DoNotOptimize(tokens);
  }
  report(state, 0);
  state.counters["tokens"] = static_cast<double>(tokens);
}

}  // namespace

BENCHMARK(BM_validate_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_validate_flex_bison)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_check_syntax_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_scan_flex_alone)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
