// Combining the lines of one category into its boolean rule.
#include "mcatobj_fixture.h"

#include "categories/mcatobj/category_lines.h"
#include "categories/mcatobj/lineset.h"

namespace {

struct Combined {
  int32_t written;
  std::string rule;
  int32_t reference;
  bool operator==(const Combined &o) const {
    return written == o.written && rule == o.rule && reference == o.reference;
  }
};

std::ostream &operator<<(std::ostream &os, const Combined &c) {
  return os << "{" << c.written << ", " << c.rule << ", " << c.reference << "}";
}

Combined combine(const std::vector<std::string> &lines, lineset_mcatobj *set = nullptr) {
  lineset_mcatobj *own = set ? nullptr : init_lineset_mcatobj();
  if (!set) set = own;
  clear_lineset_mcatobj(set);
  parse_mcatobj_result *r = init_parse_mcatobj_result();
  d_string *line = init_d_string(10), *out = init_d_string(10);
  for (const std::string &text : lines) {
    strcpy_d_string(line, ("1:c:" + text).c_str());
    EXPECT_EQ(parse_mcatobj_line(r, line, nullptr, nullptr, nullptr, nullptr, nullptr), 1) << text;
    add_lineset_mcatobj(set, r);
  }
  Combined c;
  c.written = combine_lineset_mcatobj(out, set, &c.reference);
  c.rule = out->buffer;
  free_d_string(line);
  free_d_string(out);
  free_parse_mcatobj_result(r);
  if (own) free_lineset_mcatobj(own);
  return c;
}

struct SetCase {
  const char *name;
  std::vector<std::string> lines;
  Combined expected;
};

class LineSets : public testing::TestWithParam<SetCase> {};

TEST_P(LineSets, CombineIntoOneRule) { EXPECT_EQ(combine(GetParam().lines), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Combination, LineSets,
    testing::Values(
        SetCase{"nothing", {}, {0, "", 0}},
        SetCase{"one_term", {"\"a\""}, {1, "(OR,\"a\")", 0}},
        SetCase{"one_line_of_two", {"\"a\",\"b\""}, {1, "(AND,\"a\",\"b\")", 0}},
        SetCase{"two_term_lines", {"\"a\",\"b\"", "\"c\""}, {1, "(OR,(AND,\"a\",\"b\"),\"c\")", 0}},
        SetCase{"one_min", {"MIN_2,\"a\",\"b\""}, {1, "(MIN_2,\"a\",\"b\")", 0}},
        SetCase{"two_mins", {"MIN_2,\"a\",\"b\"", "MIN_1,\"c\""}, {1, "(OR,(MIN_2,\"a\",\"b\"),(MIN_1,\"c\"))", 0}},
        SetCase{"min_without_terms", {"MIN_3", "MIN_1,\"c\""}, {1, "(OR,(MIN_3),(MIN_1,\"c\"))", 0}},
        SetCase{"term_and_min", {"\"a\"", "MIN_2,\"b\",\"c\",\"d\""}, {1, "(OR,\"a\",(MIN_2,\"b\",\"c\",\"d\"))", 0}},
        SetCase{"terms_with_negative", {"\"a\",\"b\"", "-\"x\""}, {1, "(AND,(AND,\"a\",\"b\"),(NOT,\"x\"))", 0}},
        SetCase{"min_with_negative", {"MIN_2,\"a\",\"b\",\"c\"", "-\"x\""}, {1, "(AND,(NOT,\"x\"),(MIN_2,\"a\",\"b\",\"c\"))", 0}},
        SetCase{"mins_with_negatives", {"MIN_1,\"a\"", "MIN_1,\"b\"", "-\"x\",\"y\""},
                {1, "(AND,(NOT,\"x\"),(NOT,\"y\"),(OR,(MIN_1,\"a\"),(MIN_1,\"b\")))", 0}},
        SetCase{"term_min_and_negative", {"\"a\"", "MIN_1,\"b\"", "-\"x\""}, {1, "(AND,(OR,\"a\",(MIN_1,\"b\")),(NOT,\"x\"))", 0}},
        SetCase{"term_lines_and_negative", {"\"a\"", "\"b\"", "-\"x\""}, {1, "(AND,(OR,\"a\",\"b\"),(NOT,\"x\"))", 0}},
        SetCase{"negatives_alone", {"-\"x\"", "-\"y\""}, {0, "", 0}},
        SetCase{"near_alone", {"NEAR_5,\"a\",\"b\""}, {0, "", 0}},
        SetCase{"near_adds_nothing", {"\"a\"", "NEAR_5,\"b\",\"c\""}, {1, "(OR,\"a\")", 0}},
        SetCase{"empty_term_line", {""}, {1, "", 0}},
        SetCase{"empty_term_line_and_negative", {"", "-\"x\""}, {1, "(AND,,(NOT,\"x\"))", 0}},
        // A lone empty term line is left out beside MIN lines, which stay.
        SetCase{"empty_term_line_and_min", {"", "MIN_1,\"b\""}, {1, "(MIN_1,\"b\")", 0}},
        SetCase{"empty_term_line_min_and_negative", {"", "MIN_1,\"b\"", "-\"x\""},
                {1, "(AND,(NOT,\"x\"),(MIN_1,\"b\"))", 0}},
        SetCase{"boolean_wins", {"\"a\"", "(OR,\"z\")", "\"b\""}, {1, "(OR,\"z\")", 0}},
        SetCase{"later_boolean_wins", {"(OR,\"y\")", "(OR,\"z\")"}, {1, "(OR,\"z\")", 0}},
        SetCase{"reference", {"(OR,_tmac:\"@Sports\",\"x\")"}, {1, "(OR,_tmac:\"@Sports\",\"x\")", 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LineSetReuse, AClearedSetForgetsTheLastCategory) {
  lineset_mcatobj *set = init_lineset_mcatobj();
  EXPECT_EQ(combine({"\"a\",\"b\",\"c\"", "MIN_2,\"x\",\"y\"", "-\"n\""}, set).written, 1);
  EXPECT_EQ(combine({"\"d\""}, set), (Combined{1, "(OR,\"d\")", 0}));
  EXPECT_EQ(combine({"MIN_1,\"e\""}, set), (Combined{1, "(MIN_1,\"e\")", 0}));
  free_lineset_mcatobj(set);
}

}  // namespace
