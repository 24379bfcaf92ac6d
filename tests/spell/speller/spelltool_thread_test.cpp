// spelltool cspeller, thread, check, correct, letters and image, run as
// the installed program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/cspeller/cspeller.h"
#include "spell/speller/image_fixtures.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/word_check.h"
#include "spell/speller/spelltool_run.h"
#include "support/scratch_dir.h"
#include "tokenize/tokenizer_o.h"

namespace {

using spell_test::run_result;

run_result run(const std::string &args) { return spell_test::run_spelltool(args); }

class SpelltoolThread : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("quv_spelltool_thread_");
    words = write("words", "house\nmouse\nParis\nhello\nabcd\nefgh\n");
    const std::string phase = write("edits.phase",
                                    "1.0\t0\tdo_identity\n1.0\t0\tdo_replacement\n"
                                    "1.0\t0\treplace_cost\n1.5\t0\tthreshold\n");
    ASSERT_EQ(run("build " + words + " " + phase + " " + path("s")).status, 0);
    ASSERT_EQ(run("cspeller " + words + " " + path("c")).status, 0);
    ASSERT_EQ(run("thread " + path("s") + " " + path("c") + " " + path("t")).status, 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string &name, const std::string &text) {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::filesystem::path dir;
  std::string words;
};

TEST_F(SpelltoolThread, TheCompoundSpellerRestoresAMissingLetterAndSplits) {
  cspeller *csp = load_cspeller(path("c").c_str());
  ASSERT_NE(csp, nullptr);
  EXPECT_NE(csp->split_dictionary, nullptr);
  struct fix_case {
    const char *word, *fixed;
  };
  for (const fix_case &c : {fix_case{"helo", "hello"}, fix_case{"hell", "hello"},
                            fix_case{"ouse", "house"}, fix_case{"abcdefgh", "abcd efgh"},
                            fix_case{"paris", "Paris"}}) {
    d_string *out = init_d_string(8);
    dl_tab *offsets = init_dl_tab(2);
    std::string w = c.word;
    ASSERT_EQ(suggest_correction_cspeller(out, offsets, 0, w.data(), csp, nullptr), 1) << c.word;
    EXPECT_STREQ(out->buffer, c.fixed);
    free_dl_tab(offsets);
    free_d_string(out);
  }
  rm_cspeller(csp, 0);
}

TEST_F(SpelltoolThread, CheckAndCorrectReadTheThreadSpeller) {
  std::ofstream(path("text"), std::ios::binary) << "house mose\nParis\n";
  run_result r = run("check " + path("t") + " < " + path("text"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "mose\nok\n");
  r = run("correct " + path("t") + " < " + path("text"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("6\t9\tmose\t", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("mouse"), std::string::npos) << r.out;
}

TEST_F(SpelltoolThread, BadFilesAndUsageFail) {
  EXPECT_EQ(run("thread " + words + " " + path("x")).status, 1);
  EXPECT_EQ(run("check " + words).status, 1);
  EXPECT_EQ(run("correct " + path("c")).status, 1) << "a compound speller alone cannot correct";
  EXPECT_EQ(run("cspeller " + path("none") + " " + path("x")).status, 1);
  EXPECT_EQ(run("cspeller " + words).status, 2);
  EXPECT_EQ(run("check").status, 2);
}

TEST_F(SpelltoolThread, LettersWritesATokenizerFile) {
  ASSERT_EQ(run("letters " + path("l.tkz")).status, 0);
  tokenizer_o *tk = load_tokenizer_o(path("l.tkz").c_str());
  ASSERT_NE(tk, nullptr);
  tk->rm(tk, 0);
}

bool correct_in(thread_speller *ts, const char *w) {
  std::string word = w;
  thread_speller_engine *engine = init_thread_speller_engine();
  const bool ok = is_word_correct_thread_speller(word.data(), ts, engine) != 0;
  rm_thread_speller_engine(engine, 0);
  return ok;
}

TEST_F(SpelltoolThread, ImageOfThreadSpellerAndSpellerMaps) {
  run_result r = run("image thread_speller " + path("t") + " " + path("t.ss"));
  ASSERT_EQ(r.status, 0) << r.out;
  const auto size = std::filesystem::file_size(path("t.ss"));
  EXPECT_EQ(r.out, path("t.ss") + ": " + std::to_string(size) + " bytes\n");
  thread_speller *ts = load_thread_speller(path("t.ss").c_str(), 0);
  ASSERT_NE(ts, nullptr);
  EXPECT_TRUE(correct_in(ts, "mouse"));
  EXPECT_FALSE(correct_in(ts, "mose"));
  EXPECT_NE(ts->cspeller, nullptr);
  free_mmap_thread_speller(ts);
  r = run("image speller " + path("s") + " " + path("s.ss"));
  ASSERT_EQ(r.status, 0) << r.out;
  speller *sp = get_mmap_speller(path("s.ss").c_str());
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->context->nb_phases, 1u);
  free_mmap_speller(sp);
}

TEST_F(SpelltoolThread, ImageRefusalsAndUsage) {
  // A speller over the editable layout has no image: nothing is left.
  speller *sp = spell_test::word_speller({"house"});
  ASSERT_EQ(save_speller(path("editable").c_str(), sp), 1);
  rm_speller(sp, 0);
  run_result r = run("image speller " + path("editable") + " " + path("e.ss"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("main automaton has no memory image"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(path("e.ss")));
  EXPECT_EQ(run("image speller " + path("t") + " " + path("x.ss")).status, 1);
  EXPECT_EQ(run("image thread_speller " + path("none") + " " + path("x.ss")).status, 1);
  EXPECT_EQ(run("image query " + path("t") + " " + path("x.ss")).status, 2);
  EXPECT_EQ(run("image speller " + path("s")).status, 2);
  EXPECT_FALSE(std::filesystem::exists(path("x.ss")));
}

}  // namespace
