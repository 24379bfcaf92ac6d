// The normaliser: normal forms of stretches of text (first path, dropped
// words, year marks), the display of retained matches, the file round
// trip and the loader's failures, which leave the process running.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "morphology/wtagger_engine.h"
#include "support/recording_hook.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/normalizer/normalizer.h"
#include "tokenize/tokenizer_o.h"

namespace {

using Rewrite = std::vector<std::pair<std::string, std::string>>;  // word : output ("" drops)

// Pattern and transducer over one alphabet: each rewrite is a path of
// words, the transducer writing each word's output.
struct Automata {
  ALPH_O *alph = init_default_alph_o(16);
  FSOBJECT *pattern = nullptr, *transducer = nullptr;
  uint32_t eps = 0;
  explicit Automata(const std::vector<Rewrite> &rewrites) {
    eps = alph->inAddString(alph, "<eps>");
    ALPH_O *one[1] = {alph};
    ALPH_O *two[2] = {alph, alph};
    pattern = init_fso_from_model(1, one, 1);
    transducer = init_fso_from_model(2, two, 1);
    transducer->props(transducer)->epsilon[1] = eps;
    addState_fsobject(pattern);
    addState_fsobject(transducer);
    for (const Rewrite &r : rewrites) {
      uint32_t t = 0;
      std::vector<uint32_t> path;
      for (const auto &[word, out] : r) {
        const uint32_t in = alph->inAddString(alph, word.c_str());
        const uint32_t o = out.empty() ? eps : alph->inAddString(alph, out.c_str());
        const uint32_t nt = nbStates_fsobject(transducer);
        addState_fsobject(transducer);
        const uint32_t l2[2] = {in, o};
        addTrans_fsobject(transducer, t, l2, nt);
        t = nt;
        path.push_back(in);
      }
      // The pattern is a tree: a word already read from a state is followed.
      path.push_back(100000001);
      add_path_tree_fso(pattern, 0, path.data(), 5);
      setStateType_fsobject(transducer, t, 5);
    }
  }
  ~Automata() {
    rm_fsobject(pattern);
    rm_fsobject(transducer);
  }
};

const std::vector<Rewrite> kCity{
    {{"New", "new_york"}, {"York", ""}},
    {{"NYC", "new_york"}},
    {{"_YEAR", "_YEAR"}},
    {{"in", "in"}, {"_YEAR", "_YEAR"}},
    {{"drop", ""}, {"all", ""}},
};

struct NormalCase {
  const char *name;
  const char *text;
  int32_t year_flag;
  bool normalised;
  const char *expected;  // out after the call
};

class NormalForms : public testing::TestWithParam<std::tuple<NormalCase, bool>> {};

TEST_P(NormalForms, FirstPathOfTheComposition) {
  const auto &[c, compressed] = GetParam();
  Automata a(kCity);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  // The normaliser takes the tokenizer over: it goes with the normaliser.
  normalizer *n = compressed ? build_normalizer(a.pattern, a.transducer, tk, c.year_flag)
                             : build_normalizer_no_compression(a.pattern, a.transducer, tk, c.year_flag);
  ASSERT_NE(n, nullptr);
  if (!compressed) a.pattern = a.transducer = nullptr;  // the normaliser holds them now
  tag_engine *e = init_tag_engine();
  d_string *out = init_d_string(16);
  strcpy_d_string(out, "stale");
  EXPECT_EQ(normalize_str_normalizer(out, c.text, n, e) != 0, c.normalised);
  EXPECT_EQ(std::string(get_buff_d_string(out)), c.expected);
  free_d_string(out);
  rm_tag_engine(e, 0);
  rm_normalizer(n, 0);
}

const NormalCase kNormalCases[] = {
    {"two_words_one_form", "New York", 0, true, "new_york"},
    {"one_word", "NYC", 0, true, "new_york"},
    {"two_digit_year", "97", 1, true, "[Y:97]"},
    {"four_digit_year", "1997", 1, true, "[Y:1997]"},
    {"year_after_word", "in 97", 1, true, "in[Y:97]"},
    {"year_label_without_flag", "97", 0, true, "_YEAR"},
    {"every_word_dropped", "drop all", 0, true, ""},
    {"unknown_text", "Boston", 0, false, "stale"},
    {"prefix_only", "New", 0, false, "stale"},
    {"no_word", " ", 1, false, "stale"},
};

INSTANTIATE_TEST_SUITE_P(Texts, NormalForms,
                         testing::Combine(testing::ValuesIn(kNormalCases), testing::Bool()),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_compressed" : "_as_given");
                         });

// A normaliser file read and written again gives the same bytes (the
// first save of a built normaliser also records the room its alphabet grew
// to), and the copy normalises as the original.
TEST(NormalizerFile, RoundTripByteForByte) {
  Automata a(kCity);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  normalizer *n = build_normalizer(a.pattern, a.transducer, tk, 1);
  ASSERT_NE(n, nullptr);
  n->stored_value = 77;
  thesaurus_test::ScratchDir dir;
  const std::string path = dir.path() + "/city.norm";
  ASSERT_EQ(save_normalizer(path.c_str(), n), 1);
  normalizer *read_once = load_normalizer(path.c_str());
  ASSERT_NE(read_once, nullptr);
  const std::string once = dir.path() + "/once.norm";
  ASSERT_EQ(save_normalizer(once.c_str(), read_once), 1);
  EXPECT_EQ(thesaurus_test::file_bytes(once).size(), thesaurus_test::file_bytes(path).size());
  rm_normalizer(read_once, 0);
  normalizer *back = load_normalizer(once.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->stored_value, 77);
  EXPECT_EQ(back->year_flag, 1);
  const std::string again = dir.path() + "/again.norm";
  ASSERT_EQ(save_normalizer(again.c_str(), back), 1);
  const std::string first = thesaurus_test::file_bytes(once), second = thesaurus_test::file_bytes(again);
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
  tag_engine *e = init_tag_engine();
  d_string *out = init_d_string(16);
  EXPECT_NE(normalize_str_normalizer(out, "New York", back, e), 0);
  EXPECT_EQ(std::string(get_buff_d_string(out)), "new_york");
  free_d_string(out);
  rm_tag_engine(e, 0);
  rm_normalizer(back, 0);
  rm_normalizer(n, 0);
}

struct DamageCase {
  const char *name;
  long keep;            // bytes of the good file kept (0: all; below 0: all but that many)
  size_t patch_at;      // byte patched with patch_value (0: none)
  int32_t patch_value;
  const char *message;  // a report with this text, "" when only a part's reader speaks
};

class NormalizerDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(NormalizerDamage, ReportedAndNone) {
  const DamageCase &c = GetParam();
  Automata a(kCity);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  normalizer *n = build_normalizer(a.pattern, a.transducer, tk, 0);
  thesaurus_test::ScratchDir dir;
  const std::string path = dir.path() + "/n.norm";
  ASSERT_EQ(save_normalizer(path.c_str(), n), 1);
  rm_normalizer(n, 0);
  std::string bytes = thesaurus_test::file_bytes(path);
  if (c.keep > 0) bytes.resize(static_cast<size_t>(c.keep));
  if (c.keep < 0) bytes.resize(bytes.size() - static_cast<size_t>(-c.keep));
  if (c.patch_at != 0)
    for (int i = 0; i < 4; ++i) bytes[c.patch_at + i] = static_cast<char>((c.patch_value >> (8 * i)) & 0xff);
  thesaurus_test::write_file(path, bytes);
  RecordingHooks hooks;
  EXPECT_EQ(load_normalizer(path.c_str()), nullptr);
  ASSERT_GE(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports().front().level, 0);
  if (*c.message != 0) {
    EXPECT_TRUE(hooks.saw(c.message)) << hooks.reports().front().text;
  }
}

const DamageCase kDamageCases[] = {
    {"header_type", 0, 4, 12345, ""},
    {"version", 0, 12, 2, "[normalizer/normalizer,232,read_normalizer] error 0.\nUnknown file type.\n"},
    {"empty_file", 1, 0, 0, ""},
    {"header_only", 8, 0, 0, "Bad normalizer in file.\n"},
    {"cut_in_pattern", 24, 0, 0, ""},
    {"cut_before_flags", -4, 0, 0, "Bad normalizer in file.\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, NormalizerDamage, testing::ValuesIn(kDamageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NormalizerLoad, MissingFileIsReportedAndTheProcessGoesOn) {
  RecordingHooks hooks;
  EXPECT_EQ(load_normalizer("/nonexistent/city.norm"), nullptr);
  EXPECT_TRUE(hooks.saw("I can't open /nonexistent/city.norm\n"));
  EXPECT_EQ(hooks.reports().front().level, 0);
}

TEST(NormalizerLoad, ForeignHeaderNamesTheFile) {
  thesaurus_test::ScratchDir dir;
  const std::string path = dir.path() + "/other";
  thesaurus_test::write_file(path, std::string("\x01\0\0\0\x07\0\0\0\x01\0\0\0", 12));
  RecordingHooks hooks;
  EXPECT_EQ(load_normalizer(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown file type in " + path + ".\n"));
}

// Matches with one start: only the longest is shown, with its normal form
// (a match that does not normalise gets its marks alone).
TEST(NormalizerDisplay, LongestMatchPerStartMarked) {
  std::vector<Rewrite> rewrites = kCity;
  rewrites.push_back({{"New", "new"}});
  Automata a(rewrites);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  normalizer *n = build_normalizer(a.pattern, a.transducer, tk, 1);
  FILE *in = std::tmpfile();
  std::fputs("in New York now\nNYC and 97\r\nnothing\n", in);
  std::rewind(in);
  testing::internal::CaptureStdout();
  const uint32_t total = normalize_file_normalizer(in, n);
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown, "in <<New Yorknew_york>> now\n<<NYCnew_york>> and <<97[Y:97]>>\nnothing\n");
  EXPECT_EQ(total, 4u);  // "New", "New York", "NYC", "97"
  std::fclose(in);
  rm_normalizer(n, 0);
}

// A line longer than any fixed piece is read whole: the match over bytes
// 1,021 to 1,028 stays one match, and nothing of the line is printed twice
// or on a line of its own.
TEST(NormalizerDisplay, LongLineReadWhole) {
  Automata a(kCity);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  normalizer *n = build_normalizer(a.pattern, a.transducer, tk, 1);
  std::string filler;
  while (filler.size() < 1021) filler += "x ";
  filler.resize(1021);
  filler.back() = ' ';
  const std::string line = filler + "New York now";
  ASSERT_EQ(line.find("New York"), 1021u);
  FILE *in = std::tmpfile();
  std::fputs((line + "\nNYC\n").c_str(), in);
  std::rewind(in);
  testing::internal::CaptureStdout();
  const uint32_t total = normalize_file_normalizer(in, n);
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown, filler + "<<New Yorknew_york>> now\n<<NYCnew_york>>\n");
  EXPECT_EQ(total, 2u);
  std::fclose(in);
  rm_normalizer(n, 0);
}

}  // namespace

namespace {

class NormalFormChoice : public testing::TestWithParam<bool> {};

// The output text of the first transition of the state with that input
// word, in the transducer's own order.
std::string first_output(FSOBJECT *transducer, uint32_t state, const char *word) {
  ALPH_O *in = getAlph_fsobject(transducer, 0), *out = getAlph_fsobject(transducer, 1);
  const uint32_t label = in->inString(in, word, nullptr);
  void *c = getTransX_fsobject(transducer);
  uint32_t labels[2] = {0, 0};
  std::string text;
  for (void *t = firstTransX_fsobject(transducer, c, state); t; t = nextTransX_fsobject(transducer, t)) {
    labelsX_fsobject(transducer, labels, t);
    if (labels[0] != label) continue;
    d_string *s = init_d_string(16);
    getDString_alph_o(out, s, labels[1]);
    text = get_buff_d_string(s);
    free_d_string(s);
    break;
  }
  freeTransX_fsobject(transducer, c);
  return text;
}

// A word with two rewritings: the one on the first transition is taken,
// whichever order the compression gave the transitions.
TEST_P(NormalFormChoice, FirstTransitionWins) {
  std::vector<Rewrite> rewrites = kCity;
  rewrites.push_back({{"NYC", "nyc"}});
  rewrites.push_back({{"NYC", "big_apple"}});
  Automata a(rewrites);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  normalizer *n = GetParam() ? build_normalizer(a.pattern, a.transducer, tk, 0)
                             : build_normalizer_no_compression(a.pattern, a.transducer, tk, 0);
  if (!GetParam()) a.pattern = a.transducer = nullptr;
  const std::string expected = first_output(n->transducer, 0, "NYC");
  ASSERT_FALSE(expected.empty());
  tag_engine *e = init_tag_engine();
  d_string *out = init_d_string(16);
  ASSERT_NE(normalize_str_normalizer(out, "NYC", n, e), 0);
  EXPECT_EQ(std::string(get_buff_d_string(out)), expected);
  free_d_string(out);
  rm_tag_engine(e, 0);
  rm_normalizer(n, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NormalFormChoice, testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "compressed" : "as_given"); });

}  // namespace
