// The rule-set builder: rule files into rule sets, the parse log, the
// tokenizer file, the flags taken from the operators, macros, and the
// reordering of category lines.
#include "categories/mcatrules/mcatrules_build.h"

#include <unistd.h>

#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcatrules.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/hash_long.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "tokenize/huf_hash_string.h"
#include "mcat_fixtures.h"

namespace {

class RuleSetBuild : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    old_cwd = fs::current_path();
    enter_build_folder(dir);
    // The suite looks at the term files a build writes.
    set_keep_work_files_mcatrules(1);
  }
  void TearDown() override {
    set_keep_work_files_mcatrules(0);
    fs::current_path(old_cwd);
    ScratchTest::TearDown();
  }
  mcatrules *build(const std::string &rules, const char *defaults = nullptr, int32_t check = 0) {
    testing::internal::CaptureStderr();
    mcatrules *r = build_from_config_mcatrules(file("rules", rules).c_str(),
                                               path("words.tkz").c_str(), nullptr, check, defaults,
                                               nullptr, 0, 2, nullptr, nullptr, 0, nullptr,
                                               nullptr, 0, nullptr);
    err = testing::internal::GetCapturedStderr();
    return r;
  }
  std::vector<int32_t> code_of(const mcatrules *r, uint32_t rule) const {
    const int32_t *c = r->code_pool + r->rule_code_starts[rule];
    return std::vector<int32_t>(c, c + r->rule_code_lengths[rule]);
  }
  fs::path old_cwd;
  std::string err;
};

// The term files and the concept side file were left beside the rule file
// after every build (in the temporary folder, for the category compiler's
// rule files).
TEST_F(RuleSetBuild, WorkFilesGoWhenTheBuildEnds) {
  set_keep_work_files_mcatrules(0);
  auto work_files = [this] {
    std::vector<std::string> found;
    for (const auto &e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("rules.", 0) == 0) found.push_back(name);
    }
    return found;
  };
  mcatrules *r = build("0:(AND,\"apple pie\",_title:\"pear\")\n1:(OR,\"app*\",\"pie\")\n2:(AND,\"x\"\n");
  ASSERT_NE(r, nullptr);
  rm_mcatrules(r, 0);
  EXPECT_TRUE(work_files().empty()) << testing::PrintToString(work_files());
  EXPECT_TRUE(fs::exists(path("rules"))) << "the rule file is the caller's";
}

TEST_F(RuleSetBuild, RulesTermsAndMatchers) {
  mcatrules *r = build("0:(AND,\"apple pie\",_title:\"pear\")\n\n1:(OR,\"apple  pie\",\"app*\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rule_count, 2u);
  EXPECT_EQ(r->term_count, 4u);
  EXPECT_EQ(code_of(r, 1), (std::vector<int32_t>{2, 2, 1002, 1003}));
  EXPECT_EQ(std::vector<int32_t>(r->term_rules, r->term_rules + 4), (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(std::vector<int32_t>(r->term_ordinals, r->term_ordinals + 4), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(r->rule_all_or[1], 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(slurp(path("rules.tc.a0.tmp")), "apple pie,0\napple  pie,2\napp*,3\n");
  const int32_t all = get_field_id_mcat_field_manager("all", r->field_manager);
  mcat_matcher *m = get_matcher_mcatrules(r, all);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->plain, nullptr);
  EXPECT_NE(m->wildcard, nullptr);
  EXPECT_EQ(m->numeric, nullptr);
  EXPECT_NE(get_matcher_mcatrules(r, get_field_id_mcat_field_manager("title", r->field_manager)), nullptr);
  EXPECT_EQ(check_mcatrules(r), 1);
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, FailingRuleIsLoggedAndReplaced) {
  mcatrules *r = build("0:(AND,\"a\")\n1:(AND \"b\")\n2:(OR,\"c\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err, "WARNING: 1 rule(s) not parsed. please check parse_error_log file.\n");
  EXPECT_EQ(slurp("parse_error_log"),
            "Rule not parsed. Name: --- Rule: (AND \"b\")\n"
            "Illegal operator or missing comma after operator.\n");
  // The failed line took no term before its error; the replacement takes two.
  EXPECT_EQ(code_of(r, 1), (std::vector<int32_t>{1, 2, 1001, 3, 1002}));
  EXPECT_EQ(code_of(r, 2), (std::vector<int32_t>{2, 1, 1003}));
  const int32_t f = get_field_id_mcat_field_manager("qwertyuiopasd", r->field_manager);
  ASSERT_NE(f, 100000000);
  EXPECT_EQ(slurp(path("rules.tc.a" + std::to_string(f) + ".tmp")),
            "fghjklzxcvbnm,1\nfghjklzxcvbnm,2\n");
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, IdsMustBeTheOrdinals) {
  mcatrules *r = build("0:(AND,\"a\"):4\n7:(OR,\"b\"):9\nno colon at all\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rule_count, 3u);
  EXPECT_EQ(err, "WARNING: 2 rule(s) not parsed. please check parse_error_log file.\n");
  EXPECT_EQ(r->rule_values[0], 4);
  EXPECT_EQ(r->rule_values[1], 100000000);
  EXPECT_EQ(code_of(r, 2).size(), 5u);
  EXPECT_NE(slurp("parse_error_log").find("Expecting ':'."), std::string::npos);
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, FlagsComeFromTheOperators) {
  mcatrules *r = build(
      "0:(ORD[0.5],\"a\",\"b\")\n1:(AND,\"PAR,\",\"SENT,\")\n2:(SENT,\"c\")\n3:(PAR,\"d\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::vector<int>(r->rule_positional, r->rule_positional + 4),
            (std::vector<int>{1, 0, 1, 1}));
  EXPECT_EQ(r->sentence_flag, 1);
  EXPECT_EQ(r->paragraph_flag, 1);
  rm_mcatrules(r, 0);
  r = build("0:(AND,\"PAR,\",\"NOTINSENT\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rule_positional[0], 0);
  EXPECT_EQ(r->sentence_flag, 0);
  EXPECT_EQ(r->paragraph_flag, 0);
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, ZeroValueMarkOnlyAtTheEnd) {
  mcatrules *r = build("0:(AND,\"apple_Q\",\"a_Qb\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(slurp(path("rules.tc.a0.tmp")), "apple,0\na_Qb,1\n");
  EXPECT_EQ(r->term_zero_marks[0], 1);
  EXPECT_EQ(r->term_zero_marks[1], 0);
  rm_mcatrules(r, 0);
}

// Failed lines still add their field names: eleven of them after the last
// field that got a term file leave more field slots than the term files
// counted. The field-test tables have a cell for every slot.
TEST_F(RuleSetBuild, FieldTestTablesCoverEveryField) {
  std::string rules = "0:(AND,_f0:1)\n";
  for (int i = 1; i <= 12; ++i) rules += std::to_string(i) + ":(AND,_g" + std::to_string(i) + ":x)\n";
  mcatrules *r = build(rules);
  ASSERT_NE(r, nullptr);
  const uint32_t n = nb_slots_field_manager(r->field_manager);
  EXPECT_EQ(n, 14u);  // f0, the replacement's field and g1 to g12
  EXPECT_NE(r->field_exist_sets[0], 100000000);
  for (uint32_t f = 1; f < n + 10; ++f) {
    EXPECT_EQ(r->field_exist_sets[f], 100000000) << f;
    EXPECT_EQ(r->field_absent_sets[f], 100000000) << f;
  }
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, r); });
  FILE *f = stream_of(bytes);
  mcatrules *back = read_mcatrules(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->field_exist_sets[n - 1], 100000000);
  rm_mcatrules(back, 0);
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, FailedWritesAreReported) {
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  RecordingHooks hooks;
  build_action_sets_mcat_matcher("/dev/full", &count, starts, &pool_size, pool,
                                 file("in", "apple,1\npear,2\n").c_str(), nullptr, 0);
  EXPECT_TRUE(hooks.saw("Unable to write /dev/full."));
  free_dl_tab(starts);
  free_dl_tab(pool);
}

TEST_F(RuleSetBuild, MacrosOrderTheRules) {
  mcatrules *r = build("0:(OR,\"ball\")\n1:(AND,_tmac:\"@0\",\"game\")\n2:(SENT,_tmac:\"@1\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->macro_level_count, 3u);
  EXPECT_EQ(std::vector<int32_t>(r->rule_levels, r->rule_levels + 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_NE(r->rule_macro_sets[0], 100000000);
  EXPECT_NE(r->rule_macro_sets[1], 100000000);
  EXPECT_EQ(r->rule_macro_sets[2], 100000000);
  EXPECT_EQ(std::vector<int>(r->rule_positional, r->rule_positional + 3), (std::vector<int>{1, 1, 1}));
  rm_mcatrules(r, 0);
  RecordingHooks hooks;
  EXPECT_EQ(build("0:(OR,_tmac:\"@1\")\n1:(OR,_tmac:\"@0\")\n"), nullptr);
  EXPECT_TRUE(hooks.saw("Cyclic rules: 2 rules pair(s) involved in cycles\n"));
  EXPECT_EQ(build("0:(OR,_tmac:\"@5\")\n"), nullptr);
  EXPECT_TRUE(hooks.saw("Rule 0 refers to rule 5, which does not exist\n"));
  r = build("0:(OR,\"x\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->macro_level_count, 1u);
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, CheckOnlyReportsAndReturns) {
  mcatrules *r = build("0:(OR,\"x\")\n", nullptr, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err, "Rule Parsed.\n");
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, ForeignTokenizerFileGivesNone) {
  spit(path("foreign.tkz"), std::string("\x01\x00\x00\x00\x55\x55\x55\x00", 8));
  testing::internal::CaptureStderr();
  mcatrules *r = build_from_config_mcatrules(file("rules", "0:(OR,\"x\")\n").c_str(),
                                             path("foreign.tkz").c_str(), nullptr, 0, nullptr,
                                             nullptr, 0, 2, nullptr, nullptr, 0, nullptr, nullptr,
                                             0, nullptr);
  const std::string e = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, nullptr);
  const std::string message = "Unknown file type in " + path("foreign.tkz") + ".\n";
  EXPECT_EQ(e, message);
  EXPECT_EQ(slurp("parse_error_log"), message);
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_from_config_mcatrules(path("rules").c_str(), path("none.tkz").c_str(), nullptr,
                                        0, nullptr, nullptr, 0, 2, nullptr, nullptr, 0, nullptr,
                                        nullptr, 0, nullptr),
            nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open " + path("none.tkz") + ".\n");
}

TEST_F(RuleSetBuild, MissingRuleFileGivesAnEmptySet) {
  RecordingHooks hooks;
  mcatrules *r = build_from_config_mcatrules(path("absent").c_str(), nullptr, nullptr, 0, nullptr,
                                             nullptr, 0, 2, nullptr, nullptr, 0, nullptr, nullptr,
                                             0, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(hooks.saw(path("absent") + ": cannot open file\n"));
  EXPECT_EQ(r->rule_count, 0u);
  EXPECT_EQ(get_field_id_mcat_field_manager("all", r->field_manager), 0);
  rm_mcatrules(r, 0);
}

TEST_F(RuleSetBuild, LogIsNotFollowedThroughALink) {
  spit(path("victim"), "keep me");
  fs::create_symlink(path("victim"), path("parse_error_log"));
  mcatrules *r = build("0:(AND \"b\")\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(slurp(path("victim")), "keep me");
  rm_mcatrules(r, 0);
}

class MacroLineOrder : public ScratchTest {};

TEST_F(MacroLineOrder, LinesFollowTheirMacros) {
  const std::string in = file("in", "1:sports:(OR,_tmac:\"@ball\")\n2:ball:(OR,\"ball\")\n");
  EXPECT_EQ(sort_rule_file_with_macro_mcatrules(path("out").c_str(), in.c_str()), 0);
  EXPECT_EQ(slurp(path("out")), "2:ball:(OR,\"ball\")\n1:sports:(OR,_tmac:\"@ball\")\n");
}

TEST_F(MacroLineOrder, DanglingReferencesEndThePasses) {
  const std::string in = file("in",
                              "1:a:(OR,_tmac:\"@nowhere\")\n2:b:(OR,\"x\")\n"
                              "3:c:(OR,_tmac:\"@d\")\n4:d:(OR,_tmac:\"@c\")\n");
  EXPECT_EQ(sort_rule_file_with_macro_mcatrules(path("out").c_str(), in.c_str()), 0);
  EXPECT_EQ(slurp(path("out")),
            "2:b:(OR,\"x\")\n1:a:(OR,_tmac:\"@nowhere\")\n3:c:(OR,_tmac:\"@d\")\n"
            "4:d:(OR,_tmac:\"@c\")\n");
}

}  // namespace
