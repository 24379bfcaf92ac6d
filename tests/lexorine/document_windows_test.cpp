// A long document is parsed window by window: KEY, OUT and OUTOFFSET
// (offsets, sentence numbers, terms, parents and tags of every occurrence)
// are those of the document parsed whole, on one thread and on four, with
// noun groups, entities and stems, over Debian's copyright files; and a
// thread's arena holds about a window's nodes at once, not the document's.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "lexorine/key_dataset.h"
#include "lexorine/lexorine_step.h"
#include "lexorine/observation_loop.h"
#include "support/copyright_texts.h"

namespace {

using quv_test::copyrightText;

class DocumentWindows : public Documents {
 protected:
  void TearDown() override {
    setDocumentWindow(0);
    Documents::TearDown();
  }
  struct Outcome {
    std::vector<std::string> sets;
    loopHeld held;
  };
  // The step in this process with the real engine, its documents parsed
  // by windows of `window` bytes.
  Outcome parse(int threads, int32_t window, const std::string &program) {
    session_->options["THREADS"] = std::to_string(threads);
    setDocumentWindow(window);
    Outcome o;
    EXPECT_EQ(startup(program), 0);
    rc_ = lexorineLoop(&st_, engineProviderStart());
    EXPECT_EQ(rc_, 0);
    o.held = lastLoopHeld();
    EXPECT_EQ(closeStepOutputs(&st_.data, rc_ == 0), 0);
    endStartup();
    for (const char *s : {"work.k", "work.o", "work.oo"}) o.sets.push_back(dump(s));
    return o;
  }
};

struct WindowCase {
  const char *name;
  const char *encoding;    // the session's
  const char *statements;  // after VAR
  bool windows;            // whether the long documents are parsed by windows
};

class DocumentWindowsOf : public DocumentWindows, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DocumentWindowsOf, ALongDocumentGivesTheKeyAndOutOfTheWholeDocument) {
  const WindowCase &c = GetParam();
  const std::string text = copyrightText(420000);
  if (text.size() < 400000) GTEST_SKIP() << "too few copyright files in /usr/share/doc";
  session_->set_encoding(c.encoding);
  // Two long documents between short ones.
  const size_t cuts[] = {0, 6000, 256000, 262000, 412000, text.size()};
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i + 1 < std::size(cuts); ++i)
    rows.push_back({text.substr(cuts[i], cuts[i + 1] - cuts[i]), std::to_string(i + 1)});
  table("work.docs", "text char(260000), id num", rows);
  const std::string program =
      "proc lexorine data=work.docs out=work.o outoffset=work.oo key=work.k ng=std entities=yes "
      "tagging=yes stemming=yes addoffset addsentence addterm addparent addtag; var text id; " +
      std::string(c.statements);
  const Outcome whole = parse(1, 1 << 30, program);
  const Outcome one = parse(1, 8192, program);
  const Outcome four = parse(4, 8192, program);
  ASSERT_EQ(whole.sets.size(), 3u);
  for (size_t i = 0; i < whole.sets.size(); ++i) {
    EXPECT_GT(whole.sets[i].size(), 100000u) << i;
    EXPECT_TRUE(one.sets[i] == whole.sets[i]) << "data set " << i << " differs on one thread";
    EXPECT_TRUE(four.sets[i] == whole.sets[i]) << "data set " << i << " differs on four threads";
  }
  EXPECT_EQ(whole.held.windows, 0);
  if (!c.windows) {
    EXPECT_EQ(one.held.windows, 0);
    return;
  }
  // Each long document's words and groups by windows of 8 KiB or more.
  EXPECT_GT(one.held.windows, 60);
  EXPECT_EQ(four.held.windows, one.held.windows);
  if (std::string(c.encoding) != "utf-8") return;
  // A window's nodes at once: the long documents' whole lists take many
  // times more.
  EXPECT_GT(one.held.arenaBytes, 0);
  EXPECT_LT(one.held.arenaBytes, 4 << 20);
  EXPECT_GT(whole.held.arenaBytes, 8 * one.held.arenaBytes);
}

// With noun groups and entities a document is parsed whole only while its
// lists fit in what a thread's arena keeps: a 600 KB document parsed whole
// holds some 20 MB of nodes on each thread that takes one, which 16
// threads multiply.
TEST_F(DocumentWindows, WithGroupsAThreadHoldsAWindowsNodesOfA600KBDocument) {
  const std::string text = copyrightText(600000);
  if (text.size() < 600000) GTEST_SKIP() << "too few copyright files in /usr/share/doc";
  table("work.docs", "text char(600000), id num", {{text, "1"}});
  const std::string program =
      "proc lexorine data=work.docs out=work.o outoffset=work.oo key=work.k ng=std entities=yes "
      "tagging=yes stemming=yes; var text id;";
  const Outcome whole = parse(2, 1 << 30, program);
  const Outcome windows = parse(2, 0, program);
  EXPECT_GT(windows.held.windows, 0);
  EXPECT_LT(windows.held.arenaBytes, 16 << 20);
  EXPECT_GT(whole.held.arenaBytes, 3 * windows.held.arenaBytes);
  EXPECT_TRUE(windows.sets[0] == whole.sets[0]) << "KEY differs";
  EXPECT_TRUE(windows.sets[1] == whole.sets[1]) << "OUT differs";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DocumentWindowsOf,
    ::testing::Values(
        WindowCase{"in_arenas", "utf-8", "", true},
        // A session in Latin-1 parses on the step's thread with the pools.
        WindowCase{"in_the_pools", "latin1", "", true},
        // The fold reads the parents found so far: parsed whole.
        WindowCase{"kept_roles_and_stemming", "utf-8", "select 'Noun' 'Verb' 'NOUN_GROUP' / keep;", false}),
    [](const ::testing::TestParamInfo<WindowCase> &i) { return std::string(i.param.name); });

}  // namespace
