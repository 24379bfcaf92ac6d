// The English word tagger of the ready tree on real text: the fortunes,
// beside the English peer tagger (its tags turned by the resource's written
// table, "V3s" for the third person), on the words both cut alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "fortunes_peer.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_engine.h"

namespace {

const std::string kWtagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.wtagger";
// The agreement the built resource reaches, rounded down.
constexpr double kFloor = 93.5;

TEST(EnglishWordTaggerOnFortunes, AgreesWithThePeer) {
  namespace fs = std::filesystem;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A rate over a million words: under the sanitizers it outlasts the
  // time limit; the tagging paths run there in the unit suites and the
  // fuzz target over the same tagger.
  GTEST_SKIP() << "a real-data rate, not run under the sanitizers";
#endif
  const std::vector<std::string> files = fortunes_peer::fortune_files();
  if (files.empty() || !fs::exists(kWtagger) ||
      system("perl -MLingua::EN::Tagger -e 1 2>/dev/null") != 0)
    GTEST_SKIP() << "needs the fortunes, the built word tagger and the peer tagger";
  wtagger *tagger = load_wtagger(kWtagger.c_str());
  ASSERT_NE(tagger, nullptr);
  const std::vector<std::string> texts = fortunes_peer::fortunes_of(files);
  const auto theirs = fortunes_peer::peer_tags(files);
  ASSERT_EQ(theirs.size(), texts.size());
  const fortunes_peer::tag_table table = fortunes_peer::read_table({{"vbz", "V3s"}});
  tag_result *r = init_tag_result(tagger);
  tag_engine *e = init_tag_engine();
  size_t compared = 0, same = 0;
  std::map<std::pair<std::string, std::string>, size_t> confusions;  // (peer's, ours)
  for (size_t k = 0; k < texts.size(); ++k) {
    const uint32_t n = tag_string_wtagger(r, texts[k].c_str(), tagger, e);
    const auto &peer = theirs[k];
    auto word_at = [&](size_t j) {
      return std::string(get_word_tag_result(r, static_cast<uint32_t>(j)));
    };
    fortunes_peer::walk_cut_alike(peer, n, word_at, [&](size_t i, size_t j) {
      const char *mine = get_tagname_tag_result(r, static_cast<uint32_t>(j));
      const std::string expected = table.engine(peer[i].word, peer[i].tag);
      ++compared;
      if (mine != nullptr && expected == mine) ++same;
      else ++confusions[{expected, mine != nullptr ? mine : "(none)"}];
    });
  }
  rm_tag_engine(e, 0);
  rm_tag_result(r, 0);
  rm_wtagger(tagger, 0);
  ASSERT_GT(compared, 40000u);
  const double pct = 100.0 * static_cast<double>(same) / static_cast<double>(compared);
  printf("words compared %zu: same tag %.2f%%\n", compared, pct);
  std::vector<std::pair<size_t, std::pair<std::string, std::string>>> worst;
  for (const auto &[pair, n] : confusions) worst.push_back({n, pair});
  std::sort(worst.rbegin(), worst.rend());
  for (size_t k = 0; k < worst.size() && k < 12; ++k)
    printf("  peer %s, ours %s: %zu\n", worst[k].second.first.c_str(),
           worst[k].second.second.c_str(), worst[k].first);
  RecordProperty("same_tag_percent", std::to_string(pct));
  // The agreement asked for is 93%; what the resource reaches is held here
  // so that a change that loses agreement shows.
  EXPECT_GE(pct, kFloor);
}

}  // namespace
