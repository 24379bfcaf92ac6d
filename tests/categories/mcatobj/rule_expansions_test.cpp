// Rewriting category lines before they are read (widening, anchors, exact
// values, comparisons), category references by name, and the quoted
// strings of a rule.
#include "mcatobj_fixture.h"

#include <algorithm>

#include "categories/mcatobj/rule_expansions.h"
#include "foundation/dt_engine.h"
#include "language_double.h"

namespace {

const std::string kStart = "\xBC\xBD\x20", kEnd = "\x20\xBD\xBC";

class Expanding : public testing::Test {
 protected:
  void SetUp() override {
    set = load_mcat_language_set("en.pkg", "en.ctx");
    pool = init_dt_engine();
  }
  void TearDown() override {
    release_mcat_language_set(&set);
    rm_dt_engine(pool, 0);
  }
  std::string expand(const std::string &line) {
    d_string *out = init_d_string(10);
    EXPECT_EQ(expand_macros_mcatobj(out, line.c_str(), set.package, set.context, set.memory, pool), 1);
    std::string s = out->buffer;
    free_d_string(out);
    return s;
  }
  LanguageDouble language;
  mcat_language_set set{};
  dt_engine *pool = nullptr;
};

struct ExpansionCase {
  const char *name;
  std::string line, expanded;
};

class Expansion : public Expanding, public testing::WithParamInterface<ExpansionCase> {};

TEST_P(Expansion, RewritesTheLine) { EXPECT_EQ(expand(GetParam().line), GetParam().expanded); }

INSTANTIATE_TEST_SUITE_P(
    RuleExpansions, Expansion,
    testing::Values(
        ExpansionCase{"verb_forms", "1:A:(AND,_body:\"walk@V\")",
                      "1:A:(AND,(OR,_body:\"walk\",_body:\"walks\",_body:\"walked\",_body:\"walking\"))"},
        ExpansionCase{"noun_forms", "1:A:_body:\"walk@N\"", "1:A:(OR,_body:\"walk\",_body:\"walks\")"},
        ExpansionCase{"any_part_of_speech", "1:A:_b:\"walk@\"",
                      "1:A:(OR,_b:\"walk\",_b:\"walks\",_b:\"walked\",_b:\"walking\")"},
        ExpansionCase{"only_the_last_word", "1:A:_body:\"new walk@N\"",
                      "1:A:(OR,_body:\"new walk\",_body:\"new walks\")"},
        ExpansionCase{"unknown_word_once_without_marker", "1:A:(OR,_body:\"zorb@V\",\"x\")",
                      "1:A:(OR,_body:\"zorb\",\"x\")"},
        ExpansionCase{"exact_value", "1:A:(AND,_title=\"annual report\")",
                      "1:A:(AND,_title:\"" + kStart + "annual report" + kEnd + "\")"},
        ExpansionCase{"anchors", "1:A:(AND,_title:\"^annual report$\")",
                      "1:A:(AND,_title:\"" + kStart + "annual report" + kEnd + "\")"},
        ExpansionCase{"literal_keeps_anchors", "1:A:(AND,_title:\"^annual report$_L\")",
                      "1:A:(AND,_title:\"^annual report$_L\")"},
        ExpansionCase{"comparisons", "1:A:(AND,_price>=100,_price<5,_n>2,_m<=3)",
                      "1:A:(AND,_price>=100,_price<5,_n>2,_m<=3)"},
        ExpansionCase{"presence", "1:A:(AND,_title:1)", "1:A:(AND,_title:1)"},
        ExpansionCase{"unfielded_term_untouched", "1:A:(OR,\"walk@V\")", "1:A:(OR,\"walk@V\")"},
        ExpansionCase{"a_bare_at_sign_is_no_marker", "1:A:(OR,_f:\"@\")", "1:A:(OR,_f:\"@\")"},
        ExpansionCase{"no_name_part", "1:A", "1:A"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Expanding, AWidenedValueWithAnchorsKeepsTheMarksAroundEachVariant) {
  EXPECT_EQ(expand("1:A:_t:\"^walk@V$\""),
            "1:A:(OR,_t:\"" + kStart + "walk" + kEnd + "\",_t:\"" + kStart + "walks" + kEnd + "\",_t:\"" +
                kStart + "walked" + kEnd + "\",_t:\"" + kStart + "walking" + kEnd + "\")");
}

TEST(FieldStrings, ReadOneTermAndItsFlags) {
  struct Case {
    std::string term, field, value;
    int32_t widening, anchors, comparison, ok;
    size_t consumed;
  };
  d_string *field = init_d_string(10), *value = init_d_string(10);
  for (const Case &c : std::vector<Case>{
           {"_t:\"a@V\",x", "_t", "\"a@V\"", 1, 0, 0, 1, 8},
           {"_t:\"a\\\"b\")", "_t", "\"a\\\"b\"", 0, 0, 0, 1, 9},
           {"_t:\"^a\"", "_t", "\"^a\"", 0, 1, 0, 1, 7},
           {"_t:\"^a_L\"", "_t", "\"^a_L\"", 0, 0, 0, 1, 9},
           {"_t:1xyz,", "_t", "1", 0, 0, 0, 1, 7},
           {"_t:abc", "_t", "", 0, 0, 0, 1, 3},
           {"_p<=5)", "_p", "5", 0, 0, 1, 1, 5},
           {"_p>7", "_p", "7", 0, 0, 4, 1, 4},
           {"_f\\a=\"v\":\"x\"", "_f\\a=\"v\"", "\"x\"", 0, 0, 0, 1, 12},
           {"_f\\a=v:\"x\"", "_f\\a=", "", 0, 0, 0, 0, 5},
       }) {
    const char *p = c.term.c_str();
    int32_t w = 9, a = 9, k = 9;
    EXPECT_EQ(read_field_string_mcatobj(field, value, &w, &a, &k, &p), c.ok) << c.term;
    EXPECT_EQ(field->buffer, c.field) << c.term;
    if (c.ok) {
      EXPECT_EQ(value->buffer, c.value) << c.term;
    }
    EXPECT_EQ(std::tuple(w, a, k), std::tuple(c.widening, c.anchors, c.comparison)) << c.term;
    EXPECT_EQ(static_cast<size_t>(p - c.term.c_str()), c.consumed) << c.term;
  }
  free_d_string(field);
  free_d_string(value);
}

TEST(Boundaries, MarkTheAnchorsOfAQuotedValue) {
  d_string *out = init_d_string(10);
  expand_boundaries_mcatobj(out, "\"^a$\"");
  EXPECT_EQ(std::string(out->buffer), "\"" + kStart + "a" + kEnd + "\"");
  expand_boundaries_mcatobj(out, "\"a$_C\"");
  EXPECT_EQ(std::string(out->buffer), "\"a" + kEnd + "_C\"");
  expand_boundaries_mcatobj(out, "\"a$b\"");
  EXPECT_EQ(std::string(out->buffer), "\"a$b\"");
  expand_boundaries_mcatobj(out, "a");
  EXPECT_EQ(std::string(out->buffer), "");
  free_d_string(out);
}

TEST(WithoutLanguagePackages, APackageDoesNotLoadAndNothingWidens) {
  RecordingHooks hooks;
  mcat_language_set set = load_mcat_language_set("en.pkg", "en.ctx");
  EXPECT_EQ(set.package, nullptr);
  EXPECT_TRUE(hooks.saw("en.pkg: cannot open file\n"));
  d_strings *variants = init_d_strings(4);
  EXPECT_EQ(expand_stemming_mcatobj(variants, "\"walk@V\"", nullptr, nullptr, nullptr, nullptr), 1);
  rm_d_strings(variants, 0);
}

TEST(MacroNames, BecomeCategoryIndexes) {
  hash_string *names = init_hash_string(10, 0);
  add_elt_hash_string(names, "Sports", 3);
  add_elt_hash_string(names, "News", 0);
  d_string *out = init_d_string(10), *scratch = init_d_string(10);
  EXPECT_EQ(substitute_macros_mcatobj(out, "(OR,_tmac:\"@Sports\",\"x\")", names, scratch), 1);
  EXPECT_STREQ(out->buffer, "(OR,_tmac:\"@3\",\"x\")");
  EXPECT_EQ(substitute_macros_mcatobj(out, "(AND,_tmac:\"@News\",_tmac:\"@Sports\")", names, scratch), 1);
  EXPECT_STREQ(out->buffer, "(AND,_tmac:\"@0\",_tmac:\"@3\")");
  RecordingHooks hooks;
  EXPECT_EQ(substitute_macros_mcatobj(out, "(OR,_tmac:\"@Nope\",\"x\")", names, scratch), 0);
  EXPECT_STREQ(out->buffer, "(OR,_tmac:\"@");
  EXPECT_TRUE(hooks.saw("Unknown macro name: Nope."));
  EXPECT_EQ(substitute_macros_mcatobj(out, "(OR,_tmac:\"@Spo", names, scratch), 0);
  EXPECT_STREQ(out->buffer, "(OR,_tmac:\"@");
  free_d_string(out);
  free_d_string(scratch);
  free_hash_string(names);
}

TEST(QuotedStrings, JoinedByCommas) {
  d_string *out = init_d_string(10);
  get_expansions_from_rule_mcatobj(out, "(AND,\"a\",_f:\"b c\")");
  EXPECT_STREQ(out->buffer, "a,b c");
  get_expansions_from_rule_mcatobj(out, "(AND,\"\",\"x\\\",\"y\")");
  EXPECT_STREQ(out->buffer, "x\\,y");
  free_d_string(out);
}

}  // namespace
