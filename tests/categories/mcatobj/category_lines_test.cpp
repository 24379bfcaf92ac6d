// Reading one category line: its normalised text, number, name, kind and
// terms or rule, and the lines that are rejected.
#include "mcatobj_fixture.h"

#include "categories/mcatobj/category_lines.h"
#include "categories/mcatrules/matchpos.h"
#include "encodings/unicode/case_mapping.h"
#include "support/recording_hook.h"
#include "support/test_names.h"

namespace {

const std::string kStart = "\xBC\xBD\x20", kEnd = "\x20\xBD\xBC";

struct Read {
  int32_t ok;
  std::string line;  // normalised
  int32_t number;
  std::string name;
  std::string kind;  // boolean, min, near, negative, terms
  std::string rule;  // boolean lines
  std::string arg;   // MIN and NEAR lines
  std::vector<std::string> terms;
  int32_t threshold;
};

Read read_line(const std::string &text, const case_mapping *cm = nullptr,
               mcat_concept_info *info = nullptr, const uni_punc_mapping *punc = nullptr) {
  parse_mcatobj_result *r = init_parse_mcatobj_result();
  d_string *line = init_d_string(10), *digits = init_d_string(10), *name = init_d_string(10);
  memcpy_d_string(line, text.data(), text.size());
  Read out;
  out.ok = parse_mcatobj_line(r, line, digits, cm, info, name, punc);
  out.line.assign(line->buffer, line->length);
  out.number = r->number;
  out.name = r->name->buffer;
  out.kind = r->is_boolean ? "boolean" : r->is_min ? "min" : r->is_near ? "near" : r->is_negative ? "negative" : "terms";
  if (r->is_boolean) out.rule.assign(r->rule->buffer, r->rule->length);
  if (r->is_min) out.arg = r->min_arg->buffer;
  if (r->is_near) out.arg = r->near_arg->buffer;
  const char *p = r->terms->buffer;
  for (uint32_t i = 0; i < r->nb_terms; ++i) {
    out.terms.emplace_back(p);
    p += out.terms.back().size() + 1;
  }
  out.threshold = r->has_threshold;
  free_d_string(line);
  free_d_string(digits);
  free_d_string(name);
  free_parse_mcatobj_result(r);
  return out;
}

struct LineCase {
  const char *name;
  std::string line;
  int32_t ok;
  int32_t number;
  std::string category;
  std::string kind;
  std::string rule_or_arg;
  std::vector<std::string> terms;
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, ReadAsTheirKind) {
  const LineCase &c = GetParam();
  const Read r = read_line(c.line);
  EXPECT_EQ(r.ok, c.ok);
  if (!c.ok) return;
  EXPECT_EQ(r.number, c.number);
  EXPECT_EQ(r.name, c.category);
  EXPECT_EQ(r.kind, c.kind);
  EXPECT_EQ(r.kind == "boolean" ? r.rule : r.arg, c.rule_or_arg);
  EXPECT_EQ(r.terms, c.terms);
}

INSTANTIATE_TEST_SUITE_P(
    CategoryLines, Lines,
    testing::Values(
        LineCase{"empty_line", "", 0, 0, "", "", "", {}},
        LineCase{"comment_line", "# a note", 0, 0, "", "", "", {}},
        LineCase{"no_second_colon", "12:Sports", 0, 0, "", "", "", {}},
        LineCase{"letters_before_the_colon", "12a:Sports:\"x\"", 0, 0, "", "", "", {}},
        LineCase{"number_zero_without_digits", ":Sports:\"x\"", 1, 0, "Sports", "terms", "", {"\"x\""}},
        LineCase{"number_wraps_in_32_bits", "4294967297:A:\"x\"", 1, 1, "A", "terms", "", {"\"x\""}},
        LineCase{"colon_in_name", "3:Sports__KX_COLON__News:\"x\"", 1, 3, "Sports:News", "terms", "", {"\"x\""}},
        LineCase{"empty_name", "3::\"x\"", 1, 3, "", "terms", "", {"\"x\""}},
        LineCase{"two_terms", "1:a:\"a\",_title:\"b\"", 1, 1, "a", "terms", "", {"\"a\"", "_title:\"b\""}},
        LineCase{"unquoted_term", "1:a:a,\"b\"", 0, 0, "", "", "", {}},
        LineCase{"field_without_colon", "1:a:_title\"b\"", 0, 0, "", "", "", {}},
        LineCase{"unclosed_text", "1:a:\"abc", 0, 0, "", "", "", {}},
        LineCase{"junk_after_a_term", "1:a:\"a\"x", 0, 0, "", "", "", {}},
        LineCase{"empty_body", "1:a:", 1, 1, "a", "terms", "", {}},
        LineCase{"min_line", "2:m:MIN_2,\"a\",\"b\",\"c\"", 1, 2, "m", "min", "2", {"\"a\"", "\"b\"", "\"c\""}},
        LineCase{"min_without_terms", "2:m:MIN_3", 1, 2, "m", "min", "3", {}},
        LineCase{"near_line", "2:n:NEAR_5,\"a\",\"b\"", 1, 2, "n", "near", "_5", {"\"a\"", "\"b\""}},
        LineCase{"negative_each_marked", "4:x:-\"a\",-\"b\"", 1, 4, "x", "negative", "", {"\"a\"", "\"b\""}},
        LineCase{"negative_first_marked", "4:x:-\"a\",\"b\"", 1, 4, "x", "negative", "", {"\"a\"", "\"b\""}},
        LineCase{"boolean_line", "5:Animals:(AND,\"red\",\"fox\")", 1, 5, "Animals", "boolean", "(AND,\"red\",\"fox\")", {}},
        LineCase{"empty_text_dropped", "5:A:(OR,\"a\",\"\")", 1, 5, "A", "boolean", "(OR,\"a\")", {}},
        LineCase{"anchors", "5:A:(AND,\"^new york$\",\"x\")", 1, 5, "A", "boolean",
                 "(AND,\"" + kStart + "new york" + kEnd + "\",\"x\")", {}},
        LineCase{"literal_keeps_anchors", "5:A:(AND,\"^new york$_L\")", 1, 5, "A", "boolean",
                 "(AND,\"^new york$_L\")", {}},
        LineCase{"attribute_condition", "5:A:(AND,_f\\a=\"v\":\"x\")", 1, 5, "A", "boolean",
                 "(AND,_f\\a=\"v\":\"x\")", {}},
        LineCase{"attribute_without_quote", "5:A:(AND,_f\\a=v:\"x\")", 0, 0, "", "", "", {}},
        LineCase{"attribute_value_unclosed", "5:A:(AND,_f\\a=\"v", 0, 0, "", "", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CategoryLineText, TermsAreFoldedUnlessMarked) {
  struct Case {
    std::string line, normalised;
  };
  for (const Case &c : std::vector<Case>{
           {"1:A:(AND,\"New York\",\"x\")", "1:A:(AND,\"new york\",\"x\")"},
           {"1:A:(AND,\"AbC_C\")", "1:A:(AND,\"AbC_C\")"},
           {"1:A:(AND,\"AbC_C_Q\")", "1:A:(AND,\"AbC_C_Q\")"},
           {"1:A:(AND,\"@Sports\")", "1:A:(AND,\"@Sports\")"},
           {"1:A:(AND,\"[X]\")", "1:A:(AND,\"[X]\")"},
           {"1:A:(AND,\"ABC_Q\")", "1:A:(AND,\"abc_Q\")"},
           // Without a case mapping É (C3 89) folds to é (C3 A9), C3 9F to C3 BF.
           {"1:A:(AND,\"\xC3\x89t\xC3\x9F\")", "1:A:(AND,\"\xC3\xA9t\xC3\xBF\")"},
           // The terms of term, MIN, NEAR and negative lines fold the same
           // way, their markers kept; field names, arguments and the
           // category's name stay as written.
           {"1:A:\"ABC\",_T:\"D\"", "1:A:\"abc\",_T:\"d\""},
           {"1:Apache:\"Apache\"", "1:Apache:\"apache\""},
           {"2:M:MIN_2,\"Permission\",\"GNU_C\",\"ABC_Q\"", "2:M:MIN_2,\"permission\",\"GNU_C\",\"abc_Q\""},
           {"2:N:NEAR_5,\"AB\",\"@Sports\"", "2:N:NEAR_5,\"ab\",\"@Sports\""},
           {"3:X:-\"GNU\",-\"[X]\",\"ÀB_L\"", "3:X:-\"gnu\",-\"[X]\",\"ÀB_L\""},
           {"3:X:\"\xC3\x89T\", \"Z\"", "3:X:\"\xC3\xA9t\", \"z\""},
           // A term line pass 2 rejects keeps what follows the fault.
           {"3:X:\"A\",B\"C\"", "3:X:\"a\",B\"C\""},
           // A field name's attribute condition is copied as it is.
           {"1:A:(AND,_F\\A=\"V\":\"X\")", "1:A:(AND,_F\\A=\"V\":\"x\")"},
       })
    EXPECT_EQ(read_line(c.line).line, c.normalised) << c.line;
}

// A category written as a term line and as a boolean line reads as the
// same terms.
TEST(CategoryLineText, TermLinesAndBooleanLinesFoldAlike) {
  case_mapping *cm = init_case_mapping();
  set_at_dl_tab(cm->lower, 0xC9, 0xE9);
  uni_punc_mapping *punc = init_uni_punc_mapping();
  set_at_dl_tab(punc->table, 0x2019, '\'');
  const Read terms = read_line("1:A:\"It\xE2\x80\x99S\",\"\xC3\x89T\",\"Caf\xC3\x89_C\"", cm, nullptr, punc);
  const Read rule = read_line("1:A:(AND,\"It\xE2\x80\x99S\",\"\xC3\x89T\",\"Caf\xC3\x89_C\")", cm, nullptr, punc);
  EXPECT_EQ(terms.terms, (std::vector<std::string>{"\"it's\"", "\"\xC3\xA9t\"", "\"Caf\xC3\x89_C\""}));
  EXPECT_EQ(rule.rule, "(AND," + terms.terms[0] + "," + terms.terms[1] + "," + terms.terms[2] + ")");
  rm_uni_punc_mapping(punc, 0);
  rm_case_mapping(cm, 0);
}

struct EmptyTermCase {
  const char *name;
  std::string line;
  std::string rule_or_arg;
  std::vector<std::string> terms;
  bool warned;
};

void PrintTo(const EmptyTermCase &c, std::ostream *os) { *os << c.name; }

class EmptyTerms : public testing::TestWithParam<EmptyTermCase> {};

// An empty term could never match and would make its AND fail without a
// word: it is dropped, and the line named in a warning.
TEST_P(EmptyTerms, AreDroppedWithAWarningNamingTheLine) {
  const EmptyTermCase &c = GetParam();
  RecordingHooks hooks;
  const Read r = read_line(c.line);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.kind == "boolean" ? r.rule : r.arg, c.rule_or_arg);
  EXPECT_EQ(r.terms, c.terms);
  if (c.warned) {
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
    EXPECT_EQ(hooks.reports()[0].text, "Empty term dropped from category line: " + c.line);
  } else {
    EXPECT_EQ(hooks.count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CategoryLines, EmptyTerms,
    testing::Values(
        EmptyTermCase{"boolean_comma_empty", "5:A:(OR,\"a\",\"\")", "(OR,\"a\")", {}, true},
        EmptyTermCase{"boolean_blank_before_empty", "5:A:(AND,\"a\", \"\")", "(AND,\"a\")", {}, true},
        EmptyTermCase{"boolean_tab_and_blanks_twice", "5:A:(AND,\t\"\",\"a\",  \"\")", "(AND,\"a\")", {}, true},
        EmptyTermCase{"boolean_quoted_comma_kept", "5:A:(AND,\"a, \"\"b\")", "(AND,\"a, \"\"b\")", {}, false},
        EmptyTermCase{"term_line", "4:A:\"Apache\", \"\"", "", {"\"apache\""}, true},
        EmptyTermCase{"term_line_first", "4:A:\"\",\"b\"", "", {"\"b\""}, true},
        EmptyTermCase{"term_line_only_empty", "4:A:\"\"", "", {}, true},
        EmptyTermCase{"min_line", "2:m:MIN_1,\"Permission\",\"\"", "1", {"\"permission\""}, true},
        EmptyTermCase{"negative_line", "3:x:-\"GNU\",-\"\"", "", {"\"gnu\""}, true},
        EmptyTermCase{"blanks_between_terms", "4:A:\"a\", \t\"b\"", "", {"\"a\"", "\"b\""}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CategoryLineText, ACaseMappingFoldsWhatItMapsAndPunctuationMapsFirst) {
  case_mapping *cm = init_case_mapping();
  set_at_dl_tab(cm->lower, 0xC9, 0xE9);
  EXPECT_EQ(read_line("1:A:(AND,\"\xC3\x89t\xC3\x9F\")", cm).line, "1:A:(AND,\"\xC3\xA9t\xC3\x9F\")");
  EXPECT_EQ(read_line("1:A:(AND,\"\xC3\x89_C\")", cm).line, "1:A:(AND,\"\xC3\x89_C\")");
  uni_punc_mapping *punc = init_uni_punc_mapping();
  set_at_dl_tab(punc->table, 0x2019, '\'');
  EXPECT_EQ(read_line("1:A:(AND,\"it\xE2\x80\x99S\")", cm, nullptr, punc).line, "1:A:(AND,\"it's\")");
  rm_uni_punc_mapping(punc, 0);
  rm_case_mapping(cm, 0);
}

TEST(CategoryLineText, ConceptNamesBecomeNumbers) {
  hash_string *names = init_hash_string(10, 0);
  add_elt_hash_string(names, "Person", 7);
  mcat_concept_info *info = init_mcat_concept_info(names, 20);
  EXPECT_EQ(read_line("1:A:(AND,\"a\":Person:,\"b\")", nullptr, info).rule, "(AND,\"a\":7:,\"b\")");
  EXPECT_EQ(read_line("1:A:(AND,(OR,\"a\"):Place:,\"b\")", nullptr, info).rule, "(AND,(OR,\"a\"):20:,\"b\")");
  EXPECT_EQ(info->count, 1);
  EXPECT_EQ(get_info_hash_string("Place", names), 20u);
  EXPECT_STREQ(get_at_d_strings(nullptr, info->names, 0), "Place");
  EXPECT_EQ(read_line("1:A:(AND,\"a\":Place")  .rule, "(AND,\"a\":100000000");
  EXPECT_EQ(read_line("1:A:(AND,\"a\":Place", nullptr, info).rule, "(AND,\"a\":20");
  rm_mcat_concept_info(info, 0);
  free_hash_string(names);
}

TEST(CategoryLineText, TheThresholdMarkerIsNotedWhateverTheKind) {
  for (const char *line : {"1:A:(OR,\"zqxTHRESHOLDzqx\")", "1:A:\"x\",(OR,\"zqxTHRESHOLDzqx\")",
                           "x(OR,\"zqxTHRESHOLDzqx\")"})
    EXPECT_EQ(read_line(line).threshold, 1) << line;
  EXPECT_EQ(read_line("1:A:(OR,\"zqxthresholdzqx\")").threshold, 0);
}

}  // namespace
