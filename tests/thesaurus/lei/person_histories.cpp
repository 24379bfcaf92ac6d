// Person histories: mentions fused to heavier compatible mentions, pronouns
// to the nearest full mention, and fact arguments rewritten through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_history.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"

namespace {

constexpr uint32_t kNone = 100000000;

struct Mention {
  const char *first, *last;  // null for none; both null: a pronoun
};
Mention Full(const char *f, const char *l) { return {f, l}; }
Mention First(const char *f) { return {f, nullptr}; }
Mention Last(const char *l) { return {nullptr, l}; }
const Mention He{nullptr, nullptr};

struct Histories : ::testing::Test {
  lei *o = init_lei();
  lei_engine *e = init_lei_engine();
  tei_nh_history *nh = init_tei_nh_history();
  thesaurus_test::ScratchDir scratch;
  void SetUp() override { o->rule_alph = init_default_alph_o(100); }
  void TearDown() override {
    rm_tei_nh_history(nh, 0);
    rm_lei_engine(e, nullptr, 0);
    rm_lei(o, 0);
  }
  // Derived first names from a classifier of "name,derived:derived" lines.
  void derived(const std::string &lines) {
    const std::string path = scratch.path() + "/first_names.txt";
    thesaurus_test::write_file(path, lines);
    o->history = init_lei_history();
    o->history->person = init_lei_nh_history();
    set_trace_build_classifier(0);
    o->history->person->first_names = build_classifier_with_strings(path.c_str(), 0, ',', 0);
    ASSERT_NE(o->history->person->first_names, nullptr);
  }
  // Mention i covers word i.
  std::vector<uint32_t> fuse(const std::vector<Mention> &mentions) {
    for (uint32_t i = 0; i < mentions.size(); ++i) {
      const Mention &m = mentions[i];
      const bool pronoun = m.first == nullptr && m.last == nullptr;
      std::string text = pronoun ? "He" : std::string(m.first ? m.first : "") + (m.first && m.last ? " " : "") + (m.last ? m.last : "");
      add_elt_tei_nh_history(nh, i, i, text.c_str(), pronoun ? 1 : 0, m.first, m.last, o);
    }
    EXPECT_EQ(fusion_tei_nh_history(nh, o, e), 1);
    std::vector<uint32_t> reps;
    for (uint32_t i = 0; i < nh->nb_mentions; ++i) reps.push_back(static_cast<uint32_t>(get_at_dl_tab(nh->representative, i)));
    return reps;
  }
  uint32_t weight(uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(nh->weight, i)); }
};

struct FusionCase {
  const char *name;
  std::vector<Mention> mentions;
  std::vector<uint32_t> representatives;
};
void PrintTo(const FusionCase &c, std::ostream *os) { *os << c.name; }

class Fusion : public Histories, public ::testing::WithParamInterface<FusionCase> {};

TEST_P(Fusion, GivesEachMentionItsRepresentative) { EXPECT_EQ(fuse(GetParam().mentions), GetParam().representatives); }

std::vector<Mention> others(int n) {
  static const char *names[] = {"Ames", "Baker", "Cole", "Dunn", "Ely", "Ford", "Gray", "Hale", "Irwin", "Judd"};
  std::vector<Mention> out;
  for (int i = 0; i < n; ++i) out.push_back(Full("Ann", names[i]));
  return out;
}
template <typename T>
std::vector<T> join(std::vector<T> a, const std::vector<T> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Mentions, Fusion,
    ::testing::Values(
        FusionCase{"APronounTakesTheNearestFullMention", {Full("John", "Smith"), He}, {kNone, 0}},
        FusionCase{"APronounTakesThatMentionsRepresentative",
                   {Full("John", "Smith"), Last("Smith"), He},
                   {kNone, 0, 0}},
        FusionCase{"APronounWithoutEarlierMentionKeepsNone", {He, Full("John", "Smith")}, {kNone, kNone}},
        FusionCase{"ALastNameJoinsTheHeavierFullName", {Full("John", "Smith"), Last("Smith")}, {kNone, 0}},
        FusionCase{"AFirstNameBeforeItsFullNameLooksForward", {First("John"), Full("John", "Smith")}, {1, kNone}},
        FusionCase{"OtherNamesDoNotJoin", {Full("John", "Smith"), Last("Jones"), First("Mary")}, {kNone, kNone, kNone}},
        FusionCase{"NineMentionsBackIsInsideTheWindow",
                   join(join(std::vector<Mention>{Full("John", "Smith")}, others(8)), {Last("Smith")}),
                   join(join(std::vector<uint32_t>{kNone}, std::vector<uint32_t>(8, kNone)), {0})},
        FusionCase{"TenMentionsBackIsOutsideTheWindowSoItLooksForward",
                   join(join(std::vector<Mention>{Full("John", "Smith")}, others(9)), {Last("Smith"), Full("Jane", "Smith")}),
                   join(join(std::vector<uint32_t>{kNone}, std::vector<uint32_t>(9, kNone)), {11, kNone})}),
    [](const ::testing::TestParamInfo<FusionCase> &info) { return std::string(info.param.name); });

TEST_F(Histories, WeightsAreTenForAFirstNameAndAHundredForALastName) {
  fuse({Full("John", "Smith"), Last("Smith"), First("John"), He});
  EXPECT_EQ(std::vector<uint32_t>({weight(0), weight(1), weight(2), weight(3)}),
            std::vector<uint32_t>({110, 100, 10, 0}));
}

TEST_F(Histories, DerivedFirstNamesTheAlphabetKnowsMakeNamesCompatible) {
  derived("Robert,Bob:Rob:Bobby\n");
  inAddString_alph_o(o->rule_alph, "Rob");  // "Bobby" stays unknown
  // Bob Smith is compatible with Robert Smith, which outweighs it by the
  // two derived names the alphabet knows (Bob, added with the mention, and Rob).
  EXPECT_EQ(fuse({Full("Robert", "Smith"), Full("Bob", "Smith")}), std::vector<uint32_t>({kNone, 0}));
  EXPECT_EQ(weight(0), 112u);
  EXPECT_EQ(weight(1), 110u);
}

TEST_F(Histories, AnEmptyFusionDoesNothing) {
  EXPECT_TRUE(fuse({}).empty());
  d_string *out = init_d_string(8);
  EXPECT_EQ(normalize_match_tei_nh_history(out, 0, 0, nh), 0);
  free_d_string(out);
}

TEST_F(Histories, NormalisingGivesTheRepresentativesTextForExactlyItsWords) {
  fuse({Full("John", "Smith"), Last("Smith")});
  d_string *out = init_d_string(8);
  EXPECT_EQ(normalize_match_tei_nh_history(out, 1, 1, nh), 1);
  EXPECT_STREQ(out->buffer, "John Smith");
  EXPECT_EQ(normalize_match_tei_nh_history(out, 0, 0, nh), 0);  // no representative
  EXPECT_EQ(normalize_match_tei_nh_history(out, 1, 2, nh), 0);  // no such mention
  tei_history *h = init_tei_history();
  EXPECT_EQ(normalize_match_tei_history(out, 1, 1, "PERSON", h), 0);  // only NHUM
  rm_tei_history(h, 0);
  free_d_string(out);
}

TEST_F(Histories, FactArgumentsOnAMentionTakeTheRepresentativesText) {
  fuse({Full("John", "Smith"), Last("Smith")});
  ssem_db *db = init_ssem_db();
  const uint32_t person = add_concept_ssem_db(db, "PERSON");
  const uint32_t ids[] = {person, person};
  const uint32_t p = add_predicate_ssem_db(db, "MEETS", 2, ids);
  lei_result *r = init_lei_result();
  const uint32_t f = add_fact_db_lei_result(r, p, 0, 0, 1, db, nullptr);
  add_fact_arg_lei_result(r, f, 0, 1, 1, "Smith", nullptr, nullptr);
  add_fact_arg_lei_result(r, f, 1, 0, 0, "John Smith", nullptr, nullptr);
  fusion_on_result_tei_nh_history(r, nh, o, nullptr, e);
  d_string *concept_name = init_d_string(8), *text = init_d_string(8);
  get_fact_arg_db_lei_result(concept_name, text, f, 0, r, db);
  EXPECT_STREQ(text->buffer, "John Smith");
  get_fact_arg_db_lei_result(concept_name, text, f, 1, r, db);
  EXPECT_STREQ(text->buffer, "John Smith");
  free_d_string(concept_name);
  free_d_string(text);
  rm_lei_result(r, 0);
  rm_ssem_db(db, 0);
}

TEST_F(Histories, PersonOccurrencesBecomeMentionsByTheirNameAndText) {
  lei_context *c = init_lei_context(0);
  struct Occurrence {
    const char *name, *text;
    bool mention, pronoun;
  };
  // Without history rules a name finds no fact in its text and adds no
  // mention; a pronoun needs none.
  const Occurrence cases[] = {{"PERSON", "He", true, true},  {"NHUM", "she", true, true},
                              {"PRO", "him", true, true},    {"PERSON", "John Smith", false, false},
                              {"ORG", "Acme", false, false}, {"MYNHUM", "They", false, false}};
  for (const Occurrence &x : cases) {
    const uint32_t before = nh->nb_mentions;
    EXPECT_EQ(add_concept_tei_nh_history(nh, x.name, 3, 3, x.text, o, c, e), 1);
    ASSERT_EQ(nh->nb_mentions, before + (x.mention ? 1 : 0)) << x.name << " " << x.text;
    if (x.mention) {
      EXPECT_EQ(nh->pronoun->buffer[before], x.pronoun ? 1 : 0) << x.text;
    }
  }
  rm_lei_context(c, 0);
}

TEST(HistoryTestLines, SplitIntoTwoTextsAndTwoNumbers) {
  d_string *a = init_d_string(8), *b = init_d_string(8);
  int32_t s = -1, e = -1;
  EXPECT_EQ(parse_test_history(a, b, "John Smith,Smith,3,4", &s, &e), 1);
  EXPECT_EQ(std::string(a->buffer) + "|" + b->buffer + "|" + std::to_string(s) + "|" + std::to_string(e),
            "John Smith|Smith|3|4");
  s = -1;
  EXPECT_EQ(parse_test_history(a, b, "x,y,5", &s, &e), 0);
  EXPECT_EQ(std::string(a->buffer) + "|" + b->buffer + "|" + std::to_string(s), "x|y|-1");
  EXPECT_EQ(parse_test_history(a, b, "only", &s, &e), 0);
  free_d_string(a);
  free_d_string(b);
}

}  // namespace
