// The ranked English speller en.rs on real typos, beside hunspell (its pipe
// mode): words of the licences in /usr/share/common-licenses that hunspell
// knows, each given one edit (a deletion, an insertion, a replacement or a
// transposition), keeping the typos hunspell refuses. en.rs's first
// suggestion must be the intended word at least 2 points more often than
// hunspell's first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "spell/rspeller/rspell.h"
#include "spell/rspeller/rspeller.h"
#include "spell/rspeller/rspeller_result.h"
#include "support/spell_peer.h"

namespace {

namespace fs = std::filesystem;

const std::string kRanked = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.rs";
const std::string kHunspell = "hunspell -a -d /usr/share/hunspell/en_US";

// The distinct lower-case words of 5 letters or more of the licence texts
// (each file once: the short names are links to the versioned ones).
std::vector<std::string> licence_words() {
  std::set<std::string> words;
  const fs::path dir = "/usr/share/common-licenses";
  if (!fs::exists(dir)) return {};
  for (const auto &e : fs::directory_iterator(dir)) {
    if (e.is_symlink() || !e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string w;
    char c;
    bool mixed = false;
    while (in.get(c)) {
      if (c >= 'a' && c <= 'z') {
        w += c;
      } else if (c >= 'A' && c <= 'Z') {
        mixed = true;  // names and acronyms are left out
      } else {
        if (!mixed && w.size() >= 5) words.insert(w);
        w.clear();
        mixed = false;
      }
    }
  }
  return {words.begin(), words.end()};
}

TEST(EnglishRankedRealData, FirstSuggestionBeatsHunspellOnLicenceTypos) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A rate over thousands of corrections: under the sanitizers it runs for
  // minutes; the same spelling paths run there in the unit suites and the
  // fuzz targets.
  GTEST_SKIP() << "a real-data rate, not run under the sanitizers";
#endif
  if (!fs::exists(kRanked)) GTEST_SKIP() << "no " << kRanked;
  if (!spell_peer::have("hunspell")) GTEST_SKIP() << "no hunspell";
  const std::vector<std::string> all = licence_words();
  ASSERT_GT(all.size(), 1000u);
  const auto known_answers = spell_peer::ask_peer(kHunspell, all);
  ASSERT_EQ(known_answers.size(), all.size());
  std::vector<std::string> known;
  for (size_t i = 0; i < all.size(); i++)
    if (known_answers[i].accepted) known.push_back(all[i]);

  std::mt19937 rng(20261220u);
  std::vector<std::string> typos, intended;
  for (const std::string &w : known) {
    const std::string t = spell_peer::typo(w, 1, rng);
    if (t == w) continue;
    typos.push_back(t);
    intended.push_back(w);
  }
  const auto answers = spell_peer::ask_peer(kHunspell, typos);
  ASSERT_EQ(answers.size(), typos.size());

  rspeller *rs = load_rspeller(kRanked.c_str());
  ASSERT_NE(rs, nullptr);
  rspeller_context *context = init_rspeller_context();
  rspeller_engine *engine = init_rspeller_engine();
  rspeller_result *result = init_rspeller_result();
  size_t kept = 0, ours = 0, peer = 0;
  for (size_t i = 0; i < typos.size(); i++) {
    if (answers[i].accepted) continue;
    kept++;
    if (!answers[i].suggestions.empty() && answers[i].suggestions[0] == intended[i]) peer++;
    spell_string_rspeller(result, typos[i].c_str(), rs, context, engine);
    if (get_nb_incorrect_rspeller_result(result) > 0 &&
        nb_suggestions_rspeller_result(0, result) > 0 &&
        intended[i] == nth_suggestion_rspeller_result(0, 0, result))
      ours++;
  }
  rm_rspeller_result(result, 0);
  rm_rspeller_engine(engine, 0);
  rm_rspeller_context(context, 0);
  rm_rspeller(rs, 0);
  ASSERT_GT(kept, 500u);
  const double ours_rate = 100.0 * static_cast<double>(ours) / static_cast<double>(kept);
  const double peer_rate = 100.0 * static_cast<double>(peer) / static_cast<double>(kept);
  std::printf("%zu licence typos: en.rs first %.1f%%, hunspell first %.1f%%\n", kept, ours_rate,
              peer_rate);
  EXPECT_GE(ours_rate, peer_rate + 2.0);
}

}  // namespace
