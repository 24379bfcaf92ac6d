// Light concepts: the builder's patterns and concept sets, extraction by
// token sequences and regular expressions with the containment filter, the
// file round trip and the reader's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "support/recording_hook.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

// name, first word, last word, first byte, last byte
using Result = std::tuple<std::string, int, int, int, int>;
using Results = std::vector<Result>;

// An object built from configuration lines with a word tokenizer (which
// the object keeps).
light_concepts *build(const std::vector<std::string> &lines, bool with_tokenizer = true) {
  thesaurus_test::ScratchDir dir;
  std::string text;
  for (const auto &l : lines) text += l + "\n";
  const std::string path = dir.path() + "/lc.conf";
  thesaurus_test::write_file(path, text);
  return build_from_conf_light_concepts(path.c_str(), with_tokenizer ? thesaurus_test::classed_tokenizer() : nullptr);
}

// Through the object's own tokenizer, or over the words given; names read
// through the getter, which results of numbers only answer from the
// object's names.
Results extract(light_concepts *lc, const char *text, int32_t flag = 0, const sent_info *words = nullptr,
                bool numbers_only = false) {
  light_concepts_results *r = init_light_concepts_results();
  light_concepts_engine *e = init_light_concepts_engine();
  r->numbers_only = numbers_only ? 1 : 0;
  if (words != nullptr)
    EXPECT_EQ(extract_light_concepts_words(r, text, words, lc, e, flag), 1);
  else
    EXPECT_EQ(extract_light_concepts(r, text, lc, e, flag), 1);
  Results out;
  for (int32_t i = 0; i < r->nb_matches; ++i) {
    const auto k = static_cast<uint32_t>(i);
    const char *name = get_match_name_light_concepts_results(r, i, lc);
    EXPECT_NE(name, nullptr);
    if (numbers_only) {
      EXPECT_EQ(r->names->count, 0u) << "a name was copied";
    }
    out.emplace_back(name != nullptr ? name : "", get_at_dl_tab(r->word_starts, k),
                     get_at_dl_tab(r->word_ends, k), get_at_dl_tab(r->byte_starts, k),
                     get_at_dl_tab(r->byte_ends, k));
  }
  rm_light_concepts_engine(e, 0);
  rm_light_concepts_results(r, 0);
  return out;
}

struct ExtractCase {
  const char *name;
  std::vector<std::string> config;
  const char *text;
  Results expected;
};

class Extraction : public testing::TestWithParam<ExtractCase> {};

TEST_P(Extraction, ResultsInOrder) {
  const ExtractCase &c = GetParam();
  light_concepts *lc = build(c.config);
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(extract(lc, c.text), c.expected);
  rm_light_concepts(lc, 0);
}

// Words another tokenizer of the same cut took give the same results. The
// words' record held a longer text's tokens before, so that only as many as
// it now counts may be read.
TEST_P(Extraction, OverWordsAlreadyTakenTheSame) {
  const ExtractCase &c = GetParam();
  light_concepts *lc = build(c.config);
  ASSERT_NE(lc, nullptr);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  sent_info *words = init_sent_info();
  tokenize_to_sent_info(words, "zz yy xx ww vv uu tt ss rr qq", tk);
  tokenize_to_sent_info(words, c.text, tk);
  EXPECT_EQ(extract(lc, c.text, 0, words), c.expected);
  rm_sent_info(words, tk, 0);
  rm_tokenizer_o(tk, 0);
  rm_light_concepts(lc, 0);
}

TEST_P(Extraction, NumbersOnlyNameTheSameMatches) {
  const ExtractCase &c = GetParam();
  light_concepts *lc = build(c.config);
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(extract(lc, c.text, 0, nullptr, true), c.expected);
  rm_light_concepts(lc, 0);
}

const ExtractCase kExtractCases[] = {
    {"one_sequence", {"CLASSIFIER:CITY:New York"}, "I love New York now",
     {{"CITY", 2, 3, 7, 14}}},
    // One value for two concepts: one pattern, both concepts, ascending.
    {"shared_value_two_concepts", {"CLASSIFIER:PLACE:big apple", "CLASSIFIER:FRUIT:big apple"},
     "a big apple", {{"PLACE", 1, 2, 2, 10}, {"FRUIT", 1, 2, 2, 10}}},
    {"same_line_twice_counts_once", {"CLASSIFIER:CITY:Paris", "CLASSIFIER:CITY:Paris"}, "Paris",
     {{"CITY", 0, 0, 0, 4}}},
    {"sequence_at_text_end", {"CLASSIFIER:C:b c"}, "a b c", {{"C", 1, 2, 2, 4}}},
    {"no_match", {"CLASSIFIER:C:b c"}, "a b d", {}},
    // Two expressions of two concepts matching one string: both concepts.
    // The later starts are matches of the number's set alone: compared
    // within that set only, the first of them stays.
    {"two_expressions_one_string", {"REGEX:YEAR:[0-9][0-9][0-9][0-9]", "REGEX:NUMBER:[0-9]+"},
     "in 1999", {{"NUMBER", 1, 1, 4, 6}, {"YEAR", 1, 1, 3, 6}, {"NUMBER", 1, 1, 3, 6}}},
    // The inner matches of a number (its later starts) lie inside it.
    {"inner_matches_dropped", {"REGEX:NUMBER:[0-9]+"}, "a 123 b 45",
     {{"NUMBER", 1, 1, 2, 4}, {"NUMBER", 3, 3, 8, 9}}},
    // A match of one set inside a match of another set is kept.
    {"inside_another_set_kept", {"REGEX:SPAN:a[0-9]+b", "REGEX:NUMBER:[0-9]+"}, "xa12b",
     {{"SPAN", 0, 0, 1, 4}, {"NUMBER", 0, 0, 2, 3}}},
    // Bytes after the last word belong to it.
    {"match_past_last_word", {"REGEX:BANG:!+"}, "stop here!!", {{"BANG", 1, 1, 9, 10}}},
    {"both_kinds", {"CLASSIFIER:CITY:Paris", "REGEX:YEAR:[0-9][0-9][0-9][0-9]"}, "Paris 1900",
     {{"CITY", 0, 0, 0, 4}, {"YEAR", 1, 1, 6, 9}}},
    {"empty_text", {"CLASSIFIER:CITY:Paris", "REGEX:BANG:!+"}, "", {}},
    // Parenthesised parts are matched as plain groupings, also beside
    // other expressions in the union.
    {"grouped_expressions", {"REGEX:YEAR:(19|20)[0-9][0-9]", "REGEX:WORD:[a-z]+ing", "REGEX:DAY:(?:Mon|Tues)day"},
     "in 1999 singing Monday", {{"YEAR", 1, 1, 3, 6}, {"WORD", 2, 2, 8, 14}, {"DAY", 3, 3, 16, 21}}},
    {"parentheses_as_bytes", {"REGEX:SET:[(][a-z]+[)]", "REGEX:ESCAPED:\\([0-9]+\\)"}, "a (bc) (12)",
     {{"SET", 0, 1, 2, 5}, {"ESCAPED", 1, 2, 7, 10}}},
    // Words of every length up to 17 before the sequence: each is copied
    // whole into the pattern string and the sequence is found at its words.
    {"after_words_of_every_short_length", {"CLASSIFIER:PAIR:ponmlkjihgfedcba zyxwvutsrqponmlkj"},
     "a bb ccc dddd eeeee ffffff ggggggg hhhhhhhh iiiiiiiii jjjjjjjjjj ponmlkjihgfedcba zyxwvutsrqponmlkj k",
     {{"PAIR", 10, 11, 65, 98}}},
    // One byte off, first, middle or last, in a long or a short word: no match.
    {"long_word_last_byte_off", {"CLASSIFIER:PAIR:ponmlkjihgfedcba zyxwvutsrqponmlkj"},
     "ponmlkjihgfedcbb zyxwvutsrqponmlkj", {}},
    {"long_word_middle_byte_off", {"CLASSIFIER:PAIR:ponmlkjihgfedcba zyxwvutsrqponmlkj"},
     "ponmlkjihgfedcba zyxwvutsrXponmlkj", {}},
    {"short_word_first_byte_off", {"CLASSIFIER:PAIR:abc de"}, "xbc de abc dx", {}},
    // Words of one to three bytes, each byte its own.
    {"short_words_of_distinct_bytes", {"CLASSIFIER:SHORT:ab c xyz"}, "q ab c xyz", {{"SHORT", 1, 3, 2, 9}}},
    {"short_word_middle_byte_off", {"CLASSIFIER:SHORT:ab c xyz"}, "ab c xqz", {}},
    {"short_word_last_byte_off", {"CLASSIFIER:SHORT:ab c xyz"}, "aq c xyz", {}},
    // A '/' inside a word is not a word boundary of the pattern string.
    {"slash_inside_a_short_word", {"CLASSIFIER:PAIR:a b"}, "a/b a b", {{"PAIR", 1, 2, 4, 6}}},
};

INSTANTIATE_TEST_SUITE_P(Texts, Extraction, testing::ValuesIn(kExtractCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LightConceptsResults, AMatchAddedByItsNameKeepsItInResultsOfNumbersOnly) {
  light_concepts *lc = build({"CLASSIFIER:CITY:Paris", "CLASSIFIER:RIVER:Seine"});
  ASSERT_NE(lc, nullptr);
  light_concepts_results *r = init_light_concepts_results();
  r->numbers_only = 1;
  add_concept_match_light_concepts_results(r, lc, 1, 0, 0, 0, 4);
  add_match_light_concepts_results(r, "OTHER", 1, 1, 6, 9);
  ASSERT_EQ(r->nb_matches, 2);
  EXPECT_EQ(std::string(get_match_name_light_concepts_results(r, 0, lc)), get_at_static_d_strings(1, lc->names));
  EXPECT_EQ(std::string(get_match_name_light_concepts_results(r, 1, lc)), "OTHER");
  EXPECT_EQ(get_at_dl_tab(r->concepts, 1), 100000000);
  EXPECT_EQ(get_match_name_light_concepts_results(r, 2, lc), nullptr);
  EXPECT_EQ(get_match_name_light_concepts_results(r, -1, lc), nullptr);
  // A clear empties the one name copied.
  clear_light_concepts_results(r);
  add_concept_match_light_concepts_results(r, lc, 0, 0, 0, 0, 4);
  EXPECT_EQ(r->names->count, 0u);
  EXPECT_EQ(std::string(get_match_name_light_concepts_results(r, 0, lc)), get_at_static_d_strings(0, lc->names));
  rm_light_concepts_results(r, 0);
  rm_light_concepts(lc, 0);
}

// Whether a tokenizer may stand for the object's own: the same object, or
// a character-set tokenizer of the same set walked the same way.
struct CutCase {
  const char *name;
  const char *set;     // the other tokenizer's set; none for the object's own
  bool classed;        // walked as the object's own is (with case classes)
  bool same;
};

class SameCut : public testing::TestWithParam<CutCase> {};

TEST_P(SameCut, OnlyATokenizerThatCutsAlike) {
  const CutCase &c = GetParam();
  light_concepts *lc = build({"CLASSIFIER:CITY:Paris"});
  ASSERT_NE(lc, nullptr);
  tokenizer_o *other = nullptr;
  if (c.set != nullptr)
    other = c.classed ? thesaurus_test::classed_tokenizer(c.set)
                      : charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(c.set));
  EXPECT_EQ(same_cut_light_concepts(lc, other != nullptr ? other : lc->tokenizer), c.same ? 1 : 0);
  if (other != nullptr) rm_tokenizer_o(other, 0);
  rm_light_concepts(lc, 0);
}

const CutCase kCutCases[] = {
    {"its_own", nullptr, true, true},
    {"same_set_same_walk", "[-A-Za-z0-9/]", true, true},
    {"another_set", "[-A-Za-z0-9]", true, false},
    {"same_set_another_walk", "[-A-Za-z0-9/]", false, false},
};

INSTANTIATE_TEST_SUITE_P(Tokenizers, SameCut, testing::ValuesIn(kCutCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SameCut, NoTokenizerOnEitherSideCutsNothingAlike) {
  light_concepts *with = build({"CLASSIFIER:CITY:Paris"});
  light_concepts *without = build({"REGEX:BANG:!+"}, false);
  ASSERT_NE(with, nullptr);
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(same_cut_light_concepts(with, nullptr), 0);
  EXPECT_EQ(same_cut_light_concepts(without, with->tokenizer), 0);
  EXPECT_EQ(same_cut_light_concepts(nullptr, with->tokenizer), 0);
  rm_light_concepts(with, 0);
  rm_light_concepts(without, 0);
}

struct FilterCase {
  const char *name;
  std::vector<std::vector<int32_t>> records;  // start, end, set
  std::vector<std::vector<int32_t>> kept;
};

class ContainmentFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(ContainmentFilter, SortedThenFilteredWithinEachSet) {
  const FilterCase &c = GetParam();
  std::vector<int32_t> rec;
  for (size_t i = 0; i < c.records.size(); ++i) {
    rec.insert(rec.end(), c.records[i].begin(), c.records[i].end());
    rec.push_back(static_cast<int32_t>(i));
  }
  std::qsort(rec.data(), c.records.size(), 4 * sizeof(int32_t), compare_lpc);
  const uint32_t n = filter_contained_lpc(rec.data(), static_cast<uint32_t>(c.records.size()));
  std::vector<std::vector<int32_t>> kept;
  for (uint32_t i = 0; i < n; ++i) kept.push_back({rec[4 * i], rec[4 * i + 1], rec[4 * i + 2]});
  EXPECT_EQ(kept, c.kept);
}

const FilterCase kFilterCases[] = {
    {"inner_dropped", {{2, 5, 0}, {0, 9, 0}}, {{0, 9, 0}}},
    {"equal_spans_kept", {{1, 4, 0}, {1, 4, 0}}, {{1, 4, 0}, {1, 4, 0}}},
    {"same_end_later_start_dropped", {{0, 5, 0}, {3, 5, 0}}, {{0, 5, 0}}},
    {"overlap_kept", {{0, 5, 0}, {3, 8, 0}}, {{0, 5, 0}, {3, 8, 0}}},
    {"other_set_inside_kept", {{0, 9, 0}, {2, 5, 1}}, {{0, 9, 0}, {2, 5, 1}}},
    {"other_set_around_kept", {{2, 5, 0}, {0, 9, 1}}, {{2, 5, 0}, {0, 9, 1}}},
    {"chain_inside_current", {{0, 10, 0}, {2, 4, 0}, {5, 12, 0}, {6, 8, 0}}, {{0, 10, 0}, {5, 12, 0}}},
    {"one_record", {{3, 4, 2}}, {{3, 4, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Records, ContainmentFilter, testing::ValuesIn(kFilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LightConceptsBuilder, KindsOfEntriesGiveTheirParts) {
  light_concepts *only_regex = build({"REGEX:YEAR:[0-9]+"});
  ASSERT_NE(only_regex, nullptr);
  EXPECT_EQ(only_regex->patterns, nullptr);
  EXPECT_NE(only_regex->regex, nullptr);
  light_concepts *only_words = build({"CLASSIFIER:CITY:Paris"});
  ASSERT_NE(only_words, nullptr);
  EXPECT_NE(only_words->patterns, nullptr);
  EXPECT_EQ(only_words->regex, nullptr);
  EXPECT_EQ(build({"# nothing", "", "OTHER:X:y", "CLASSIFIER:X", "REGEX:X:"}), nullptr);
  rm_light_concepts(only_regex, 0);
  rm_light_concepts(only_words, 0);
}

TEST(LightConceptsBuilder, ValueWithoutTokenIsTheSlashPattern) {
  light_concepts_builder *b = init_light_concepts_builder();
  set_tkzo_light_concepts_builder(b, thesaurus_test::classed_tokenizer());
  EXPECT_EQ(add_classifier_entry_light_concepts_builder(b, "EMPTY", " ,, "), 1);
  EXPECT_EQ(add_classifier_entry_light_concepts_builder(b, "TWO", "a b"), 1);
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, b->patterns, 0)), "/");
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, b->patterns, 1)), "/a/b/");
  rm_light_concepts_builder(b, 0);
}

TEST(LightConceptsBuilder, IncompatibleConceptTypeRefusesTheEntry) {
  light_concepts_builder *b = init_light_concepts_builder();
  set_tkzo_light_concepts_builder(b, thesaurus_test::classed_tokenizer());
  ASSERT_EQ(add_regex_entry_light_concepts_builder(b, "X", "a"), 1);
  set_at_dl_tab(b->concept_types, 0, 2);
  RecordingHooks hooks;
  EXPECT_EQ(add_classifier_entry_light_concepts_builder(b, "X", "b c"), 0);
  EXPECT_TRUE(hooks.saw("Incompatible concept type for X (with value=b c)."));
  EXPECT_EQ(b->nb_classifiers, 0);
  rm_light_concepts_builder(b, 0);
}

TEST(LightConceptsBuilder, ExpressionThatDoesNotCompileIsSkipped) {
  RecordingHooks hooks;
  light_concepts *lc = build({"REGEX:BAD:(ab", "REGEX:NUMBER:[0-9]+"});
  ASSERT_NE(lc, nullptr);
  EXPECT_TRUE(hooks.saw("The regular expression of BAD does not compile: (ab"));
  EXPECT_EQ(extract(lc, "a 12"), (Results{{"NUMBER", 1, 1, 2, 3}}));
  rm_light_concepts(lc, 0);
}

TEST(LightConceptsBuilder, MissingConfigurationIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(build_from_conf_light_concepts("/nonexistent/lc.conf", nullptr), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/lc.conf."));
}

struct LineCase {
  const char *name;
  const char *line;
  int32_t kind;  // 0: not an entry
  const char *concept_name;
  const char *value;
};

class ConfigurationLines : public testing::TestWithParam<LineCase> {};

TEST_P(ConfigurationLines, KindNameAndValue) {
  const LineCase &c = GetParam();
  d_string *name = init_d_string(8), *value = init_d_string(8);
  int32_t kind = 0;
  EXPECT_EQ(parse_conf_file_line_light_concepts(&kind, name, value, c.line), c.kind != 0 ? 1 : 0);
  if (c.kind != 0) {
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(std::string(get_buff_d_string(name)), c.concept_name);
    EXPECT_EQ(std::string(get_buff_d_string(value)), c.value);
  }
  free_d_string(name);
  free_d_string(value);
}

const LineCase kLineCases[] = {
    {"classifier", "CLASSIFIER:CITY:New York", 1, "CITY", "New York"},
    {"regex_value_keeps_colons", "REGEX:TIME:[0-9]+:[0-9]+", 2, "TIME", "[0-9]+:[0-9]+"},
    {"nothing_trimmed", "CLASSIFIER: A : b ", 1, " A ", " b "},
    {"empty_name", "CLASSIFIER::x", 1, "", "x"},
    {"empty_value", "REGEX:A:", 0, "", ""},
    {"no_second_colon", "CLASSIFIER:A", 0, "", ""},
    {"other_prefix", "classifier:A:b", 0, "", ""},
    {"empty_line", "", 0, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, ConfigurationLines, testing::ValuesIn(kLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

// --------------------------------------------------------------------- files

std::string saved_bytes(light_concepts *lc, const thesaurus_test::ScratchDir &dir, const char *name) {
  const std::string path = dir.path() + "/" + name;
  EXPECT_EQ(save_light_concepts(path.c_str(), lc), 1);
  return thesaurus_test::file_bytes(path);
}

TEST(LightConceptsFile, RoundTripByteForByte) {
  light_concepts *lc = build({"CLASSIFIER:CITY:New York", "CLASSIFIER:TOWN:New York",
                              "REGEX:YEAR:[0-9][0-9][0-9][0-9]", "REGEX:NUMBER:[0-9]+"});
  ASSERT_NE(lc, nullptr);
  thesaurus_test::ScratchDir dir;
  const std::string first = saved_bytes(lc, dir, "a.lc");
  light_concepts *back = load_light_concepts((dir.path() + "/a.lc").c_str());
  ASSERT_NE(back, nullptr);
  const std::string second = saved_bytes(back, dir, "b.lc");
  EXPECT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
  EXPECT_EQ(extract(back, "New York 1999"), extract(lc, "New York 1999"));
  EXPECT_EQ(extract(back, "New York 1999").size(), 5u);
  rm_light_concepts(back, 0);
  rm_light_concepts(lc, 0);
}

// A component marker other than its own means the component is absent:
// with marker 7 in place of the tokenizer's, the object has none and only
// its expressions run.
TEST(LightConceptsFile, ForeignTokenizerMarkerMeansNoTokenizer) {
  light_concepts *lc = build({"REGEX:NUMBER:[0-9]+"}, false);
  ASSERT_NE(lc, nullptr);
  thesaurus_test::ScratchDir dir;
  std::string bytes = saved_bytes(lc, dir, "a.lc");
  ASSERT_EQ(static_cast<unsigned char>(bytes[16]), 0x00);  // 100000000 = 0x05F5E100
  ASSERT_EQ(static_cast<unsigned char>(bytes[17]), 0xE1);
  bytes.replace(16, 4, std::string("\x07\0\0\0", 4));
  thesaurus_test::write_file(dir.path() + "/b.lc", bytes);
  light_concepts *back = load_light_concepts((dir.path() + "/b.lc").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_tokenizer_light_concepts(back), nullptr);
  EXPECT_EQ(extract(back, "a 12"), (Results{{"NUMBER", 0, 0, 2, 3}}));
  rm_light_concepts(back, 0);
  rm_light_concepts(lc, 0);
}

TEST(LightConceptsFile, ObjectWithoutPartsReportsNothing) {
  light_concepts *lc = build({"REGEX:NUMBER:[0-9]+"});
  ASSERT_NE(lc, nullptr);
  lc->regex->rmO(lc->regex, 0);
  lc->regex = nullptr;
  EXPECT_TRUE(extract(lc, "a 12").empty());
  rm_light_concepts(lc, 0);
}

struct DamageCase {
  const char *name;
  long keep;          // bytes kept: 0 all, below 0 all but that many
  size_t patch_at;    // 0: none
  int32_t value;
  const char *message;
};

class LightConceptsDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(LightConceptsDamage, ReportedAndNone) {
  const DamageCase &c = GetParam();
  light_concepts *lc = build({"CLASSIFIER:CITY:Paris", "REGEX:NUMBER:[0-9]+"});
  ASSERT_NE(lc, nullptr);
  thesaurus_test::ScratchDir dir;
  std::string bytes = saved_bytes(lc, dir, "a.lc");
  rm_light_concepts(lc, 0);
  if (c.keep > 0) bytes.resize(static_cast<size_t>(c.keep));
  if (c.keep < 0) bytes.resize(bytes.size() - static_cast<size_t>(-c.keep));
  if (c.patch_at != 0) {
    const size_t at = c.patch_at < 1000 ? c.patch_at : bytes.size() - (c.patch_at - 1000);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((c.value >> (8 * i)) & 0xff);
  }
  const std::string path = dir.path() + "/b.lc";
  thesaurus_test::write_file(path, bytes);
  RecordingHooks hooks;
  EXPECT_EQ(load_light_concepts(path.c_str()), nullptr);
  ASSERT_GE(hooks.count(), 1u);
  if (*c.message != 0) {
    const std::string expected = std::string(c.message) == "header" ? "Incorrect file type in " + path + "." : c.message;
    EXPECT_TRUE(hooks.saw(expected)) << hooks.reports().front().text;
  }
}

// Offsets from the end (1000 + n) reach the set sizes and members at the
// file's tail: set members are int32 9238746, 1, R, V, R sizes, R starts,
// V values; before them the set count and one size per set.
const DamageCase kDamageCases[] = {
    {"header_type", 0, 4, 7, "header"},
    {"body_type", 0, 8, 7, "Incorrect file type"},
    {"version", 0, 12, 2, "Unknown version"},
    {"empty", 1, 0, 0, "header"},
    {"header_only", 8, 0, 0, "Bad light concepts in file."},
    {"cut_in_tokenizer", 40, 0, 0, ""},
    {"cut_before_sets", -40, 0, 0, ""},
    {"last_member_not_end", 0, 1004, 0, "Bad light concepts in file."},
    {"member_out_of_range", 0, 1008, 5, "Bad light concepts in file."},
};

INSTANTIATE_TEST_SUITE_P(Files, LightConceptsDamage, testing::ValuesIn(kDamageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LightConceptsFile, MissingFileIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(load_light_concepts("/nonexistent/a.lc"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/a.lc."));
}

}  // namespace
