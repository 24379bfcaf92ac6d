// The engine's language branches: which tagger, mapper and callbacks a
// language name gets, and which objects are made beside the tagger.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "driver/engine_branches.h"
#include "driver/tag_mapping.h"
#include "support/scratch_dir.h"
#include "support/test_names.h"

namespace {

struct BranchCase {
  const char *language;
  const char *branch;
  int32_t tagger;
  kxTagMapperFn mapper;
  int32_t callbacks;
  int32_t assocArray, sentenceTokenizer, sentenceToken, unicodeTokenizer, morphology, dictionary;
};

class LanguageBranch : public ::testing::TestWithParam<BranchCase> {};

TEST_P(LanguageBranch, SaysWhatIsLoaded) {
  const BranchCase &c = GetParam();
  const kxLanguageBranch &b = kxBranchOf(c.language);
  EXPECT_EQ(std::string(b.name), c.branch);
  EXPECT_EQ(b.tagger, c.tagger);
  EXPECT_EQ(b.mapper, c.mapper);
  EXPECT_EQ(kxMapperFor(c.language), c.mapper);
  EXPECT_EQ(b.callbacks, c.callbacks);
  EXPECT_EQ(b.assocArray, c.assocArray);
  EXPECT_EQ(b.sentenceTokenizer, c.sentenceTokenizer);
  EXPECT_EQ(b.sentenceToken, c.sentenceToken);
  EXPECT_EQ(b.unicodeTokenizer, c.unicodeTokenizer);
  EXPECT_EQ(b.morphology, c.morphology);
  EXPECT_EQ(b.dictionary, c.dictionary);
}

constexpr int32_t N = KX_NEVER, T = KX_WITH_TAGGER, A = KX_ALWAYS;

INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageBranch,
    ::testing::Values(
        BranchCase{"english", "english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_ENGLISH, T, T, T, N,
                   N, T},
        BranchCase{"english-gb", "english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_ENGLISH, T, T, T,
                   N, N, T},
        // Unknown names load as English but take the other byte callbacks.
        BranchCase{"klingon", "english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_STEMTAG, T, T, T, N,
                   N, T},
        BranchCase{"", "english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_STEMTAG, T, T, T, N, N, T},
        BranchCase{"german", "german", KX_TAGGER_BYTE, deFillTag, KX_CALLBACKS_STEMTAG, N, A, N, N,
                   A, T},
        BranchCase{"spanish", "spanish", KX_TAGGER_BYTE, ESfillTag, KX_CALLBACKS_STEMTAG, N, A, N,
                   N, N, T},
        BranchCase{"french", "french", KX_TAGGER_BYTE, frFillTag, KX_CALLBACKS_STEMTAG, N, A, N, N,
                   N, T},
        BranchCase{"portuguese", "portuguese", KX_TAGGER_BYTE, PTfillTag, KX_CALLBACKS_STEMTAG, N,
                   A, N, N, N, T},
        BranchCase{"italian", "italian", KX_TAGGER_BYTE, ITfillTag, KX_CALLBACKS_STEMTAG, N, A, N,
                   N, N, T},
        BranchCase{"dutch", "dutch", KX_TAGGER_BYTE, nlFillTag, KX_CALLBACKS_STEMTAG, N, A, N, N,
                   N, T},
        BranchCase{"swedish", "swedish", KX_TAGGER_BYTE, svFillTag, KX_CALLBACKS_STEMTAG, N, A, N,
                   N, N, T},
        BranchCase{"polish", "polish", KX_TAGGER_BYTE, plFillTag, KX_CALLBACKS_STEMTAG, N, A, N, N,
                   N, T},
        BranchCase{"chinese", "chinese", KX_TAGGER_UNICODE, zhFillTag, KX_CALLBACKS_UNICODE, N, N,
                   N, T, N, T},
        BranchCase{"traditional-chinese", "traditional-chinese", KX_TAGGER_UNICODE, zhFillTag,
                   KX_CALLBACKS_UNICODE, N, N, N, T, N, T},
        BranchCase{"simplified-chinese", "simplified-chinese", KX_TAGGER_UNICODE, zhFillTag,
                   KX_CALLBACKS_UNICODE, N, N, N, T, N, T},
        BranchCase{"japanese", "japanese", KX_TAGGER_UNICODE, jpFillTag, KX_CALLBACKS_UNICODE, N, N,
                   N, T, N, T},
        BranchCase{"korean", "korean", KX_TAGGER_UNICODE, fillTag, KX_CALLBACKS_UNICODE2, T, T, T,
                   T, N, N},
        BranchCase{"arabic", "arabic", KX_TAGGER_UNICODE, fillTag, KX_CALLBACKS_UNICODE2, T, T, T,
                   N, N, N},
        // Prefixes of a known name over its own length only.
        BranchCase{"germanic", "german", KX_TAGGER_BYTE, deFillTag, KX_CALLBACKS_STEMTAG, N, A, N,
                   N, A, T},
        BranchCase{"germ", "english", KX_TAGGER_BYTE, fillTag, KX_CALLBACKS_STEMTAG, T, T, T, N, N,
                   T}),
    [](const ::testing::TestParamInfo<BranchCase> &info) {
      std::string name = quv_test::case_name(info.param.language);
      return name.empty() ? std::string("empty") : name;
    });

TEST(LanguageBranchNull, NullNameIsTheOtherBranch) {
  EXPECT_EQ(kxBranchOf(nullptr).callbacks, KX_CALLBACKS_STEMTAG);
  EXPECT_EQ(kxMapperFor(nullptr), fillTag);
}

// The engine takes a language only where its tagger file is there (and,
// for a Unicode tagger, its entries); else the simple parser stays.
TEST(EngineServes, WhereTheTaggerFileIsThere) {
  const auto dir = quv_test::scratch_dir("kx_serves_");
  const std::string present = (dir / "en.utf8.std.htagger").string();
  std::ofstream(present) << "x";
  const std::string absent = (dir / "nl.utf8.std.htagger").string();
  const kxLanguageBranch &english = kxBranchOf("english");
  const kxLanguageBranch &korean = kxBranchOf("korean");
  EXPECT_TRUE(kxEngineServes(english, present.c_str(), false));
  EXPECT_FALSE(kxEngineServes(english, absent.c_str(), false));
  EXPECT_FALSE(kxEngineServes(english, dir.string().c_str(), false));  // a folder
  EXPECT_FALSE(kxEngineServes(english, "", false));
  EXPECT_FALSE(kxEngineServes(english, nullptr, false));
  EXPECT_FALSE(kxEngineServes(korean, present.c_str(), false));
  EXPECT_TRUE(kxEngineServes(korean, present.c_str(), true));
  std::filesystem::remove_all(dir);
}

}  // namespace
