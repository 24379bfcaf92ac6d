// Building an AT_L13: creation and its limits, growth of the state table,
// ordered insertion of cells, words added as tree paths with their types,
// emptying and release, and allocation failures reported through the hooks.
#include "fst/layouts/at_l13.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "fst/props.h"
#include "support/recording_hook.h"

namespace {

// The list of a state as (letter, destination) pairs.
std::vector<std::pair<char, uint32_t>> list_of(const AT_L13 *aut, uint32_t s) {
  std::vector<std::pair<char, uint32_t>> cells;
  for (uint32_t n = aut->state[s].first; n != 0;) {
    const cell_at_l13 *c = cell_at_l13_of(aut, n);
    cells.emplace_back(static_cast<char>(cel_g_13(c->value)), cel_d_13(c->value));
    n = c->next;
  }
  return cells;
}

// The type of the state a word leads to from state 0, or -1.
int32_t type_of_word(const AT_L13 *aut, const char *word) {
  uint32_t s = 0;
  for (const char *p = word; *p; ++p) {
    bool found = false;
    for (auto [letter, to] : list_of(aut, s))
      if (letter == *p) {
        s = to;
        found = true;
        break;
      }
    if (!found) return -1;
  }
  return aut->state[s].type;
}

AT_L13 *with_root(uint32_t room) {
  AT_L13 *aut = init_at_l13(room);
  add_state_atl13(aut);
  return aut;
}

int g_fail_after = -1;
void *failing_alloc(size_t n) {
  if (g_fail_after == 0) return nullptr;
  if (g_fail_after > 0) --g_fail_after;
  return malloc(n);
}
void *failing_realloc(void *p, size_t n) {
  if (g_fail_after == 0) return nullptr;
  return realloc(p, n);
}

// Makes allocations fail after `n` more successes while it lives.
struct FailingAllocator {
  explicit FailingAllocator(int n) {
    g_fail_after = n;
    set_extern_malloc(failing_alloc, failing_realloc, free);
  }
  ~FailingAllocator() {
    reset_extern_malloc();
    g_fail_after = -1;
  }
};

}  // namespace

TEST(AtL13Build, NewAutomatonIsEmptyWithItsProps) {
  AT_L13 *aut = init_at_l13(100);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(aut->nb_states, 0u);
  EXPECT_EQ(aut->nb_trans, 0u);
  EXPECT_EQ(aut->size, 100u);
  EXPECT_EQ(aut->ref_count, 0);
  EXPECT_EQ(aut->owner_tag, 0);
  const props *p = aut->prop;
  EXPECT_EQ(p->dim, 1u);
  for (uint8_t flag : {p->det, p->pruned, p->tree, p->acyclic, p->minimal, p->subsequential[0],
                       p->trans_ordered})
    EXPECT_EQ(flag, 1);
  EXPECT_EQ(p->accessible, 3);
  EXPECT_EQ(p->epsilon[0], 100000000u);
  free_at_l13(aut);
}

TEST(AtL13Build, TooManyStatesAreRefused) {
  RecordingHooks hooks;
  EXPECT_EQ(init_at_l13(16777216), nullptr);
  EXPECT_TRUE(hooks.saw(
      "Number of states 16777216 is greater than 16777216 which is the maximum of AT_L13. Please "
      "use AT_L44\n"));
}

TEST(AtL13Build, TableGrowsFromOneByDoubling) {
  AT_L13 *aut = init_at_l13(1);
  std::vector<uint32_t> sizes;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(add_state_atl13(aut), static_cast<uint32_t>(i + 1));
    sizes.push_back(aut->size);
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{2, 4, 4, 8, 8}));  // one spare record always
  free_at_l13(aut);

  aut = init_at_l13(0);
  EXPECT_EQ(add_state_atl13(aut), 1u);
  EXPECT_EQ(aut->size, 10u);
  free_at_l13(aut);
}

TEST(AtL13Build, NewStatesHaveNoTypeNorTransitions) {
  AT_L13 *aut = with_root(4);
  add_path_tree_atl13(aut, 0, "xyz", 5);
  clear_at_l13(aut);
  // Records reused after clearing start empty again.
  for (int i = 0; i < 4; ++i) add_state_atl13(aut);
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(aut->state[s].type, 0);
    EXPECT_TRUE(list_of(aut, s).empty());
  }
  free_at_l13(aut);
}

TEST(AtL13Build, SharedPrefixAndSortedLists) {
  for (const char *first : {"ab", "ac"}) {
    AT_L13 *aut = with_root(10);
    add_path_tree_atl13(aut, 0, first, 5);
    add_path_tree_atl13(aut, 0, first[1] == 'b' ? "ac" : "ab", 5);
    EXPECT_EQ(aut->nb_states, 4u);
    EXPECT_EQ(aut->nb_trans, 3u);
    ASSERT_EQ(list_of(aut, 0).size(), 1u);
    EXPECT_EQ(list_of(aut, 0)[0].second, 1u);
    std::vector<std::pair<char, uint32_t>> one = list_of(aut, 1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].first, 'b');
    EXPECT_EQ(one[1].first, 'c');
    EXPECT_EQ(type_of_word(aut, "ab"), 5);
    EXPECT_EQ(type_of_word(aut, "a"), 0);
    free_at_l13(aut);
  }
}

TEST(AtL13Build, EqualLettersKeepTheirInsertionOrder) {
  AT_L13 *aut = with_root(10);
  for (int i = 0; i < 4; ++i) add_state_atl13(aut);
  add_tr_atl13_ordered(aut, 0, 'x', 1);
  add_tr_atl13_ordered(aut, 0, 'x', 2);
  add_tr_atl13_ordered(aut, 0, 'a', 3);
  add_tr_atl13_ordered(aut, 0, 'x', 4);
  add_tr_atl13_ordered(aut, 0, 'z', 1);
  EXPECT_EQ(list_of(aut, 0), (std::vector<std::pair<char, uint32_t>>{
                                 {'a', 3}, {'x', 1}, {'x', 2}, {'x', 4}, {'z', 1}}));
  EXPECT_EQ(aut->nb_trans, 5u);
  free_at_l13(aut);
}

TEST(AtL13Build, HighByteLettersAndFullDestinations) {
  AT_L13 *aut = with_root(10);
  uint32_t n = add_tr_atl13_ordered(aut, 0, 0x1FF, 0x1234567);
  EXPECT_EQ(cell_at_l13_of(aut, n)->value, 0xFF234567u);
  EXPECT_EQ(set_cel_g_13(0xFF234567u, 'a'), 0x61234567u);
  EXPECT_EQ(set_cel_d_13(0xFF234567u, 7), 0xFF000007u);
  free_at_l13(aut);
}

TEST(AtL13Build, SameWordTwiceAndConflictingTypes) {
  RecordingHooks hooks;
  AT_L13 *aut = with_root(10);
  add_path_tree_atl13(aut, 0, "cat", 5);
  aut->prop->minimal = 1;
  EXPECT_EQ(add_path_tree_atl13(aut, 0, "cat", 5), 1);
  EXPECT_EQ(aut->nb_states, 4u);
  EXPECT_EQ(aut->nb_trans, 3u);
  EXPECT_EQ(aut->prop->minimal, 0);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(add_path_tree_atl13(aut, 0, "cat", 9), 0);
  EXPECT_TRUE(hooks.saw(
      "The automaton contains a path labeled \"cat\", associated with a terminal state of type "
      "5, which is incompatible with the new one (9).\n"));
  EXPECT_EQ(type_of_word(aut, "cat"), 5);
  // A prefix of a word gets its type in place.
  EXPECT_EQ(add_path_tree_atl13(aut, 0, "ca", 7), 1);
  EXPECT_EQ(type_of_word(aut, "ca"), 7);
  EXPECT_EQ(aut->nb_states, 4u);
  free_at_l13(aut);
}

TEST(AtL13Build, EmptyWordOnlyClearsTheMinimalFlag) {
  AT_L13 *aut = with_root(10);
  EXPECT_EQ(add_path_tree_atl13(aut, 0, "", 5), 1);
  EXPECT_EQ(aut->state[0].type, 0);
  EXPECT_EQ(aut->prop->minimal, 0);
  EXPECT_EQ(aut->nb_states, 1u);
  free_at_l13(aut);
}

TEST(AtL13Build, WordsWithZeroBytesGoThroughTheLengthForm) {
  AT_L13 *aut = with_root(10);
  EXPECT_EQ(add_path_tree_len_atl13(aut, 0, "a\0b", 3, 5), 1);
  EXPECT_EQ(aut->nb_states, 4u);
  EXPECT_EQ(list_of(aut, 1)[0].first, '\0');
  free_at_l13(aut);
}

TEST(AtL13Build, ThePathMayStartAtAnyState) {
  AT_L13 *aut = with_root(10);
  add_path_tree_atl13(aut, 0, "a", 5);
  add_path_tree_atl13(aut, 1, "b", 6);
  EXPECT_EQ(type_of_word(aut, "ab"), 6);
  free_at_l13(aut);
}

TEST(AtL13Build, AddingBeyondTheLastStateIsReported) {
  RecordingHooks hooks;
  AT_L13 *aut = with_root(4);
  uint32_t real = aut->nb_states;
  aut->nb_states = AT_L13_MAX_STATES;  // pretend; no record beyond is touched
  EXPECT_EQ(add_state_atl13(aut), 0u);
  EXPECT_EQ(aut->nb_states, AT_L13_MAX_STATES);
  EXPECT_TRUE(hooks.saw(
      "Reached the maximum number of states in AT_L13 (3 bytes). Please use AT_L44."));
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  aut->nb_states = real;
  free_at_l13(aut);
}

TEST(AtL13Build, GrowthFailureGoesToTheMemoryHookAndChangesNothing) {
  RecordingHooks hooks;
  AT_L13 *aut = init_at_l13(2);
  add_state_atl13(aut);
  {
    FailingAllocator failing(0);
    EXPECT_EQ(add_state_atl13(aut), 0u);
  }
  EXPECT_EQ(aut->nb_states, 1u);
  EXPECT_EQ(aut->size, 2u);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_MEMORY);
  // A failing cell allocation leaves the word out and the counts right.
  aut->state[0].first = 0;
  {
    FailingAllocator failing(0);
    EXPECT_EQ(add_path_tree_atl13(aut, 0, "q", 5), 0);
  }
  EXPECT_EQ(aut->nb_trans, 0u);
  free_at_l13(aut);
}

TEST(AtL13Build, AdjustingBelowTheStatesWarnsAndChangesNothing) {
  RecordingHooks hooks;
  AT_L13 *aut = with_root(4);
  add_state_atl13(aut);
  add_state_atl13(aut);
  adjust_to_size_atl13(aut, 1);
  EXPECT_EQ(aut->size, 4u);
  EXPECT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
  EXPECT_EQ(adjust_to_size_atl13(aut, 3), 1);
  EXPECT_EQ(aut->size, 4u);
  EXPECT_EQ(adjust_to_size_atl13(aut, 50), 1);
  EXPECT_EQ(aut->size, 50u);
  EXPECT_EQ(aut->nb_states, 3u);
  free_at_l13(aut);
}

TEST(AtL13Build, ClearKeepsTheCapacityAndResetsTheProps) {
  AT_L13 *aut = with_root(8);
  add_path_tree_atl13(aut, 0, "hello", 5);
  aut->prop->det = 0;
  aut->prop->accessible = 1;
  EXPECT_EQ(clear_at_l13(aut), 0);
  EXPECT_EQ(aut->nb_states, 0u);
  EXPECT_EQ(aut->nb_trans, 0u);
  EXPECT_EQ(aut->size, 8u);
  EXPECT_EQ(aut->prop->det, 1);
  EXPECT_EQ(aut->prop->minimal, 1);
  EXPECT_EQ(aut->prop->accessible, 1);  // the other fields stay
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "hi", 5);
  EXPECT_EQ(type_of_word(aut, "hi"), 5);
  EXPECT_EQ(type_of_word(aut, "hello"), -1);
  free_at_l13(aut);
}

TEST(AtL13Build, ReleaseActsForTheOwnerOnly) {
  AT_L13 *aut = init_at_l13(1);
  aut->owner_tag = 4;
  aut->ref_count = 2;
  rm_at_l13(aut, 3);
  EXPECT_EQ(aut->ref_count, 2);
  rm_at_l13(aut, 4);
  EXPECT_EQ(aut->ref_count, 1);
  rm_at_l13(aut, 0);
  EXPECT_EQ(aut->ref_count, 1);
  rm_at_l13(aut, 4);  // the last holding: freed (the leak checker watches)
}

TEST(AtL13Build, ManyCellsSpanSeveralChunks) {
  AT_L13 *aut = with_root(10);
  add_state_atl13(aut);
  const uint32_t n = 3 * AT_L13_CHUNK_CELLS + 5;
  for (uint32_t i = 0; i < n; ++i) add_tr_atl13_ordered(aut, i % 2, 'a' + i % 26, 1 - i % 2);
  EXPECT_EQ(aut->nb_trans, n);
  EXPECT_EQ(list_of(aut, 0).size() + list_of(aut, 1).size(), n);
  EXPECT_EQ(is_trans_ordered_l13(aut, nullptr), 1);
  clear_at_l13(aut);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "ok", 5);
  EXPECT_EQ(type_of_word(aut, "ok"), 5);
  free_at_l13(aut);
}

TEST(AtL13Build, OrderChecksFindTheFirstUnsortedState) {
  AT_L13 *aut = with_root(10);
  add_path_tree_atl13(aut, 0, "ab", 5);
  add_path_tree_atl13(aut, 0, "ac", 5);
  uint32_t s = 99;
  EXPECT_EQ(is_trans_ordered_l13(aut, &s), 1);
  EXPECT_EQ(check_prop_at_l13(aut), 1);
  uint32_t head = aut->state[1].first;
  cell_at_l13 *c = cell_at_l13_of(aut, head);
  c->value = set_cel_g_13(c->value, 'z');  // now z before c
  EXPECT_EQ(is_trans_ordered_l13(aut, &s), 0);
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(is_trans_of_state_ordered_at_l13(aut, 0), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_prop_at_l13(aut), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The transitions should be ordered and it is not the case at the state number 1.\n");
  aut->prop->trans_ordered = 3;
  EXPECT_EQ(check_prop_at_l13(aut), 1);
  reverse_cell_at_l13(aut, &aut->state[1].first);
  EXPECT_EQ(list_of(aut, 1)[0].first, 'c');
  EXPECT_GT(mem_at_l13(aut), 10u * sizeof(state_at_l13));
  EXPECT_EQ(assert_specific_at_l13(aut), 1);
  EXPECT_EQ(get_call_to_double_buff_cell_at_l13(), 0u);
  free_at_l13(aut);
}
