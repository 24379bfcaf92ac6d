// Documents parsed and folded on several threads give, byte for byte, what
// one thread gives: term numbers, KEY, OUT, OUTOFFSET, NEWKEY and the log,
// over a collection several times the threads' window of documents, with
// stop, start and ignore lists and synonyms; a document that fails midway
// ends the step with the same messages, and nothing of the documents after
// it is merged; a write of OUT= that fails on the writer's thread ends the
// step with the messages one thread gives and leaves the earlier data sets.
#include <cstdint>
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "driver/simple_provider.h"
#include "driver/term_arena.h"
#include "foundation/hooks.h"
#include "lexorine/observation_loop.h"
#include "quvhost/datasets.h"
#include "support/full_disk_vfs.h"

namespace {

// Words of a small vocabulary in a fixed pseudo-random order: capitals,
// trailing punctuation and repeats, so that documents share terms and new
// terms keep appearing late in the collection.
std::vector<std::vector<std::string>> collection(int documents, int failAt = 0) {
  static const char *words[] = {"The", "bank", "river", "money,", "love", "Loves", "dollars.",
                                "cash", "machine", "computer", "the", "of", "and", "time!",
                                "life", "passion", "x-ray", "3.14", "C++", "don't"};
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(seed >> 33);
  };
  std::vector<std::vector<std::string>> rows;
  for (int d = 1; d <= documents; ++d) {
    std::string text;
    const int n = 1 + static_cast<int>(next() % 30);
    for (int i = 0; i < n; ++i) {
      text += words[next() % (sizeof words / sizeof *words)];
      // Rare words: each a term first seen in this document.
      if (next() % 7 == 0) text += std::to_string(next() % (d + 10));
      text += ' ';
    }
    if (d == failAt) text += "FAILHERE";
    // Some documents share their number with the one before.
    const int id = d % 50 == 0 ? d - 1 : d;
    rows.push_back({text, std::to_string(id)});
  }
  return rows;
}

struct Outcome {
  int32_t code = 0;
  std::vector<std::string> datasets;
  std::vector<std::string> log;
};

class ThreadsLexorine : public Documents {
 protected:
  void SetUp() override {
    Documents::SetUp();
    table("work.docs", "text char(400), id num", collection(3000));
    table("work.stop", "term char(12)", {{"the"}, {"of"}, {"and"}});
    table("work.start", "term char(12)", {{"bank"}, {"love"}, {"money"}});
    table("work.syn", "term char(12), parent char(12), category char(8)",
          {{"loves", "love", ""}, {"love", "passion", ""}, {"dollars", "money", ""},
           {"money", "cash", ""}, {"the", "the", ""}});
  }
  Outcome runWith(int threads, const std::string &program, const std::vector<std::string> &sets) {
    session_->options["THREADS"] = std::to_string(threads);
    session_->log.clear();
    Outcome o;
    o.code = run(program);
    for (const std::string &s : sets) o.datasets.push_back(dump(s));
    o.log = logWithoutProgress();
    return o;
  }
  // The progress notes follow the clock, not the work: a slow run (under a
  // sanitizer, on a busy machine) writes one where a quick one does not.
  std::vector<std::string> logWithoutProgress() {
    std::vector<std::string> log;
    for (const auto &r : session_->log.records())
      if (r.text.rfind("NOTE: The LEXORINE step has run ", 0) != 0) log.push_back(r.text);
    return log;
  }
};

struct SameCase {
  const char *name;
  const char *program;
  std::vector<std::string> sets;
};

class ThreadsSameOutputs : public ThreadsLexorine, public ::testing::WithParamInterface<SameCase> {};

TEST_P(ThreadsSameOutputs, AsWithOneThread) {
  const SameCase &c = GetParam();
  Outcome one = runWith(1, c.program, c.sets);
  Outcome eight = runWith(8, c.program, c.sets);
  ASSERT_EQ(one.code, 0) << c.name;
  EXPECT_EQ(eight.code, one.code);
  ASSERT_EQ(eight.datasets.size(), one.datasets.size());
  for (size_t i = 0; i < one.datasets.size(); ++i) {
    EXPECT_GT(one.datasets[i].size(), 0u) << c.sets[i];
    EXPECT_TRUE(eight.datasets[i] == one.datasets[i]) << c.name << ": " << c.sets[i] << " differs";
  }
  EXPECT_EQ(eight.log, one.log);
}

INSTANTIATE_TEST_SUITE_P(
    Threads, ThreadsSameOutputs,
    ::testing::Values(
        SameCase{"stop_list_and_synonyms",
                 "proc lexorine data=docs out=o key=k stop=stop syn=syn; var text id; run;",
                 {"work.k", "work.o"}},
        SameCase{"start_list_offsets_and_terms",
                 "proc lexorine data=docs out=o outoffset=oo key=k start=start addoffset "
                 "addterm addsentence; var text; run;",
                 {"work.k", "work.o", "work.oo"}},
        SameCase{"ignore_list_and_input_key",
                 "proc lexorine data=docs(obs=1200) out=o1 key=k1; var text id; run;"
                 "proc lexorine data=docs(firstobs=1201) out=o key=k inkey=k1 newkey=nk "
                 "ignore=stop; var text id; run;",
                 {"work.k", "work.o", "work.nk"}},
        // The engine's groups and entities are parsed on the workers too,
        // their duplicates removed per document.
        SameCase{"noun_groups_and_entities",
                 "proc lexorine data=docs(obs=600) out=o key=k ng=std entities=yes tagging=yes; "
                 "var text id; run;",
                 {"work.k", "work.o"}}),
    [](const ::testing::TestParamInfo<SameCase> &i) { return std::string(i.param.name); });

// The stand-in parser, but a document holding FAILHERE is refused the way
// a provider reports a failure. It keeps the promises of a provider that
// may run on several threads.
termNode *failingSentence(const char *text, int32_t length, const char *language,
                          const char *encoding, uint32_t flags) {
  if (std::string(text, static_cast<size_t>(length)).find("FAILHERE") != std::string::npos) {
    kxWorkerContext *w = kxWorker();
    static char message[] = "the parser gave up on this document";
    auto *node = static_cast<termNode *>(w ? w->arena->alloc(sizeof(termNode))
                                           : xmalloc(sizeof(termNode), QUV_ALLOC_ZERO));
    node->term = message;
    node->termLength = -1;
    return node;
  }
  return KXsimpleSentence(text, length, language, encoding, flags);
}
int32_t failingProvider(engineProvider *p) {
  int32_t rc = KXload(p);
  p->plainSentence = p->tagSentence = p->stemSentence = p->stemTagSentence = failingSentence;
  return rc;
}

TEST_F(ThreadsLexorine, AFailingDocumentEndsTheStepAsWithOneThread) {
  table("work.docs", "text char(400), id num", collection(3000, 1700));
  std::vector<std::string> logs[2];
  int32_t codes[2] = {}, terms[2] = {};
  const int threads[2] = {1, 8};
  for (int i = 0; i < 2; ++i) {
    session_->options["THREADS"] = std::to_string(threads[i]);
    ASSERT_EQ(startup("proc lexorine data=docs out=o key=k stop=stop; var text id;"), 0);
    session_->log.clear();
    codes[i] = lexorineLoop(&st_, {failingProvider, nullptr});
    logs[i] = logWithoutProgress();
    terms[i] = st_.doc.distinctTerms;
    endStartup();
  }
  EXPECT_EQ(codes[0], kFailure);
  EXPECT_EQ(codes[1], codes[0]);
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_EQ(terms[1], terms[0]) << "terms of the documents after the failing one were merged";
  EXPECT_EQ(count(842, 116), 1);
  EXPECT_TRUE(logged("the parser gave up on this document"));
}

// The stand-in parser, but the engine warns over a document holding
// WARNHERE, twice.
termNode *warningSentence(const char *text, int32_t length, const char *language,
                          const char *encoding, uint32_t flags) {
  const std::string t(text, static_cast<size_t>(length));
  if (t.find("WARNHERE") != std::string::npos) {
    pup_exeption(KX_LEVEL_WARNING, ("stopped over " + t.substr(0, 20)).c_str());
    pup_exeption(KX_LEVEL_WARNING, "and again");
  }
  return KXsimpleSentence(text, length, language, encoding, flags);
}
int32_t warningProvider(engineProvider *p) {
  int32_t rc = KXload(p);
  p->plainSentence = p->tagSentence = p->stemSentence = p->stemTagSentence = warningSentence;
  return rc;
}

TEST_F(ThreadsLexorine, EngineWarningsComeOncePerDocumentInDocumentOrderAsWithOneThread) {
  auto rows = collection(3000);
  int warned = 0;
  for (size_t d = 96; d < rows.size(); d += 97, ++warned) rows[d][0] += " WARNHERE";
  table("work.docs", "text char(400), id num", rows);
  std::vector<std::string> logs[2];
  std::string sets[2];
  int32_t codes[2] = {};
  const int threads[2] = {1, 8};
  for (int i = 0; i < 2; ++i) {
    session_->options["THREADS"] = std::to_string(threads[i]);
    ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text id;"), 0);
    session_->log.clear();
    codes[i] = lexorineLoop(&st_, {warningProvider, nullptr});
    logs[i] = logWithoutProgress();
    endStartup();
    sets[i] = dump("work.k") + dump("work.o");
  }
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(codes[1], 0);
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_TRUE(sets[1] == sets[0]) << "KEY or OUT differs";
  EXPECT_EQ(count(710, 980), warned);
  EXPECT_FALSE(logged("and again"));
  // In document order: the numbers the warnings name rise.
  long long last = 0;
  for (const std::string &line : logs[1]) {
    const size_t at = line.find("warned on document ");
    if (at == std::string::npos) continue;
    const long long n = std::stoll(line.substr(at + 19));
    EXPECT_GT(n, last);
    last = n;
  }
}

// The documents read ahead of the merge are a window per thread, by count
// and by text, and a long document's buffers are given back once it is
// written, so that what the step holds follows the thread count, not the
// collection.
TEST_F(ThreadsLexorine, TheDocumentsHeldAheadAreAWindowPerThread) {
  auto rows = collection(3000);
  std::string longText;
  for (int i = 0; longText.size() < 300000; ++i) longText += "word" + std::to_string(i % 5000) + " ";
  for (size_t d = 50; d < rows.size(); d += 100) rows[d][0] = longText;
  table("work.docs", "text char(300000), id num", rows);
  session_->options["THREADS"] = "8";
  ASSERT_EQ(startup("proc lexorine data=docs out=o key=k; var text id;"), 0);
  ASSERT_EQ(lexorineLoop(&st_, {KXload, nullptr}), 0);
  const loopHeld held = lastLoopHeld();
  endStartup();
  EXPECT_GT(held.documents, 8);
  EXPECT_LE(held.documents, 8 * 8);
  EXPECT_LE(held.textBytes, 8 * (int64_t{1} << 20) + static_cast<int64_t>(longText.size()));
  EXPECT_GT(held.largestKept, 0);
  EXPECT_LE(held.largestKept, 64 << 10);
}

TEST_F(ThreadsLexorine, AThreadsOptionThatIsNoNumberIsWarnedAboutAndTheStepRuns) {
  EXPECT_EQ(run("options threads=many; proc lexorine data=docs(obs=10) out=o key=k; var text; run;"), 0);
  EXPECT_TRUE(logged("THREADS=many is not a positive whole number"));
}

// The library on a disk that fills up when armed; it has to be in place
// before the library's connections are opened.
class ThreadsFullDisk : public ThreadsLexorine {
 protected:
  void SetUp() override {
    FullDisk::install();
    ThreadsLexorine::SetUp();
  }
  void TearDown() override {
    ThreadsLexorine::TearDown();
    FullDisk::uninstall();
  }
};

TEST_F(ThreadsFullDisk, AWriteOfOutThatFailsEndsTheStepAsWithOneThread) {
  const std::string program = "proc lexorine data=docs out=o key=k stop=stop; var text id; run;";
  ASSERT_EQ(run(program), 0);
  const std::string earlierOut = dump("work.o"), earlierKey = dump("work.k");
  // Small transactions: the disk fills up at a commit while OUT= is written.
  session_->datasets->batch_rows = 2000;
  std::vector<std::string> logs[2];
  int32_t codes[2] = {};
  const int threads[2] = {1, 8};
  for (int i = 0; i < 2; ++i) {
    session_->options["THREADS"] = std::to_string(threads[i]);
    session_->log.clear();
    FullDisk::arm(6);
    codes[i] = run(program);
    FullDisk::disarm();
    for (const auto &r : session_->log.records()) logs[i].push_back(r.text);
  }
  EXPECT_NE(codes[0], 0);
  EXPECT_EQ(codes[1], codes[0]);
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_TRUE(logged("writing WORK.O")) << "the disk did not fill up while OUT= was written";
  EXPECT_EQ(dump("work.o"), earlierOut);
  EXPECT_EQ(dump("work.k"), earlierKey);
}

}  // namespace
