// spelltool multi, run as the installed program: the speller file from a
// configuration, the language and corrections of input lines, the errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "multi_speller_fixtures.h"
#include "spell/speller/multi_speller.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"
#include "spelltool_run.h"
#include "support/scratch_dir.h"

namespace {

using namespace multi_test;

using spell_test::run_result;

run_result run(const std::string &args, const std::string &input = "") {
  return spell_test::run_spelltool(args, input);
}

class SpelltoolMulti : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(speller_files::get().built);
    dir = quv_test::scratch_dir("spelltool_multi_", true);
    write_config_parts(dir);
    config = write_file(dir, "spell.multi",
                        "LANGUAGEID:languages.lid\nTOKENIZER:words.tkz\n"
                        "english:en.speller\ngerman:de.speller\n");
    out = (dir / "spell.ms").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string config, out;
};

TEST_F(SpelltoolMulti, BuildsTheSpellerFile) {
  const run_result r = run("multi " + config + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  multi_speller *ms = load_multi_speller(out.c_str(), 1);
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(ms->nb_languages, 2u);
  EXPECT_EQ(ms->lang_ids[1], kGerman);
  EXPECT_NE(ms->tokenizer, nullptr);
  rm_multi_speller(ms, 1);
}

// The file and its configuration answer alike.
TEST_F(SpelltoolMulti, EachLineGetsItsLanguage) {
  ASSERT_EQ(run("multi " + config + " " + out).status, 0);
  const std::string lines = "das haus und\\nthe house\\nq z\\n";
  for (const std::string &speller : {out, config}) {
    const run_result r = run("multi --correct " + speller, lines);
    ASSERT_EQ(r.status, 0) << r.out;
    // A line of no known word (too short to check): the first candidate
    // ties at 0.
    EXPECT_EQ(r.out, "de\nen\nen\n") << speller;
  }
  const run_result corrected = run("multi --correct " + out, "und hauss\\n");
  EXPECT_EQ(corrected.out.rfind("de\thauss -> haus", 0), 0u) << corrected.out;
  const run_result only_german = run("multi --correct " + out + " german", "the house\\n");
  EXPECT_EQ(only_german.out, "xx\n");
}

struct Refusal {
  const char *name;
  const char *args;  // %c the configuration, %o the output, %d the folder
  int status;
  const char *says;
};

const Refusal kRefusals[] = {
    {"NoArguments", "multi", 2, "usage: spelltool multi"},
    {"OneArgument", "multi %c", 2, "usage: spelltool multi"},
    {"MissingConfiguration", "multi %d/none.multi %o", 1, "Cannot open"},
    {"UnwritableOutput", "multi %c %d/no/such/dir/x.ms", 1, "x.ms: cannot open file for writing (No such file or directory)"},
    {"UnknownLanguage", "multi --correct %c klingon", 1, "ERROR: unknown language"},
    {"CorrectWithoutSpeller", "multi --correct", 2, "usage: spelltool multi"},
};

class SpelltoolMultiRefusal : public SpelltoolMulti,
                              public ::testing::WithParamInterface<Refusal> {};

TEST_P(SpelltoolMultiRefusal, StatusAndMessage) {
  std::string args = GetParam().args;
  for (const auto &[mark, value] : {std::pair<std::string, std::string>{"%c", config},
                                    {"%o", out},
                                    {"%d", dir.string()}}) {
    for (size_t at = args.find(mark); at != std::string::npos; at = args.find(mark))
      args.replace(at, 2, value);
  }
  const run_result r = run(args);
  EXPECT_EQ(r.status, GetParam().status) << r.out;
  EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpelltoolMultiRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
