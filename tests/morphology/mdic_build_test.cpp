// Builders: codes derived from word/root pairs, the code-table compilers,
// accents removed and restored, and a dictionary put together from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morphology/mdic_fixture.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

using mdic_test::stream_text;
using mdic_test::text_stream;

namespace {

std::string fact(const std::string &input) {
  FILE *in = text_stream(input);
  FILE *out = std::tmpfile();
  fact_pref_suf_morph(out, in);
  std::string s = stream_text(out);
  std::fclose(in);
  std::fclose(out);
  return s;
}

struct FactCase {
  const char *name;
  const char *line;
  const char *coded;
};

class CodeDerivation : public ::testing::TestWithParam<FactCase> {};

TEST_P(CodeDerivation, GivesTheCodeLine) { EXPECT_EQ(fact(GetParam().line), GetParam().coded); }

INSTANTIATE_TEST_SUITE_P(
    Pairs, CodeDerivation,
    ::testing::Values(FactCase{"SuffixRemoved", "walked,walk:V\n", "walked,|2:V\n"},
                      FactCase{"NothingShared", "went,go:V\n", "went,|4go:V\n"},
                      FactCase{"PrefixRemoved", "unhappy,happy:A\n", "unhappy,2|:A\n"},
                      FactCase{"SameWord", "walk,walk:N\n", "walk,|:N\n"},
                      FactCase{"RootLongerAtTheFront", "nap,unnap:X\n", "nap,un|:X\n"},
                      FactCase{"AccentsKept", "ete,ete!\xe9:N\n", "ete,|!\xe9:N\n"},
                      FactCase{"FirstLongestMatch", "abab,ab:X\n", "abab,|2:X\n"},
                      FactCase{"EmptyWord", ",go:V\n", ",|0go:V\n"},
                      FactCase{"NoComma", "walked walk:V\n", ""},
                      FactCase{"NoInformation", "walked,walk\n", ""},
                      FactCase{"CarriageReturn", "walked,walk:V\r\n", "walked,|2:V\n"}),
    [](const auto &info) { return std::string(info.param.name); });

morpho_dic *compile_text(const std::string &text, int mode, bool prefixes = false,
                         bool accents = false) {
  FILE *f = text_stream(text);
  morpho_dic *t = mode == 0 ? compile_cod(f) : compile_cod_pref_accent(f, prefixes, accents);
  std::fclose(f);
  return t;
}

std::string code_text(const morpho_dic *t, uint32_t code) {
  return t->code_text + t->code_offsets[code];
}

TEST(CompileCod, ArraysGrowPastTheSizeOfLineTwo) {
  // Line 2 announces 1 byte; the lines hold far more: nothing is overrun.
  const std::string item(500, 'x');
  morpho_dic *t = compile_text("2\n1\n3" + item + ":N,:V\n" + item + ":A\n", 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->nb_codes, 2u);
  EXPECT_EQ(code_text(t, 0), item + ":N,:V");
  EXPECT_EQ(code_text(t, 1), item + ":A");
  EXPECT_EQ(t->suffix_counts[t->item_offsets[0]], 3);
  EXPECT_EQ(t->suffix_counts[t->item_offsets[0] + 1], 0);
  EXPECT_EQ(items_of_code_morpho_dic(t, 0), 2u);
  EXPECT_EQ(check_morpho_dic(t), 1);
  rm_morpho_dic(t, 0);
}

TEST(CompileCod, FewerLinesThanAnnouncedWarnAndKeepWhatWasRead) {
  RecordingHooks hooks;
  morpho_dic *t = compile_text("3\n10\n:N\n2:V\n", 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nb_codes, 2u);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, 1);
  EXPECT_EQ(hooks.reports()[0].text,
            "The input file has fewer lines than is specified in its header\n");
  rm_morpho_dic(t, 0);
}

TEST(CompileCod, AHeaderThatIsNoNumberIsRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(compile_text("three\n10\n:N\n", 0), nullptr);
  EXPECT_EQ(hooks.count(), 1u);
}

TEST(CompilePrefAccent, PrefixesSuffixesAndAccentsGoToTheirArrays) {
  morpho_dic *t = compile_text("1\n4\n2un|3ab!1\xe9:N,|:V\n", 1, true, true);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->has_prefixes, 1);
  EXPECT_EQ(t->has_accents, 1);
  EXPECT_EQ(code_text(t, 0), "ab:N,:V");
  EXPECT_EQ(std::string(t->prefix_text + t->prefix_offsets[0]), "un,");
  EXPECT_EQ(std::string(t->accent_text + t->accent_offsets[0]), "1\xe9,");  // second item: empty
  EXPECT_EQ(t->prefix_counts[t->prefix_count_offsets[0]], 2);
  EXPECT_EQ(t->suffix_counts[t->item_offsets[0]], 3);
  EXPECT_EQ(check_morpho_dic(t), 1);
  rm_morpho_dic(t, 0);
}

TEST(CompilePrefAccent, ASecondItemWithoutBarTakesTheRestAsPrefix) {
  morpho_dic *t = compile_text("1\n4\n|:N,zz:V\n", 1, true, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->prefix_text + t->prefix_offsets[0]), ",zz:V");
  rm_morpho_dic(t, 0);
}

TEST(CompilePrefAccent, WithoutTheAccentFlagABangIsText) {
  morpho_dic *t = compile_text("1\n4\n2!x:N\n", 1, false, false);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(code_text(t, 0), "!x:N");
  EXPECT_EQ(t->has_accents, 0);
  rm_morpho_dic(t, 0);
}

unsigned char *french_base() {
  auto *base = static_cast<unsigned char *>(kx_alloc0(256));
  base[0xE9] = 'e';
  base[0xE8] = 'e';
  base[0xE0] = 'a';
  return base;
}

struct AccentCase {
  const char *name;
  const char *word;
  const char *plain;
  const char *instructions;
};

class Accents : public ::testing::TestWithParam<AccentCase> {};

TEST_P(Accents, RemovedThenRestored) {
  const auto &c = GetParam();
  unsigned char *base = french_base();
  char plain[64], ins[64];
  de_accent_morph(plain, ins, c.word, base);
  EXPECT_STREQ(plain, c.plain);
  EXPECT_STREQ(ins, c.instructions);
  accent_word_morph(plain, ins, base);
  EXPECT_STREQ(plain, c.word);
  kx_free(base);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Accents,
    ::testing::Values(AccentCase{"None", "table", "table", ""},
                      AccentCase{"First", "\xe9t\xe9", "ete", "\xe9\xe9"},
                      AccentCase{"AfterPlainLetters", "eleve\xe9", "elevee", "3\xe9"},
                      AccentCase{"Mixed", "\xe9l\xe8ve", "eleve", "\xe9\xe8"},
                      AccentCase{"OtherBase", "d\xe9j\xe0", "deja", "\xe9\xe0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Accents, UnaccentedEntriesAreAddedForAccentedWordsOnly) {
  auto dir = quv_test::scratch_dir("mdic_acc_");
  const auto table = dir / "accents.txt";
  FILE *f = std::fopen(table.c_str(), "w");
  std::fputs("\xe9" "e\n\xe8" "e\nx\n", f);
  std::fclose(f);
  FILE *in = text_stream("\xe9t\xe9,\xe9t\xe9:N\nt\xe9s,te:X\ntable,table:N\nbad line\n");
  FILE *out = std::tmpfile();
  add_without_accents_morph(out, in, table.c_str());
  EXPECT_EQ(stream_text(out), "ete,ete!\xe9\xe9:N\ntes,te:X\n");
  std::fclose(in);
  std::fclose(out);
  RecordingHooks hooks;
  EXPECT_EQ(load_conf_remove_accent_tab((dir / "none").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw((dir / "none").string() + ": cannot open file\n"));
  std::filesystem::remove_all(dir);
}

}  // namespace
