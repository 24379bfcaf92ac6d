// spelltool ranked, run as the installed program: a ranked speller written
// from a configuration line, lines corrected with it, a classifier built
// from a text, and the failures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "rspeller_fixtures.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/spelltool_run.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"

namespace {

using spell_test::run_result;

run_result run(const std::string &args) { return spell_test::run_spelltool(args); }

class SpelltoolRanked : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("quv_spelltool_ranked_");
    thread_speller *ts = init_thread_speller(
        rspell_test::edit_speller({"cat", "cot", "dog", "piece", "cake", "the", "and", "of"}), nullptr);
    ASSERT_EQ(save_thread_speller(path("words.tsp").c_str(), ts), 1);
    rm_thread_speller(ts, 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string &name, const std::string &text) {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};

TEST_F(SpelltoolRanked, WritesFromALineAndCorrectsByFrequency) {
  write("freq.txt", "cot,50\ncat,2\n");
  ASSERT_EQ(run("ranked --classifier " + path("freq.txt") + " " + path("freq.cl")).status, 0);
  write("ranked.cfg", "en: words.tsp, SIMPLE_FREQ=freq.cl\n");
  const run_result w = run("ranked --write " + path("ranked.cfg") + " " + path("small.rs"));
  ASSERT_EQ(w.status, 0) << w.out;
  write("lines", "the cxt and the dog\npiece of cake\n");
  // "cot" is more frequent than "cat" at the same cost.
  run_result r = run("ranked " + path("small.rs") + " < " + path("lines"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("the cot and the dog\n"), std::string::npos) << r.out;
  r = run("ranked --list " + path("small.rs") + " < " + path("lines"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("cxt\tcot\tcat"), 0u) << r.out;
  // The configuration file serves as well as the ranked speller file.
  r = run("ranked " + path("ranked.cfg") + " < " + path("lines"));
  EXPECT_NE(r.out.find("the cot and the dog\n"), std::string::npos) << r.out;
}

TEST_F(SpelltoolRanked, FailuresAndUsage) {
  EXPECT_EQ(run("ranked").status, 2);
  EXPECT_EQ(run("ranked --bogus x").status, 2);
  const run_result missing = run("ranked " + path("none.rs") + " < /dev/null");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("ERROR: " + path("none.rs") + ": cannot open file"), std::string::npos)
      << missing.out;
  write("bad.cfg", "en: words.tsp, VARIATIONS=none.cl\n");
  EXPECT_EQ(run("ranked --write " + path("bad.cfg") + " " + path("out.rs")).status, 1);
  EXPECT_FALSE(std::filesystem::exists(path("out.rs")));
  EXPECT_EQ(run("ranked --classifier " + path("none.txt") + " " + path("x.cl")).status, 1);
}

}  // namespace
