// The English callback when neither roles nor stems are asked for and no
// rules take its words: the words come without the tagger's dictionary and
// rules (the tag matters only where it is "newline"), and the nodes are
// those of the full tagging, over real text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "driver/engine_state.h"
#include "engine_stubs.h"
#include "lexorine/parse_options.h"
#include "real_files.h"

namespace fs = std::filesystem;

namespace {

using stubs::Nodes;
using stubs::showAll;

constexpr uint32_t kSentenceNumbers = 0x80000;

std::atomic<int> g_tagged{0};

bool countedTag(void *tagger, void *engine, void *result, void *sentences, void *cursor,
                const char *text, std::vector<kxTaggedWord> *out) {
  ++g_tagged;
  return kxDefaultEngineOps().tag(tagger, engine, result, sentences, cursor, text, out);
}

// Real text: fortunes, copyright files and a licence longer than a chunk.
std::vector<std::string> realTexts() {
  std::vector<std::string> texts;
  auto read = [](const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const fs::path fortunes = "/usr/share/games/fortunes/fortunes";
  if (fs::exists(fortunes)) {
    const std::string all = read(fortunes);
    for (size_t at = 0; at < all.size() && texts.size() < 300;) {
      size_t end = all.find("\n%\n", at);
      if (end == std::string::npos) end = all.size();
      texts.push_back(all.substr(at, end - at));
      at = end + 3;
    }
  }
  std::vector<fs::path> copyrights;
  if (fs::exists("/usr/share/doc"))
    for (const auto &e : fs::directory_iterator("/usr/share/doc"))
      if (fs::is_regular_file(e.path() / "copyright")) copyrights.push_back(e.path() / "copyright");
  std::sort(copyrights.begin(), copyrights.end());
  if (copyrights.size() > 60) copyrights.resize(60);
  for (const fs::path &p : copyrights) texts.push_back(read(p));
  if (fs::exists("/usr/share/common-licenses/GPL-3")) texts.push_back(read("/usr/share/common-licenses/GPL-3"));
  texts.push_back("<html><body><p>The big stone wall.</p><p>Mr Bo Smith's red car</p></body></html>");
  texts.push_back(std::string("Hot black coffee\0and fresh apple pie.", 38));
  return texts;
}

class WordsOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = quv_test::missingEnglishFile(true);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    texts_ = realTexts();
    if (texts_.size() < 50) GTEST_SKIP() << "no fortunes or copyright files";
    files_.attach("english", 0, true);
  }
  void TearDown() override {
    KXrelease(0);
    kxSetEngineOps(nullptr);
    files_.detach();
  }
  // Every text's nodes under the flags, through the engine operations given.
  std::vector<Nodes> parse(const kxEngineOps &ops, uint32_t flags) {
    kxSetEngineOps(&ops);
    EXPECT_EQ(KXload(&files_.provider, &files_.options), 0);
    std::vector<Nodes> out;
    for (const std::string &t : texts_) {
      termNode *first =
          KXsentence(t.data(), static_cast<int32_t>(t.size()), "english", "UTF-8", flags);
      out.push_back(showAll(first));
      KXfreeList(first);
    }
    KXrelease(0);
    kxSetEngineOps(nullptr);
    return out;
  }

  std::vector<std::string> texts_;
  quv_test::RealEnglishFiles files_;
};

TEST_F(WordsOnly, GiveTheNodesOfTheFullTagging) {
  kxEngineOps tagging = kxDefaultEngineOps();
  tagging.words = nullptr;  // the callback tags every sentence
  for (uint32_t flags : {0u, kSentenceNumbers}) {
    SCOPED_TRACE(flags);
    const std::vector<Nodes> full = parse(tagging, flags);
    const std::vector<Nodes> words = parse(kxDefaultEngineOps(), flags);
    ASSERT_EQ(words.size(), full.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.size(); ++i) differing += words[i] != full[i];
    EXPECT_EQ(differing, 0u);
  }
}

// The tagger is not run for the words of English text, and it is as soon
// as roles or stems are asked for.
TEST_F(WordsOnly, RunTheTaggerOnlyWhenRolesOrStemsAreAskedFor) {
  kxEngineOps counted = kxDefaultEngineOps();
  counted.tag = countedTag;
  g_tagged = 0;
  parse(counted, kSentenceNumbers);
  EXPECT_EQ(g_tagged, 0);
  for (uint32_t flags : {uint32_t{PO_TAGGING}, uint32_t{PO_STEMMING}, uint32_t{PO_ROLE_FILTER}}) {
    g_tagged = 0;
    parse(counted, flags);
    EXPECT_GT(g_tagged, 100) << flags;
  }
}

}  // namespace
