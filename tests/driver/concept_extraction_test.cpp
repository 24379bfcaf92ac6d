// Concepts from a small concepts file that txtool makes, and the nesting
// of category matching between the engine's load and the concepts'.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/concept_extraction.h"
#include "driver/engine_load.h"
#include "engine_stubs.h"
#include "grammar/parse_repository/parse_repository.h"
#include "lexorine/parse_options.h"
#include "real_files.h"

namespace {

using stubs::Nodes;
using stubs::showAll;

class ConceptExtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = quv_test::missingEnglishFile(false);
    if (!missing.empty()) GTEST_SKIP() << missing << " is not built";
    char dir[] = "/tmp/kxconceptsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    write("money.txt", "[0-9]+ euros,money\n");
    write("c.cfg", "NB_PATTERNS=1\nP_0=REG\nNAME=amounts/MONEY\nTEXT=" + dir_ + "/money.txt\n");
    concepts_ = dir_ + "/c.concepts";
    const std::string command = std::string(QUV_BUILD_ROOT) + "/bin/txtool concepts " + dir_ +
                                "/c.cfg " + concepts_ + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    files_.attach("english", PO_ENTITIES, false);
    provider_.conceptsPath = concepts_.data();
  }
  void TearDown() override {
    KXfreeConcepts(&provider_);
    KXrelease(0);
    files_.detach();
    for (const char *f : {"money.txt", "c.cfg", "c.concepts"}) std::remove((dir_ + "/" + f).c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }

  std::string dir_, concepts_;
  quv_test::RealEnglishFiles files_;
  engineProvider &provider_ = files_.provider;
};

// The type's short name as tag, the byte start ("Über pay " is ten bytes)
// as offset, attribute 8.
TEST_F(ConceptExtraction, MatchesBecomeNodesWithByteOffsets) {
  ASSERT_EQ(KXloadConcepts(&provider_), 0);
  ASSERT_NE(provider_.extract, nullptr);
  EXPECT_EQ(provider_.freeExtraction, KXfreeConcepts);
  const std::string text = "\xC3\x9C" "ber pay 50 euros now";
  termNode *first = KXconcepts(text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(showAll(first), (Nodes{"50 euros|MONEY||10|8|0"}));
  KXfreeList(first);
  termNode *slot = provider_.extract(text.data(), static_cast<int32_t>(text.size()), "english",
                                     "UTF-8", PO_ENTITIES);
  EXPECT_EQ(showAll(slot), (Nodes{"50 euros|MONEY||10|8|0"}));
  KXfreeList(slot);
  EXPECT_EQ(KXconcepts(text.data(), 0), nullptr);
}

TEST_F(ConceptExtraction, FreeingEmptiesTheSlots) {
  ASSERT_EQ(KXloadConcepts(&provider_), 0);
  EXPECT_EQ(KXfreeConcepts(&provider_), 0);
  EXPECT_EQ(provider_.extract, nullptr);
  EXPECT_EQ(provider_.loadExtraction, nullptr);
  EXPECT_EQ(provider_.freeExtraction, nullptr);
  const std::string text = "pay 50 euros";
  EXPECT_EQ(KXconcepts(text.data(), static_cast<int32_t>(text.size())), nullptr);
}

// Wherever the pool runs out, nothing comes back (never a part of the
// list passing for the whole) and every block made is back in the pool.
TEST_F(ConceptExtraction, OutOfMemoryGivesNothing) {
  ASSERT_EQ(KXloadConcepts(&provider_), 0);
  const std::string text = "pay 50 euros now";
  bool failed = false, whole = false;
  for (long n = 0; n < 40 && !whole; ++n) {
    const size_t before = files_.session.pools.live_blocks();
    files_.session.pools.fail_after(n);
    termNode *first = KXconcepts(text.data(), static_cast<int32_t>(text.size()));
    files_.session.pools.fail_all(false);
    if (!first) {
      failed = true;
      EXPECT_EQ(files_.session.pools.live_blocks(), before) << "after " << n << " allocations";
    } else {
      whole = true;
      EXPECT_EQ(showAll(first), (Nodes{"50 euros|MONEY||4|8|0"}));
      KXfreeList(first);
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(whole);
}

// Each loader takes one use of category matching: the concepts' tear-down
// leaves the engine's matching in place, and the last release ends it.
TEST_F(ConceptExtraction, CategoryMatchingOutlivesTheConceptsWhileTheEngineHoldsIt) {
  ASSERT_EQ(KXload(&provider_, &files_.options), 0);
  ASSERT_EQ(KXloadConcepts(&provider_), 0);
  KXfreeConcepts(&provider_);
  EXPECT_NE(get_parse_repository(), nullptr);
  KXrelease(0);
  EXPECT_EQ(get_parse_repository(), nullptr);
}

}  // namespace
