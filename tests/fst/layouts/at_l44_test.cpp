// AT_L44: ordered lists, growth, paths and their conflicts, the linear
// forms of a text, the file form (damaged files included), the display,
// the old-interface handles and the operations through the FSOBJECT view.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/props.h"
#include "fst/support/ref_layout.h"
#include "fst/support/string_alph.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// The lists as "from-label->to" items, states in order.
std::string lists_of(const AT_L44 *aut) {
  std::string out;
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (uint32_t n = aut->state[s].first; n != 0; n = node_at_l44_of(aut, n)->next) {
      const node_at_l44 *node = node_at_l44_of(aut, n);
      if (!out.empty()) out += ' ';
      out += std::to_string(s) + "-" + std::to_string(node->label) + "->" +
             std::to_string(node->arrival);
    }
  return out;
}

std::string label_text(ALPH_O *alph, uint32_t label) {
  char buffer[1001] = {0};
  alph->getString(alph, buffer, 1000, label);
  return buffer;
}

std::vector<uint32_t> seq(std::initializer_list<uint32_t> labels) {
  std::vector<uint32_t> v(labels);
  v.push_back(FSO_END);
  return v;
}

class AtL44 : public ::testing::Test {
 protected:
};

TEST_F(AtL44, OrderedInsertKeepsLabelsAscendingAndEqualLabelsInArrivalOrder) {
  AT_L44 *aut = init_at_l44(4);
  for (int k = 0; k < 4; ++k) add_state_at_l44(aut);
  add_tr_at_l44_ordered(aut, 0, 7, 1);
  add_tr_at_l44_ordered(aut, 0, 3, 2);
  add_tr_at_l44_ordered(aut, 0, 7, 3);
  add_tr_at_l44_ordered(aut, 0, 5, 0);
  EXPECT_EQ(lists_of(aut), "0-3->2 0-5->0 0-7->1 0-7->3");
  EXPECT_EQ(aut->nb_trans, 4u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, LongListsGiveTheSameOrderAsShortOnes) {
  // Past a few dozen nodes look-ups and inserts go through the label index:
  // the lists must come out as the plain walk would make them.
  AT_L44 *aut = init_at_l44(2);
  add_state_at_l44(aut);
  add_state_at_l44(aut);
  std::vector<uint32_t> labels;
  // Labels out of order, more distinct ones than an index moves in place.
  for (uint32_t k = 0; k < 12000; ++k) labels.push_back((k * 7919u) % 6007u);
  for (uint32_t l : labels) add_tr_at_l44_ordered(aut, 0, l, l % 2);
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  for (uint32_t l : labels) expected.push_back({l, l % 2});
  std::stable_sort(expected.begin(), expected.end(),
                   [](auto a, auto b) { return a.first < b.first; });
  std::vector<std::pair<uint32_t, uint32_t>> got;
  for (uint32_t n = aut->state[0].first; n != 0; n = node_at_l44_of(aut, n)->next)
    got.push_back({node_at_l44_of(aut, n)->label, node_at_l44_of(aut, n)->arrival});
  EXPECT_EQ(got, expected);
  EXPECT_NE(find_label_at_l44(aut, 0, 6006), 0u);
  EXPECT_EQ(find_label_at_l44(aut, 0, 6007), 0u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, SharedForReadingLookUpsAnswerAsBeforeAndAChangeEndsIt) {
  // Two long lists and a short one: shared, the longest is indexed and
  // look-ups in every list give the nodes a plain walk gives; an insert
  // afterwards is found like any other.
  AT_L44 *aut = init_at_l44(3);
  for (int k = 0; k < 3; ++k) add_state_at_l44(aut);
  for (uint32_t l = 0; l < 300; ++l) add_tr_at_l44_ordered(aut, 0, 2 * l, 1);
  for (uint32_t l = 0; l < 100; ++l) add_tr_at_l44_ordered(aut, 1, 3 * l, 2);
  add_tr_at_l44_ordered(aut, 2, 5, 0);
  auto walk = [&](uint32_t s, uint32_t label) -> uint32_t {
    for (uint32_t n = aut->state[s].first; n != 0; n = node_at_l44_of(aut, n)->next)
      if (node_at_l44_of(aut, n)->label == label) return n;
    return 0;
  };
  EXPECT_EQ(share_at_l44(aut), 1);
  for (int round = 0; round < 2; ++round)
    for (uint32_t s = 0; s < 3; ++s)
      for (uint32_t label = 0; label < 620; ++label)
        ASSERT_EQ(find_label_at_l44(aut, s, label), walk(s, label)) << s << " " << label;
  const uint32_t added = add_tr_at_l44_ordered(aut, 0, 301, 2);
  EXPECT_EQ(find_label_at_l44(aut, 0, 301), added);
  EXPECT_EQ(find_label_at_l44(aut, 0, 300), walk(0, 300));
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, OrderingComparesLabelsAsUnsignedNumbers) {
  // Labels 2^31 or more apart: a difference taken as a signed number would
  // put the larger first.
  AT_L44 *aut = init_at_l44(2);
  add_state_at_l44(aut);
  add_state_at_l44(aut);
  uint32_t n1 = add_tr_at_l44_ordered(aut, 0, 1, 1);
  add_tr_at_l44_ordered(aut, 0, 0x80000005u, 1);
  set_label_at_l44(aut, n1, 0x90000000u);  // relabelled out of order
  order_transitions_at_l44(aut);
  EXPECT_EQ(lists_of(aut), "0-2147483653->1 0-2415919104->1");
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, StateTableGrowth) {
  AT_L44 *aut = init_at_l44(0);
  EXPECT_EQ(add_state_at_l44(aut), 1u);
  EXPECT_EQ(aut->size, 10u);
  rm_at_l44(aut, 0);
  aut = init_at_l44(2);
  add_state_at_l44(aut);
  EXPECT_EQ(aut->size, 2u);
  EXPECT_EQ(add_state_at_l44(aut), 2u);
  EXPECT_EQ(aut->size, 4u);
  testing::internal::CaptureStderr();
  adjust_to_size_at_l44(aut, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING adjust_to_size_atl13 0.\nI can't make the size of the automaton smaller than "
            "the number of states + 1.\n");
  EXPECT_EQ(aut->size, 4u);
  adjust_to_size_at_l44(aut, 4);
  EXPECT_EQ(aut->size, 4u);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, PathsShareTheirPrefixAndKeepACompatibleValue) {
  AT_L44 *aut = init_at_l44(10);
  add_state_at_l44(aut);
  std::vector<uint32_t> abc = seq({1, 2, 3}), abd = seq({1, 2, 4});
  EXPECT_EQ(add_path_tree_at_l44(aut, 0, abc.data(), 0), 1);
  EXPECT_EQ(add_path_tree_at_l44(aut, 0, abd.data(), 6), 1);
  EXPECT_EQ(aut->nb_states, 5u);
  EXPECT_EQ(add_path_tree_at_l44(aut, 0, abd.data(), 6), 1);
  EXPECT_EQ(aut->nb_states, 5u);
  EXPECT_EQ(add_path_tree_at_l44(aut, 0, abc.data(), 9), 1);  // 0 takes the value
  EXPECT_EQ(aut->state[3].type, 9);
  std::vector<uint32_t> empty = seq({});
  EXPECT_EQ(add_path_tree_at_l44(aut, 0, empty.data(), 4), 1);
  EXPECT_EQ(aut->state[0].type, 0);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, AConflictingPathStopsWithTheExactMessage) {
  RecordingHooks hooks;
  AT_L44 *aut = init_at_l44(10);
  add_state_at_l44(aut);
  std::vector<uint32_t> path = seq({8, 2});
  add_path_tree_at_l44(aut, 0, path.data(), 4);
  EXPECT_EQ(add_path_tree_at_l44(aut, 0, path.data(), 9), 0);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  EXPECT_EQ(hooks.reports()[0].text,
            "The automaton already contains a path labeled 8, but the number associated to the "
            "terminal number (4) is incompatible with the new one (9).\n");
  EXPECT_EQ(aut->state[2].type, 4);  // the hook returned: the old value stays

  hooks.clear();
  set_alph_o_at_l44(aut, test_string_alph_of({"", "chat", "noir"}));
  add_path_string_at_l44(aut, 0, "chat/noir", '/', 2);
  add_path_string_at_l44(aut, 0, "chat/noir", '/', 3);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text,
            "The automaton already contains a path labeled \"chat/noir/\", but the number "
            "associated to the terminal number (2) is incompatible with the new one (3).\n");
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, PathStringCutsAtTheSeparator) {
  AT_L44 *aut = init_at_l44(10);
  ALPH_O *alph = new_test_string_alph();
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  std::string text = "a//b/";
  add_path_string_at_l44(aut, 0, text.c_str(), '/', 5);
  EXPECT_EQ(text, "a//b/");
  // a, the empty piece, b; the final separator adds nothing.
  ASSERT_EQ(aut->nb_trans, 3u);
  uint32_t s = 0;
  std::vector<std::string> pieces;
  while (aut->state[s].first != 0) {
    const node_at_l44 *node = node_at_l44_of(aut, aut->state[s].first);
    pieces.push_back(label_text(alph, node->label));
    s = node->arrival;
  }
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(aut->state[s].type, 5);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, LineAndStringFormsDifferOnADoubleSeparator) {
  ALPH_O *alph = new_test_string_alph();
  add_count_alph_o(alph);  // the test's own holding
  AT_L44 *line = init_at_l44(10);
  set_alph_o_at_l44(line, alph);
  char buffer[16];
  EXPECT_EQ(line_to_at_l44(line, "a,,b", ',', buffer), 0);
  EXPECT_EQ(line->nb_states, 3u);
  ASSERT_EQ(line->nb_trans, 2u);
  EXPECT_EQ(label_text(alph, node_at_l44_of(line, line->state[0].first)->label), "a");
  EXPECT_EQ(label_text(alph, node_at_l44_of(line, line->state[1].first)->label), "b");
  EXPECT_EQ(line->state[2].type, 5);

  AT_L44 *str = string_to_at_l44(nullptr, "a,,b", ',', alph);
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(str->nb_states, 4u);
  ASSERT_EQ(str->nb_trans, 3u);
  EXPECT_EQ(label_text(alph, node_at_l44_of(str, str->state[1].first)->label), "");
  EXPECT_EQ(str->state[3].type, 5);
  EXPECT_EQ(str->size, 1000u);

  EXPECT_EQ(line_to_at_l44(line, "", ',', buffer), 0);
  EXPECT_EQ(line->nb_states, 1u);
  EXPECT_EQ(line->state[0].type, 5);
  EXPECT_EQ(line_to_at_l44(line, ",x", ',', buffer), 0);  // an empty first piece
  EXPECT_EQ(line->nb_trans, 2u);
  rm_at_l44(line, 0);
  rm_at_l44(str, 0);
  EXPECT_EQ(alph->ref_count, 1);
  rm_alph_o(alph, 0);
}

TEST_F(AtL44, StringFormTakesTheReferenceItsReleaseGivesBack) {
  ALPH_O *alph = new_test_string_alph();
  add_count_alph_o(alph);
  AT_L44 *aut = string_to_at_l44(nullptr, "x y", ' ', alph);
  EXPECT_EQ(alph->ref_count, 2);
  string_to_at_l44(aut, "z", ' ', alph);  // into the same object: no second holding
  EXPECT_EQ(alph->ref_count, 2);
  rm_at_l44(aut, 0);
  EXPECT_EQ(alph->ref_count, 1);
  rm_alph_o(alph, 0);
}

std::vector<unsigned char> file_of(const AT_L44 *aut) {
  return fst_test::bytes_of([aut](FILE *f) { write_at_l44(f, aut); });
}

AT_L44 *read_back(const std::vector<unsigned char> &bytes) {
  FILE *f = fst_test::stream_of(bytes);
  AT_L44 *aut = read_at_l44(f);
  p_fclose(f);
  return aut;
}

// Labels base + 2, base + 1 and base; a string dictionary numbers the empty
// text 0 and the texts added from 1, so over one base is 1.
AT_L44 *sample(ALPH_O *alph, uint32_t base = 0) {
  AT_L44 *aut = init_at_l44(7);
  set_alph_o_at_l44(aut, alph);
  for (int k = 0; k < 3; ++k) add_state_at_l44(aut);
  add_tr_at_l44_ordered(aut, 0, base + 2, 1);
  add_tr_at_l44_ordered(aut, 0, base + 1, 2);
  add_tr_at_l44_ordered(aut, 1, base, 2);
  aut->state[2].type = 5;
  aut->state[1].type = 12;
  return aut;
}

TEST_F(AtL44, FileWithoutAlphabetRoundTrips) {
  AT_L44 *aut = sample(nullptr);
  std::vector<unsigned char> bytes = file_of(aut);
  std::vector<uint32_t> words = fst_test::words_of(bytes);
  EXPECT_EQ(words[0], 106u);
  EXPECT_EQ(words[1], 649345u);
  EXPECT_EQ(words[2], 0u);
  AT_L44 *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->alph, nullptr);
  EXPECT_EQ(lists_of(back), lists_of(aut));
  EXPECT_EQ(back->state[1].type, 12);
  EXPECT_EQ(back->size, 7u);
  EXPECT_EQ(back->nb_trans, 3u);
  EXPECT_EQ(file_of(back), bytes);
  rm_at_l44(back, 0);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, FileWithAStringAlphabetRoundTrips) {
  AT_L44 *aut = sample(test_string_alph_of({"e", "x", "y"}), 1);
  std::vector<unsigned char> bytes = file_of(aut);
  EXPECT_EQ(fst_test::words_of(bytes)[2], 8533u);
  AT_L44 *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->alph, nullptr);
  EXPECT_EQ(back->alph->kind, ALPH_KIND_STRING);
  EXPECT_EQ(back->alph->ref_count, 1);
  EXPECT_EQ(label_text(back->alph, 3), "y");
  EXPECT_EQ(lists_of(back), lists_of(aut));
  rm_at_l44(back, 0);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, UnsortedListsInAFileReadBackSorted) {
  AT_L44 *aut = sample(nullptr);
  std::vector<unsigned char> bytes = file_of(aut);
  // The states take the last 12 words: type, (1, 2), (2, 1), end for state
  // 0, then states 1 and 2. Swap state 0's two pairs.
  size_t at = bytes.size() - 48 + 4;
  std::vector<unsigned char> swapped(bytes);
  std::swap_ranges(swapped.begin() + at, swapped.begin() + at + 8, swapped.begin() + at + 8);
  ASSERT_EQ(fst_test::words_of(std::vector<unsigned char>(swapped.begin() + at, swapped.begin() + at + 16)),
            (std::vector<uint32_t>{2, 1, 1, 2}));
  AT_L44 *back = read_back(swapped);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(lists_of(back), "0-1->2 0-2->1 1-0->2");
  rm_at_l44(back, 0);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, AWrongHeaderStopsReading) {
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  fst_test::put_words(bytes, {106, 24, 0});
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect object type\n"));
}

TEST_F(AtL44, EveryTruncationIsRefusedWithTheReadersMessage) {
  AT_L44 *aut = sample(test_string_alph_of({"e", "x", "y"}));
  std::vector<unsigned char> bytes = file_of(aut);
  rm_at_l44(aut, 0);
  for (size_t cut = 8; cut < bytes.size(); ++cut) {
    RecordingHooks hooks;
    AT_L44 *back = read_back(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(back, nullptr) << cut;
    EXPECT_GE(hooks.count(), 1u) << cut;
    if (back != nullptr) rm_at_l44(back, 0);
  }
}

TEST_F(AtL44, AnArrivalBeyondTheStatesIsRefused) {
  RecordingHooks hooks;
  AT_L44 *aut = sample(nullptr);
  std::vector<unsigned char> bytes = file_of(aut);
  rm_at_l44(aut, 0);
  std::vector<uint32_t> words = fst_test::words_of(bytes);
  words[words.size() - 4] = 77;  // state 1's only arrival
  std::vector<unsigned char> bad;
  for (uint32_t w : words) fst_test::put_words(bad, {w});
  EXPECT_EQ(read_back(bad), nullptr);
  EXPECT_TRUE(hooks.saw("Bad AT_L44 in file."));
}

TEST_F(AtL44, DisplayLevels) {
  AT_L44 *aut = sample(test_string_alph_of({"e", "x", "y"}), 1);
  std::string one = fst_test::text_of([aut](FILE *f) { display_at_l44(f, aut, 1); });
  EXPECT_EQ(one,
            "AUTOMATON OF TYPE AT_L44.\n\n\nNUMBER OF STATES  : 3.\nSIZE OF STATE TAB : 7.\n"
            "NUMBER OF TRANSITIONS : 3.\n---  STATES  -----------.\n[0,0]:-x->2,-y->1,\n"
            "[1,12]:-e->2,\n[2,5]:\n");
  std::string two = fst_test::text_of([aut](FILE *f) { display_at_l44(f, aut, 2); });
  EXPECT_EQ(two, one.substr(0, one.find("---  STATES")));
  std::string three = fst_test::text_of([aut](FILE *f) { display_at_l44(f, aut, 3); });
  EXPECT_EQ(three.rfind("AUTOMATON OF TYPE AT_L44.\n\n--- PROPERTIES-----------.\n", 0), 0u);
  EXPECT_EQ(three.find("NUMBER OF STATES"), std::string::npos);
  set_alph_o_at_l44(aut, nullptr);
  EXPECT_NE(fst_test::text_of([aut](FILE *f) { display_at_l44(f, aut, 1); }).find("[0,0]:-2->2,-3->1,"),
            std::string::npos);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, OldHandlesReachEveryTransitionOfALargeAutomaton) {
  // More nodes than one chunk of the node table holds, and more than 2^16.
  RecordingHooks hooks;
  AT_L44 *aut = init_at_l44(10);
  const uint32_t kStates = 300, kPer = 250;
  for (uint32_t s = 0; s < kStates; ++s) add_state_at_l44(aut);
  for (uint32_t s = 0; s < kStates; ++s)
    for (uint32_t k = 0; k < kPer; ++k) add_tr_at_l44_ordered(aut, s, k * 3 + s, (s + k) % kStates);
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  FSOBJECT *copy = fst_test::new_ref_fso(1);
  fso_cpy(copy, fso);
  EXPECT_EQ(copy->nb_transitions, kStates * kPer);
  uint64_t sum = 0, expected = 0;
  void *c = copy->getTransX(copy);
  for (uint32_t s = 0; s < kStates; ++s)
    for (void *p = copy->firstTransX(copy, c, s); p != nullptr; p = copy->nextTransX(copy, p))
      sum += copy->labelX(copy, p, 0) * 7 + copy->arrStateX(copy, p);
  copy->freeTransX(copy, c);
  for (uint32_t s = 0; s < kStates; ++s)
    for (uint32_t k = 0; k < kPer; ++k) expected += (k * 3 + s) * 7 + (s + k) % kStates;
  EXPECT_EQ(sum, expected);
  rm_fsobject(copy);
  rm_fsobject(fso);
}

TEST_F(AtL44, ReadThroughTheGenericReaderAndLoader) {
  AT_L44 *aut = sample(nullptr);
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  char path[] = "/tmp/at_l44_XXXXXX";
  close(mkstemp(path));
  ASSERT_EQ(save_fso(path, fso), 1);
  FSOBJECT *back = load_fsobject(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, 649345u);
  EXPECT_EQ(back->nb_transitions, 3u);
  EXPECT_EQ(lists_of(static_cast<AT_L44 *>(back->fso_object)), lists_of(aut));
  // The bare form: the layout's own header, then its file.
  FILE *f = fopen(path, "wb");
  write_file_type(f, 106, 649345);
  write_at_l44(f, aut);
  fclose(f);
  FSOBJECT *bare = load_fsobject(path);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->nb_states, 3u);
  rm_fsobject(bare);
  rm_fsobject(back);
  rm_fsobject(fso);
  remove(path);
}

TEST_F(AtL44, MinimisationAndDeterminisationThroughTheView) {
  // Two branches ending alike: the minimal automaton has 3 reachable states.
  AT_L44 *aut = init_at_l44(10);
  add_state_at_l44(aut);
  for (auto path : {seq({1, 9}), seq({2, 9})}) add_path_tree_at_l44(aut, 0, path.data(), 5);
  gmnm_at_l44(aut, 0, nullptr, nullptr, nullptr);
  uint32_t a = node_at_l44_of(aut, aut->state[0].first)->arrival;
  uint32_t b = node_at_l44_of(aut, node_at_l44_of(aut, aut->state[0].first)->next)->arrival;
  EXPECT_EQ(a, b);

  AT_L44 *nd = init_at_l44(10);
  for (int k = 0; k < 3; ++k) add_state_at_l44(nd);
  add_tr_at_l44_ordered(nd, 0, 4, 1);
  add_tr_at_l44_ordered(nd, 0, 4, 2);
  nd->state[1].type = nd->state[2].type = 5;
  AT_L44 *det = det_at_l44(nullptr, nd);
  ASSERT_NE(det, nullptr);
  EXPECT_EQ(det->nb_states, 2u);
  EXPECT_EQ(det->nb_trans, 1u);
  rm_at_l44(det, 0);
  rm_at_l44(nd, 0);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, BestPathsKeepTheCheapestWordsAndListThem) {
  // The cost of a path: its transitions labelled 5.
  AT_L44 *aut = init_at_l44(4);
  add_state_at_l44(aut);
  for (auto path : {seq({1, 5}), seq({2}), seq({3, 4})}) add_path_tree_at_l44(aut, 0, path.data(), 5);
  EXPECT_EQ(assert_struct_at_l44(aut), 1);
  EXPECT_EQ(aut->ref_count, 0);  // the temporary wrapper gave its holding back
  // Without an alphabet the listing writes each label as a byte.
  EXPECT_EQ(fst_test::text_of([aut](FILE *f) { lst_path_at_l44(f, aut); }),
            "\x01\x05\n\x02\n\x03\x04\n");
  AT_L44 *best = best_paths_at_l44(aut, 5);
  ASSERT_NE(best, nullptr);
  // The dearer branch stops at state 1, which stays, not final.
  EXPECT_EQ(lists_of(best), "0-1->1 0-2->2 0-3->3 3-4->5");
  EXPECT_EQ(best->state[1].type, 0);
  EXPECT_EQ(best->state[2].type, 5);
  EXPECT_EQ(best->state[5].type, 5);
  rm_at_l44(best, 0);
  rm_at_l44(aut, 0);
}

TEST_F(AtL44, FromAtL13KeepsStatesTypesAndLetters) {
  AT_L13 *bytes = init_at_l13(4);
  add_state_atl13(bytes);
  add_path_tree_atl13(bytes, 0, "ab", 7);
  AT_L44 *aut = at_l13_to_at_l44(bytes);
  EXPECT_EQ(lists_of(aut), "0-97->1 1-98->2");
  EXPECT_EQ(aut->state[2].type, 7);
  EXPECT_EQ(aut->alph, nullptr);
  rm_at_l44(aut, 0);
  free_at_l13(bytes);
}

TEST_F(AtL44, MakeAlphAgreeRecodesEveryLabel) {
  AT_L44 *aut = string_to_at_l44(nullptr, "b a", ' ', test_string_alph_of({"a", "b"}));
  ALPH_O *other = test_string_alph_of({"z", "b", "y", "a"});
  make_alph_agree_at_l44(aut, other);
  EXPECT_EQ(aut->alph, other);
  EXPECT_EQ(lists_of(aut), "0-2->1 1-4->2");  // the empty text is 0 in both
  rm_at_l44(aut, 0);
}

}  // namespace
