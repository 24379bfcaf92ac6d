// Fact-extraction object files: the body's bytes, version 1 bodies, a
// round trip of tagging rules and predicates, and damaged bodies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_test_objects.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"

namespace {

using thesaurus_test::le;
using thesaurus_test::lei_with_rules;

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

std::string times(int n, uint32_t v) {
  std::string s;
  for (int i = 0; i < n; ++i) s += le(v);
  return s;
}

std::string body_of(const lei *o) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  write_lei(f, o);
  p_fclose(f);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

// read_lei over the bytes, in a stream that can tell its size.
lei *read_bytes(const std::string &bytes, std::string *rest = nullptr) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  lei *o = read_lei(f);
  if (rest != nullptr) {
    rest->clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) rest->push_back(static_cast<char>(c));
  }
  p_fclose(f);
  return o;
}


struct ObjectFiles : ::testing::Test {
  thesaurus_test::ScratchDir scratch;
  void SetUp() override {
    g_reports.clear();
    set_pcatch(record);
  }
  void TearDown() override { unset_pcatch(); }
};

TEST_F(ObjectFiles, AnObjectWithoutPartsIsThirteenFields) {
  lei *o = init_lei();
  const std::string body = body_of(o);
  EXPECT_EQ(body.size(), 52u);
  EXPECT_EQ(body, std::string("\xD5\xCC\x5F\x02\x02\x00\x00\x00", 8) + times(5, 100000000) + le(0) + times(5, 100000000));
  rm_lei(o, 0);
}

TEST_F(ObjectFiles, AVersionOneBodyEndsAfterTheHistoryField) {
  std::string rest;
  const std::string v1 = le(39832789) + le(1) + times(5, 100000000) + le(0) + times(4, 100000000);
  lei *o = read_bytes(v1 + le(9283749), &rest);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->light, nullptr);
  EXPECT_EQ(rest, le(9283749));  // the next bytes are not the body's
  rm_lei(o, 0);
}

TEST_F(ObjectFiles, ASavedObjectWithTaggingRulesAndPredicatesMatchesAlike) {
  lei *o = lei_with_rules("dog/NP/ADD/5\nthe//ADDW/2 dog///\n");
  o->db = init_ssem_db();
  const uint32_t c = add_concept_ssem_db(o->db, "ANIMAL");
  add_predicate_ssem_db(o->db, "BARKS", 1, &c);
  o->history = init_lei_history();
  o->history->person = init_lei_nh_history();
  const std::string path = scratch.path() + "/rules.lei";
  ASSERT_EQ(save_lei(path.c_str(), o), 1);
  lei *back = load_lei(path.c_str());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->nb_rules, o->nb_rules);
  ASSERT_EQ(back->nb_slots, o->nb_slots);
  for (uint32_t i = 0; i < o->nb_rules; ++i) {
    EXPECT_EQ(back->rule_first_slot[i], o->rule_first_slot[i]);
    EXPECT_EQ(back->rule_nb_elements[i], o->rule_nb_elements[i]);
  }
  for (uint32_t k = 0; k < o->nb_slots; ++k) {
    EXPECT_EQ(back->slot_input[k], o->slot_input[k]);
    EXPECT_EQ(back->slot_output[k], o->slot_output[k]);
    EXPECT_EQ(back->slot_operator[k], o->slot_operator[k]);
    EXPECT_EQ(back->slot_weight[k], o->slot_weight[k]);
  }
  ASSERT_NE(back->db, nullptr);
  EXPECT_EQ(get_predicate_id_ssem_db("BARKS", back->db), 0u);
  ASSERT_NE(back->history, nullptr);
  EXPECT_NE(back->history->person, nullptr);
  // The same sentence tagged with either object gives the same items.
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  std::vector<std::vector<int32_t>> weights;
  for (lei *x : {o, back}) {
    lei_engine *e = init_lei_engine();
    set_alph_tei(e->graph, x->rule_alph, e);
    set_string_tei(e->graph, "the dog");
    tokenize_tei(e->graph, tk);
    EXPECT_EQ(apply_lei(e->graph, x, e), 1u);
    std::vector<int32_t> w;
    for (uint32_t i = 0; i < e->graph->nb_items; ++i) w.push_back(get_item_tei(e->graph, i)->weight);
    weights.push_back(w);
    rm_lei_engine(e, x, 0);
  }
  EXPECT_EQ(weights[0], std::vector<int32_t>({3, 1, 5}));
  EXPECT_EQ(weights[1], weights[0]);
  rm_tokenizer_o(tk, 0);
  rm_lei(back, 0);
  rm_lei(o, 0);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(ObjectFiles, AFileOfAnotherTypeLoadsNothingWithoutAMessage) {
  const std::string path = scratch.path() + "/other";
  thesaurus_test::write_file(path, le(1) + le(12345) + le(0));
  EXPECT_EQ(load_lei(path.c_str()), nullptr);
  EXPECT_EQ(load_lei((scratch.path() + "/missing").c_str()), nullptr);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(save_lei((scratch.path() + "/no/such/folder").c_str(), nullptr), 0);
}

struct DamageCase {
  const char *name;
  std::string bytes;
  const char *message;
};
void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class DamagedBodies : public ObjectFiles, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBodies, AreRefusedWithTheirMessage) {
  EXPECT_EQ(read_bytes(GetParam().bytes), nullptr);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ(g_reports.back(), GetParam().message);
}

// A body with the rule "A///": R 1, first 0, count 1, S 2, slots (A, end).
std::string rule_body(uint32_t first, uint32_t input, uint32_t closing) {
  lei *o = lei_with_rules("A///\n");
  std::string b = body_of(o);
  rm_lei(o, 0);
  // The rule tables follow the alphabet; find them by R = 1, first, count.
  const std::string tables = le(1) + le(0) + le(1) + le(2);
  const size_t at = b.find(tables);
  if (at == std::string::npos) return b;
  b.replace(at + 4, 4, le(first));
  b.replace(at + 16, 4, le(input));
  b.replace(at + 20, 4, le(closing));
  return b;
}

const std::string kEmpty = le(39832789) + le(2) + times(5, 100000000) + le(0) + times(5, 100000000);

INSTANTIATE_TEST_SUITE_P(
    Bodies, DamagedBodies,
    ::testing::Values(
        DamageCase{"WrongType", le(39832788) + kEmpty.substr(4), "Incorrect file type"},
        DamageCase{"VersionThree", le(39832789) + le(3) + kEmpty.substr(8), "Unknown version"},
        DamageCase{"CutInTheMarkers", kEmpty.substr(0, 40), "Damaged fact-extraction object"},
        DamageCase{"CutBeforeTheLastMarker", kEmpty.substr(0, 48), "Damaged fact-extraction object"},
        DamageCase{"NegativeRuleCount", kEmpty.substr(0, 28) + le(0xFFFFFFFF) + kEmpty.substr(32),
                   "Damaged fact-extraction object"},
        DamageCase{"RulesWithoutTheirTables", kEmpty.substr(0, 28) + le(1000000) + kEmpty.substr(32),
                   "Damaged fact-extraction object"},
        DamageCase{"ARuleBeyondItsSlots", rule_body(5, 0, 100000001), "Damaged fact-extraction object"},
        DamageCase{"ALabelOutsideTheAlphabet", rule_body(0, 77, 100000001), "Damaged fact-extraction object"},
        DamageCase{"ARuleNotClosed", rule_body(0, 0, 0), "Damaged fact-extraction object"},
        DamageCase{"AHistoryThatDoesNotReadBack", kEmpty.substr(0, 44) + le(239837) + le(239837) + le(7),
                   "Damaged fact-extraction object"}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST_F(ObjectFiles, EveryCutOfABodyWithRulesIsRefused) {
  lei *o = lei_with_rules("dog/NP/ADD/5\nthe//ADDW/2 dog///\n");
  const std::string body = body_of(o);
  rm_lei(o, 0);
  for (size_t n = 0; n < body.size(); ++n) {
    lei *x = read_bytes(body.substr(0, n));
    EXPECT_EQ(x, nullptr) << n << " of " << body.size() << " bytes";
    if (x != nullptr) rm_lei(x, 0);
  }
  lei *whole = read_bytes(body);
  EXPECT_NE(whole, nullptr);
  rm_lei(whole, 0);
}

}  // namespace
