// Sorting rule terms into their classes: one table of entries and the work
// files a term file is spread over.
#include "categories/mcatrules/split_terms.h"

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "mcat_fixtures.h"
#include "support/test_names.h"

#include <map>

namespace {

struct ClassCase {
  const char *name;
  std::string entry;
  int32_t pattern_sets;
  int32_t concepts;
  const char *wildcard;
  int32_t cls;
  std::string written;
};

class TermClasses : public testing::TestWithParam<ClassCase> {};

TEST_P(TermClasses, ClassAndRewrittenEntry) {
  const ClassCase &c = GetParam();
  d_string *out = init_d_string(64);
  EXPECT_EQ(split_entry_mcat_matcher(out, c.entry.c_str(), c.pattern_sets, c.concepts, c.wildcard),
            c.cls);
  EXPECT_EQ(std::string(out->buffer, out->length), c.written);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TermClasses,
    testing::Values(
        ClassCase{"field_exist", "FIELDEXIST,12", 0, 0, nullptr, 6, "FIELDEXIST,12"},
        ClassCase{"field_absent", "FIELDNOTEXIST,13", 0, 0, nullptr, 7, "FIELDNOTEXIST,13"},
        ClassCase{"field_exist_lower", "fieldexist,12", 0, 0, nullptr, 6, "fieldexist,12"},
        ClassCase{"field_absent_lower", "fieldnotexist,13", 0, 0, nullptr, 7, "fieldnotexist,13"},
        ClassCase{"field_exist_prefix", "FIELDEXISTING,14", 0, 0, nullptr, 6, "FIELDEXISTING,14"},
        ClassCase{"numeric_gt", "KXNUMGT5,7", 0, 0, nullptr, 10, "KXNUMGT5,7"},
        ClassCase{"numeric_lt_lower", "kxnumlt3.5,8", 0, 0, nullptr, 10, "kxnumlt3.5,8"},
        ClassCase{"case_marker", "apple_C,3", 0, 0, nullptr, 2, "apple,3"},
        ClassCase{"case_marker_pattern_sets", "apple_C,3", 1, 0, nullptr, 5, "apple,3"},
        ClassCase{"plain", "apple,3", 0, 0, nullptr, 1, "apple,3"},
        ClassCase{"plain_pattern_sets", "apple,3", 1, 0, nullptr, 3, "apple,3"},
        ClassCase{"wildcard", "app*,4", 0, 0, nullptr, 3, "app*,4"},
        ClassCase{"wildcard_case", "app*_C,4", 0, 0, nullptr, 5, "app*,4"},
        ClassCase{"other_wildcard_string", "app*,4", 0, 0, "%", 1, "app*,4"},
        ClassCase{"other_wildcard_used", "app%,4", 0, 0, "%", 3, "app%,4"},
        ClassCase{"question_case", "a?ple_C,5", 0, 0, nullptr, 9, "a?ple,5"},
        ClassCase{"question_then_wildcard", "a?p*,5", 0, 0, nullptr, 8, "a?p*,5"},
        // A '?' after the wildcard string is still a question mark.
        ClassCase{"wildcard_then_question", "a*p?,5", 0, 0, nullptr, 8, "a*p?,5"},
        ClassCase{"wildcard_then_question_case", "a*p?_C,5", 0, 0, nullptr, 9, "a*p?,5"},
        ClassCase{"literal", "New York_L,6", 0, 0, nullptr, 11, "New York,6"},
        ClassCase{"literal_wildcard", "app*_L,6", 0, 0, nullptr, 11, "app*,6"},
        ClassCase{"literal_question", "a?p_L,6", 0, 0, nullptr, 11, "a?p,6"},
        ClassCase{"concept", "[CITY],9", 0, 1, nullptr, 4, "[CITY],9"},
        ClassCase{"concept_unavailable", "[CITY],9", 0, 0, nullptr, 1, "[CITY],9"},
        ClassCase{"comma_in_text", "salt, pepper,10", 0, 0, nullptr, 1, "salt, pepper,10"},
        ClassCase{"marker_not_before_comma", "a_Cb,2", 0, 0, nullptr, 1, "a_Cb,2"},
        ClassCase{"no_comma", "apple", 0, 0, nullptr, 1, ""},
        ClassCase{"comma_first", ",3", 1, 0, nullptr, 3, ""},
        ClassCase{"empty", "", 0, 0, nullptr, 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

class TermFiles : public ScratchTest {};

TEST_F(TermFiles, EachClassGetsItsWorkFile) {
  const std::string terms = file("t", "apple,0\napp*,1\n[CITY],2\nFIELDEXIST,3\nKXNUMGT4,4\n\n");
  char *p[11];
  int32_t concepts = 0;
  ASSERT_EQ(split_input_mcat_matcher(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                     &p[8], &p[9], &p[10], &concepts, terms.c_str(), 0, 1, nullptr),
            1);
  // Parameter order: classes 1, 2, 3, 5, 4, 8, 9, 6, 7, 10, 11.
  const int classes[11] = {1, 2, 3, 5, 4, 8, 9, 6, 7, 10, 11};
  const std::map<int, std::string> expected = {
      {1, "apple,0\n"}, {3, "app*,1\n"}, {4, "[CITY],2\n"}, {6, "FIELDEXIST,3\n"}, {10, "KXNUMGT4,4\n"}};
  for (int k = 0; k < 11; ++k) {
    const auto it = expected.find(classes[k]);
    if (it == expected.end()) {
      EXPECT_EQ(p[k], nullptr) << classes[k];
      continue;
    }
    ASSERT_NE(p[k], nullptr) << classes[k];
    EXPECT_EQ(std::string(p[k]), terms + ".cl" + std::to_string(classes[k]) + ".tmp");
    EXPECT_EQ(slurp(p[k]), it->second);
    kx_free(p[k]);
  }
  EXPECT_EQ(concepts, 1);
}

TEST_F(TermFiles, MissingTermFileGivesZero) {
  char *p[11];
  int32_t concepts = 0;
  EXPECT_EQ(split_input_mcat_matcher(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7],
                                     &p[8], &p[9], &p[10], &concepts, path("none").c_str(), 0, 0,
                                     nullptr),
            0);
  for (char *x : p) EXPECT_EQ(x, nullptr);
}

}  // namespace
