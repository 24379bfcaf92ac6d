// Four workers tagging at once with the real English files of the build's
// installation tree share the loaded tagger, dictionary and sentence
// tokenizer without a lock, and each gives what one thread gives. Run
// under ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/term_arena.h"
#include "real_files.h"

namespace {

struct ThreadsCase {
  const char *name;
  const char *language;   // english: KXsentence; any other: the whole-text callbacks
  uint32_t flags;
  int slot;               // 0 stemTagSentence, 1 tagSentence, 2 plainSentence
};

class ThreadsEngine : public ::testing::TestWithParam<ThreadsCase> {
 protected:
  void SetUp() override {
    const std::string missing = quv_test::missingEnglishFile(true);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    files_.attach(GetParam().language, GetParam().flags, true);
    ASSERT_EQ(KXload(&provider_, &files_.options), 0);
  }
  void TearDown() override {
    if (IsSkipped()) return;
    KXrelease(0);
    files_.detach();
  }

  // The document's nodes as one line: term, role, stem, offset, sentence.
  std::string run(const std::string &text) {
    const ThreadsCase &c = GetParam();
    kxSentenceFn fn = c.slot == 0   ? provider_.stemTagSentence
                      : c.slot == 1 ? provider_.tagSentence
                                    : provider_.plainSentence;
    std::string out;
    termNode *first = fn(text.data(), static_cast<int32_t>(text.size()), c.language, "UTF-8",
                         c.flags);
    for (const termNode *n = first; n; n = n->next)
      out += std::string(n->term) + "/" + (n->tag ? n->tag : "") + "/" +
             (n->stem ? n->stem : "") + "@" + std::to_string(n->offset) + "." +
             std::to_string(n->sentence) + " ";
    return out;
  }

  quv_test::RealEnglishFiles files_;
  engineProvider &provider_ = files_.provider;
};

const std::vector<std::string> kTexts = {
    "The cats were sleeping in the garden. Dogs barked loudly at 3 cars.",
    "She has written two books about the mountains! Did he read them?",
    "<html><p>Rain fell all day. The rivers rose.</p></html>",
    "Mr. Smith went to Washington on Jan. 5 and met the committee's chairmen.",
    "A long, long time ago, in a galaxy far, far away, there lived princesses and wizards."};

TEST_P(ThreadsEngine, FourWorkersTagAtOnceAsOneThreadDoes) {
  std::vector<std::string> serial;
  for (const std::string &t : kTexts) {
    kxArena arena;
    kxWorkerContext context{&arena, nullptr, nullptr};
    kxSetWorker(&context);
    serial.push_back(run(t));
    kxSetWorker(nullptr);
    ASSERT_FALSE(serial.back().empty()) << t;
  }
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> workers;
  for (size_t w = 0; w < got.size(); ++w)
    workers.emplace_back([&, w] {
      kxArena arena;
      kxWorkerContext context{&arena, nullptr, nullptr};
      kxSetWorker(&context);
      // Each worker starts at another text, so that different texts are
      // tagged at the same time.
      for (size_t i = 0; i < 3 * kTexts.size(); ++i) {
        got[w].push_back(run(kTexts[(i + w) % kTexts.size()]));
        arena.reset();
      }
      kxSetWorker(nullptr);
    });
  for (std::thread &t : workers) t.join();
  for (size_t w = 0; w < got.size(); ++w)
    for (size_t i = 0; i < got[w].size(); ++i)
      EXPECT_EQ(got[w][i], serial[(i + w) % kTexts.size()]) << "worker " << w << ", run " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ThreadsEngine,
    ::testing::Values(
        ThreadsCase{"english_stems_roles_sentences", "english",
                    PO_TAGGING | PO_STEMMING | PO_SENTENCES, 0},
        ThreadsCase{"english_roles", "english", PO_TAGGING, 1},
        // The whole text tagged at once, its sentences walked by the tagger
        // with the thread's cursor.
        ThreadsCase{"whole_text_stems_roles", "elvish", PO_TAGGING | PO_STEMMING, 0},
        ThreadsCase{"whole_text_plain", "elvish", 0, 2}),
    [](const ::testing::TestParamInfo<ThreadsCase> &i) { return std::string(i.param.name); });

}  // namespace
