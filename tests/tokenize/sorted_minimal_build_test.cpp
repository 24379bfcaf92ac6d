// The one-pass minimal automaton of sorted words against the block
// builder's tree-and-minimise route: the same words and values, the same
// number of states, and the same number for every key once numbered.
#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "builder_fixtures.h"
#include "foundation/plmr.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/tr_d143.h"
#include "support/recording_hook.h"
#include "tokenize/fpat_build_internal.h"

namespace {

using fpat_build::dicnum_builder_of_file;
using fpat_build::dicnum_of_file;
using fpat_build::minimal_of_sorted_file;
using fpat_build::numbering_of;
using fpat_build::WordEntries;

constexpr int32_t kNumbered = 0;

// Every word of an acyclic AT_L13 with its state's value.
void collect(const AT_L13 *aut, uint32_t s, std::string &prefix,
             std::map<std::string, int32_t> &out) {
  if (aut->state[s].type != 0) out[prefix] = aut->state[s].type;
  for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next) {
    const uint32_t v = cell_at_l13_of(aut, n)->value;
    prefix += static_cast<char>(cel_g_13(v));
    collect(aut, cel_d_13(v), prefix, out);
    prefix.pop_back();
  }
}

uint32_t reachable(const AT_L13 *aut) {
  std::vector<bool> seen(aut->nb_states);
  std::vector<uint32_t> todo{0};
  seen[0] = true;
  uint32_t count = 1;
  while (!todo.empty()) {
    const uint32_t s = todo.back();
    todo.pop_back();
    for (uint32_t n = aut->state[s].first; n != 0; n = cell_at_l13_of(aut, n)->next) {
      const uint32_t to = cel_d_13(cell_at_l13_of(aut, n)->value);
      if (!seen[to]) {
        seen[to] = true;
        ++count;
        todo.push_back(to);
      }
    }
  }
  return count;
}

std::map<std::string, int32_t> words_of(const AT_L13 *aut) {
  std::map<std::string, int32_t> out;
  std::string prefix;
  collect(aut, 0, prefix, out);
  return out;
}

std::map<std::string, uint32_t> numbers_of(AT_L13 *aut, const std::map<std::string, int32_t> &words) {
  TR_D143 *numbering = numbering_of(aut);
  EXPECT_NE(numbering, nullptr);
  std::map<std::string, uint32_t> out;
  if (!numbering) return out;
  for (const auto &[w, type] : words) {
    uint32_t value = 0;
    out[w] = app_trans_tr_d143(&value, w.c_str(), numbering);
  }
  rm_tr_d143(numbering, 0);
  return out;
}

struct WordList {
  const char *name;
  std::vector<std::string> lines;  // in the dictionary builder's format
};

class SortedMinimalBuild : public BuilderTest,
                           public testing::WithParamInterface<WordList> {
 protected:
  void expect_same_as_block_route(const std::string &path) {
    // The stream's block builder and the builder object, which the
    // save-RAM build still takes.
    for (int route = 0; route < 2; ++route) {
      SCOPED_TRACE(route == 0 ? "dicnum_of_file" : "dicnum_builder_of_file");
      AT_L13 *direct = minimal_of_sorted_file(path.c_str(), ',', kNumbered);
      AT_L13 *blocks = route == 0 ? dicnum_of_file(path.c_str(), ',', kNumbered)
                                  : dicnum_builder_of_file(path.c_str(), ',', kNumbered, 0);
      ASSERT_NE(direct, nullptr);
      ASSERT_NE(blocks, nullptr);
      const auto words = words_of(direct);
      EXPECT_EQ(words, words_of(blocks));
      // The block route leaves a single block unminimised and unreachable
      // states after a merge: compacted, it is the minimal automaton.
      plmr *region = init_plmr(10000);
      plmr *lists = init_plmr(10000);
      gmnm_atl13(blocks, 1, region, lists);
      free_plmr(region);
      free_plmr(lists);
      EXPECT_EQ(direct->nb_states, blocks->nb_states);
      EXPECT_EQ(reachable(direct), direct->nb_states);
      if (!words.empty()) {
        EXPECT_EQ(numbers_of(direct, words), numbers_of(blocks, words));
      }
      rm_at_l13(direct, 0);
      rm_at_l13(blocks, 0);
    }
  }
};

TEST_P(SortedMinimalBuild, SameWordsStatesAndNumbersAsTheBlockBuilder) {
  std::string content;
  for (const std::string &line : GetParam().lines) content += line + "\n";
  expect_same_as_block_route(file("list", content));
}

const WordList kLists[] = {
    {"empty", {}},
    {"one_word", {"word,5"}},
    {"one_letter", {"a,5"}},
    {"shared_suffixes", {"walking,5", "talking,5", "walked,5", "talked,5", "walks,5", "talks,5"}},
    {"prefixes_of_other_words", {"a,5", "ab,5", "abc,5", "abcd,5", "b,5", "bc,5"}},
    {"unsorted_with_repeats", {"zeta,5", "alpha,5", "zeta,5", "beta,5", "alpha,5", "al,5"}},
    {"bytes_above_ascii", {"caf\xc3\xa9,5", "cafe,5", "\xff,5", "\xff\xfe,5", "!x,5", "x,5"}},
    {"escaped_comma_and_empty_key", {"a\\cb,5", ",5", "a,5", "ab,5"}},
    {"distinct_values", {"cat,5", "hat,7", "bat,5", "rat,7", "at,5"}},
};

INSTANTIATE_TEST_SUITE_P(Lists, SortedMinimalBuild, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<WordList> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(SortedMinimalBuild, WamericanGivesTheBlockBuildersAutomaton) {
  std::ifstream in("/usr/share/dict/american-english");
  std::string content;
  size_t count = 0;
  for (std::string w; std::getline(in, w); ++count) content += w + ",5\n";
  ASSERT_GT(count, 100000u);
  expect_same_as_block_route(file("wamerican", content));
}

TEST_F(SortedMinimalBuild, RefusedLineIsReportedWithNoAutomaton) {
  const std::string path = file("bad", "good,5\nbad,999999999\n");
  RecordingHooks hooks;
  EXPECT_EQ(minimal_of_sorted_file(path.c_str(), ',', kNumbered), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 0);
  EXPECT_NE(hooks.reports()[0].text.find("bad,999999999"), std::string::npos);
}

// ------------------------------------------------------------ word order

// The words in byte order (unsigned), equal words in the order added: what
// the one-pass builders and the numbered tree (whose first value of a word
// counts) rely on. Lists large enough to be dealt out by byte, and small
// ones sorted by insertion.
struct OrderCase {
  const char *name;
  size_t count;        // words drawn
  const char *alphabet;  // bytes they are drawn from
  size_t longest;
  std::string prefix;  // shared by every word
};

void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.name; }

class WordOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(WordOrder, IsByteOrderKeepingEqualWordsInTheirOrder) {
  const OrderCase &c = GetParam();
  std::mt19937 random(7);
  const std::string alphabet = c.alphabet;
  WordEntries words;
  std::vector<std::pair<std::string, int32_t>> expected;
  for (size_t i = 0; i < c.count; ++i) {
    std::string w = c.prefix;
    const size_t length = random() % (c.longest + 1);
    for (size_t k = 0; k < length; ++k) w += alphabet[random() % alphabet.size()];
    words.add(w.data(), w.size(), static_cast<int32_t>(i));
    expected.emplace_back(w, static_cast<int32_t>(i));
  }
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  words.sort();
  std::vector<std::pair<std::string, int32_t>> got;
  for (const WordEntries::Entry &e : words.entries)
    got.emplace_back(std::string(words.view(e)), e.value);
  EXPECT_EQ(got, expected);
}

const OrderCase kOrders[] = {
    {"none", 0, "ab", 3, ""},
    {"few_short", 12, "abc", 3, ""},
    {"many_with_repeats", 5000, "ab", 6, ""},
    {"bytes_above_ascii", 3000, "a\x7f\x80\xc3\xff", 5, ""},
    {"long_shared_prefix", 2000, "xyz", 4, std::string(300, 'p')},
    {"empty_and_short", 4000, "ab", 1, ""},
};

INSTANTIATE_TEST_SUITE_P(Lists, WordOrder, testing::ValuesIn(kOrders),
                         [](const testing::TestParamInfo<OrderCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
