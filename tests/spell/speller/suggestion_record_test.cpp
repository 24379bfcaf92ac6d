// The English speller's whole suggestion lists, costs to the bit, over a
// few thousand typos of the fortunes' words, against a record of them kept
// under the build tree. The first run writes the record and skips; every
// later run compares, so that work on the search's speed shows at once any
// list or cost it changed. Remove the record to take a new one.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/jeepsort.h"
#include "foundation/tables.h"
#include "morphology/real_text.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/suggest_flow.h"
#include "spell/speller/speller_fixtures.h"
#include "support/spell_peer.h"

namespace {

namespace fs = std::filesystem;

const std::string kSpeller = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.latin1.speller";
const fs::path kRecord = fs::path(QUV_BUILD_ROOT).parent_path() / "speller_suggestion_record.txt";

std::vector<std::string> fortune_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (!real_text::own_fortune_file(e)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string w;
    char c;
    while (in.get(c)) {
      if (c >= 'a' && c <= 'z') {
        w += c;
        continue;
      }
      if (w.size() >= 3) words.insert(w);
      w.clear();
    }
  }
  return {words.begin(), words.end()};
}

// One and two edits, some capitalised, some in capitals, and two words run
// together (the blank-insertion phase).
std::vector<std::string> typos(const std::vector<std::string> &words) {
  std::mt19937 rng(6520u);
  std::vector<std::string> out;
  for (size_t k = 0; k < 3000 && !words.empty(); ++k) {
    const std::string &w = words[rng() % words.size()];
    std::string t;
    switch (k % 10) {
      case 9: t = w + words[rng() % words.size()]; break;
      case 7:
      case 8: t = spell_peer::typo(w, 2, rng); break;
      default: t = spell_peer::typo(w, 1, rng);
    }
    if (k % 5 == 1) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    if (k % 25 == 3)
      for (char &c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out.push_back(t);
  }
  return out;
}

// "typo<TAB>suggestion cost ..." with every suggestion the flow keeps.
std::string answer(speller *sp, const std::string &word, d_string *text, dl_tab *offsets,
                   df_tab *costs, editd_float_engine *engine) {
  const uint32_t n = suggest_correction_with_cost_speller(text, offsets, costs, ',', word.c_str(),
                                                          sp, nullptr, engine);
  std::string line = word + "\t";
  char cost[32];
  for (uint32_t k = 0; k < n; ++k) {
    const auto from = static_cast<size_t>(get_at_dl_tab(offsets, k));
    const auto to = static_cast<size_t>(get_at_dl_tab(offsets, k + 1));
    line.append(text->buffer + from, to - from - (k + 1 < n ? 1 : 0));
    snprintf(cost, sizeof cost, " %a ", static_cast<double>(*get_at_df_tab(costs, k)));
    line += cost;
  }
  return line;
}

TEST(SuggestionRecord, ListsAndCostsStayAsRecorded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "thousands of searches, not run under the sanitizers";
#endif
  if (!fs::exists(kSpeller)) GTEST_SKIP() << "no " << kSpeller;
  const std::vector<std::string> words = fortune_words();
  if (words.size() < 1000) GTEST_SKIP() << "too few fortune words";
  speller *sp = load_speller(kSpeller.c_str());
  ASSERT_NE(sp, nullptr);
  // Every suggestion of the merged list, not only the first few.
  sp->context->max_suggestions = 1000000;
  sp->context->global_threshold = 1000.0f;
  d_string *text = init_d_string(100);
  dl_tab *offsets = init_dl_tab(20);
  df_tab *costs = init_df_tab(20);
  editd_float_engine *engine = init_editd_float_engine(50, 50);
  std::vector<std::string> lines;
  for (const std::string &t : typos(words)) lines.push_back(answer(sp, t, text, offsets, costs, engine));
  free_editd_float_engine(engine);
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
  rm_speller(sp, 0);

  if (!fs::exists(kRecord)) {
    std::ofstream out(kRecord, std::ios::binary);
    for (const std::string &l : lines) out << l << '\n';
    GTEST_SKIP() << "recorded " << lines.size() << " lists in " << kRecord;
  }
  std::ifstream in(kRecord, std::ios::binary);
  std::vector<std::string> recorded;
  for (std::string l; std::getline(in, l);) recorded.push_back(l);
  ASSERT_EQ(recorded.size(), lines.size()) << "the record holds other typos: remove " << kRecord;
  int shown = 0;
  size_t differ = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == recorded[i]) continue;
    ++differ;
    if (shown++ < 5) ADD_FAILURE() << "recorded: " << recorded[i] << "\nnow:      " << lines[i];
  }
  EXPECT_EQ(differ, 0u);
}

// The search's scratch stays with the word engine: once a pass over some
// words has grown it, another pass allocates nothing, and a cursor kept
// for one automaton is not used on another.
class SearchScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSpeller)) GTEST_SKIP() << "no " << kSpeller;
    sp_ = load_speller(kSpeller.c_str());
    ASSERT_NE(sp_, nullptr);
  }
  void TearDown() override {
    free_editd_float_engine(engine_);
    free_df_tab(costs_);
    free_dl_tab(offsets_);
    free_d_string(text_);
    if (sp_ != nullptr) rm_speller(sp_, 0);
  }
  std::string ask(const std::string &word, FSOBJECT *automaton = nullptr) {
    suggest_correction_with_cost_speller(text_, offsets_, costs_, ',', word.c_str(), sp_, automaton,
                                         engine_);
    return text_->buffer;
  }
  static void *counting_alloc(size_t n) {
    ++allocations;
    return malloc(n);
  }
  static void *counting_realloc(void *p, size_t n) {
    ++allocations;
    return realloc(p, n);
  }
  static inline uint64_t allocations = 0;
  speller *sp_ = nullptr;
  d_string *text_ = init_d_string(100);
  dl_tab *offsets_ = init_dl_tab(20);
  df_tab *costs_ = init_df_tab(20);
  editd_float_engine *engine_ = init_editd_float_engine(50, 50);
};

TEST_F(SearchScratch, SecondPassAllocatesNothing) {
  const std::vector<std::string> words = {"hcmist", "Teh",       "recieve", "NEWYORK",
                                          "wrok",   "housebaot", "a",       "zzzzqx"};
  for (const std::string &w : words) ask(w);
  allocations = 0;
  set_extern_malloc(counting_alloc, counting_realloc, free);
  for (const std::string &w : words) ask(w);
  reset_extern_malloc();
  EXPECT_EQ(allocations, 0u);
}

TEST_F(SearchScratch, AnotherAutomatonIsWalkedWithItsOwnCursor) {
  const std::string own = ask("hcmist");
  ASSERT_FALSE(own.empty());
  FSOBJECT *small = spell_test::dictionary({"chemist", "hemist"});
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(ask("hcmist", small), "hemist,chemist");
  EXPECT_EQ(ask("hcmist"), own);
  rm_fsobject(small);
}

}  // namespace
