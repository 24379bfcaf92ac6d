// The word engine's scratch, the speller engine and the roman-numeral test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/heaps.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_lt12.h"
#include "spell/speller/speller_engine.h"

namespace {

TEST(WordEngine, StartsEmptyWithTheTrieMarkedForNoOutput) {
  speller_word_engine *e = new_speller_word_engine();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(spaceDim_fsobject(e->fso_input), 3u);
  EXPECT_EQ(e->spell_aut->prop->epsilon[0], SPELL_NO_OUTPUT);
  EXPECT_EQ(e->heap_states->capacity, SPELL_HEAP_RECORDS);
  EXPECT_EQ(assert_struct_speller_word_engine(e), 1);
  free_speller_word_engine(e);
}

TEST(WordEngine, PhaseClearEmptiesTheScratchAndKeepsCapacity) {
  speller_word_engine *e = new_speller_word_engine();
  addState_fsobject(e->fso_input);
  add_state_at_lt12(e->spell_aut);
  add_state_at_lt12(e->spell_aut);
  const uint64_t cells = e->spell_aut->cell_capacity;
  EXPECT_EQ(clear_phase_speller_word_engine(e), 0);
  EXPECT_EQ(nbStates_fsobject(e->fso_input), 0u);
  EXPECT_EQ(e->spell_aut->nb_states, 0u);
  EXPECT_EQ(e->spell_aut->cell_capacity, cells);
  EXPECT_EQ(e->spell_aut->prop->epsilon[0], SPELL_NO_OUTPUT);
  free_speller_word_engine(e);
}

// A dictionary state with more transitions than the first table holds
// must still fit: the table grows, keeping what it held.
TEST(WordEngine, DictionaryTransitionTableGrowsBeyondItsFirstRoom) {
  speller_word_engine *e = new_speller_word_engine();
  uint32_t *t = dic_trans_speller_word_engine(e, 340);
  t[0] = 7;
  t = dic_trans_speller_word_engine(e, 5000);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 7u);
  t[3 * 5000] = 100000001;  // the end mark fits
  EXPECT_GE(e->dic_trans_cells, 3u * 5000 + 1);
  free_speller_word_engine(e);
}

TEST(WordEngine, HeapGivesTheCheapestRecordFirst) {
  speller_word_engine *e = new_speller_word_engine();
  for (float c : {0.7f, 0.1f, 0.4f}) {
    spell_state s{1, 0, 0, c, 0};
    insert_heap(e->heap_states, &s);
  }
  EXPECT_FLOAT_EQ(static_cast<spell_state *>(extract_heap(e->heap_states))->cost, 0.1f);
  EXPECT_FLOAT_EQ(static_cast<spell_state *>(extract_heap(e->heap_states))->cost, 0.4f);
  ensure_heap_speller_word_engine(e, 20000);
  EXPECT_EQ(e->heap_states->nb_elements, 0u);
  EXPECT_GE(e->heap_states->capacity, 20000u);
  free_speller_word_engine(e);
}

TEST(WordEngine, MemoryDisplayNamesEveryPart) {
  speller_word_engine *e = new_speller_word_engine();
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  const uint64_t total = display_memory_speller_word_engine(out, e);
  fclose(out);
  const std::string s(text, size);
  free(text);
  EXPECT_GT(total, 0u);
  size_t at = 0;
  for (const char *label : {"MEMORY FOR SPELLER_WORD_ENGINE.\n", "slp: ", "fso_input: ",
                            "spell_aut: ", "dl:", "ds:", "d2s:", "ds3:", "ds4:", "path:",
                            "heap:", "terminalcost:200000\n", "loc and direct access: ",
                            "END OF MEMORY FOR SPELLER_WORD_ENGINE.TOTAL: "}) {
    const size_t found = s.find(label, at);
    ASSERT_NE(found, std::string::npos) << label;
    at = found;
  }
  free_speller_word_engine(e);
}

TEST(SpellStateCmp, LowerCostRanksAboveAndEqualCostsTie) {
  spell_state a{0, 0, 0, 0.5f, 0}, b{0, 0, 0, 1.5f, 0};
  EXPECT_EQ(spell_state_cmp(&a, &b), 1);
  EXPECT_EQ(spell_state_cmp(&b, &a), -1);
  EXPECT_EQ(spell_state_cmp(&a, &a), 0);
}

TEST(SpellerEngine, ReleaseFollowsTheOwnerTag) {
  speller_engine *e = new_speller_engine();
  ASSERT_NE(e, nullptr);
  e->ref_count = 2;
  rm_speller_engine(e, 5);  // another owner: nothing
  EXPECT_EQ(e->ref_count, 2u);
  rm_speller_engine(e, 0);
  EXPECT_EQ(e->ref_count, 1u);
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  display_memory_speller_engine(out, e);
  fclose(out);
  EXPECT_EQ(std::string(text, size).rfind("SPELLER ENGINE SIZE: ", 0), 0u);
  free(text);
  rm_speller_engine(e, 0);  // the last reference frees (ASan checks)
}

struct RomanCase {
  const char *text;
  int32_t expected;
};

class RomanNumber : public ::testing::TestWithParam<RomanCase> {};

TEST_P(RomanNumber, AcceptsWellFormedNumeralsOnly) {
  EXPECT_EQ(is_roman_number(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomanNumber,
    ::testing::Values(RomanCase{"XIV", 1}, RomanCase{"CD", 1}, RomanCase{"MCM", 1},
                      RomanCase{"MMXXVI", 1}, RomanCase{"IX", 1}, RomanCase{"I", 1},
                      RomanCase{"CIVLI", 0}, RomanCase{"IIII", 0}, RomanCase{"VX", 0},
                      RomanCase{"IC", 0}, RomanCase{"xiv", 0}, RomanCase{"", 0},
                      RomanCase{"XIVA", 0}),
    [](const ::testing::TestParamInfo<RomanCase> &info) {
      std::string n = info.param.text[0] ? info.param.text : "empty";
      return n + (info.param.expected ? "_yes" : "_no");
    });

TEST(SpellingTraces, OneSwitchSetsBothFlags) {
  EXPECT_EQ(set_trace_spelling(1), 0);
  EXPECT_EQ(trace_spelling, 1);
  EXPECT_EQ(trace_thread_spelling, 1);
  set_trace_spelling(0);
  EXPECT_EQ(trace_thread_spelling, 0);
}

}  // namespace
