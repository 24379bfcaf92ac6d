// Pattern data built from a configuration text matches as its sources say:
// the combined classifiers' and expressions' items name the patterns that
// the matcher reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/mul_dir_4.h"
#include "support/recording_hook.h"
#include "thesaurus/normalizer/normalizer.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "tx_working_dirs.h"

namespace {

class BuiltData : public tx_test::WorkingDirs {
 protected:
  std::string printed(tx_data *d, const char *text, int32_t longest) {
    tx_context *ctx = init_tx_context();
    set_longest_match_tx_context(ctx, longest);
    const std::string out = printed_with(d, text, ctx);
    rm_tx_context(ctx, 0);
    return out;
  }
  // The text matched under the context and printed.
  std::string printed_with(tx_data *d, const char *text, tx_context *ctx) {
    tx_engine *engine = init_tx_engine();
    tx_result *result = init_tx_result();
    match_analyze_tx(result, text, d, ctx, engine);
    const std::string path = (dir / "out.txt").string();
    FILE *f = std::fopen(path.c_str(), "w");
    display_tx_result(f, result, ctx, d);
    std::fclose(f);
    rm_tx_result(result, 0);
    rm_tx_engine(engine, 0);
    return tx_test::read_all(path);
  }
};

TEST_F(BuiltData, ClassifierAndExpressionPatternsMatch) {
  const std::string people = write("people.txt", "John,a person\nnew/york,a city\n");
  const std::string places = write("places.txt", "new/york,the city\n");
  const std::string years = write("years.txt", "__REGEX__\n(19|20)[0-9][0-9],year\n");
  const std::string config =
      write("c.txt", "NBP=3\nP_0=CL\nNAME=people/PERSON\nTT=" + people + "\nP_1=CL\nNAME=PLACE\nTT=" +
                         places + "\nP_2=REG\nNAME=dates/YEAR\nTT=" + years + "\n");
  testing::internal::CaptureStderr();
  tx_data *d = build_txdata(config.c_str());
  testing::internal::GetCapturedStderr();
  ASSERT_NE(d, nullptr);
  d->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  // Both items of the grouped "new/york" line are candidates; the longest
  // selection keeps the first of two equal spans.
  EXPECT_EQ(printed(d, "John came to new york in 1999", 0),
            "John came to new york in 1999\nRESULT: 4 matches.\n"
            "<PERSON>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a person}\n"
            "<PERSON>[3(13)-4(20)] /new york/ ANALYSIS={} INFO={a city}\n"
            "<PLACE>[3(13)-4(20)] /new york/ ANALYSIS={} INFO={the city}\n"
            "<YEAR>[6(25)-6(28)] /1999/ ANALYSIS={} INFO={year}\n");
  EXPECT_EQ(printed(d, "John came to new york in 1999", 1),
            "John came to new york in 1999\nRESULT: 3 matches.\n"
            "<PERSON>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a person}\n"
            "<PERSON>[3(13)-4(20)] /new york/ ANALYSIS={} INFO={a city}\n"
            "<YEAR>[6(25)-6(28)] /1999/ ANALYSIS={} INFO={year}\n");
  rm_tx_data(d, 0);
}

// A lexical syntax whose words are the separator then the word, as the
// lattice of untagged words has them: a grammar's "<new;>" reads "## new".
std::string word_syntax(const std::filesystem::path &at, bool compact = false) {
  AT_L44 *aut = init_at_l44(4);
  set_alph_o_at_l44(aut, init_default_alph_o(8));
  for (int i = 0; i < 3; ++i) add_state_at_l44(aut);
  add_tr_at_l44_ordered(aut, 0, aut->alph->inAddString(aut->alph, "##"), 1);
  add_tr_at_l44_ordered(aut, 1, aut->alph->inAddString(aut->alph, "WORD"), 2);
  aut->state[2].type = 5;
  FSOBJECT *lexicon = at_l44_to_fsobject(aut);
  if (compact) {
    FSOBJECT *read_only = mul_dir_4_to_fsobject(fso_to_mul_dir_4(lexicon, 0));
    rm_fsobject(lexicon);
    lexicon = read_only;
  }
  const std::string path = (at / "words.lex").string();
  EXPECT_TRUE(save_fso(path.c_str(), lexicon));
  rm_fsobject(lexicon);
  return path;
}

// Grammar patterns compile through the tagger's alphabet and the lexical
// syntax into their levels: the built data finds their word sequences, a
// later level reads an earlier pattern's label, and with analyses shown
// each match carries its parse.
TEST_F(BuiltData, GrammarPatternsCompileIntoTheirLevel) {
  const std::string tagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
  if (!std::filesystem::exists(tagger)) GTEST_SKIP() << tagger << " is not built";
  // A lexical syntax saved in a compact layout, whose labels cannot be
  // changed in place, serves as well as an editable one.
  for (const bool compact : {false, true}) {
  SCOPED_TRACE(compact ? "compact lexical syntax" : "editable lexical syntax");
  const std::string grammar = write("city.gram", "*C = <new;> <york;>\n*T = <to;> !CITY\n");
  const std::string config = write(
      "c.txt", "NBP=2\nNBL=2\nTAGGER=" + tagger + "\nLEXSYNTAX=" + word_syntax(sources, compact) +
                   "\nP_0=GR\nNAME=places/CITY\nROOT=*C\nTT=" + grammar +
                   "\nP_1=GR\nNAME=TRIP\nLEVEL=1\nROOT=*T\nTT=" + grammar + "\n");
  tx_data *d = build_txdata(config.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->compiled[0], 1);
  EXPECT_EQ(d->compiled[1], 1);
  ASSERT_EQ(d->nb_levels, 2u);
  EXPECT_NE(d->level_fso[0], nullptr);
  EXPECT_NE(d->level_fso[1], nullptr);
  tx_context *ctx = init_tx_context();
  ctx->tagging = 0;
  ctx->show_analysis = 1;
  ctx->longest_match = 0;
  set_encoding_tx_context(ctx, "utf-8");  // the tagger's
  // The second level reads the first one's match through its label.
  EXPECT_EQ(printed_with(d, "we went to new york", ctx),
            "we went to new york\nRESULT: 2 matches.\n"
            "<TRIP>[2(8)-4(18)] /to new york/ ANALYSIS={(*T to (*CITY new york *CITY) *T) } INFO={}\n"
            "<CITY>[3(11)-4(18)] /new york/ ANALYSIS={(*C new york *C) } INFO={}\n");
  rm_tx_context(ctx, 0);
  rm_tx_data(d, 0);
  }
}

// A normaliser rewriting "New York" to "new_york", saved to a file.
std::string city_normaliser(const std::filesystem::path &at) {
  ALPH_O *alph = init_default_alph_o(16);
  const uint32_t eps = alph->inAddString(alph, "<eps>");
  ALPH_O *one[1] = {alph};
  ALPH_O *two[2] = {alph, alph};
  FSOBJECT *pattern = init_fso_from_model(1, one, 1), *rewrite = init_fso_from_model(2, two, 1);
  rewrite->props(rewrite)->epsilon[1] = eps;
  const uint32_t new_label = alph->inAddString(alph, "New"), york = alph->inAddString(alph, "York");
  const uint32_t form = alph->inAddString(alph, "new_york");
  for (uint32_t s = 0; s < 3; ++s) {
    addState_fsobject(pattern);
    addState_fsobject(rewrite);
  }
  addTrans_fsobject(pattern, 0, &new_label, 1);
  addTrans_fsobject(pattern, 1, &york, 2);
  setStateType_fsobject(pattern, 2, 5);
  const uint32_t first[2] = {new_label, form}, second[2] = {york, eps};
  addTrans_fsobject(rewrite, 0, first, 1);
  addTrans_fsobject(rewrite, 1, second, 2);
  setStateType_fsobject(rewrite, 2, 5);
  normalizer *n = build_normalizer(
      pattern, rewrite, charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]")), 0);
  const std::string path = (at / "city.norm").string();
  EXPECT_EQ(save_normalizer(path.c_str(), n), 1);
  rm_normalizer(n, 0);
  rm_fsobject(pattern);
  rm_fsobject(rewrite);
  return path;
}

// A normaliser pattern's words ("#w" then each word, as the lattice's
// simple words have them) form its level; its match carries the normal
// form of the matched words as analysis.
TEST_F(BuiltData, NormaliserPatternsMatchWithTheirNormalForm) {
  const std::string tagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
  if (!std::filesystem::exists(tagger)) GTEST_SKIP() << tagger << " is not built";
  const std::string config = write(
      "c.txt", "NBP=1\nNBL=1\nTAGGER=" + tagger + "\nLEXSYNTAX=" + word_syntax(sources) +
                   "\nP_0=NORMALIZER\nNAME=places/NY\nNORMALIZER=" + city_normaliser(sources) + "\n");
  tx_data *d = build_txdata(config.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kinds[0], 4);
  ASSERT_NE(d->normalizers[0], nullptr);
  EXPECT_NE(d->level_fso[0], nullptr);
  tx_context *ctx = init_tx_context();
  ctx->tagging = 0;
  ctx->show_analysis = 1;
  set_encoding_tx_context(ctx, "utf-8");  // the tagger's
  EXPECT_EQ(printed_with(d, "we went to New York", ctx),
            "we went to New York\nRESULT: 1 matches.\n"
            "<NY>[3(11)-4(18)] /New York/ ANALYSIS={new_york} INFO={}\n");
  rm_tx_context(ctx, 0);
  rm_tx_data(d, 0);
}

// A normaliser line fails the build before any tagger, and with a file
// that holds no normaliser.
TEST_F(BuiltData, NormaliserLinesThatFailTheBuild) {
  const std::string tagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.hntagger";
  if (!std::filesystem::exists(tagger)) GTEST_SKIP() << tagger << " is not built";
  const std::string normaliser = city_normaliser(sources);
  const std::string not_one = write("plain.txt", "just text\n");
  struct Case {
    std::string config, message;
  } cases[] = {
      {"NBP=1\nP_0=NORMALIZER\nNORMALIZER=" + normaliser + "\nTAGGER=" + tagger + "\n",
       "Tagger not defined yet."},
      {"NBP=1\nTAGGER=" + tagger + "\nP_0=NORMALIZER\nNORMALIZER=" + not_one + "\n",
       "Unknown file type in " + not_one + ".\n"},
  };
  for (const Case &c : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(build_txdata(write("c.txt", c.config).c_str()), nullptr) << c.config;
    EXPECT_TRUE(hooks.saw(c.message)) << c.message;
  }
}

}  // namespace
