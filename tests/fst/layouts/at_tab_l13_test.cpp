// AT_TAB_L13: the runs made from an AT_L13, the cursor walks and searches,
// the refused editing slots, the block and its damaged forms, the display,
// and membership against the source on Debian's wamerican list.
#include "fst/layouts/at_tab_l13.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/dir_samples.h"
#include "support/recording_hook.h"

namespace {

std::vector<int32_t> vec(const int32_t *p, uint32_t n) { return {p, p + n}; }

std::vector<unsigned char> block_of(const AT_TAB_L13 *tab) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  write_at_tab_l13(out, tab);
  fclose(out);
  std::vector<unsigned char> bytes(text, text + size);
  free(text);
  return bytes;
}

AT_TAB_L13 *read_block(std::vector<unsigned char> bytes) {
  FILE *in = fmemopen(bytes.data(), bytes.size(), "rb");
  AT_TAB_L13 *tab = read_at_tab_l13(in);
  fclose(in);
  return tab;
}

void put32(std::vector<unsigned char> &bytes, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

}  // namespace

TEST(AtTabL13, RunsOfTheWordsAbAc) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(aut);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->nb_states, 4u);
  EXPECT_EQ(vec(tab->counts, 4), (std::vector<int32_t>{1, 2, 0, 0}));
  EXPECT_EQ(vec(tab->starts, 4), (std::vector<int32_t>{0, 1, 3, 3}));
  EXPECT_EQ(vec(tab->types, 4), (std::vector<int32_t>{0, 0, 5, 5}));
  EXPECT_EQ(tab->nb_cells, 3u);
  EXPECT_EQ(tab->nb_trans, 3u);
  EXPECT_EQ(isin_at_tab_l13("ab", tab), 5u);
  EXPECT_EQ(isin_at_tab_l13("a", tab), FSO_ABSENT);
  EXPECT_EQ(isin_at_tab_l13("", tab), FSO_ABSENT);
  EXPECT_EQ(isin_at_tab_l13("abc", tab), FSO_ABSENT);
  rm_at_tab_l13(tab, 0);
  free_at_l13(aut);
}

TEST(AtTabL13, CursorWalksARunOnceAndSearchesByLetter) {
  // State 0 holds a, b, a (two transitions on a, in list order).
  AT_L13 *aut = init_at_l13(10);
  for (int i = 0; i < 4; ++i) add_state_atl13(aut);
  add_tr_atl13_ordered(aut, 0, 'a', 1);
  add_tr_atl13_ordered(aut, 0, 'b', 2);
  add_tr_atl13_ordered(aut, 0, 'a', 3);
  aut->state[3].type = 5;
  FSOBJECT *fso = at_tab_l13_to_fsobject(at_l13_2_at_tab_l13(aut));
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->nb_states, 4u);
  EXPECT_EQ(fso->nb_transitions, 3u);
  void *c = fso->getTransX(fso);
  std::string walk;
  for (void *p = fso->firstTransX(fso, c, 0); p != nullptr; p = fso->nextTransX(fso, p))
    walk += static_cast<char>(fso->labelX(fso, p, 0)) + std::to_string(fso->arrStateX(fso, p));
  EXPECT_EQ(walk, "a1a3b2");
  const char zero[8] = {};
  EXPECT_EQ(memcmp(c, zero, 8), 0);
  EXPECT_EQ(fso->firstTransX(fso, c, 3), nullptr);
  ASSERT_NE(fso->firstTransLetX(fso, c, 0, 'a', 0), nullptr);
  EXPECT_EQ(fso->arrStateX(fso, c), 1u);
  ASSERT_NE(fso->nextTransLetX(fso, c, 'a', 0), nullptr);
  EXPECT_EQ(fso->arrStateX(fso, c), 3u);
  EXPECT_EQ(fso->nextTransLetX(fso, c, 'a', 0), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 'z', 0), nullptr);
  uint32_t labels[1];
  ASSERT_NE(fso->firstTransLetX(fso, c, 0, 'b', 0), nullptr);
  EXPECT_EQ(fso->labelsX(fso, labels, c), static_cast<uint32_t>('b'));
  fso->freeTransX(fso, c);
  EXPECT_EQ(fso->stateType(fso, 3), 5);
  EXPECT_EQ(fso->consecutiveStates(fso), 1);
  EXPECT_EQ(fso->directAccess(fso, 0), 0);
  EXPECT_EQ(fso->epsilon(fso), FSO_ABSENT);
  ASSERT_NE(fso->getAlph(fso, 0), nullptr);
  rm_fsobject(fso);
  free_at_l13(aut);
}

TEST(AtTabL13, EditingSlotsAreRefused) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  FSOBJECT *fso = at_tab_l13_to_fsobject(at_l13_2_at_tab_l13(aut));
  RecordingHooks hooks;
  uint32_t labels[1] = {'x'};
  EXPECT_EQ(fso->setStateType(fso, 0, 5), 0);
  EXPECT_EQ(fso->addTrans(fso, 0, labels, 1), 0);
  EXPECT_EQ(fso->addState(fso), 0u);
  EXPECT_EQ(fso->firstTrans(fso, 0), 0u);
  EXPECT_EQ(fso->deleteFirstTrans(fso, 0), 0);
  EXPECT_EQ(fso->clear(fso), 0);
  std::vector<std::string> texts;
  for (const auto &r : hooks.reports()) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Not implemented\n", "Use firstTransX() instead\n",
                                             "Use firstTransX() instead\n", "Use firstTransX() instead\n",
                                             "Obsolete function\n", "Not implemented\n"}));
  EXPECT_EQ(fso->nb_states, 4u);
  EXPECT_EQ(isin_asword_det_fso(fso, "ac"), 5u);
  rm_fsobject(fso);
  free_at_l13(aut);
}

TEST(AtTabL13, BlockRoundTripsThroughEveryReader) {
  AT_L13 *aut = fst_test::words_at_l13({{"a", 6}, {"ab", 7}, {"b", 8}});
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(aut);
  AT_TAB_L13 *back = read_block(block_of(tab));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(block_of(back), block_of(tab));
  EXPECT_EQ(back->ref_count, 0);
  rm_at_tab_l13(back, 0);
  // The typed file of the generic writer, and the bare form (header 106,
  // 147, then the block) that the loader also reads.
  char typed[] = "/tmp/at_tab_l13_XXXXXX";
  close(mkstemp(typed));
  FSOBJECT *fso = at_tab_l13_to_fsobject(tab);
  ASSERT_EQ(save_fso(typed, fso), 1);
  char bare[] = "/tmp/at_tab_l13_bare_XXXXXX";
  close(mkstemp(bare));
  FILE *out = fopen(bare, "wb");
  write_file_type(out, 106, 147);
  write_at_tab_l13(out, tab);
  fclose(out);
  for (const char *path : {typed, bare}) {
    FSOBJECT *loaded = load_fsobject(path);
    ASSERT_NE(loaded, nullptr) << path;
    EXPECT_EQ(loaded->type, 147u);
    EXPECT_EQ(loaded->nb_states, fso->nb_states);
    EXPECT_EQ(loaded->nb_transitions, 3u);
    for (const char *w : {"a", "ab", "b", "", "ba"})
      EXPECT_EQ(isin_asword_det_fso(loaded, w), isin_at_l13(w, aut)) << w;
    rm_fsobject(loaded);
  }
  unlink(typed);
  unlink(bare);
  rm_fsobject(fso);
  free_at_l13(aut);
}

struct damage {
  const char *name;
  void (*apply)(std::vector<unsigned char> &bytes, size_t counts_at, uint32_t states, size_t cells_at);
  const char *message;
};

class AtTabL13Damaged : public ::testing::TestWithParam<damage> {};

TEST_P(AtTabL13Damaged, RefusedWithItsMessage) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(aut);
  std::vector<unsigned char> bytes = block_of(tab);
  // Counts follow the props block and the two count words; the cells end
  // the block.
  size_t cells_at = bytes.size() - 4 * tab->nb_cells;
  size_t counts_at = cells_at - 4 - 3 * 4 * tab->nb_states;
  GetParam().apply(bytes, counts_at, tab->nb_states, cells_at);
  RecordingHooks hooks;
  EXPECT_EQ(read_block(bytes), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message)) << (hooks.count() ? hooks.reports()[0].text : "");
  rm_at_tab_l13(tab, 0);
  free_at_l13(aut);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, AtTabL13Damaged,
    ::testing::Values(
        damage{"WrongType", [](auto &b, size_t, uint32_t, size_t) { put32(b, 0, 148); },
               "Incorrect object type (148)\n"},
        damage{"VersionOne", [](auto &b, size_t, uint32_t, size_t) { put32(b, 4, 1); },
               "Unknown version (1)\n"},
        damage{"RunPastTheCells", [](auto &b, size_t at, uint32_t, size_t) { put32(b, at + 4, 3); },
               "Bad AT_TAB_L13 in file."},
        damage{"NegativeStart",
               [](auto &b, size_t at, uint32_t n, size_t) { put32(b, at + 4 * n, 0xFFFFFFFF); },
               "Bad AT_TAB_L13 in file."},
        damage{"DestinationBeyondTheStates",
               [](auto &b, size_t, uint32_t, size_t cells) { put32(b, cells, 'a' << 24 | 4); },
               "Bad AT_TAB_L13 in file."},
        damage{"HugeStateCount",
               [](auto &b, size_t at, uint32_t, size_t) { put32(b, at - 8, 0x7FFFFFFF); },
               "Bad AT_TAB_L13 in file."},
        damage{"CellCountOtherThanTransitions",
               [](auto &b, size_t, uint32_t, size_t cells) {
                 put32(b, cells - 4, 2);
                 b.resize(cells + 8);
               },
               "Bad AT_TAB_L13 in file."},
        damage{"CutShort", [](auto &b, size_t, uint32_t, size_t) { b.resize(b.size() - 2); },
               "Bad AT_TAB_L13 in file."}),
    [](const ::testing::TestParamInfo<damage> &info) { return std::string(info.param.name); });

TEST(AtTabL13, DisplayListsStatesAndCells) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(aut);
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  display_at_tab_l13(out, tab);
  fclose(out);
  std::string shown(text, size);
  free(text);
  EXPECT_EQ(shown.rfind("AUTOMATON OF TYPE AT_TAB_L13.\n\n---PROPERTIES-----------.\n", 0), 0u);
  EXPECT_NE(shown.find("\nNUMBER OF STATES  : 4.\n---  STATES  -----------.\n(0 : NOT TERMINAL; 5 : TERMINAL)\n"
                       "[0,0]:-a->1,\n[1,0]:-b->2,-c->3,\n[2,5]:\n[3,5]:\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(assert_struct_at_tab_l13(tab), 1);
  EXPECT_EQ(tab->ref_count, 0);
  rm_at_tab_l13(tab, 0);
  free_at_l13(aut);
}

TEST(AtTabL13, MembershipEqualsTheSourceOnWamerican) {
  std::vector<std::string> words = fst_test::wamerican_words();
  if (words.empty()) GTEST_SKIP() << "wamerican missing";
  AT_L13 *aut = fst_test::minimal_words_at_l13(words);
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(aut);
  size_t differ = 0;
  for (const std::string &w : words) {
    differ += isin_at_tab_l13(w.c_str(), tab) != isin_at_l13(w.c_str(), aut);
    // Non-words: a letter added, the last one dropped, the word reversed.
    for (const std::string &x : {w + "q", w.substr(0, w.size() - 1), std::string(w.rbegin(), w.rend())})
      differ += isin_at_tab_l13(x.c_str(), tab) != isin_at_l13(x.c_str(), aut);
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(isin_at_tab_l13(words[0].c_str(), tab), 5u);
  rm_at_tab_l13(tab, 0);
  free_at_l13(aut);
}

TEST(AtTabL13, ConvertCommandSavesTheTableForm) {
  AT_L13 *aut = fst_test::ab_ac_at_l13();
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  char in[] = "/tmp/at_tab_l13_in_XXXXXX";
  close(mkstemp(in));
  std::string out = std::string(in) + ".tab";
  ASSERT_EQ(save_fso(in, fso), 1);
  std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool convert --layout at_tab_l13 " + in +
                        " " + out + " 2>/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  FSOBJECT *tab = load_fsobject(out.c_str());
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->type, 147u);
  EXPECT_EQ(isin_asword_det_fso(tab, "ac"), 5u);
  rm_fsobject(tab);
  unlink(out.c_str());
  unlink(in);
  rm_fsobject(fso);
}

TEST(AtTabL13, EmptyObjectHasNoTransitionAndNoTypeAtStateZero) {
  AT_L13 *aut = init_at_l13(10);
  FSOBJECT *fso = at_tab_l13_to_fsobject(at_l13_2_at_tab_l13(aut));
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->nb_states, 0u);
  void *c = fso->getTransX(fso);
  EXPECT_EQ(fso->firstTransX(fso, c, 0), nullptr);
  EXPECT_EQ(fso->firstTransLetX(fso, c, 0, 'a', 0), nullptr);
  EXPECT_EQ(fso->stateType(fso, 0), 0);
  fso->freeTransX(fso, c);
  EXPECT_EQ(isin_at_tab_l13("", static_cast<AT_TAB_L13 *>(fso->fso_object)), FSO_ABSENT);
  rm_fsobject(fso);
  free_at_l13(aut);
}
