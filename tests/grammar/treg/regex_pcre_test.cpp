// Random patterns of the syntax both languages share (no capturing groups,
// no anchors) accept a byte string exactly when PCRE matches it whole. The
// strings are random over bytes 1 to 252 without 11 (PCRE counts it as a
// space, this language does not), mixed with strings taken on random walks
// through the compiled automaton so that accepted strings are common. The
// deeper patterns with larger counted repetitions either compile or are
// refused as too large; the few refused are counted.
#include <gtest/gtest.h>
#include <pcre.h>

#include <random>
#include <string>
#include <vector>

#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "grammar/treg/random_patterns.h"
#include "grammar/treg/support_treg.h"
#include "grammar/treg/treg.h"
#include "grammar/treg/treg_engine.h"
#include "support/recording_hook.h"

namespace {

std::string random_text(std::mt19937 &rng) {
  static const std::string common = "abc01 -\n\t.*A\\|\xc8";
  std::string out;
  const int n = std::uniform_int_distribution<int>(0, 6)(rng);
  for (int i = 0; i < n; ++i) {
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
      int b = std::uniform_int_distribution<int>(1, 252)(rng);
      out += static_cast<char>(b == 11 ? 12 : b);
    } else {
      out += common[std::uniform_int_distribution<size_t>(0, common.size() - 1)(rng)];
    }
  }
  return out;
}

// A string on a random walk from state 0 that stops at a final state.
std::string walk(FSOBJECT *fso, std::mt19937 &rng, int steps) {
  std::string out;
  uint32_t state = 0;
  fso_cursor cursor(fso);
  for (int step = 0; step < steps; ++step) {
    if (fso->stateType(fso, state) != 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0)
      break;
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    cursor.each(state, [&](void *c) {
      uint32_t label = 0;
      fso->labelsX(fso, &label, c);
      if (label != 11) moves.emplace_back(label, fso->arrStateX(fso, c));
      return false;
    });
    if (moves.empty()) break;
    const auto &m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
    out += static_cast<char>(m.first);
    state = m.second;
  }
  return out;
}

struct RandomCase {
  const char *name;
  uint32_t seed;
  int patterns;
  int depth;   // groups nest below this
  int counts;  // repetition bounds below this
  int walk;    // steps of a walk through the automaton
  int max_refused;
};

class RegexAgainstPcre : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RegexAgainstPcre, AcceptsWhatPcreMatches) {
  const RandomCase &c = GetParam();
  pattern_maker maker(c.seed, c.depth, c.counts);
  std::mt19937 rng(7);
  treg_engine *engine = init_treg_engine();
  RecordingHooks hooks;
  int compared = 0, accepted = 0, refused = 0;
  for (int i = 0; i < c.patterns; ++i) {
    const std::string p = maker.pattern();
    hooks.clear();
    FSOBJECT *fso = regex_to_fso_treg(p.c_str(), nullptr, nullptr, engine);
    if (fso == nullptr) {
      ASSERT_TRUE(hooks.saw("regular expression too large")) << p;
      ++refused;
      continue;
    }
    const char *error = nullptr;
    int offset = 0;
    pcre *re = pcre_compile(("^(?:" + p + ")$").c_str(), PCRE_DOTALL | PCRE_DOLLAR_ENDONLY, &error,
                            &offset, nullptr);
    ASSERT_NE(re, nullptr) << p << ": " << error;
    for (int k = 0; k < 24; ++k) {
      const std::string s = k % 2 == 0 ? random_text(rng) : walk(fso, rng, c.walk);
      int ovector[30];
      const bool theirs = pcre_exec(re, nullptr, s.data(), static_cast<int>(s.size()), 0, 0,
                                    ovector, 30) >= 0;
      const bool ours = accepts(fso, s);
      ASSERT_EQ(ours, theirs) << "pattern [" << p << "] text [" << s << "]";
      ++compared;
      accepted += ours ? 1 : 0;
    }
    pcre_free(re);
    fso->rmO(fso, 0);
  }
  rm_treg_engine(engine, 0);
  EXPECT_LE(refused, c.max_refused);
  // Both outcomes occur often enough to mean something.
  EXPECT_GT(accepted, compared / 5);
  EXPECT_LT(accepted, compared * 4 / 5);
}

// Each family runs as several seeds of an equal share of its patterns, so
// that the cases run side by side (the deep family alone takes minutes in a
// sanitizer build).
std::vector<RandomCase> random_cases() {
  std::vector<RandomCase> out;
  static const char *shallow[] = {"depth_2_small_counts_1", "depth_2_small_counts_2",
                                  "depth_2_small_counts_3", "depth_2_small_counts_4"};
  for (int i = 0; i < 4; ++i)
    out.push_back(RandomCase{shallow[i], 20261218u + 100u * i, 2500, 2, 3, 12, 0});
  static const char *deep[] = {"depth_3_counts_to_18_1", "depth_3_counts_to_18_2",
                               "depth_3_counts_to_18_3", "depth_3_counts_to_18_4",
                               "depth_3_counts_to_18_5"};
  for (int i = 0; i < 5; ++i)
    out.push_back(RandomCase{deep[i], 20261219u + 100u * i, 1000, 3, 10, 40, 10});
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Random, RegexAgainstPcre, ::testing::ValuesIn(random_cases()),
    [](const ::testing::TestParamInfo<RandomCase> &info) { return std::string(info.param.name); });

}  // namespace
