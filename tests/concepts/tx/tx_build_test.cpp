// Building pattern data from a configuration text: declarations, names,
// numbers, the checks that fail a build, the combined sources, and the
// combination of a level's automata.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_combine.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "grammar/treg/treg.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tx_working_dirs.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The information of the classifier's matches in the "/"-joined words, each
// followed by ";".
std::string infos_of(classifier *cl, std::string words) {
  dl_tab *w = init_dl_tab(4), *o = init_dl_tab(4);
  d_string *out = init_d_string(16);
  const int n = match_pattern_with_string_classifier(w, o, out, words.data(), '/', cl, 0, 1, nullptr);
  std::string infos;
  for (const char *p = out->buffer; n > 0 && p < out->buffer + out->length; p += strlen(p) + 1)
    infos += std::string(p) + ";";
  free_dl_tab(w);
  free_dl_tab(o);
  free_d_string(out);
  return infos;
}

FSOBJECT *words(ALPH_O *alph, const std::vector<std::vector<std::string>> &sequences);

class Build : public tx_test::WorkingDirs {
 protected:
  tx_data *build(const std::string &text) {
    const std::string path = write("config.txt", text);
    return build_txdata(path.c_str());
  }
  static std::string name(const tx_data *d, uint32_t i) { return get_pattern_name_from_id_tx_data(i, d); }
  static std::string full(const tx_data *d, uint32_t i) {
    return get_full_pattern_name_from_id_tx_data(i, d);
  }
};

TEST_F(Build, EmptyTextGivesEmptyData) {
  tx_data *d = build("");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ref_count, 0u);
  EXPECT_EQ(d->nb_patterns, 0u);
  EXPECT_EQ(d->nb_levels, 0u);
  ASSERT_NE(d->name_to_id, nullptr);
  EXPECT_EQ(nb_elt_hash_string(d->name_to_id), 0u);
  EXPECT_EQ(d->classifier, nullptr);
  EXPECT_EQ(d->regex_fpat, nullptr);
  EXPECT_EQ(d->tokenizer, nullptr);
  EXPECT_EQ(d->priorities, nullptr);
  rm_tx_data(d, 0);
}

TEST_F(Build, DeclarationsGiveKindsNamesLevelsAndPriorities) {
  tx_data *d = build(
      "# a comment\nNBP=4\nNB_LEVELS=2\nNO_ANALYSIS\nNSD=3\nunknown line\n"
      "PATTERN_0=GRAMMAR \nNAME=group/first\n"
      "P_1=REGEX\nNAME=second\nPRIORITY=7\nLEVEL=1\n"
      "PATTERN_3\nNAME=ignored\nLEVEL=1\n"
      "PATTERN_2=ICL\nNAME=a/b/third\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nb_patterns, 4u);
  EXPECT_EQ(d->nb_levels, 2u);
  EXPECT_EQ(std::vector<int32_t>(d->kinds, d->kinds + 4), (std::vector<int32_t>{0, 5, 6, 0}));
  EXPECT_EQ(name(d, 0), "first");
  EXPECT_EQ(full(d, 0), "group/first");
  EXPECT_EQ(name(d, 1), "second");
  EXPECT_EQ(name(d, 2), "third");
  EXPECT_EQ(full(d, 2), "a/b/third");
  EXPECT_EQ(name(d, 3), "") << "a PATTERN_ line without '=' leaves no current pattern";
  EXPECT_EQ(get_info_hash_string("third", d->name_to_id), 2u);
  EXPECT_EQ(get_info_hash_string("ignored", d->name_to_id), 100000000u);
  EXPECT_EQ(d->has_priorities, 1u);
  ASSERT_NE(d->priorities, nullptr);
  EXPECT_EQ(std::vector<int32_t>(d->priorities, d->priorities + 4), (std::vector<int32_t>{0, 7, 0, 0}));
  EXPECT_EQ(d->pattern_labels[0], 100000000) << "no tagger: no label";
  rm_tx_data(d, 0);
}

TEST_F(Build, ClassifierPatternsAreListedWithTheirNames) {
  tx_data *d = build("NBP=4\nP_0=CL\nNAME=x/one\nP_1=REG\nNAME=two\nP_3=ICL\nNAME=y/three\n");
  ASSERT_NE(d, nullptr);
  for (bool full : {false, true}) {
    d_strings *names = init_d_strings(4);
    dl_tab *numbers = init_dl_tab(4), *kinds = init_dl_tab(4);
    const int32_t n = full ? get_classifier_full_names_and_ids_tx_data(names, numbers, kinds, d)
                           : get_classifier_names_and_ids_tx_data(names, numbers, kinds, d);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(get_at_d_strings(nullptr, names, 0), full ? "x/one" : "one");
    EXPECT_STREQ(get_at_d_strings(nullptr, names, 1), full ? "y/three" : "three");
    EXPECT_EQ(get_at_dl_tab(numbers, 1), 3);
    EXPECT_EQ(get_at_dl_tab(kinds, 1), 6);
    EXPECT_EQ(get_classifier_names_and_ids_tx_data(names, nullptr, kinds, d), 0);
    rm_d_strings(names, 0);
    free_dl_tab(numbers);
    free_dl_tab(kinds);
  }
  rm_tx_data(d, 0);
}

TEST_F(Build, PrecompiledPatternsFollowTheDeclaredOnes) {
  const std::string source = write("pre.txt", "a/b,x\n");
  classifier *cl = build_classifier_with_strings(source.c_str(), '/', ',', 1);
  ASSERT_NE(cl, nullptr);
  const std::string saved = (sources / "pre.cl").string();
  ASSERT_TRUE(save_classifier(saved.c_str(), cl));
  rm_classifier(cl, 0);
  tx_data *d = build("NB_PATTERNS=5\nPRECOMPILED_DATA=" + saved + "\nPRECOMPILED_PATTERNS=a/b, c\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nb_patterns, 7u);
  EXPECT_EQ(full(d, 5), "a/b");
  EXPECT_EQ(name(d, 5), "b");
  EXPECT_EQ(name(d, 6), "c");
  EXPECT_EQ(d->kinds[5], 3);
  EXPECT_EQ(d->kinds[6], 3);
  EXPECT_EQ(get_info_hash_string("c", d->name_to_id), 6u);
  EXPECT_NE(d->precompiled_classifier, nullptr);
  rm_tx_data(d, 0);
}

struct Refused {
  std::string name;
  std::string config;
  Strings messages;
};

class RefusedConfigs : public Build, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedConfigs, BuildFailsWithItsMessages) {
  RecordingHooks hooks;
  EXPECT_EQ(build(GetParam().config), nullptr);
  Strings seen;
  for (const auto &r : hooks.reports()) seen.push_back(r.text);
  EXPECT_EQ(seen, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedConfigs,
    testing::Values(
        Refused{"grammar_without_root_or_text",
                "NBP=1\nP_0=GR\n",
                {"A tagger should be specified for compiling grammars.", "Undefined root for pattern 0.",
                 "Text not defined for pattern 0."}},
        Refused{"pattern_number_at_n", "NBP=5\nP_5=CL\n",
                {"Pattern number out of range (0 to 4) in line: P_5=CL\n"}},
        Refused{"negative_pattern_number", "NBP=5\nPATTERN_-1=CL\n",
                {"Pattern number out of range (0 to 4) in line: PATTERN_-1=CL\n"}},
        Refused{"huge_pattern_number", "NBP=5\nPATTERN_99999999999999999999=CL\n",
                {"Pattern number out of range (0 to 4) in line: PATTERN_99999999999999999999=CL\n"}},
        Refused{"pattern_without_count", "PATTERN_0=CL\n",
                {"Pattern number out of range (0 to -1) in line: PATTERN_0=CL\n"}},
        Refused{"too_many_patterns", "NBP=1000001\n",
                {"NB_PATTERNS out of range (0 to 1000000) in line: NBP=1000001\n"}},
        Refused{"negative_levels", "NB_LEVELS=-2\n",
                {"NB_LEVELS out of range (0 to 10000) in line: NB_LEVELS=-2\n"}},
        Refused{"priority_beyond_values", "NBP=1\nP_0=CL\nPR=100000000\n",
                {"Priority out of range (-99999999 to 99999999) in line: PR=100000000\n"}}),
    quv_test::named_by<&Refused::name>);

struct TaggerFile {
  std::string name;
  std::string file;  // under the build's misc/zxine
  int member;        // 0 wtagger, 1 htagger, 2 hntagger, 3 u_htagger
};

class TaggerFiles : public Build, public testing::WithParamInterface<TaggerFile> {};

// Each kind of tagger file lands in its member, and the patterns get their
// labels in the tagger's word alphabet.
TEST_P(TaggerFiles, LoadIntoTheirMemberAndLabelThePatterns) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/" + GetParam().file;
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not built";
  tx_data *d = build("NBP=1\nTAGGER=" + path + "\nP_0=CL\nNAME=places/city\n");
  ASSERT_NE(d, nullptr);
  const void *members[] = {d->wtagger, d->htagger, d->hntagger, d->u_htagger};
  for (int m = 0; m < 4; ++m) EXPECT_EQ(members[m] != nullptr, m == GetParam().member) << m;
  EXPECT_NE(d->pattern_labels[0], 100000000);
  rm_tx_data(d, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TaggerFiles,
                         testing::Values(TaggerFile{"word_tagger", "en.utf8.wtagger", 0},
                                         TaggerFile{"rule_tagger", "en.utf8.std.htagger", 1},
                                         TaggerFile{"noun_phrase_tagger", "en.utf8.std.hntagger", 2},
                                         TaggerFile{"unicode_tagger", "chinese.uhtagger", 3}),
                         quv_test::named_by<&TaggerFile::name>);

// Matcher patterns of one level share its automaton; a level at or beyond
// NB_LEVELS puts a pattern in none.
TEST_F(Build, MatcherPatternsFormTheirLevel) {
  const std::string tagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.wtagger";
  if (!fs::exists(tagger)) GTEST_SKIP() << tagger << " is not built";
  ALPH_O *alph = init_default_alph_o(16);
  alph->inAddString(alph, "");
  FSOBJECT *a = words(alph, {{"new", "york"}});
  const std::string matcher = (sources / "ny.fst").string();
  ASSERT_TRUE(save_fso(matcher.c_str(), a));
  a->rmO(a, 0);
  tx_data *d = build("NBP=3\nNBL=1\nTAGGER=" + tagger + "\nP_0=MC\nNAME=first\nMC=" + matcher +
                     "\nP_1=MC\nMC=" + matcher + "\nP_2=MC\nLEVEL=1\nMC=" + matcher + "\n");
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->nb_levels, 1u);
  ASSERT_NE(d->level_fso[0], nullptr);
  EXPECT_EQ(std::vector<int32_t>(d->level_lists[0], d->level_lists[0] + d->level_lists_len[0]),
            (std::vector<int32_t>{0, 1, 100000001}));
  EXPECT_EQ(d->level_index_count[0], 2u);
  rm_tx_data(d, 0);
}

TEST_F(Build, UnreadableResourcesFailTheBuild) {
  RecordingHooks hooks;
  const std::string missing = (sources / "none").string();
  EXPECT_EQ(build_txdata(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  EXPECT_EQ(build("TAGGER=" + missing + "\n"), nullptr);
  const std::string not_a_tagger = write("plain.txt", "just text\n");
  EXPECT_EQ(build("TAGGER=" + not_a_tagger + "\n"), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown file type in " + not_a_tagger + "."));
  const std::string automaton = (sources / "ab.fst").string();
  ASSERT_TRUE(regex_to_file_treg("ab", automaton.c_str()));
  hooks.clear();
  EXPECT_EQ(build("NBP=1\nP_0=MC\nMC=" + automaton + "\n"), nullptr);
  EXPECT_TRUE(hooks.saw("Tagger not defined yet."));
  EXPECT_EQ(build("LEXSYNTAX=" + missing + "\n"), nullptr);
}

// The classifier and regular-expression patterns are combined from their
// texts; a condition's category rules go through a file that does not stay.
TEST_F(Build, SourcesAreCombinedPerKind) {
  const std::string a = write("a.txt", "new/york,CITY\n");
  const std::string b = write("b.txt", "new/york,CITY\nrome,__KXIF:{R}:t\n");
  const std::string c = write("c.txt", "Paris,CAPITAL\n");
  const std::string r = write("r.txt", "[0-9]+,NUMBER\n");
  testing::internal::CaptureStderr();
  RecordingHooks hooks;
  tx_data *d = build("NBP=6\nP_3=CL\nTT=" + a + "\nP_5=CL\nTT=" + b + "\nP_1=ICL\nTT=" + c +
                     "\nP_2=REG\nTT=" + r + "\n");
  testing::internal::GetCapturedStderr();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->classifier, nullptr);
  ASSERT_NE(d->iclassifier, nullptr);
  ASSERT_NE(d->regex_fpat, nullptr);
  EXPECT_EQ(infos_of(d->classifier, "new/york"), "3:CITY,5:CITY;");
  EXPECT_EQ(infos_of(d->iclassifier, "paris"), "1:CAPITAL;");
  d_string *out = init_d_string(16);
  get_info_fpat_info(out, 0, d->regex_fpat->info);
  EXPECT_STREQ(out->buffer, "2:NUMBER");
  free_d_string(out);
  rm_tx_data(d, 0);
  // The category compiler's log of rules it could not parse is the user's.
  fs::remove(work / "parse_error_log");
}

TEST_F(Build, GivenObjectsReplaceTheirCombination) {
  const std::string a = write("a.txt", "rome,CITY\n");
  const std::string path = write("config.txt", "NBP=2\nP_0=CL\nTT=" + a + "\nP_1=ICL\nTT=" + a + "\n");
  classifier *given = build_classifier_with_strings(write("g.txt", "milan,0:X\n").c_str(), '/', ',', 1);
  ASSERT_NE(given, nullptr);
  testing::internal::CaptureStderr();
  tx_data *d = build_txdata_with_classifier(path.c_str(), given, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->classifier, given);
  EXPECT_NE(d->iclassifier, nullptr) << "only the given kind's combination is skipped";
  rm_tx_data(d, 0);
  // Of the insensitive classifier and a pattern set only the first given
  // is taken over; the other stays the caller's.
  classifier *insensitive = build_classifier_with_strings(write("i.txt", "turin,1:Y\n").c_str(), '/', ',', 1);
  fpat *set = build_cl_strings_fpat(write("s.txt", "/turin/,0:Z\n").c_str(), 0, 1);
  ASSERT_NE(set, nullptr);
  d = build_txdata_with_classifier(path.c_str(), nullptr, insensitive, set, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->iclassifier, insensitive);
  EXPECT_EQ(d->classifier_fpat, nullptr);
  EXPECT_NE(d->classifier, nullptr);
  rm_tx_data(d, 0);
  rm_fpat(set, 0);
}

// One CLASSIFIER pattern whose text names a ".cl" file takes it as the
// combined classifier as it stands.
TEST_F(Build, SingleCompiledClassifierIsLoadedAsItStands) {
  classifier *cl = build_classifier_with_strings(write("src.txt", "rome,7:CITY\n").c_str(), '/', ',', 1);
  const std::string saved = (sources / "cities.cl").string();
  ASSERT_TRUE(save_classifier(saved.c_str(), cl));
  rm_classifier(cl, 0);
  tx_data *d = build("NBP=1\nP_0=CL\nTT=" + saved + "\n");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->classifier, nullptr);
  EXPECT_EQ(infos_of(d->classifier, "rome"), "7:CITY;");
  rm_tx_data(d, 0);
}

TEST_F(Build, CheckingReadsWithoutLoading) {
  EXPECT_EQ(check_tx_config(write("ok.txt", "NBP=2\nTAGGER=/none\nP_1=CL\n").c_str()), 1);
  RecordingHooks hooks;
  EXPECT_EQ(check_tx_config(write("bad.txt", "NBP=2\nP_2=CL\n").c_str()), 0);
  EXPECT_EQ(hooks.count(), 1u);
}

// ---------------------------------------------------------- level automata

FSOBJECT *words(ALPH_O *alph, const std::vector<std::vector<std::string>> &sequences) {
  ALPH_O *one[1] = {alph};
  FSOBJECT *a = init_fso_from_model(1, one, 1);
  a->addState(a);
  for (const auto &sequence : sequences) {
    uint32_t s = 0;
    for (const auto &w : sequence) {
      const uint32_t to = a->nb_states;
      a->addState(a);
      const uint32_t l = alph->inAddString(alph, w.c_str());
      a->addTrans(a, s, &l, to);
      s = to;
    }
    a->setStateType(a, s, 5);
  }
  return a;
}

// The lists of pattern positions at the states reached by each sequence.
std::vector<std::vector<int32_t>> lists_after(FSOBJECT *level, dl_tab *lists, dl_tab *index,
                                              const std::vector<std::vector<std::string>> &inputs) {
  std::vector<std::vector<int32_t>> out;
  ALPH_O *alph = level->getAlph(level, 0);
  void *c = level->getTransX(level);
  for (const auto &input : inputs) {
    uint32_t s = 0;
    bool ok = true;
    for (const auto &w : input) {
      const uint32_t l = alph->inString(alph, w.c_str(), nullptr);
      bool found = false;
      for (void *t = level->firstTransX(level, c, s); t; t = level->nextTransX(level, c))
        if (level->labelX(level, c, 0) == l) {
          s = level->arrStateX(level, c);
          found = true;
          break;
        }
      ok = ok && found;
    }
    std::vector<int32_t> list;
    const int32_t type = ok ? level->stateType(level, s) : 0;
    if (type > 0)
      for (int32_t at = get_at_dl_tab(index, static_cast<uint64_t>(type)); get_at_dl_tab(lists, static_cast<uint64_t>(at)) != 100000001; ++at)
        list.push_back(get_at_dl_tab(lists, static_cast<uint64_t>(at)));
    out.push_back(list);
  }
  level->freeTransX(level, c);
  return out;
}

TEST(CombineMatch, OneAutomatonGivesOneList) {
  ALPH_O *alph = init_default_alph_o(16);
  alph->inAddString(alph, "");
  FSOBJECT *a = words(alph, {{"new", "york"}});
  dl_tab *lists = init_dl_tab(4), *index = init_dl_tab(4);
  uint32_t lists_length = 0, index_length = 0;
  FSOBJECT *level = combine_match_fso(lists, &lists_length, index, &index_length, &a, 1);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(lists_length, 2u);
  EXPECT_EQ(index_length, 2u);
  EXPECT_EQ(get_at_dl_tab(lists, 0), 0);
  EXPECT_EQ(get_at_dl_tab(lists, 1), 100000001);
  EXPECT_EQ(lists_after(level, lists, index, {{"new", "york"}, {"new"}}),
            (std::vector<std::vector<int32_t>>{{0}, {}}));
  level->rmO(level, 0);
  a->rmO(a, 0);
  free_dl_tab(lists);
  free_dl_tab(index);
}

TEST(CombineMatch, SharedAndPrefixSequencesGetTheirOwnLists) {
  ALPH_O *alph = init_default_alph_o(16);
  alph->inAddString(alph, "");
  FSOBJECT *automata[3] = {words(alph, {{"new", "york"}}), words(alph, {{"new"}, {"new", "york"}}),
                           words(alph, {{"new", "york", "city"}})};
  dl_tab *lists = init_dl_tab(4), *index = init_dl_tab(4);
  uint32_t lists_length = 0, index_length = 0;
  FSOBJECT *level = combine_match_fso(lists, &lists_length, index, &index_length, automata, 3);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(index_length, 4u);
  EXPECT_EQ(lists_after(level, lists, index, {{"new"}, {"new", "york"}, {"new", "york", "city"}}),
            (std::vector<std::vector<int32_t>>{{1}, {0, 1}, {2}}));
  level->rmO(level, 0);
  for (FSOBJECT *a : automata) a->rmO(a, 0);
  free_dl_tab(lists);
  free_dl_tab(index);
}

}  // namespace
