// The driver's entry table over the Unicode tagger: Chinese sentences of the
// ready tree's chinese.uhtagger through the Unicode sentence callback, with
// their terms, roles through the Chinese mapper, stems and offsets into the
// text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "driver/engine_load.h"
#include "driver/engine_state.h"
#include "driver/term_arena.h"
#include "driver/uhtagger_entries.h"
#include "driver/unicode_callbacks.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "quvhost/session.h"

namespace {

std::string misc(const char *name) { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + name; }

bool present(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class ChineseThroughTheUnicodeTagger : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *f : {"chinese.uhtagger", "case_mapping.bin"})
      if (!present(misc(f))) GTEST_SKIP() << misc(f) << " is not built";
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
    kxSetUnicodeEntries(kxUhtaggerEntries());
    tagger_ = misc("chinese.uhtagger");
    cases_ = misc("case_mapping.bin");
    std::memset(options_.language, ' ', sizeof options_.language);
    std::memcpy(options_.language, "chinese", 7);
    options_.flags = PO_TAGGING | PO_STEMMING;
    provider_.options = &options_;
    provider_.taggerPath = tagger_.data();
    provider_.caseMappingPath = cases_.data();
    ASSERT_EQ(KXload(&provider_, &options_), 0);
    ASSERT_NE(provider_.unicodeTagger, nullptr);
  }
  void TearDown() override {
    if (kxUnicodeEntriesInUse() == nullptr) return;
    KXrelease(0);
    kxSetUnicodeEntries(nullptr);
    quv_host_attach(nullptr, nullptr);
  }
  std::vector<const termNode *> nodes(termNode *first) {
    std::vector<const termNode *> out;
    for (const termNode *n = first; n; n = n->next) out.push_back(n);
    return out;
  }

  quvhost::Session session_;
  std::string tagger_, cases_;
  parseOptions options_{};
  engineProvider provider_{};
};

TEST_F(ChineseThroughTheUnicodeTagger, SentencesGiveTermsRolesAndOffsets) {
  const std::string text = "我们在北京大学学习中文。他喜欢看书！今天天气很好";
  termNode *first = KXuSentence(text.data(), static_cast<int32_t>(text.size()), "chinese", "UTF-8",
                                PO_TAGGING | PO_STEMMING);
  ASSERT_NE(first, nullptr);
  const std::vector<const termNode *> all = nodes(first);
  ASSERT_EQ(all.size(), 13u);
  // Every term stands where its offset says, across the three sentences.
  for (const termNode *n : all)
    EXPECT_EQ(text.substr(static_cast<size_t>(n->offset), static_cast<size_t>(n->termLength)), n->term);
  struct Expected {
    const char *term, *role;
    int32_t offset;
  };
  for (const Expected &e : {Expected{"我们", "Pron", 0}, Expected{"在", "Prep", 6},
                            Expected{"北京大学", "Prop", 9}, Expected{"学习", "Verb", 21},
                            Expected{"他", "Pron", 36}, Expected{"喜欢", "Verb", 39},
                            Expected{"好", "Adj", 69}}) {
    const termNode *n = nullptr;
    for (const termNode *x : all)
      if (std::strcmp(x->term, e.term) == 0) n = x;
    ASSERT_NE(n, nullptr) << e.term;
    EXPECT_STREQ(n->tag, e.role) << e.term;
    EXPECT_EQ(n->offset, e.offset) << e.term;
    // Chinese stems are the terms.
    EXPECT_STREQ(n->stem, e.term) << e.term;
  }
  KXfreeList(first);
}

struct SentenceCase {
  const char *name;
  std::string text;
  std::vector<std::string> sentences;
};

class UnicodeTaggerSentences : public ChineseThroughTheUnicodeTagger,
                               public ::testing::WithParamInterface<SentenceCase> {};

// The entry's sentences follow one another and keep every byte.
TEST_P(UnicodeTaggerSentences, AreCutAfterTheirTerminators) {
  const SentenceCase &c = GetParam();
  const kxUnicodeEntries *u = kxUhtaggerEntries();
  kxEngineState &g = kxEngine();
  ASSERT_NE(g.ustkzo, nullptr);
  void *cursor = u->initCursor(g.ustkzo);
  ASSERT_NE(cursor, nullptr);
  std::vector<std::string> out;
  EXPECT_TRUE(u->sentences(g.uhtagger, g.ustkzo, cursor, c.text.data(),
                           static_cast<int32_t>(c.text.size()), &out));
  EXPECT_EQ(out, c.sentences);
  u->releaseCursor(cursor, g.ustkzo);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnicodeTaggerSentences,
    ::testing::Values(
        SentenceCase{"three", "我们学习。他看书！今天很好", {"我们学习。", "他看书！", "今天很好"}},
        SentenceCase{"one_without_terminator", "今天很好", {"今天很好"}},
        SentenceCase{"ascii", "It is. Yes", {"It is. ", "Yes"}},
        SentenceCase{"empty", "", {}}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(ChineseThroughTheUnicodeTagger, TheTagEntryGivesWordsRootsAndTags) {
  const kxUnicodeEntries *u = kxUhtaggerEntries();
  void *engine = u->initEngine();
  ASSERT_NE(engine, nullptr);
  std::vector<kxUnicodeTagged> words;
  const std::string text = "我是学生";
  ASSERT_TRUE(u->tag(provider_.unicodeTagger, engine, text.data(), static_cast<int32_t>(text.size()), &words));
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0].word, "我");
  EXPECT_EQ(words[0].start, 0);
  EXPECT_EQ(words[0].end, 2);
  EXPECT_EQ(words[0].root, "我");
  EXPECT_EQ(words[0].candidates, std::vector<std::string>{"R"});
  u->releaseEngine(engine);
}

}  // namespace
