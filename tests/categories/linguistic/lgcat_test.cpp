// Linguistic category files: term lines and their prefixes and markers, the
// blocks of a file and their divisors, the boolean rule of a category, the
// conversion of a whole file and of one rule text, and the messages of
// missing resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "categories/linguistic/lgcat.h"
#include "foundation/d_string.h"
#include "lgcat_double.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "support/test_names.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines 0..n-1 of a term list: "t0", "t1", ...
std::string terms(const std::string &prefix, int n, const std::string &stem = "t") {
  std::string out;
  for (int i = 0; i < n; ++i) out += prefix + stem + std::to_string(i) + "\n";
  return out;
}

// The quoted terms of a rule: ,"t0","t1",...
std::string quoted(int n, const std::string &stem = "t") {
  std::string out;
  for (int i = 0; i < n; ++i) out += ",\"" + stem + std::to_string(i) + "\"";
  return out;
}

struct LineCase {
  std::string name, text;
  int32_t default_expansion;
  std::string prefix, term, words_before, last_word;
  std::string flags;  // the set flags, by letter: e n v t s p m M x X q r
};

std::string flags_of(const line_lgcat *l) {
  std::string f;
  const std::pair<int32_t, char> all[] = {
      {l->expand, 'e'}, {l->expand_noun, 'n'}, {l->expand_verb, 'v'}, {l->expand_thesaurus, 't'},
      {l->std, 's'},    {l->plus, 'p'},        {l->minus, 'm'},       {l->minus_minus, 'M'},
      {l->star, 'x'},   {l->star_star, 'X'},   {l->question, 'q'},    {l->raw, 'r'}};
  for (auto [on, letter] : all)
    if (on) f += letter;
  return f;
}

class TermLine : public testing::TestWithParam<LineCase> {};

TEST_P(TermLine, PrefixTermWordsAndWidening) {
  const LineCase &c = GetParam();
  line_lgcat *l = init_line_lgcat();
  EXPECT_EQ(parse_line_lgcat(l, c.text.c_str(), c.default_expansion), 1);
  EXPECT_EQ(std::string(l->line->buffer), c.text);
  EXPECT_EQ(std::string(l->prefix->buffer), c.prefix);
  EXPECT_EQ(std::string(l->term->buffer), c.term);
  if (c.flags.find('r') == std::string::npos) {
    EXPECT_EQ(std::string(l->words_before->buffer), c.words_before);
    EXPECT_EQ(std::string(l->last_word->buffer), c.last_word);
  }
  EXPECT_EQ(flags_of(l), c.flags);
  free_line_lgcat(l);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TermLine,
    testing::Values(
        LineCase{"plain", "red fox", 0, "", "red fox", "red ", "fox", "s"},
        LineCase{"plain_default_widened", "red fox", 1, "", "red fox", "red ", "fox", "es"},
        LineCase{"plus_default_not_widened", "+fox", 1, "+", "fox", "", "fox", "p"},
        LineCase{"plus_marked_not_widened", "+fox@N", 0, "+", "fox", "", "fox", "p"},
        LineCase{"minus_minus_marked_not_widened", "--fox@", 0, "--", "fox", "", "fox", "M"},
        LineCase{"minus_minus_default_widened", "--fox", 1, "--", "fox", "", "fox", "eM"},
        LineCase{"minus_noun", "-fox@n", 0, "-", "fox", "", "fox", "enm"},
        LineCase{"star_verb", "*run@V rest ignored", 0, "*", "run", "", "run", "evx"},
        LineCase{"star_star_any", "**run@x", 0, "**", "run", "", "run", "eX"},
        LineCase{"question_thesaurus", "?big car~", 0, "?", "big car", "big ", "car", "tq"},
        LineCase{"bang_stops_default", "walk!", 1, "", "walk", "", "walk", "s"},
        LineCase{"hyphen_splits", "e-mail@", 0, "", "e-mail", "e-", "mail", "es"},
        LineCase{"last_blank_or_hyphen", "new york-based firm", 0, "", "new york-based firm",
                 "new york-based ", "firm", "s"},
        LineCase{"raw_line", "(AND,\"a\",\"b\")@", 1, "", "(AND,\"a\",\"b\")@", "", "", "r"},
        LineCase{"empty_line", "", 1, "", "", "", "", "e"},
        LineCase{"prefix_only", "+", 0, "+", "", "", "", "p"}),
    [](const testing::TestParamInfo<LineCase> &i) { return i.param.name; });

struct BlockCase {
  std::string name, block;
  int32_t loaded;        // what the reader answers
  int32_t divisor;       // when loaded
  std::string rule;      // when loaded
  int32_t rule_result;   // to_boolean's answer
};

class Block : public testing::TestWithParam<BlockCase> {
 protected:
  void SetUp() override { dir = quv_test::scratch_dir("lgcat_"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(Block, ReadAndWrittenAsRule) {
  const BlockCase &c = GetParam();
  const std::string path = (dir / "cats").string();
  std::ofstream(path, std::ios::binary) << c.block;
  FILE *f = std::fopen(path.c_str(), "rb");
  cat_lgcat *cat = init_cat_lgcat();
  line_lgcat *l = init_line_lgcat();
  EXPECT_EQ(load_from_file_cat_lgcat(cat, f, l), c.loaded);
  if (c.loaded) {
    EXPECT_EQ(cat->divisor, c.divisor);
    d_string *out = init_d_string(10);
    EXPECT_EQ(to_boolean_cat_lgcat(out, cat), c.rule_result);
    EXPECT_EQ(std::string(out->buffer), c.rule);
    free_d_string(out);
  }
  free_line_lgcat(l);
  free_cat_lgcat(cat);
  std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, Block,
    testing::Values(
        // A ratio asks for its share of a group's terms, rounded up.
        BlockCase{"ratio10_25_standard_terms_need_3", "Category:A\nRatio:10\n" + terms("", 25) + "ENDCATEGORY\n",
                  1, 10, "(OR,(MIN_3" + quoted(25) + "))", 1},
        BlockCase{"ratio51_4_standard_terms_need_3", "Category:A\nRatio:51\n" + terms("", 4) + "ENDCATEGORY\n",
                  1, 1, "(OR,(MIN_3" + quoted(4) + "))", 1},
        BlockCase{"ratio60_5_standard_terms_need_3", "Category:A\nRatio:60\n" + terms("", 5) + "ENDCATEGORY\n",
                  1, 1, "(OR,(MIN_3" + quoted(5) + "))", 1},
        BlockCase{"ratio99_10_standard_terms_need_10", "Category:A\nRatio:99\n" + terms("", 10) + "ENDCATEGORY\n",
                  1, 1, "(OR,(MIN_10" + quoted(10) + "))", 1},
        BlockCase{"ratio40_10_standard_terms_need_4", "Category:A\nRatio:40\n" + terms("", 10) + "ENDCATEGORY\n",
                  1, 2, "(OR,(MIN_4" + quoted(10) + "))", 1},
        BlockCase{"ratio34_3_standard_terms_need_2", "Category:A\nRatio:34\n" + terms("", 3) + "ENDCATEGORY\n",
                  1, 2, "(OR,(MIN_2" + quoted(3) + "))", 1},
        BlockCase{"ratio75_star_terms_apart_need_half_the_share",
                  "Category:A\nRatio:75\n" + terms("", 4) + terms("*", 4, "s") + terms("**", 6, "x") + "ENDCATEGORY\n",
                  1, 1, "(OR,(MIN_3" + quoted(4) + "),(MIN_2" + quoted(4, "s") + "),(MIN_2" + quoted(6, "x") + "))",
                  1},
        BlockCase{"ratio60_minus_terms", "Category:A\nRatio:60\n-m0\n-m1\n-m2\n-m3\n-m4\na\nENDCATEGORY\n", 1, 1,
                  "(AND,(NOT,(MIN_3,\"m0\",\"m1\",\"m2\",\"m3\",\"m4\")),(OR,(MIN_1,\"a\")))", 1},
        BlockCase{"plus_only", "category:A\nratio:10\n+a\n+b\nendcategory\n", 1, 10,
                  "(AND,\"a\",\"b\")", 0},
        BlockCase{"no_term", "CATEGORY:A\nRATIO:10\nENDCATEGORY\n", 1, 10, "(OR)", 0},
        BlockCase{"ratio0_divisor_100", "Category:A\nRatio:0\n" + terms("", 3) + "Endcategory\n", 1, 100,
                  "(OR,(MIN_1" + quoted(3) + "))", 1},
        BlockCase{"ratio100_every_std_half_star_quarter_star_star",
                  "Category:A\nRatio:100\n" + terms("", 3) + terms("*", 4, "s") + terms("**", 8, "x") +
                      "ENDCATEGORY\n",
                  1, 1, "(OR,(MIN_3" + quoted(3) + "),(MIN_2" + quoted(4, "s") + "),(MIN_2" + quoted(8, "x") + "))",
                  1},
        BlockCase{"few_star_terms_join_the_standard_group",
                  "Category:A\nRatio:50\n" + terms("", 2) + terms("*", 2, "s") + "ENDCATEGORY\n", 1, 2,
                  "(OR,(MIN_2" + quoted(2) + quoted(2, "s") + "))", 1},
        BlockCase{"plus_minus_minus_minus_and_choice",
                  "Category:A\nRatio:50\n+p\n--n\n-m0\n-m1\n-m2\n-m3\na\n?b\nENDCATEGORY\n", 1, 2,
                  "(AND,\"p\",(NOT,\"n\"),(NOT,(MIN_2,\"m0\",\"m1\",\"m2\",\"m3\")),(OR,(MIN_1,\"a\",\"b\")))", 1},
        BlockCase{"one_minus_needs_at_least_one", "Category:A\nRatio:10\n-m\n**x\nENDCATEGORY\n", 1, 10,
                  "(AND,(NOT,(MIN_1,\"m\")),(OR,(MIN_1,\"x\")))", 1},
        BlockCase{"single_raw_line_is_the_rule", "Category:A\nRatio:10\n(AND,\"a\",\"b\")\nENDCATEGORY\n", 1,
                  10, "(AND,\"a\",\"b\")", 1},
        BlockCase{"raw_line_beside_others_is_a_term",
                  "Category:A\nRatio:100\n(AND,\"a\",\"b\")\nc\nENDCATEGORY\n", 1, 1,
                  "(OR,(MIN_2,(AND,\"a\",\"b\"),\"c\"))", 1},
        BlockCase{"raw_line_and_empty_line", "Category:A\nRatio:10\n(OR,\"a\")\n\nENDCATEGORY\n", 1, 10,
                  "(OR,(MIN_1,(OR,\"a\")))", 1},
        BlockCase{"field_term_unquoted", "Category:A\nRatio:10\n_title:\"fox\"\nENDCATEGORY\n", 1, 10,
                  "(OR,(MIN_1,_title:\"fox\"))", 1},
        BlockCase{"min_divides_the_standard_terms", "Category:A\nMin:2\n" + terms("", 6) + "ENDCATEGORY\n", 1,
                  3, "(OR,(MIN_2" + quoted(6) + "))", 1},
        BlockCase{"ratio_wins_over_min", "Category:A\nRatio:50\nMin:6\n" + terms("", 6) + "ENDCATEGORY\n", 1,
                  2, "(OR,(MIN_3" + quoted(6) + "))", 1},
        // A divisor of 0 counts as 1.
        BlockCase{"ratio_above_100", "Category:A\nRatio:200\n" + terms("", 4) + "ENDCATEGORY\n", 1, 1,
                  "(OR,(MIN_4" + quoted(4) + "))", 1},
        BlockCase{"min_0", "Category:A\nMin:0\n" + terms("", 4) + "ENDCATEGORY\n", 1, 4,
                  "(OR,(MIN_1" + quoted(4) + "))", 1},
        BlockCase{"min_above_the_standard_terms", "Category:A\nMin:5\n" + terms("", 2) + "ENDCATEGORY\n", 1,
                  1, "(OR,(MIN_2" + quoted(2) + "))", 1},
        BlockCase{"min_without_standard_terms", "Category:A\nMin:1\n+p\nENDCATEGORY\n", 1, 1,
                  "(AND,\"p\")", 0},
        BlockCase{"without_end_line", "Category:A\nRatio:10\na\n", 0, 0, "", 0},
        BlockCase{"without_ratio_or_min", "Category:A\na\nENDCATEGORY\n", 0, 0, "", 0},
        BlockCase{"without_category_line", "Ratio:10\na\nENDCATEGORY\n", 0, 0, "", 0}),
    [](const testing::TestParamInfo<BlockCase> &i) { return i.param.name; });

TEST(CategoryRecord, GettersAndClearingKeepNameAndDivisor) {
  cat_lgcat *c = init_cat_lgcat();
  line_lgcat *l = init_line_lgcat();
  for (const char *t : {"a", "+b", "-c", "--d", "*e", "**f", "?g"}) {
    parse_line_lgcat(l, t, 0);
    add_parsed_line_to_lgcat(l, c);
  }
  d_string *out = init_d_string(10);
  const std::vector<std::pair<int32_t (*)(d_string *, int32_t, const cat_lgcat *), std::string>> lists = {
      {get_std_cat_lgcat, "a"},          {get_plus_cat_lgcat, "b"}, {get_minus_cat_lgcat, "c"},
      {get_minus_minus_cat_lgcat, "d"}, {get_star_cat_lgcat, "e"}, {get_star_star_cat_lgcat, "f"}};
  for (const auto &[get, first] : lists) {
    EXPECT_EQ(get(out, 0, c), 0);
    EXPECT_EQ(std::string(out->buffer), first);
  }
  get_std_cat_lgcat(out, 1, c);
  EXPECT_EQ(std::string(out->buffer), "g");
  get_std_cat_lgcat(out, 2, c);
  EXPECT_EQ(std::string(out->buffer), "");
  strcpy_d_string(c->name, "N");
  c->divisor = 7;
  EXPECT_EQ(clear_cat_lgcat(c), 0);
  EXPECT_EQ(c->std_count + c->plus_count + c->minus_count + c->minus_minus_count + c->star_count +
                c->star_star_count,
            0);
  EXPECT_EQ(std::string(c->name->buffer), "N");
  EXPECT_EQ(c->divisor, 7);
  free_d_string(out);
  free_line_lgcat(l);
  free_cat_lgcat(c);
}

class Conversion : public testing::Test {
 protected:
  void SetUp() override { dir = quv_test::scratch_dir("lgcat_conv_"); }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::string file(const std::string &name, const std::string &content) const {
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }
  std::string in_memory(const std::string &text, int32_t widen, int32_t ratio) {
    d_string *out = init_d_string(10);
    EXPECT_EQ(convert_linguistic_rule_to_boolean(out, text.c_str(), "pkg", "ctx", "thes", widen, ratio), 1);
    std::string s = out->buffer;
    free_d_string(out);
    return s;
  }
  LgcatDouble language;
  RecordingHooks hooks;
  fs::path dir;
};

TEST_F(Conversion, TwoBlockFileExactly) {
  const std::string in = file("cats",
                              "Category:Walking\n"
                              "Ratio:50\n"
                              "walk@V\n"
                              "+report\n"
                              "--walk@\n"
                              "-report\n"
                              "-car~\n"
                              "ENDCATEGORY\n"
                              "Category:Cars\n"
                              "Min:1\n"
                              "car~\n"
                              "auto-walk@\n"
                              "ENDCATEGORY\n");
  converts_linguistics_mcat(path("rules").c_str(), in.c_str(), "pkg", "ctx", "thes", 1);
  EXPECT_EQ(slurp(path("rules")),
            "0:Walking:(AND,\"report\",(NOT,\"walk\"),(NOT,(MIN_1,(OR,\"report\",\"reports\"))),"
            "(OR,(MIN_2,(OR,\"walk\",\"walks\",\"walked\",\"walking\"),\" car\",\" automobile\",\" auto\")))\n"
            "1:Cars:(OR,(MIN_1,\" car\",\" automobile\",\" auto\","
            "(OR,\"auto-walk\",\"auto-walks\",\"auto-walked\",\"auto-walking\")))\n");
  // The first stage's file stays beside the input.
  EXPECT_EQ(slurp(in + ".tmplgcat1"),
            "Category:Walking\nRatio:50\n(OR,\"walk\",\"walks\",\"walked\",\"walking\")\n+report\n--walk\n"
            "-(OR,\"report\",\"reports\")\n car\n automobile\n auto\nENDCATEGORY\n"
            "Category:Cars\nMin:1\n car\n automobile\n auto\n"
            "(OR,\"auto-walk\",\"auto-walks\",\"auto-walked\",\"auto-walking\")\nENDCATEGORY\n");
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_F(Conversion, FileStopsAtTheFirstIncompleteBlock) {
  const std::string in = file("cats",
                              "Category:A\nRatio:10\na\nENDCATEGORY\n"
                              "Category:B\nb\nENDCATEGORY\n"
                              "Category:C\nRatio:10\nc\nENDCATEGORY\n");
  converts_linguistics_mcat(path("rules").c_str(), in.c_str(), "pkg", "ctx", "thes", 0);
  EXPECT_EQ(slurp(path("rules")), "0:A:(OR,(MIN_1,\"a\"))\n");
}

TEST_F(Conversion, SingleWidenedTermIsTheWholeRule) {
  EXPECT_EQ(in_memory("walk@N", 0, 10), "(OR,\"walk\",\"walks\")");
  // Beside another line it is an unquoted standard term.
  EXPECT_EQ(in_memory("walk@N\nfox", 0, 100), "(OR,(MIN_2,(OR,\"walk\",\"walks\"),\"fox\"))");
}

TEST_F(Conversion, RuleTextLinesEntriesAndRatio) {
  struct Case {
    std::string text;
    int32_t widen, ratio;
    std::string rule;
  };
  std::string many;
  for (int i = 0; i < 25; ++i) many += "t" + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"", 0, 10, "(OR)"},
      {"\n\r\n", 0, 10, "(OR)"},
      {many, 0, 0, "(OR,(MIN_3" + quoted(25) + "))"},  // ratio 0: 10 percent
      {many, 0, 60, "(OR,(MIN_15" + quoted(25) + "))"},
      {many, 0, 20, "(OR,(MIN_5" + quoted(25) + "))"},
      {"a\nb", 0, 500, "(OR,(MIN_2,\"a\",\"b\"))"},  // a divisor of 0 counts as 1
      {"big car~", 0, 100, "(OR,(MIN_3,\"big  car\",\"big  automobile\",\"big  auto\"))"},
      {"lone~", 0, 100, "(OR,(MIN_1,\"lone\"))"},  // a single entry keeps the line
      {"+report\nwalk", 1, 100, "(AND,\"report\",(OR,(MIN_1,(OR,\"walk\",\"walks\",\"walked\",\"walking\"))))"},
      {"(AND,\"x\",\"y\")", 0, 10, "(AND,\"x\",\"y\")"},
  };
  for (const Case &c : cases) EXPECT_EQ(in_memory(c.text, c.widen, c.ratio), c.rule) << c.text;
}

TEST_F(Conversion, MissingResourcesAreReportedAndNothingIsConverted) {
  struct Case {
    const char *package, *context, *thesaurus, *input;
    std::vector<std::string> messages;
  };
  const std::string cats = file("cats", "Category:A\nRatio:10\na\nENDCATEGORY\n");
  const std::string absent = path("absent");
  const Case cases[] = {
      {nullptr, "ctx", "thes", cats.c_str(), {"Stemming data not defined.\n"}},
      {"pkg", nullptr, nullptr, nullptr,
       {"Stemming data not defined.\n", "Thesaurus not defined.\n", "No input file specified.\n"}},
      {"pkg", "ctx", nullptr, cats.c_str(), {"Thesaurus not defined.\n"}},
      {"missing-pkg", "ctx", "thes", cats.c_str(), {"Unable to open stemming data.\n"}},
      {"pkg", "ctx", "missing-thes", cats.c_str(), {"Unable to open thesaurus.\n"}},
      {"pkg", "ctx", "thes", absent.c_str(), {"Unable to open " + absent + ".\n"}},
  };
  for (const Case &c : cases) {
    hooks.clear();
    std::error_code ec;
    fs::remove(path("rules"), ec);
    converts_linguistics_mcat(path("rules").c_str(), c.input, c.package, c.context, c.thesaurus, 0);
    std::vector<std::string> seen;
    for (const HookReport &r : hooks.reports()) {
      EXPECT_EQ(r.level, 0);
      seen.push_back(r.text);
    }
    EXPECT_EQ(seen, c.messages);
    EXPECT_FALSE(fs::exists(path("rules")));
    if (c.input == absent.c_str()) continue;
    // The in-memory form answers 0 for the same resources.
    hooks.clear();
    d_string *out = init_d_string(10);
    EXPECT_EQ(convert_linguistic_rule_to_boolean(out, "a", c.package, c.context, c.thesaurus, 0, 10), 0);
    free_d_string(out);
    EXPECT_GT(hooks.count(), 0u);
  }
}

TEST_F(Conversion, UnwritableFirstStageEndsTheConversion) {
  const std::string cats = file("cats", "Category:A\nRatio:10\na\nENDCATEGORY\n");
  fs::create_directory(cats + ".tmplgcat1");  // a folder where the file should go
  testing::internal::CaptureStderr();
  converts_linguistics_mcat(path("rules").c_str(), cats.c_str(), "pkg", "ctx", "thes", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open " + cats + ".tmplgcat1 for writing.\n");
  EXPECT_FALSE(fs::exists(path("rules")));
  EXPECT_EQ(hooks.count(), 0u);
}

}  // namespace
