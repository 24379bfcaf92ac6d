// Roots, information parts, generation and the lookup context.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morphology/mdic_fixture.h"
#include "support/scratch_dir.h"

using mdic_test::make_mdic;

namespace {

class Roots : public ::testing::Test {
 protected:
  // "xa": roots A, A, B with information V, N, V; "walked": V+Past and V.
  void SetUp() override {
    md_ = make_mdic({{"xa", 1}, {"walked", 2}}, {"2A:V,2A:N,2B:V", "2:V+Past,:V"});
    out_ = init_d_string(4);
    scratch_ = init_d_string(4);
  }
  void TearDown() override {
    free_d_string(out_);
    free_d_string(scratch_);
    rm_mdic(md_, 0);
  }
  std::string out() const { return std::string(out_->buffer, out_->length); }
  mdic *md_;
  d_string *out_;
  d_string *scratch_;
};

TEST_F(Roots, DistinctRootsEachFollowedByTheSeparator) {
  EXPECT_EQ(get_can_mdic(out_, "xa", md_, ';', scratch_), 2);
  EXPECT_EQ(out(), "A;B;");
}

TEST_F(Roots, DistinctInformationPartsCountEveryAnalysis) {
  EXPECT_EQ(get_pps_mdic(out_, "xa", md_, ';', scratch_), 3);
  EXPECT_EQ(out(), "V;N;");
}

TEST_F(Roots, AbsentWordsLeaveTheOutputAlone) {
  strcpy_d_string(out_, "kept");
  EXPECT_EQ(get_can_mdic(out_, "nothing", md_, ';', scratch_), 0);
  EXPECT_EQ(get_pps_mdic(out_, "nothing", md_, ';', scratch_), 0);
  EXPECT_EQ(get_single_root_mdic(out_, "nothing", md_), 0);
  EXPECT_EQ(out(), "kept");
}

TEST_F(Roots, SingleRootIsTheFirstAnalysisRoot) {
  EXPECT_EQ(get_single_root_mdic(out_, "walked", md_), 2);
  EXPECT_EQ(out(), "walk");
}

struct GenerateCase {
  const char *name;
  const char *ask;
  const char *roots;
  int count;
};

class Generation : public Roots, public ::testing::WithParamInterface<GenerateCase> {};

TEST_P(Generation, TheInformationMustMatchWhole) {
  const auto &c = GetParam();
  EXPECT_EQ(generate_with_pps_mdic(out_, c.ask, md_, nullptr), c.count);
  EXPECT_EQ(out(), c.roots);
}

INSTANTIATE_TEST_SUITE_P(
    Asks, Generation,
    ::testing::Values(GenerateCase{"WholeInformation", "walked:V", "walked", 1},
                      GenerateCase{"LongerInformation", "walked:V+Past", "walk", 1},
                      GenerateCase{"TwoRoots", "xa:V", "A,B", 2},
                      GenerateCase{"NoColon", "walked", "", 0},
                      GenerateCase{"UnknownInformation", "walked:N", "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Roots, MorphoGenerationSeparatesByZeroBytes) {
  EXPECT_EQ(morpho_generate_mdic(out_, "xa:V", md_, nullptr), 2);
  EXPECT_EQ(out(), std::string("A\0B", 3));
}

TEST_F(Roots, MembershipIsTheWordAutomatonOnly) {
  EXPECT_EQ(isin_mdic("walked", md_), 1);
  EXPECT_EQ(isin_mdic("walk", md_), 0);
}

TEST(Context, TheKeyDecidesCompoundExpansion) {
  auto dir = quv_test::scratch_dir("mdic_ctx_");
  const auto with = dir / "with.txt", without = dir / "without.txt";
  FILE *f = std::fopen(with.c_str(), "w");
  std::fputs("OTHER\nEXPAND_GCOMPOUNDS=1\n", f);
  std::fclose(f);
  f = std::fopen(without.c_str(), "w");
  std::fputs("OTHER\n  EXPAND_GCOMPOUNDS\n", f);
  std::fclose(f);
  struct {
    const char *path;
    int32_t expand;
  } cases[] = {{nullptr, 1}, {with.c_str(), 1}, {without.c_str(), 0}};
  for (const auto &c : cases) {
    mdic_context *ctx = load_config_mdic_context(c.path);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->expand_gcompounds, c.expand) << (c.path ? c.path : "none");
    rm_mdic_context(ctx, 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
