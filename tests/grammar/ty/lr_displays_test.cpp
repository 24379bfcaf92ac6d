// The builder's listings (exact text), the trace of a build and grammars
// read from rules files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lr_fixtures.h"
#include "support/recording_hook.h"

using lr_test::builder_of;
using lr_test::printed;

namespace {

const lr_test::grammar kSmall = {{"s", "A", "b"}, {"b", "B"}};

std::string stdout_of(void (*run)(void *), void *arg) {
  testing::internal::CaptureStdout();
  run(arg);
  return testing::internal::GetCapturedStdout();
}

std::string temp_file(const std::string &text) {
  char path[] = "/tmp/lr_rulesXXXXXX";
  int fd = mkstemp(path);
  FILE *f = fdopen(fd, "w");
  fputs(text.c_str(), f);
  fclose(f);
  return path;
}

}  // namespace

TEST(LrDisplays, GrammarListing) {
  ty_lri_builder *b = builder_of(kSmall);
  EXPECT_EQ(printed([&](FILE *f) { display_ty_lri_builder(f, b); }),
            "LRI BUILDER\n"
            "7 SYMBOLS (1:term,0:non term):(1) $$$(1) __ROOT(0) s(0) A(1) b(0) B(1) \n"
            "BUILDER: 3 \n"
            "[0] __ROOT ->s \n"
            "[1] s ->A b \n"
            "[2] b ->B \n");
  rm_ty_lri_builder(b, 0);
}

TEST(LrDisplays, StatesAndTransitions) {
  ty_lri_builder *b = builder_of(kSmall);
  ASSERT_EQ(lr_z_kernel_ty_lri(b), 1);
  ASSERT_EQ(b->nb_states, 5);
  auto state = [&](int32_t i) {
    return printed([&](FILE *f) { display_state_ty_lri_builder(f, b, i); });
  };
  auto moves = [&](int32_t i) {
    return printed([&](FILE *f) { display_state_transitions_ty_lri_builder(f, b, i); });
  };
  EXPECT_EQ(state(0), "\n\n[[STATE 0]] (2 rules)\n__ROOT ->  .  s  ;$$$\ns ->  .  A  b  ;$$$\n\n");
  EXPECT_EQ(moves(0), "state 0 transitions:\n1 gotos:s -> 1;\n1 shifts:A -> 2;\n");
  EXPECT_EQ(state(1), "\n\n[[STATE 1]] (1 rules)\n__ROOT ->  s  .  ;$$$\n\n");
  EXPECT_EQ(moves(1), "state 1 transitions:\n");
  EXPECT_EQ(state(2), "\n\n[[STATE 2]] (2 rules)\ns ->  A  .  b  ;$$$\nb ->  .  B  ;$$$\n\n");
  EXPECT_EQ(moves(2), "state 2 transitions:\n1 gotos:b -> 3;\n1 shifts:B -> 4;\n");
  EXPECT_EQ(moves(3), "state 3 transitions:\n1 reduce:$$$ reduce RULE 1;\n");
  EXPECT_EQ(moves(4), "state 4 transitions:\n1 reduce:$$$ reduce RULE 2;\n");
  EXPECT_EQ(get_at_dl_tab(b->accept_flags, 1), TY_ACCEPTING);
  rm_ty_lri_builder(b, 0);
}

TEST(LrDisplays, TraceListsEachStateThenItsTransitions) {
  ty_lri_builder *traced = builder_of(kSmall);
  set_trace_build_lri();
  std::string trace = stdout_of([](void *b) { lr_z_kernel_ty_lri(static_cast<ty_lri_builder *>(b)); },
                                traced);
  trace_build_lri = 0;
  std::string expected;
  for (int32_t i = 0; i < traced->nb_states; ++i) {
    expected += printed([&](FILE *f) { display_state_ty_lri_builder(f, traced, i); });
    expected += printed([&](FILE *f) { display_state_transitions_ty_lri_builder(f, traced, i); });
  }
  EXPECT_EQ(trace, expected);
  rm_ty_lri_builder(traced, 0);
}

TEST(LrRulesFile, ReadsRulesUpToALineWithoutColon) {
  std::string path = temp_file("s:A b\nb:B\n\nlater:X\n");
  std::string listing = stdout_of(
      [](void *p) {
        ty_lri *t = build_basic_ty_lri(static_cast<std::string *>(p)->c_str());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->nb_rules, 3);
        EXPECT_EQ(t->rule_lengths[1], 2);
        EXPECT_EQ(t->rule_lengths[2], 1);
        rm_ty_lri(t, 0);
      },
      &path);
  EXPECT_EQ(listing,
            "LRI BUILDER\n"
            "7 SYMBOLS (1:term,0:non term):(1) $$$(1) __ROOT(0) s(0) A(1) b(0) B(1) \n"
            "BUILDER: 3 \n[0] __ROOT ->s \n[1] s ->A b \n[2] b ->B \n");
  remove(path.c_str());
}

TEST(LrRulesFile, BlanksAndMissingFiles) {
  struct row {
    const char *text;
    int32_t length;
  };
  // Two blanks make an empty name; one trailing blank is dropped.
  for (row r : {row{"s:A  B\n", 3}, row{"s:A \n", 1}, row{"s:A B\r\n", 2}}) {
    std::string path = temp_file(r.text);
    ty_lri_builder *b = init_ty_lri_builder();
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_basic_rules_ty_lri_builder(b, path.c_str()), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get_at_dl_tab(b->rule_lengths, 1), r.length) << r.text;
    rm_ty_lri_builder(b, 0);
    remove(path.c_str());
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(build_basic_ty_lri("/nonexistent/rules.txt"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LRI BUILDER\n3 SYMBOLS (1:term,0:non term):(1) $$$(1) __ROOT(0) \nBUILDER: 0 \n");
}

TEST(LrRulesFile, ALineWithNothingAfterTheColonIsRefused) {
  RecordingHooks hooks;
  std::string path = temp_file("s:A n\nn:\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(build_basic_ty_lri(path.c_str()), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(hooks.saw("Grammar rule 2 (n) has no right-hand symbol; no tables built.\n"));
  remove(path.c_str());
}
