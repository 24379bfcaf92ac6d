// Building a categorizer from its weight file: what it reads, the lists it
// leaves behind, and the messages of a build that fails.
#include "wcat_fixture.h"

#include "foundation/float_matrix.h"
#include "foundation/static_hash.h"

namespace {

TEST_F(WcatTest, WeightLinesFillTheIndexesThresholdsAndWeights) {
  wcat *w = build(
      "__threshold,Pets:1.5\nCat,name:0.25\ndog,name:2\n\n"
      "__THRESHOLD,Farm:3\ncat,x:0.5\nCow_C,y:1\nbare\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nb_cats, 2u);
  EXPECT_EQ(get_info_static_hash_string("Pets", w->category_index), 0u);
  EXPECT_EQ(get_info_static_hash_string("Farm", w->category_index), 1u);
  EXPECT_EQ(w->thresholds[0], 1.5f);
  EXPECT_EQ(w->thresholds[1], 3.0f);
  // Case-insensitive terms are stored lowered, "_C" terms as written;
  // a line without comma or colon weighs 0.
  EXPECT_EQ(w->nb_terms, 4u);
  const uint32_t cat = get_info_static_hash_string("cat", w->term_index);
  const uint32_t cow = get_info_static_hash_string("Cow", w->term_index);
  ASSERT_NE(cat, 100000000u);
  ASSERT_NE(cow, 100000000u);
  EXPECT_EQ(get_at_df2_tab(w->term_weights, cat, 0), 0.25f);
  EXPECT_EQ(get_at_df2_tab(w->term_weights, cat, 1), 0.5f);
  EXPECT_EQ(get_at_df2_tab(w->term_weights, cow, 1), 1.0f);
  EXPECT_EQ(get_at_df2_tab(w->term_weights, cow, 0), 0.0f);
  EXPECT_NE(w->cs_patterns, nullptr);
  EXPECT_EQ(w->category_ids, nullptr);
}

TEST_F(WcatTest, TheListsAndTheirWorkFilesAreRemoved) {
  ASSERT_NE(build("__threshold,A:1\na,x:1\nB_C,x:1\n"), nullptr);
  for (const char *suffix : {".fpat", ".fpat.cs", ".fpat.m1.tmp", ".fpat.m2.tmp", ".fpat.m3.tmp",
                             ".fpat.cs.m1.tmp", ".fpat.cs.m3.tmp"})
    EXPECT_FALSE(fs::exists(path(std::string("weights") + suffix))) << suffix;
}

TEST_F(WcatTest, WithoutCaseSensitiveLinesThereIsNoCaseSensitiveSet) {
  wcat *w = build("__threshold,A:1\na,x:1\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->cs_patterns, nullptr);
}

struct BuildFailure {
  const char *name;
  bool weights, tokenizer, semantic;
  std::string tokenizer_bytes;  // empty: the word tokenizer
  std::string message;          // %W weight path, %T tokenizer path
};

class BuildFailures : public WcatTest, public testing::WithParamInterface<BuildFailure> {};

TEST_P(BuildFailures, GiveNoneWithTheirMessage) {
  const BuildFailure &c = GetParam();
  const std::string weights = file("w", "__threshold,A:1\na,x:1\n");
  std::string tk = tokenizer;
  if (!c.tokenizer_bytes.empty()) tk = file("bad.tkz", c.tokenizer_bytes);
  if (c.tokenizer_bytes == "missing") tk = path("none.tkz");
  std::string expected = c.message;
  for (auto [mark, value] : {std::pair{"%W", weights}, std::pair{"%T", tk}}) {
    const size_t at = expected.find(mark);
    if (at != std::string::npos) expected.replace(at, 2, value);
  }
  testing::internal::CaptureStderr();
  wcat *w = build_from_file_wcat(c.weights ? weights.c_str() : nullptr,
                                 c.tokenizer ? tk.c_str() : nullptr,
                                 c.semantic ? semantic.c_str() : nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  EXPECT_EQ(w, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Wcat, BuildFailures,
    testing::Values(
        BuildFailure{"no_weight_file", false, true, true, "", "No weight file specified.\n"},
        BuildFailure{"no_tokenizer_file", true, false, true, "", "No tokenizer file specified.\n"},
        BuildFailure{"no_case_semantic", true, true, false, "", "No case semantic file specified.\n"},
        BuildFailure{"tokenizer_missing", true, true, true, "missing", "Unable to open %T.\n"},
        BuildFailure{"tokenizer_of_another_type", true, true, true,
                     std::string("\x01\0\0\0\x05\0\0\0", 8), "Unknown file type in %T.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WcatTest, AMissingWeightFileIsReportedAndAnEmptyOneIsNot) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_from_file_wcat(path("absent").c_str(), tokenizer.c_str(), semantic.c_str()),
            nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file " + path("absent") + "\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(build(""), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(WcatTest, AListThatCannotBeCreatedIsReported) {
  fs::create_directory(path("weights.fpat"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(build("__threshold,A:1\na,x:1\n"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Could not create file " + path("weights.fpat") + "\n");
}

}  // namespace
