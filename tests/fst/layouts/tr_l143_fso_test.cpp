// TR_L143 through its FSOBJECT view: the slots, the table of layouts, the
// union and minimisation that go through the view, the structure check and
// the text dump.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/llist.h"
#include "foundation/slp.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fso_layouts.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

struct tr_deleter {
  void operator()(TR_L143 *tr) const { free_tr_l143(tr); }
};
using tr_ptr = std::unique_ptr<TR_L143, tr_deleter>;

// A transducer of "from in out to" quadruples with letters as outputs.
TR_L143 *char_tr(std::initializer_list<const char *> quads, std::initializer_list<uint32_t> finals) {
  TR_L143 *tr = init_tr_l143(0);
  for (const char *q : quads) {
    uint32_t from = static_cast<uint32_t>(q[0] - '0'), to = static_cast<uint32_t>(q[3] - '0');
    while (tr->nb_states <= std::max(from, to)) add_state_tr_l143(tr);
    add_tr_trl143_ordered(tr, from, static_cast<unsigned char>(q[1]),
                          static_cast<unsigned char>(q[2]), to);
  }
  for (uint32_t s : finals) {
    while (tr->nb_states <= s) add_state_tr_l143(tr);
    tr->state[s].type = TR_L143_FINAL;
  }
  return tr;
}

// The transducer's (input:output) words, from state 0, depth first.
void words_from(const TR_L143 *tr, uint32_t s, std::string in, std::string out,
                std::vector<std::string> &words) {
  if (tr->state[s].type) words.push_back(in + ":" + out);
  for (const cell_tr_l143 *c = tr->state[s].first; c; c = c->next)
    words_from(tr, cel_d_l143(c), in + static_cast<char>(cel_g1_l143(c)),
               out + static_cast<char>(c->output), words);
}
std::vector<std::string> words_of(const TR_L143 *tr) {
  std::vector<std::string> w;
  if (tr->nb_states) words_from(tr, 0, "", "", w);
  std::sort(w.begin(), w.end());
  return w;
}

TEST(TrL143View, LetterSearchOnBandOneKeepsTheWholeOutput) {
  tr_ptr tr(init_tr_l143(0));
  add_state_tr_l143(tr.get());
  add_state_tr_l143(tr.get());
  add_tr_trl143_ordered(tr.get(), 0, 'A', 300, 1);
  add_tr_trl143_ordered(tr.get(), 0, 'B', 44, 1);
  add_tr_trl143_ordered(tr.get(), 0, 'C', 300, 0);
  FSOBJECT *v = tr_l143_to_fsobject(tr.get());
  void *c = v->getTransX(v);
  ASSERT_NE(v->firstTransLetX(v, c, 0, 300, 1), nullptr);
  EXPECT_EQ(v->labelX(v, c, 0), uint32_t{'A'});
  ASSERT_NE(v->nextTransLetX(v, c, 300, 1), nullptr);
  EXPECT_EQ(v->labelX(v, c, 0), uint32_t{'C'});
  EXPECT_EQ(v->nextTransLetX(v, c, 300, 1), nullptr);
  // Band 0 compares the low byte of the letter.
  ASSERT_NE(v->firstTransLetX(v, c, 0, 0x142, 0), nullptr);
  EXPECT_EQ(v->labelX(v, c, 1), 44u);
  v->freeTransX(v, c);
  EXPECT_EQ(tr->ref_count, 1);
  free_fso_surface(&v);
  EXPECT_EQ(tr->ref_count, 0);
}

TEST(TrL143View, AddTransMakesAcyclicUnknownAndCounts) {
  tr_ptr tr(init_tr_l143(0));
  tr->prop->acyclic = PROP_TRUE;
  FSOBJECT *v = tr_l143_to_fsobject(tr.get());
  v->addState(v);
  v->addState(v);
  const uint32_t labels[2] = {'a', 'x'};
  EXPECT_EQ(v->addTrans(v, 0, labels, 1), 1);
  EXPECT_EQ(tr->prop->acyclic, PROP_UNKNOWN);
  EXPECT_EQ(v->nb_states, 2u);
  EXPECT_EQ(v->nb_transitions, 1u);
  free_fso_surface(&v);
}

TEST(TrL143View, BandOneAlphabetFollowsTheOutputType) {
  tr_ptr tr(init_tr_l143(0));
  tr->output_type = TR_L143_OUT_INT;
  FSOBJECT *v = tr_l143_to_fsobject(tr.get());
  ALPH_O *first = v->getAlph(v, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, ALPH_KIND_INT);
  EXPECT_EQ(v->getAlph(v, 1), first);
  EXPECT_EQ(v->getAlph(v, 0)->kind, ALPH_KIND_CHAR);
  // A set band-1 alphabet is the transducer's output alphabet.
  ALPH_O *own = get_alp_ascii_alph_o('#');
  v->setAlph(v, 1, own);
  EXPECT_EQ(tr->out_alph, own);
  EXPECT_EQ(v->getAlph(v, 1), own);
  EXPECT_EQ(tr->output_type, TR_L143_OUT_INT);
  free_fso_surface(&v);
}

TEST(TrL143View, DeletionsKeepBothCountsAndDeprecatedSlotsReport) {
  tr_ptr tr(char_tr({"0ax1", "0by1", "0cz1"}, {1}));
  FSOBJECT *v = tr_l143_to_fsobject(tr.get());
  EXPECT_EQ(v->deleteFirstTransX(v, 0), 1);
  void *prev = v->getTransX(v), *cur = v->getTransX(v);
  v->firstTransX(v, prev, 0);
  v->firstTransX(v, cur, 0);
  v->nextTransX(v, cur);
  EXPECT_EQ(v->deleteTransX(v, 0, prev, cur), nullptr);
  EXPECT_EQ(tr->nb_trans, 1u);
  EXPECT_EQ(v->nb_transitions, 1u);
  EXPECT_EQ(cel_g1_l143(tr->state[0].first), uint32_t{'b'});
  v->freeTransX(v, prev);
  v->freeTransX(v, cur);
  RecordingHooks hooks;
  EXPECT_EQ(v->firstTrans(v, 0), FSO_ABSENT);
  EXPECT_TRUE(hooks.saw("Do not use this function\n"));
  EXPECT_EQ(v->deleteFirstTrans(v, 0), 0);
  EXPECT_TRUE(hooks.saw("Obsolete function\n"));
  free_fso_surface(&v);
}

TEST(TrL143View, RhoIsAddedOnce) {
  tr_ptr tr(char_tr({}, {0}));
  FSOBJECT *v = tr_l143_to_fsobject(tr.get());
  v->addRho(v, 0, 1, 7);
  v->addRho(v, 0, 1, 7);
  v->addRho(v, 0, 1, 9);
  int n = 0;
  for (const llist *l = tr->rho[1][0]; l; l = l->next) ++n;
  EXPECT_EQ(n, 2);
  free_fso_surface(&v);
}

TEST(TrL143View, FileRoundTripThroughTheGenericReader) {
  tr_ptr tr(char_tr({"0ax1", "1by2"}, {2}));
  FSOBJECT *v = tr_l143_to_fsobject(tr.get());
  FILE *f = tmpfile();
  v->write(v, f);
  rewind(f);
  FSOBJECT *back = read_fsobject(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, 154u);
  EXPECT_EQ(back->nb_transitions, 2u);
  EXPECT_EQ(words_of(static_cast<TR_L143 *>(back->fso_object)), words_of(tr.get()));
  rm_fsobject(back);
  free_fso_surface(&v);
}

TEST(TrL143Layouts, RowServesCharPairs) {
  const fso_layout_row *row = find_fso_layout(154);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "TR_L143");
  EXPECT_EQ(find_fso_layout_for_shape(FSO_SHAPE_CHAR_PAIR), row);
}

TEST(TrL143Union, WordsOfBoth) {
  tr_ptr a(char_tr({"0ax1", "1by2"}, {2}));
  tr_ptr b(char_tr({"0az1"}, {1}));
  tr_ptr u(union_tr_l143(a.get(), b.get()));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(words_of(u.get()), (std::vector<std::string>{"a:z", "ab:xy"}));
  EXPECT_EQ(a->ref_count, 0);
  EXPECT_EQ(u->ref_count, 0);
  tr_ptr into(init_tr_l143(0));
  slp *pairs = init_slp(100);
  union_tr_l143_buff(into.get(), a.get(), b.get(), pairs);
  free_slp(pairs);
  EXPECT_EQ(words_of(into.get()), words_of(u.get()));
}

TEST(TrL143Minimise, EqualSuffixesMerge) {
  tr_ptr tr(char_tr({"0ax1", "0by2", "1cz3", "2cz4"}, {3, 4}));
  gmnm_tr_l143(tr.get(), 0, nullptr, nullptr, nullptr);
  ASSERT_TRUE(prune_tr_l143(tr.get()));
  EXPECT_EQ(tr->nb_states, 3u);
  EXPECT_EQ(words_of(tr.get()), (std::vector<std::string>{"ac:xz", "bc:yz"}));
}

TEST(TrL143Check, StaleTransitionCountIsReported) {
  tr_ptr tr(char_tr({"0ax1"}, {1}));
  RecordingHooks hooks;
  EXPECT_EQ(assert_struct_tr_l143(tr.get()), 1);
  EXPECT_EQ(hooks.count(), 0u);
  tr->nb_trans = 5;
  assert_struct_tr_l143(tr.get());
  EXPECT_TRUE(hooks.saw("<fso> has 1 transitions, but fso->nb_transitions == 5\n"));
  EXPECT_EQ(tr->ref_count, 0);
}

struct DisplayCase {
  const char *name;
  int32_t level;
  int32_t output_type;
  bool props, counts;
  const char *states;  // the state lines, or "" when none
};

class TrL143Display : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(TrL143Display, LevelsAndOutputTypes) {
  const DisplayCase &c = GetParam();
  tr_ptr tr(char_tr({"0ax1", "0by1"}, {1}));
  tr->output_type = c.output_type;
  std::string text = fst_test::text_of([&](FILE *f) { display_tr_l143(f, tr.get(), c.level); });
  EXPECT_EQ(text.rfind("TRANSDUCER OF TYPE TR_L143.\n\n", 0), 0u);
  EXPECT_EQ(text.find("--- PROPERTIES-----------.\n") != std::string::npos, c.props);
  EXPECT_EQ(text.find("\nNUMBER OF STATES  : 2.\nSIZE OF STATE TAB : 10.\nNUMBER OF TRANSITIONS : 2.\n") !=
                std::string::npos,
            c.counts);
  if (*c.states) {
    EXPECT_NE(text.find(std::string("---  STATES  -----------.\n(0 : NOT TERMINAL; 5 : TERMINAL)\n") +
                        c.states),
              std::string::npos)
        << text;
  } else {
    EXPECT_EQ(text.find("[0,0]"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrL143Display,
    ::testing::Values(DisplayCase{"All", 0, TR_L143_OUT_CHAR, true, true, "[0,0]:-a,x->1,-b,y->1,\n[1,5]:\n"},
                      DisplayCase{"NoProps", 1, TR_L143_OUT_CHAR, false, true,
                                  "[0,0]:-a,x->1,-b,y->1,\n[1,5]:\n"},
                      DisplayCase{"Numbers", 1, TR_L143_OUT_INT, false, true,
                                  "[0,0]:-a,120->1,-b,121->1,\n[1,5]:\n"},
                      DisplayCase{"CountsOnly", 2, TR_L143_OUT_CHAR, false, true, ""},
                      DisplayCase{"PropsOnly", 3, TR_L143_OUT_CHAR, true, false, ""},
                      DisplayCase{"UnknownOutputType", 1, 12345, false, true, ""}),
    [](const ::testing::TestParamInfo<DisplayCase> &info) { return std::string(info.param.name); });

}  // namespace
