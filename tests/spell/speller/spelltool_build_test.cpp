// spelltool build and suggest, run as the installed program: the speller
// file's parts, the layouts chosen, the code table, and the errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "encodings/unicode/accent_table.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_dir_13.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/spelltool_run.h"
#include "support/scratch_dir.h"

namespace {

using spell_test::run_result;

run_result run(const std::string &args) { return spell_test::run_spelltool(args); }

class SpelltoolBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("quv_spelltool_");
    phase = write("edits.phase",
                  "1.0\t0\tdo_identity\n1.0\t0\tdo_replacement\n1.0\t0\treplace_cost\n"
                  "1.0\t0\tdo_transposition\n0.6\t0\ttranspose_cost\n1.5\t0\tthreshold\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string &name, const std::string &text) {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::filesystem::path dir;
  std::string phase;
};

TEST_F(SpelltoolBuild, WordsBecomeASpellerThatSuggests) {
  const std::string words = write("words", "house\nmouse\n\nhouse\nword\ncaf\xE9\n");
  ASSERT_EQ(run("build " + words + " " + phase + " " + path("s")).status, 0);
  speller *sp = load_speller(path("s").c_str());
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->core->main_fso->type, FSO_TYPE_TR_LT113);
  ASSERT_NE(sp->core->first_index, nullptr);
  EXPECT_NE(sp->core->first_index['h'], 0u);
  ASSERT_NE(sp->core->fcheck, nullptr);
  EXPECT_NE(isin_at_dir_13("caf\xE9", sp->core->fcheck), 100000000u);
  EXPECT_EQ(isin_at_dir_13("cafe", sp->core->fcheck), 100000000u);
  EXPECT_EQ(sp->core->checking_complete, 1u);
  ASSERT_NE(sp->alphabet, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(sp->alphabet->upper_keep_accents[0xE9]), 0xC9);
  EXPECT_EQ(sp->context->nb_phases, 1u);
  rm_speller(sp, 0);
  std::ofstream(path("typos"), std::ios::binary) << "wrod\nHOUSE\n";
  const run_result r = run("suggest " + path("s") + " < " + path("typos"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("wrod\tword 0.6000", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("HOUSE\tHOUSE 0.0001"), std::string::npos) << r.out;
}

// TR_LT113 cannot carry bytes 254 and 255 as word bytes: such a word list
// is stored in TR_LT114.
TEST_F(SpelltoolBuild, BytesTheCompactLayoutRefusesTakeTheOther) {
  const std::string words = write("words", "\xFEtre\nabc\nna\xFF\n");
  const run_result r = run("build " + words + " " + phase + " " + path("s"));
  ASSERT_EQ(r.status, 0) << r.out;
  speller *sp = load_speller(path("s").c_str());
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->core->main_fso->type, FSO_TYPE_TR_LT114);
  rm_speller(sp, 0);
  std::ofstream(path("typos"), std::ios::binary) << "abd\nna\xFE\n";
  const run_result suggested = run("suggest " + path("s") + " < " + path("typos"));
  EXPECT_EQ(suggested.out, "abd\tabc 1.0000\nna\xFE\tna\xFF 1.0000\n");
}

TEST_F(SpelltoolBuild, ACodeTableGivesTheWordsTheirCodes) {
  const std::string words = write("words", "cat\nkit\n");
  const std::string codes = write("codes", "cat kat\nkit kit\ncell sell\n");
  ASSERT_EQ(run("build --codes " + codes + " " + words + " " + phase + " " + path("s")).status, 0);
  speller *sp = load_speller(path("s").c_str());
  ASSERT_NE(sp, nullptr);
  FSOBJECT *fso = sp->core->main_fso;
  // The first transitions carry (c, k) and (k, k).
  void *cursor = fso->getTransX(fso);
  std::string pairs;
  for (void *t = fso->firstTransX(fso, cursor, 0); t != nullptr; t = fso->nextTransX(fso, cursor)) {
    pairs += static_cast<char>(fso->labelX(fso, cursor, 0));
    pairs += static_cast<char>(fso->labelX(fso, cursor, 1));
  }
  fso->freeTransX(fso, cursor);
  EXPECT_EQ(pairs, "ckkk");
  EXPECT_EQ(fso->props(fso)->epsilon[1], static_cast<uint32_t>('-'));
  rm_speller(sp, 0);
}

TEST_F(SpelltoolBuild, ErrorsAndUsage) {
  EXPECT_EQ(run("build").status, 2);
  EXPECT_EQ(run("build " + path("words")).status, 2);
  const run_result missing = run("build " + path("none") + " " + phase + " " + path("s"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("ERROR: cannot open " + path("none")), std::string::npos);
  const std::string empty = write("empty", "\n\n");
  EXPECT_EQ(run("build " + empty + " " + phase + " " + path("s")).status, 1);
  EXPECT_FALSE(std::filesystem::exists(path("s")));
  EXPECT_EQ(run("suggest").status, 2);
  EXPECT_EQ(run("suggest " + path("none") + " < /dev/null").status, 1);
}

}  // namespace
