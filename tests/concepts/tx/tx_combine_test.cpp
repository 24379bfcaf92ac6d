// Combining classifier, semantic-dictionary and regular-expression sources
// into one object per group whose information names the source patterns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "concepts/tx/tx_combine.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tx_working_dirs.h"

namespace fs = std::filesystem;

namespace {

using tx_test::read_all;

// Every combination runs in an empty working directory with its own
// temporary directory, so that a file left behind shows.
class Combine : public tx_test::WorkingDirs {
 protected:
  void SetUp() override {
    WorkingDirs::SetUp();
    files = init_dd_string(4);
    patterns = init_hash_string(16, 0);
    rules = (dir / "rules.txt").string();
    std::ofstream(rules).close();
  }
  void TearDown() override {
    rm_dd_string(files, 0);
    free_hash_string(patterns);
    WorkingDirs::TearDown();
  }

  // A source file of the pattern (none: not in the pattern table).
  void source(const std::string &name, const std::string &text, int pattern = -1) {
    const std::string path = (sources / name).string();
    std::ofstream(path) << text;
    set_at_dd_string(files, count++, path.c_str());
    if (pattern >= 0) add_elt_hash_string(patterns, path.c_str(), static_cast<uint32_t>(pattern));
  }

  void *classifiers(int as_set, int insensitive, int32_t *conditions = nullptr) {
    int32_t ignored = 0;
    return combine_with_info_classifiers_from_files(conditions ? conditions : &ignored,
                                                    rules.c_str(), files, patterns, nullptr,
                                                    nullptr, static_cast<int32_t>(count), as_set,
                                                    insensitive);
  }

  void restart_sources() {
    clear_dd_string(files);
    count = 0;
  }

  dd_string *files = nullptr;
  hash_string *patterns = nullptr;
  std::string rules;
  uint32_t count = 0;
};

// The information of every multi-word entry of the classifier in the text.
std::vector<std::string> classifier_infos(classifier *cl, const std::string &words) {
  dl_tab *w = init_dl_tab(4), *o = init_dl_tab(4);
  d_string *out = init_d_string(16);
  std::string text = words;
  const int n = match_pattern_with_string_classifier(w, o, out, text.data(), '/', cl, 0, 1, nullptr);
  std::vector<std::string> infos;
  const char *p = out->buffer;
  for (int k = 0; k < n; ++k) {
    infos.emplace_back(p);
    p += infos.back().size() + 1;
  }
  free_dl_tab(w);
  free_dl_tab(o);
  free_d_string(out);
  return infos;
}

std::vector<std::string> fpat_infos(fpat *f, const std::string &text) {
  dl_tab *positions = init_dl_tab(4), *values = init_dl_tab(4);
  const int n = match_string_fpat(positions, nullptr, values, text.c_str(), f, 0);
  std::vector<std::string> infos;
  d_string *out = init_d_string(16);
  for (int k = 0; k < n; ++k) {
    get_info_fpat(out, get_at_dl_tab(values, static_cast<uint64_t>(k)), f);
    infos.emplace_back(out->buffer);
  }
  free_d_string(out);
  free_dl_tab(positions);
  free_dl_tab(values);
  return infos;
}

// The longest match of a regular-expression set from each start byte, as
// "first-last:information".
std::vector<std::string> regex_matches(fpat *f, const std::string &text) {
  dl_tab *positions = init_dl_tab(4), *info = init_dl_tab(4), *counts = init_dl_tab(4);
  dl2_tab *groups = init_dl2_tab(4);
  const int n =
      match_string_fso_with_info_group(positions, info, counts, groups, text.c_str(), f->forward_fso, 0);
  std::vector<std::string> found;
  d_string *out = init_d_string(16);
  for (int k = 0; k < n; ++k) {
    get_info_fpat_info(out, get_at_dl_tab(info, static_cast<uint64_t>(k)) - 1, f->info);
    found.push_back(std::to_string(get_at_dl_tab(positions, 2ull * k)) + "-" +
                    std::to_string(get_at_dl_tab(positions, 2ull * k + 1)) + ":" + out->buffer);
  }
  free_d_string(out);
  free_dl_tab(positions);
  free_dl_tab(info);
  free_dl_tab(counts);
  free_dl2_tab(groups);
  return found;
}

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- classifiers

class ClassifierForms : public Combine, public testing::WithParamInterface<int> {
 protected:
  Strings infos(void *object, const std::string &entry) {
    if (GetParam()) return fpat_infos(static_cast<fpat *>(object), "/" + entry + "/");
    return classifier_infos(static_cast<classifier *>(object), entry);
  }
  void release(void *object) {
    if (GetParam())
      rm_fpat(static_cast<fpat *>(object), 0);
    else
      rm_classifier(static_cast<classifier *>(object), 0);
  }
};

TEST_P(ClassifierForms, SameEntryOfTwoPatternsGivesOneLineWithBothItems) {
  source("a.txt", "new/york,CITY\nnew/york,CITY\nparis,CAPITAL\n", 3);
  source("b.txt", "new/york,CITY\n", 5);
  void *object = classifiers(GetParam(), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(infos(object, "new/york"), Strings{"3:CITY,5:CITY"});
  EXPECT_EQ(infos(object, "paris"), Strings{"3:CAPITAL"});
  release(object);
}

TEST_P(ClassifierForms, ConditionBecomesNumberedItemAndRule) {
  source("a.txt", "rome,__KXIF:{R}:t\nmilan,__KXUNLESS:{S}:u\nturin,plain\n", 5);
  int32_t conditions = 0;
  void *object = classifiers(GetParam(), 0, &conditions);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(conditions, 1);
  EXPECT_EQ(infos(object, "rome"), Strings{"5:__KXOP1:0:t"});
  EXPECT_EQ(infos(object, "milan"), Strings{"5:__KXOP2:1:u"});
  EXPECT_EQ(infos(object, "turin"), Strings{"5:plain"});
  EXPECT_EQ(read_all(rules), "0:0:R\n1:1:S\n");
  release(object);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClassifierForms, testing::Values(0, 1),
                         [](const auto &info) { return info.param ? "pattern_set" : "classifier"; });

TEST_F(Combine, SecondCombinationContinuesTheConditionNumbers) {
  source("a.txt", "rome,__KXIF:{R}:t\n", 3);
  void *first = classifiers(0, 0);
  ASSERT_NE(first, nullptr);
  restart_sources();
  source("b.txt", "Milan,__KXIF:{S}:u\n", 6);
  int32_t conditions = 0;
  void *second = classifiers(0, 1, &conditions);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(conditions, 1);
  EXPECT_EQ(read_all(rules), "0:0:R\n1:1:S\n");
  EXPECT_EQ(classifier_infos(static_cast<classifier *>(second), "milan"), Strings{"6:__KXOP1:1:u"});
  rm_classifier(static_cast<classifier *>(first), 0);
  rm_classifier(static_cast<classifier *>(second), 0);
}

TEST_F(Combine, CaseInsensitiveEntriesAreLowerCased) {
  source("a.txt", "New/York,CITY\n", 4);
  auto *cl = static_cast<classifier *>(classifiers(0, 1));
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(classifier_infos(cl, "new/york"), Strings{"4:CITY"});
  EXPECT_TRUE(classifier_infos(cl, "New/York").empty());
  rm_classifier(cl, 0);
}

TEST_F(Combine, ProgressLinesGoToStandardError) {
  source("a.txt", "rome,x\n", 1);
  testing::internal::CaptureStderr();
  auto *cl = static_cast<classifier *>(classifiers(0, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(cl, nullptr);
  // The classifier builder prints its own progress in between.
  EXPECT_EQ(err.rfind("Combine classifiers.\nCombining classifier text files done.\n", 0), 0u) << err;
  const std::string last = "Building combined classifier done.\n";
  ASSERT_GE(err.size(), last.size());
  EXPECT_EQ(err.substr(err.size() - last.size()), last);
  rm_classifier(cl, 0);
}

TEST_F(Combine, NothingContributedGivesNone) {
  source("unlisted.txt", "rome,x\n");
  source("no_comma.txt", "rome\n", 2);
  RecordingHooks hooks;
  int32_t conditions = 0;
  EXPECT_EQ(classifiers(0, 0, &conditions), nullptr);
  EXPECT_EQ(conditions, 0);
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_F(Combine, SemanticDictionariesKeepTheirLinesAndGroupThem) {
  source("a.txt", "new/york,CITY\nno comma here\n");
  source("b.txt", "new/york,PLACE\n");
  classifier *cl = combine_classifiers_from_files(files, static_cast<int32_t>(count));
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(classifier_infos(cl, "new/york"), Strings{"CITY,PLACE"});
  rm_classifier(cl, 0);
}

// A missing source is reported through the hook, gives none and leaves
// nothing behind, and the process goes on (the fixture checks the files).
TEST_F(Combine, MissingSourceIsReportedAndGivesNone) {
  source("a.txt", "rome,x\n", 1);
  const std::string missing = (sources / "none.txt").string();
  set_at_dd_string(files, count++, missing.c_str());
  add_elt_hash_string(patterns, missing.c_str(), 2);
  RecordingHooks hooks;
  EXPECT_EQ(classifiers(0, 0), nullptr);
  EXPECT_EQ(combine_classifiers_from_files(files, static_cast<int32_t>(count)), nullptr);
  EXPECT_EQ(combine_with_info_regex_from_files(files, patterns, static_cast<int32_t>(count), 0),
            nullptr);
  ASSERT_EQ(hooks.count(), 3u);
  for (const auto &r : hooks.reports()) {
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.text, missing + ": cannot open file\n");
  }
}

// ------------------------------------------------------ regular expressions

TEST_F(Combine, RegexSetsCarryLineNumbersAndItems) {
  source("a.txt", "__REGEX__ header\n[0-9]+,NUMBER\nfoo,FOO\n", 3);
  source("b.txt", "foo,BAR\n", 4);
  testing::internal::CaptureStderr();
  fpat *f = combine_with_info_regex_from_files(files, patterns, static_cast<int32_t>(count), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->dictionary_only, 1);
  EXPECT_EQ(regex_matches(f, "x 42 foo"), (Strings{"2-3:3:NUMBER", "3-3:3:NUMBER", "5-7:3:FOO,4:BAR"}));
  EXPECT_EQ(err,
            "Combine regex.\nCombining regex text files done.\nBuilding combined regex done.\n");
  rm_fpat(f, 0);
}

// Expressions may hold commas: a source line is cut at its last comma, and
// a grouped line of several items after its expression, not inside it.
TEST_F(Combine, ExpressionsWithCommasSurviveGrouping) {
  source("a.txt", "a,b,FIRST\n", 3);
  source("b.txt", "a,b,SECOND\nx{1,2},THIRD\n", 4);
  fpat *f = combine_with_info_regex_from_files(files, patterns, static_cast<int32_t>(count), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(regex_matches(f, "a,b xx"), (Strings{"0-2:3:FIRST,4:SECOND", "4-5:4:THIRD", "5-5:4:THIRD"}));
  rm_fpat(f, 0);
}

TEST_F(Combine, CaseInsensitiveExpressionsMatchLowerCaseText) {
  source("a.txt", "Foo,FOO\n", 7);
  fpat *f = combine_with_info_regex_from_files(files, patterns, static_cast<int32_t>(count), 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(regex_matches(f, "foo"), Strings{"0-2:7:FOO"});
  rm_fpat(f, 0);
}

TEST_F(Combine, RegexSourcesWithoutLinesGiveNone) {
  source("empty.txt", "", 3);
  source("header.txt", "__REGEX__\n", 4);
  RecordingHooks hooks;
  EXPECT_EQ(combine_with_info_regex_from_files(files, patterns, static_cast<int32_t>(count), 0),
            nullptr);
  EXPECT_EQ(hooks.count(), 0u);
}

TEST_F(Combine, BadExpressionIsReportedAndGivesNone) {
  source("a.txt", "ok,A\n(,B\n", 3);
  RecordingHooks hooks;
  EXPECT_EQ(combine_with_info_regex_from_files(files, patterns, static_cast<int32_t>(count), 0),
            nullptr);
  EXPECT_TRUE(hooks.saw("Failed to parse regular expression \"(\"\n"));
}

TEST_F(Combine, TwoDirectionSetMatchesAsPatternSet) {
  const std::string grouped = (sources / "grouped.txt").string();
  std::ofstream(grouped) << "ab+,3:X\ncd,4:Y,5:Z\n";
  fpat *f = build_regex_fpat_tx_data(grouped.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->dictionary_only, 0);
  ASSERT_NE(f->reverse_aut, nullptr);
  d_string *out = init_d_string(8);
  ASSERT_TRUE(get_info_fpat_info(out, 1, f->info));
  EXPECT_STREQ(out->buffer, "4:Y,5:Z");
  free_d_string(out);
  rm_fpat(f, 0);
  const std::string empty = (sources / "empty.txt").string();
  std::ofstream(empty).close();
  EXPECT_EQ(build_regex_fpat_tx_data(empty.c_str()), nullptr);
}

// ------------------------------------------------------------- line forms

struct GroupedLine {
  std::string name;
  std::string line;
  int64_t comma;
};

class GroupedLines : public testing::TestWithParam<GroupedLine> {};

TEST_P(GroupedLines, ExpressionEndsBeforeTheItems) {
  const auto &c = GetParam();
  EXPECT_EQ(split_grouped_regex_line_tx(c.line.data(), c.line.size()), c.comma);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GroupedLines,
    testing::Values(GroupedLine{"one_item", "abc,3:x", 3}, GroupedLine{"two_items", "abc,3:x,5:y", 3},
                    GroupedLine{"comma_in_expression", "a,b,3:x,4:y", 3},
                    GroupedLine{"repetition", "x{1,2},4:z", 6},
                    GroupedLine{"empty_information", "ab,3:", 2},
                    GroupedLine{"item_without_number", "ab,3:x,y", -1},
                    GroupedLine{"no_item", "ab,cd", -1}, GroupedLine{"empty_expression", ",3:x", -1},
                    GroupedLine{"no_colon", "ab,3", -1}),
    quv_test::named_by<&GroupedLine::name>);

struct InfoLine {
  std::string name;
  std::string information;
  int kind;
  std::string rewritten;
  std::string rule;
};

class ClassifierInfoLines : public testing::TestWithParam<InfoLine> {};

TEST_P(ClassifierInfoLines, Rewrite) {
  const auto &c = GetParam();
  std::string out, rule;
  EXPECT_EQ(rewrite_info_classifier_tx(out, rule, c.information.data(), c.information.size(), 5, 2),
            c.kind);
  EXPECT_EQ(out, c.rewritten);
  EXPECT_EQ(rule, c.rule);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifierInfoLines,
    testing::Values(InfoLine{"plain", "CITY", 1, "5:CITY", ""},
                    InfoLine{"if", "__KXIF:{R}:t", 2, "5:__KXOP1:2:t", "R"},
                    InfoLine{"unless", "__KXUNLESS:{a b}:", 2, "5:__KXOP2:2:", "a b"},
                    InfoLine{"cond_mark_kept", "__COND:x", 1, "5:__COND:x", ""},
                    InfoLine{"close_without_colon", "__KXIF:{R}t", 1, "}t", ""},
                    InfoLine{"no_close", "__KXIF:{R", 1, "", ""}),
    quv_test::named_by<&InfoLine::name>);

}  // namespace
