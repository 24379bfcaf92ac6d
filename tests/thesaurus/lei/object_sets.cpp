// Sets of fact-extraction objects and their partial set files: the shared
// alphabet, the count and every member's body but the first's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_test_objects.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_tagging.h"
#include "thesaurus/lei/ssem_db.h"

namespace {

using thesaurus_test::le;
using thesaurus_test::lei_with_rules;

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }


std::string partial_of(const lei *o, int32_t *written) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  *written = write_partial_lei_set(f, o);
  p_fclose(f);
  std::string out(buffer, size);
  free(buffer);
  return out;
}

lei *read_partial(lei *first, const std::string &bytes) {
  FILE *f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  lei *o = read_partial_lei_set(first, f);
  p_fclose(f);
  return o;
}


struct Sets : ::testing::Test {
  lei *first = lei_with_rules("dog/NP/ADD/5\n");
  void SetUp() override {
    g_reports.clear();
    set_pcatch(record);
  }
  void TearDown() override {
    unset_pcatch();
    rm_lei(first, 0);
  }
  lei *member(uint32_t i, const lei *set_object) {
    return static_cast<lei *>(get_at_dp_tab(set_object->set->members, i));
  }
};

TEST_F(Sets, AnObjectWithoutASetWritesNoPartialSet) {
  int32_t written = 7;
  EXPECT_EQ(partial_of(first, &written), "");
  EXPECT_EQ(written, 0);
}

TEST_F(Sets, ASetOfOneMemberHoldsTheAlphabetAndTheCountOne) {
  lei *s = build_lei_set_from_lei(first);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->set, nullptr);
  EXPECT_EQ(s->set->nb_members, 1u);
  EXPECT_EQ(get_alph_lei(s), s->set->alph);
  int32_t written = 0;
  const std::string bytes = partial_of(s, &written);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(bytes.substr(0, 8), le(2323943) + le(1));
  EXPECT_EQ(bytes.substr(bytes.size() - 4), le(1));
  lei *back = read_partial(first, bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->set->nb_members, 1u);
  EXPECT_EQ(member(0, back), first);
  auto *shared = static_cast<alph_set *>(back->set->alph->inner);
  EXPECT_EQ(get_at_dp_tab(shared->alphs, 0), first->rule_alph);
  rm_lei(back, 0);
  rm_lei(s, 0);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(Sets, TheOtherMembersComeBackFromTheirBodies) {
  lei *s = build_lei_set_from_lei(first);
  lei *second = init_lei();
  second->db = init_ssem_db();
  second->db->ref_count = 1;
  const uint32_t c = add_concept_ssem_db(second->db, "ORG");
  add_predicate_ssem_db(second->db, "OWNS", 1, &c);
  second->ref_count = 1;
  set_at_dp_tab(s->set->members, s->set->nb_members++, second);
  int32_t written = 0;
  lei *back = read_partial(first, partial_of(s, &written));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->set->nb_members, 2u);
  EXPECT_EQ(get_predicate_id_ssem_db("OWNS", get_ssemdb_lei(back, 1)), 0u);
  rm_lei(back, 0);
  rm_lei(s, 0);
}

TEST_F(Sets, ADamagedPartialSetIsRefused) {
  lei *s = build_lei_set_from_lei(first);
  int32_t written = 0;
  const std::string good = partial_of(s, &written);
  rm_lei(s, 0);
  const std::pair<std::string, const char *> cases[] = {
      {le(2323944) + good.substr(4), "Incorrect file type"},
      {le(2323943) + le(2) + good.substr(8), "Unknown version"},
      {good.substr(0, good.size() - 4) + le(0), "Damaged fact-extraction set"},
      {good.substr(0, good.size() - 4) + le(3), "Damaged fact-extraction set"},
      {good.substr(0, good.size() - 4), "Damaged fact-extraction set"},
  };
  for (const auto &[bytes, message] : cases) {
    g_reports.clear();
    EXPECT_EQ(read_partial(first, bytes), nullptr) << message;
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports.back(), message);
  }
  EXPECT_EQ(first->ref_count <= 1, true);  // every refused read gave its reference back
}

}  // namespace
