// TR_D143: the numbering transducer built from an acyclic acceptor or
// compressed from a TR_L143, transduction, the layout file and the FSOBJECT
// adapter.
#include "fst/layouts/tr_d143.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/dir_samples.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// The numbering TR_D143 of the words' acceptor (types 5).
TR_D143 *numbering_of(std::initializer_list<const char *> words, int32_t wide = 0) {
  AT_L13 *aut = init_at_l13(100);
  add_state_atl13(aut);
  for (const char *w : words) {
    if (*w == 0) aut->state[0].type = 5;
    add_path_tree_atl13(aut, 0, w, 5);
  }
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  TR_D143 *tr = order_fso_tr_d143(fso, nullptr, wide);
  rm_fsobject(fso);
  return tr;
}

// The numbering TR_L143 of the words (order_atl13_trl143).
TR_L143 *numbering_tr_l143(std::initializer_list<const char *> words) {
  AT_L13 *aut = init_at_l13(100);
  add_state_atl13(aut);
  for (const char *w : words) add_path_tree_atl13(aut, 0, w, 5);
  aut->prop->acyclic = PROP_TRUE;
  TR_L143 *tr = init_tr_l143(0);
  order_atl13_trl143(tr, aut);
  free_at_l13(aut);
  return tr;
}

// The rank and final value of the string, or (100000000, 77).
std::pair<uint32_t, uint32_t> apply(const TR_D143 *tr, const char *s) {
  uint32_t value = 77;
  uint32_t rank = app_trans_tr_d143(&value, s, tr);
  return {rank, value};
}

std::vector<unsigned char> written(const TR_D143 *tr) {
  return fst_test::bytes_of([tr](FILE *f) { write_tr_d143(f, tr); });
}

struct RankCase {
  const char *name;
  const char *string;
  uint32_t rank;
};

class TrD143Numbering : public ::testing::TestWithParam<RankCase> {};

}  // namespace

TEST_P(TrD143Numbering, RankOfString) {
  TR_D143 *tr = numbering_of({"a", "ab", "b"});
  ASSERT_NE(tr, nullptr);
  auto [rank, value] = apply(tr, GetParam().string);
  EXPECT_EQ(rank, GetParam().rank);
  EXPECT_EQ(value, rank == FSO_ABSENT ? 77u : 5u);
  rm_tr_d143(tr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrD143Numbering,
    ::testing::Values(RankCase{"A", "a", 0}, RankCase{"Ab", "ab", 1}, RankCase{"B", "b", 2},
                      RankCase{"Unknown", "c", FSO_ABSENT}, RankCase{"Empty", "", FSO_ABSENT},
                      RankCase{"PastAWord", "abc", FSO_ABSENT},
                      RankCase{"FinalMarkByte", "\x01", FSO_ABSENT},
                      RankCase{"EmptyMarkByte", "a\x02", FSO_ABSENT}),
    [](const ::testing::TestParamInfo<RankCase> &info) { return std::string(info.param.name); });

TEST(TrD143Build, MarksAndPropsOfTheNumbering) {
  TR_D143 *tr = numbering_of({"a", "ab", "b"});
  EXPECT_EQ(tr->empty_mark, 0);
  EXPECT_EQ(tr->final_mark, 1);
  EXPECT_EQ(tr->prop->dim, 2u);
  EXPECT_EQ(tr->prop->output_space, 1);
  EXPECT_EQ(tr->prop->functional, PROP_TRUE);
  EXPECT_EQ(tr->prop->subsequential[0], PROP_TRUE);
  EXPECT_EQ(tr->nb_states, 4u);
  EXPECT_EQ(tr->nb_trans, 3u);
  EXPECT_NE(tr->narrow, nullptr);
  rm_tr_d143(tr, 0);
  TR_D143 *wide = numbering_of({"a", "ab", "b"}, 1);
  EXPECT_NE(wide->wide, nullptr);
  EXPECT_EQ(apply(wide, "ab").first, 1u);
  rm_tr_d143(wide, 0);
}

TEST(TrD143Build, ProperPrefixIsNotTheWordItBegins) {
  TR_D143 *tr = numbering_of({"abc", "abd"});
  EXPECT_EQ(apply(tr, "ab").first, FSO_ABSENT);
  EXPECT_EQ(apply(tr, "abd").first, 1u);
  rm_tr_d143(tr, 0);
}

TEST(TrD143Build, OneFinalStateNumbersTheEmptyString) {
  TR_D143 *tr = numbering_of({""});
  EXPECT_EQ(apply(tr, ""), std::make_pair(0u, 5u));
  rm_tr_d143(tr, 0);
}

TEST(TrD143Build, ByteZeroInUseMovesTheEmptyMark) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  add_path_tree_len_atl13(aut, 0, "\0", 1, 5);
  add_path_tree_len_atl13(aut, 0, "b", 1, 5);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  TR_D143 *tr = order_fso_tr_d143(fso, nullptr, 0);
  EXPECT_EQ(tr->empty_mark, 1);
  EXPECT_EQ(tr->final_mark, 2);
  uint32_t owned = 0;
  for (uint32_t i = 0; i < tr->length; ++i)
    if (tr->check[i] != tr->empty_mark) ++owned;
  EXPECT_EQ(owned, 4u);  // two transitions, two final cells
  EXPECT_EQ(apply(tr, "b").first, 1u);
  rm_tr_d143(tr, 0);
  rm_fsobject(fso);
}

TEST(TrD143Build, CyclicOrNonByteSourcesAndFullAlphabetsAreRefused) {
  RecordingHooks hooks;
  AT_L13 *loop = init_at_l13(10);
  add_state_atl13(loop);
  add_tr_atl13_ordered(loop, 0, 'a', 0);
  loop->state[0].type = 5;
  FSOBJECT *fso = at_l13_to_fsobject(loop);
  EXPECT_EQ(order_fso_tr_d143(fso, nullptr, 0), nullptr);
  EXPECT_TRUE(hooks.saw("The input FSOBJECT should be acyclic.\n"));
  rm_fsobject(fso);
  AT_L13 *full = fst_test::every_byte_at_l13();
  fso = at_l13_to_fsobject(full);
  EXPECT_EQ(order_fso_tr_d143(fso, nullptr, 0), nullptr);
  EXPECT_TRUE(hooks.saw("The input FSOBJECT must have at least one unused ASCII character.\n"));
  rm_fsobject(fso);
}

TEST(TrD143Build, TrL143SourceKeepsItsOutputs) {
  TR_L143 *source = numbering_tr_l143({"a", "ab", "b"});
  TR_D143 *tr = tr_l143_to_tr_d143(source, nullptr, 0);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(apply(tr, "a").first, 0u);
  EXPECT_EQ(apply(tr, "ab").first, 1u);
  EXPECT_EQ(apply(tr, "b").first, 2u);
  EXPECT_EQ(apply(tr, "c").first, FSO_ABSENT);
  rm_tr_d143(tr, 0);
  free_tr_l143(source);
}

TEST(TrD143Build, UnprunedTrL143IsPrunedFirstPrunedOneCompressedAsIs) {
  TR_L143 *source = numbering_tr_l143({"a", "b"});
  uint32_t dead = add_state_tr_l143(source) - 1;  // unreachable, not final
  add_tr_trl143_ordered(source, dead, 'x', 0, 0);
  source->prop->pruned = PROP_FALSE;
  dl_tab *map = init_dl_tab(1);
  TR_D143 *pruned = tr_l143_to_tr_d143(source, map, 0);
  ASSERT_NE(pruned, nullptr);
  EXPECT_EQ(pruned->nb_states, source->nb_states - 1);
  EXPECT_EQ(get_at_dl_tab(map, 0), 0);
  EXPECT_EQ(static_cast<uint32_t>(get_at_dl_tab(map, dead)), FSO_ABSENT);
  // 'x' is no longer used: the marks are the two lowest bytes all the same,
  // but the dead state's cell is not in the table.
  uint32_t owned = 0;
  for (uint32_t i = 0; i < pruned->length; ++i)
    if (pruned->check[i] == 'x') ++owned;
  EXPECT_EQ(owned, 0u);
  source->prop->pruned = PROP_TRUE;
  source->prop->accessible = PROP_TRUE;
  TR_D143 *as_is = tr_l143_to_tr_d143(source, nullptr, 0);
  EXPECT_EQ(as_is->nb_states, source->nb_states);
  EXPECT_EQ(apply(as_is, "b").first, 1u);
  rm_tr_d143(as_is, 0);
  rm_tr_d143(pruned, 0);
  free_dl_tab(map);
  free_tr_l143(source);
}

TEST(TrD143Build, TrL143WithEveryByteIsRefused) {
  TR_L143 *source = init_tr_l143(4);
  add_state_tr_l143(source);
  add_state_tr_l143(source);
  source->state[1].type = 5;
  for (uint32_t c = 0; c < 256; ++c) add_tr_trl143_ordered(source, 0, c, 0, 1);
  RecordingHooks hooks;
  EXPECT_EQ(tr_l143_to_tr_d143(source, nullptr, 0), nullptr);
  EXPECT_TRUE(hooks.saw("The input automaton should have at least one ASCII character not used."));
  free_tr_l143(source);
}

TEST(TrD143Files, WriteReadAnswersAlikeAndRewritesIdentically) {
  TR_D143 *tr = numbering_of({"a", "ab", "b"});
  std::vector<unsigned char> bytes = written(tr);
  std::vector<uint32_t> words = fst_test::words_of(bytes);
  EXPECT_EQ(words[0], TR_D143_TYPE);
  EXPECT_EQ(words[1], 1u);
  TR_D143 *back = fst_test::read_from(bytes, read_tr_d143);
  ASSERT_NE(back, nullptr);
  for (const char *w : {"a", "ab", "b", "c", ""}) EXPECT_EQ(apply(back, w), apply(tr, w)) << w;
  EXPECT_EQ(written(back), bytes);
  rm_tr_d143(back, 0);
  rm_tr_d143(tr, 0);
}

TEST(TrD143Files, DamagedBodiesAreRefused) {
  TR_D143 *tr = numbering_of({"a", "ab", "b"});
  const std::vector<unsigned char> good = written(tr);
  // Offsets from the end: values (2 per cell, after a width word), outputs
  // (4 per cell), check bytes, then the length word.
  const size_t values_at = good.size() - 2 * tr->length;
  const size_t length_at = values_at - 4 - 4 * tr->length - tr->length - 4;
  const uint32_t length = tr->length;
  rm_tr_d143(tr, 0);
  struct Damage {
    const char *name;
    size_t at;
    std::vector<unsigned char> bytes;
    const char *message;
  };
  const std::vector<Damage> damages = {
      {"type", 0, {24, 0, 0, 0}, "Unknown data type."},
      {"version", 4, {2, 0, 0, 0}, "Unknown version"},
      {"length past the stream", length_at, {0, 0, 0, 2}, "Bad TR_D143 in file."},
      {"destination past the table", values_at + 2 * 'a', {0xFF, 0xFF}, "Bad TR_D143 in file."},
      {"cut inside the outputs", length_at + 4 + length + 8, {}, "Bad TR_D143 in file."},
  };
  for (const Damage &d : damages) {
    std::vector<unsigned char> bytes = good;
    if (d.bytes.empty())
      bytes.resize(d.at);
    else
      std::copy(d.bytes.begin(), d.bytes.end(), bytes.begin() + static_cast<long>(d.at));
    RecordingHooks hooks;
    EXPECT_EQ(fst_test::read_from(bytes, read_tr_d143), nullptr) << d.name;
    EXPECT_TRUE(hooks.saw(d.message)) << d.name;
  }
}

TEST(TrD143Fso, TwoBandsOfLettersAndOutputs) {
  TR_D143 *tr = numbering_of({"a", "ab", "b"});
  FSOBJECT *fso = tr_d143_to_fsobject(tr);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->type, TR_D143_TYPE);
  EXPECT_EQ(fso->spaceDim(fso), 2u);
  EXPECT_EQ(fso->sizeTransX(fso), 12u);
  void *c = fso->getTransX(fso);
  std::vector<std::pair<uint32_t, uint32_t>> arcs;
  uint32_t labels[2];
  for (void *p = fso->firstTransX(fso, c, 0); p; p = fso->nextTransX(fso, p)) {
    EXPECT_EQ(fso->labelsX(fso, labels, p), labels[0]);
    arcs.emplace_back(labels[0], labels[1]);
  }
  EXPECT_EQ(arcs, (std::vector<std::pair<uint32_t, uint32_t>>{{'a', 0}, {'b', 2}}));
  ASSERT_NE(fso->firstTransLetX(fso, c, 0, 'b', 0), nullptr);
  EXPECT_EQ(fso->labelX(fso, c, 1), 2u);
  EXPECT_EQ(fso->labelX(fso, c, 2), 0u);
  EXPECT_EQ(fso->stateType(fso, fso->arrStateX(fso, c)), 5);
  EXPECT_EQ(fso->getAlph(fso, 1), fso->getAlph(fso, 0));
  fso->freeTransX(fso, c);
  EXPECT_EQ(assert_struct_tr_d143(tr), 1);
  std::string path = testing::TempDir() + "tr_d143_fso";
  ASSERT_EQ(save_fso(path.c_str(), fso), 1);
  FSOBJECT *back = load_fsobject(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, TR_D143_TYPE);
  uint32_t value = 0;
  EXPECT_EQ(app_trans_tr_d143(&value, "b", static_cast<TR_D143 *>(back->fso_object)), 2u);
  remove(path.c_str());
  rm_fsobject(back);
  rm_fsobject(fso);
}
