// TR_L143: growth, ordered insertion, the numbering transducer, final
// outputs into transitions, pruning, the file form and its damaged forms.
#include "fst/layouts/tr_l143.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "foundation/llist.h"
#include "foundation/plmr.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

struct tr_deleter {
  void operator()(TR_L143 *tr) const { free_tr_l143(tr); }
};
using tr_ptr = std::unique_ptr<TR_L143, tr_deleter>;

// "state:input,output->dest ..." per state, list order.
std::string cells_of(const TR_L143 *tr) {
  std::string out;
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    out += std::to_string(s) + (tr->state[s].type ? "F:" : ":");
    for (const cell_tr_l143 *c = tr->state[s].first; c; c = c->next)
      out += std::string(1, static_cast<char>(cel_g1_l143(c))) + "," + std::to_string(c->output) +
             "->" + std::to_string(cel_d_l143(c)) + " ";
    out += "| ";
  }
  return out;
}

std::vector<int32_t> rho_of(const TR_L143 *tr, uint32_t band, uint32_t s) {
  std::vector<int32_t> v;
  for (const llist *m = tr->rho[band][s]; m; m = m->next) v.push_back(m->value);
  return v;
}

// Sum of outputs along the word, or 100000000.
uint32_t rank_of(const TR_L143 *tr, const std::string &word) {
  uint32_t s = 0, sum = 0;
  for (unsigned char ch : word) {
    const cell_tr_l143 *c = tr->state[s].first;
    while (c && cel_g1_l143(c) != ch) c = c->next;
    if (!c) return FSO_ABSENT;
    sum += c->output;
    s = cel_d_l143(c);
  }
  return tr->state[s].type ? sum : FSO_ABSENT;
}

AT_L13 *word_acceptor(std::initializer_list<const char *> words) {
  AT_L13 *a = init_at_l13(100);
  add_state_atl13(a);
  for (const char *w : words) add_path_tree_atl13(a, 0, w, 5);
  a->prop->acyclic = PROP_TRUE;
  return a;
}

TR_L143 *numbering(std::initializer_list<const char *> words) {
  AT_L13 *a = word_acceptor(words);
  TR_L143 *tr = init_tr_l143(0);
  EXPECT_EQ(order_atl13_trl143(tr, a), 1);
  free_at_l13(a);
  return tr;
}

}  // namespace

TEST(TrL143, TableGrowsToTenThenDoubles) {
  tr_ptr tr(init_tr_l143(0));
  EXPECT_EQ(add_state_tr_l143(tr.get()), 1u);
  EXPECT_EQ(tr->size, 10u);
  for (int i = 0; i < 8; ++i) add_state_tr_l143(tr.get());
  EXPECT_EQ(tr->nb_states, 9u);
  EXPECT_EQ(tr->size, 10u);
  add_state_tr_l143(tr.get());
  EXPECT_EQ(tr->size, 20u);
}

TEST(TrL143, InsertionKeepsKeyOrderAndInsertionOrderOfEqualKeys) {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 10; ++i) add_state_tr_l143(tr.get());
  add_tr_trl143_ordered(tr.get(), 0, 'a', 5, 3);
  add_tr_trl143_ordered(tr.get(), 0, 'a', 5, 2);
  add_tr_trl143_ordered(tr.get(), 0, 'a', 4, 9);
  add_tr_trl143_ordered(tr.get(), 0, 'b', 0, 1);
  EXPECT_EQ(cells_of(tr.get()).substr(0, 32), "0:a,4->9 a,5->3 a,5->2 b,0->1 | ");
  EXPECT_EQ(tr->nb_trans, 4u);
  EXPECT_TRUE(are_trans_ordered_tr_l143(tr.get()));
}

TEST(TrL143, SameTransitionTwiceIsOneCell) {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 3; ++i) add_state_tr_l143(tr.get());
  cell_tr_l143 *first = add_tr_trl143_ordered(tr.get(), 0, 'a', 1, 2);
  EXPECT_EQ(add_tr_trl143_ordered(tr.get(), 0, 'a', 1, 2), first);
  add_tr_trl143_ordered(tr.get(), 0, 'b', 1, 2);
  cell_tr_l143 *second = tr->state[0].first->next;
  EXPECT_EQ(add_tr_trl143_ordered(tr.get(), 0, 'b', 1, 2), second);
  EXPECT_EQ(tr->nb_trans, 2u);
}

// Destinations have 24 bits: the 16,777,216th state and larger
// destinations are refused rather than cut.
TEST(TrL143, StateAndDestinationLimitsRefused) {
  RecordingHooks hooks;
  tr_ptr tr(init_tr_l143(10));
  add_state_tr_l143(tr.get());
  uint32_t real = tr->nb_states;
  tr->nb_states = TR_L143_MAX_STATES;  // the check comes before any growth
  EXPECT_EQ(add_state_tr_l143(tr.get()), 0u);
  EXPECT_EQ(tr->nb_states, TR_L143_MAX_STATES);
  tr->nb_states = real;
  EXPECT_TRUE(hooks.saw("Reached the maximum number of states in TR_L143 (3 bytes)."));
  EXPECT_EQ(add_tr_trl143_ordered(tr.get(), 0, 'a', 0, TR_L143_MAX_STATES + 1), nullptr);
  EXPECT_EQ(tr->nb_trans, 0u);
}

// Growth failures reach the hooks instead of ending the process.
TEST(TrL143, GrowthFailureReportedThroughHooks) {
  RecordingHooks hooks;
  tr_ptr tr(init_tr_l143(10));
  // An allocator that refuses, rather than a size the machine refuses: the
  // address sanitizer ends the process on a huge request.
  set_extern_malloc([](size_t) -> void * { return nullptr; },
                    [](void *, size_t) -> void * { return nullptr; }, nullptr);
  int grown = adjust_to_size_trl143(tr.get(), 100);
  reset_extern_malloc();
  EXPECT_EQ(grown, 0);
  EXPECT_EQ(tr->size, 10u);
  EXPECT_GE(hooks.count(), 1u);
}

TEST(TrL143, NumberingOfAAbB) {
  tr_ptr tr(numbering({"a", "ab", "b"}));
  const cell_tr_l143 *c = tr->state[0].first;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(cel_g1_l143(c), 'a');
  EXPECT_EQ(c->output, 0u);
  EXPECT_EQ(cel_g1_l143(c->next), 'b');
  EXPECT_EQ(c->next->output, 2u);
  uint32_t after_a = cel_d_l143(c);
  EXPECT_NE(tr->state[after_a].type, 0);
  EXPECT_EQ(tr->state[after_a].first->output, 1u);
  EXPECT_EQ(rank_of(tr.get(), "a"), 0u);
  EXPECT_EQ(rank_of(tr.get(), "ab"), 1u);
  EXPECT_EQ(rank_of(tr.get(), "b"), 2u);
  EXPECT_EQ(rank_of(tr.get(), "abc"), FSO_ABSENT);
  EXPECT_EQ(rank_of(tr.get(), ""), FSO_ABSENT);
  EXPECT_EQ(tr->output_type, TR_L143_OUT_INT);
}

TEST(TrL143, NumberingRefusesACyclicSource) {
  AT_L13 *a = word_acceptor({"a"});
  a->prop->acyclic = PROP_UNKNOWN;
  tr_ptr tr(init_tr_l143(0));
  add_state_tr_l143(tr.get());
  RecordingHooks hooks;
  EXPECT_EQ(order_atl13_trl143(tr.get(), a), 0);
  EXPECT_TRUE(hooks.saw("The input automaton should be acyclic.\n"));
  EXPECT_EQ(tr->nb_states, 1u);
  free_at_l13(a);
}

TEST(TrL143, UnusedChar) {
  tr_ptr tr(init_tr_l143(10));
  EXPECT_EQ(unused_char(tr.get(), 0), 1u);
  add_state_tr_l143(tr.get());
  for (uint32_t b = 1; b < 256; ++b) add_tr_trl143_ordered(tr.get(), 0, b, b == 1 ? 2 : 1, 0);
  EXPECT_EQ(unused_char(tr.get(), 0), FSO_ABSENT);
  EXPECT_EQ(unused_char(tr.get(), 1), 3u);
}

TEST(TrL143, DesubTurnsRhoListIntoTransitions) {
  tr_ptr tr(init_tr_l143(10));
  tr->output_type = TR_L143_OUT_INT;
  add_state_tr_l143(tr.get());
  add_state_tr_l143(tr.get());
  add_tr_trl143_ordered(tr.get(), 0, 'a', 1, 1);
  tr->state[1].type = 5;
  add_elt_l_list(&tr->rho[1][1], 9, tr->pool);
  add_elt_l_list(&tr->rho[1][1], 7, tr->pool);
  EXPECT_EQ(desub_tr_l143(tr.get(), '#'), 2u);
  EXPECT_EQ(cells_of(tr.get()), "0:a,1->1 | 1:#,7->2 #,9->2 | 2F:| ");
  EXPECT_EQ(tr->state[2].type, 5);
}

// Pruning renumbers kept states, counts the transitions again and moves
// each state's rho lists with it.
TEST(TrL143, PruneRecountsAndMovesRhoLists) {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 4; ++i) add_state_tr_l143(tr.get());
  add_tr_trl143_ordered(tr.get(), 0, 'a', 0, 2);
  add_tr_trl143_ordered(tr.get(), 1, 'b', 0, 2);  // state 1 is unreachable
  add_tr_trl143_ordered(tr.get(), 2, 'c', 0, 3);
  tr->state[3].type = 5;
  add_elt_l_list(&tr->rho[1][1], 11, tr->pool);
  add_elt_l_list(&tr->rho[1][3], 33, tr->pool);
  add_elt_l_list(&tr->rho[0][2], 22, tr->pool);
  EXPECT_EQ(prune_tr_l143(tr.get()), 1);
  EXPECT_EQ(cells_of(tr.get()), "0:a,0->1 | 1:c,0->2 | 2F:| ");
  EXPECT_EQ(tr->nb_trans, 2u);
  EXPECT_EQ(rho_of(tr.get(), 1, 2), std::vector<int32_t>{33});
  EXPECT_EQ(rho_of(tr.get(), 0, 1), std::vector<int32_t>{22});
  EXPECT_TRUE(rho_of(tr.get(), 1, 1).empty());
  EXPECT_EQ(tr->rho[1][3], nullptr);
}

namespace {

std::vector<unsigned char> written(const TR_L143 *tr) {
  return fst_test::bytes_of([&](FILE *f) { write_tr_l143(f, tr); });
}

TR_L143 *read_back(const std::vector<unsigned char> &bytes) {
  FILE *f = fst_test::stream_of(bytes);
  TR_L143 *tr = read_tr_l143(f);
  fclose(f);
  return tr;
}

TR_L143 *sample_with_rho() {
  TR_L143 *tr = numbering({"a", "ab", "b", "ba"});
  add_elt_l_list(&tr->rho[1][1], 9, tr->pool);
  add_elt_l_list(&tr->rho[1][1], 7, tr->pool);
  add_elt_l_list(&tr->rho[0][2], 4, tr->pool);
  return tr;
}

}  // namespace

TEST(TrL143Files, WriteThenReadIsIdentical) {
  tr_ptr tr(sample_with_rho());
  std::vector<unsigned char> bytes = written(tr.get());
  tr_ptr back(read_back(bytes));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(cells_of(back.get()), cells_of(tr.get()));
  EXPECT_EQ(back->nb_trans, tr->nb_trans);
  EXPECT_EQ(back->size, tr->size);
  EXPECT_EQ(back->output_type, tr->output_type);
  for (uint32_t s = 0; s < tr->nb_states; ++s)
    for (uint32_t b = 0; b < 2; ++b) EXPECT_EQ(rho_of(back.get(), b, s), rho_of(tr.get(), b, s));
  EXPECT_EQ(written(back.get()), bytes);
}

// Damaged files: every cut and the named word changes give the reader's
// error and no transducer.
TEST(TrL143Files, DamagedFilesRefused) {
  tr_ptr tr(sample_with_rho());
  std::vector<unsigned char> bytes = written(tr.get());
  RecordingHooks hooks;
  for (size_t cut = 8; cut < bytes.size(); ++cut) {
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + cut);
    EXPECT_EQ(read_back(part), nullptr) << "cut at " << cut;
  }
  // The words after the props: n, transitions, capacity, then state 0.
  size_t props_end = 8 + fst_test::bytes_of([&](FILE *f) { write_props(f, tr->prop); }).size();
  struct change { const char *name; size_t at; uint32_t value; };
  for (change c : {change{"MoreStates", props_end, 1000}, change{"FewerTransitions", props_end + 4, 2},
                   change{"MoreTransitions", props_end + 4, 9}, change{"DestinationOut", props_end + 16, 'a' << 24 | 77},
                   change{"OutputType", bytes.size() - 4, 1234}}) {
    std::vector<unsigned char> damaged = bytes;
    for (int k = 0; k < 4; ++k) damaged[c.at + k] = static_cast<unsigned char>(c.value >> (8 * k));
    hooks.clear();
    EXPECT_EQ(read_back(damaged), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw("Bad TR_L143 in file.") || hooks.saw("Bad props in file.")) << c.name;
  }
}
