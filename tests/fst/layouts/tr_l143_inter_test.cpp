// One band of a TR_L143 against an acceptor, and string transduction.
#include "fst/layouts/tr_l143_inter.h"

#include <memory>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/tr_l143.h"
#include "foundation/slp.h"
#include "support/recording_hook.h"
#include "fst/props.h"

namespace {

struct tr_deleter {
  void operator()(TR_L143 *tr) const { free_tr_l143(tr); }
};
using tr_ptr = std::unique_ptr<TR_L143, tr_deleter>;

// a→x | a→z, then b→y.
tr_ptr ab_to_xy_zy() {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 3; ++i) add_state_tr_l143(tr.get());
  add_tr_trl143_ordered(tr.get(), 0, 'a', 'x', 1);
  add_tr_trl143_ordered(tr.get(), 0, 'a', 'z', 1);
  add_tr_trl143_ordered(tr.get(), 1, 'b', 'y', 2);
  tr->state[2].type = TR_L143_FINAL;
  return tr;
}

// "letter->dest ..." of one state of an acceptor, list order.
std::string cells_at(const AT_L13 *a, uint32_t s) {
  std::string out;
  for (uint32_t k = a->state[s].first; k != 0; k = cell_at_l13_of(a, k)->next) {
    uint32_t v = cell_at_l13_of(a, k)->value;
    out += std::string(1, static_cast<char>(cel_g_13(v))) + "->" + std::to_string(cel_d_13(v)) + " ";
  }
  return out;
}

}  // namespace

TEST(TrL143Transduce, EveryOutputOnItsLine) {
  tr_ptr tr = ab_to_xy_zy();
  trans_string_tr_l143_eng *eng = init_trans_string_tr_l143_eng();
  ASSERT_NE(eng, nullptr);
  d_string *out = init_d_string(10);
  EXPECT_EQ(transduce_string_tr_l143_buff(out, tr.get(), 0, "ab", eng), 2u);
  EXPECT_STREQ(out->buffer, "xy\nzy\n");
  EXPECT_EQ(transduce_string_tr_l143_buff(out, tr.get(), 0, "a", eng), 0u);
  EXPECT_STREQ(out->buffer, "");
  EXPECT_EQ(transduce_string_tr_l143_buff(out, tr.get(), 1, "zy", eng), 1u);
  EXPECT_STREQ(out->buffer, "ab\n");
  free_trans_string_tr_l143_eng(eng);
  free_d_string(out);
}

TEST(TrL143Transduce, ProcessEngineKeptReleasedAndRemade) {
  tr_ptr tr = ab_to_xy_zy();
  d_string *out = init_d_string(10);
  EXPECT_EQ(transduce_string_tr_l143(out, tr.get(), 0, "ab", 1), 2u);
  EXPECT_EQ(transduce_string_tr_l143(out, tr.get(), 0, "ab", 1), 2u);
  EXPECT_EQ(transduce_string_tr_l143(out, tr.get(), 0, "ab", 2), 0u);
  EXPECT_EQ(transduce_string_tr_l143(out, tr.get(), 0, "ab", 0), 2u);
  EXPECT_STREQ(out->buffer, "xy\nzy\n");
  free_d_string(out);
}

// Epsilon on the transducer's band moves it alone; the output epsilon is
// left out of the printed outputs.
TEST(TrL143Transduce, TransducerEpsilonsMoveItAlone) {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 3; ++i) add_state_tr_l143(tr.get());
  tr->prop->epsilon[0] = '#';
  tr->prop->epsilon[1] = '-';
  add_tr_trl143_ordered(tr.get(), 0, '#', 'q', 1);
  add_tr_trl143_ordered(tr.get(), 1, 'a', '-', 2);
  tr->state[2].type = TR_L143_FINAL;
  d_string *out = init_d_string(10);
  EXPECT_EQ(transduce_string_tr_l143(out, tr.get(), 0, "a", 0), 1u);
  EXPECT_STREQ(out->buffer, "q\n");
  free_d_string(out);
}

// The acceptor's epsilon moves used to be added again after each cell of
// the transducer's state, and only the last of several of them.
TEST(TrL143Inter, AcceptorEpsilonsOncePerPairEach) {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 2; ++i) add_state_tr_l143(tr.get());
  tr->prop->epsilon[0] = '#';
  tr->prop->epsilon[1] = '-';
  add_tr_trl143_ordered(tr.get(), 0, 'a', 'x', 1);
  add_tr_trl143_ordered(tr.get(), 0, 'b', 'w', 1);
  tr->state[1].type = TR_L143_FINAL;
  AT_L13 *a = init_at_l13(10);
  for (int i = 0; i < 4; ++i) add_state_atl13(a);
  add_tr_atl13_ordered(a, 0, '#', 1);
  add_tr_atl13_ordered(a, 0, '#', 3);
  add_tr_atl13_ordered(a, 1, 'a', 2);
  add_tr_atl13_ordered(a, 3, 'b', 2);
  a->state[2].type = 7;
  AT_L13 *r = inter_tr_l143_at_l13(tr.get(), a, 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cells_at(r, 0), "-->1 -->2 ");
  EXPECT_EQ(cells_at(r, 1), "x->3 ");
  EXPECT_EQ(cells_at(r, 2), "w->3 ");
  EXPECT_EQ(r->state[3].type, 7);
  EXPECT_EQ(r->prop->epsilon[0], static_cast<uint32_t>('-'));
  free_at_l13(r);
  free_at_l13(a);
}

TEST(TrL143Inter, NothingAcceptedAnswersAbsent) {
  tr_ptr tr(init_tr_l143(10));
  add_state_tr_l143(tr.get());
  AT_L13 *a = init_at_l13(10);
  add_state_atl13(a);
  add_state_atl13(a);
  add_tr_atl13_ordered(a, 0, 'a', 1);
  a->state[1].type = 5;
  AT_L13 *made = inter_tr_l143_at_l13(tr.get(), a, 0, 1);
  EXPECT_EQ(made->nb_states, 1u);
  EXPECT_EQ(made->state[0].type, 0);
  free_at_l13(made);
  free_at_l13(a);
}

// A default cell of the transducer takes the letters of the acceptor's
// state that no other cell bears: copied when input and output defaults are
// one label, its own output otherwise.
TEST(TrL143InterDefaults, DefaultCellTakesTheUnmarkedLetters) {
  tr_ptr tr(init_tr_l143(10));
  for (int i = 0; i < 2; ++i) add_state_tr_l143(tr.get());
  add_tr_trl143_ordered(tr.get(), 0, 'a', 'x', 1);
  add_tr_trl143_ordered(tr.get(), 0, '?', '?', 1);
  tr->state[1].type = TR_L143_FINAL;
  tr->prop->defaults[0] = '?';
  tr->prop->defaults[1] = '?';
  AT_L13 *a = init_at_l13(10);
  add_state_atl13(a);
  for (const char *w : {"a", "b", "c"}) add_path_tree_atl13(a, 0, w, 5);
  slp *pairs = init_slp(10);
  AT_L13 *r = init_at_l13(10);
  EXPECT_EQ(inter_tr_l143_at_l13_buff(r, tr.get(), a, 0, 1, pairs), 5u);
  EXPECT_EQ(cells_at(r, 0), "b->2 c->3 x->1 ");  // pairs (1, 1), (1, 2), (1, 3)
  // An acceptor with a default of its own: the plain product refuses.
  a->prop->defaults[0] = '*';
  EXPECT_EQ(inter_tr_l143_at_l13_buff(r, tr.get(), a, 0, 1, pairs), 0u);
  EXPECT_EQ(r->nb_states, 0u);
  // The default variant itself warns and goes on.
  RecordingHooks hooks;
  EXPECT_EQ(inter_tr_l143_at_l13_buff_with_default_trans(r, tr.get(), a, 0, 1, pairs), 5u);
  EXPECT_TRUE(hooks.reports().size() == 1 && hooks.reports()[0].level == 1);
  free_at_l13(r);
  free_slp(pairs);
  free_at_l13(a);
}

namespace {

// Every output of the text through the transducer, by walking its cells:
// '#' on the input band moves the transducer alone, '-' is left out of the
// output. The transducers below have no cycle of such moves.
void outputs_by_walk(const TR_L143 *tr, uint32_t s, const std::string &text, size_t at,
                     std::string &out, std::set<std::string> &all) {
  if (at == text.size() && tr->state[s].type != 0) all.insert(out);
  for (const cell_tr_l143 *c = tr->state[s].first; c != nullptr; c = c->next) {
    const uint32_t in = cel_g1_l143(c);
    const bool alone = in == '#';
    if (!alone && (at == text.size() || in != static_cast<unsigned char>(text[at]))) continue;
    if (c->output != '-') out.push_back(static_cast<char>(c->output));
    outputs_by_walk(tr, cel_d_l143(c), text, alone ? at : at + 1, out, all);
    if (c->output != '-') out.pop_back();
  }
}

}  // namespace

// States met by several pairs of one product (loops, a letter read in many
// places) and states whose epsilon cells mix with letter cells: the outputs
// are those of a plain walk of the cells, line after line with one engine.
TEST(TrL143Transduce, RandomTransducersGiveEveryOutputOfTheirCells) {
  std::mt19937 rng(22);
  trans_string_tr_l143_eng *eng = init_trans_string_tr_l143_eng();
  ASSERT_NE(eng, nullptr);
  d_string *out = init_d_string(10);
  for (int round = 0; round < 60; ++round) {
    tr_ptr tr(init_tr_l143(10));
    const uint32_t n = 1 + rng() % 4;
    for (uint32_t i = 0; i < n; ++i) add_state_tr_l143(tr.get());
    tr->prop->epsilon[0] = '#';
    tr->prop->epsilon[1] = '-';
    for (uint32_t s = 0; s < n; ++s) {
      tr->state[s].type = rng() % 2 != 0 ? TR_L143_FINAL : 0;
      for (uint32_t k = rng() % 7; k > 0; --k) {
        const uint32_t in = "ab#"[rng() % 3], output = "xyz-"[rng() % 4];
        // Epsilon moves only go forward, so the outputs stay finite.
        if (in == '#' && s + 1 >= n) continue;
        const uint32_t to = in == '#' ? s + 1 + rng() % (n - s - 1) : rng() % n;
        add_tr_trl143_ordered(tr.get(), s, in, output, to);
      }
    }
    for (const char *text : {"", "a", "b", "ab", "ba", "aab", "abba", "bbab"}) {
      std::set<std::string> expected, got;
      std::string path;
      outputs_by_walk(tr.get(), 0, text, 0, path, expected);
      transduce_string_tr_l143_buff(out, tr.get(), 0, text, eng);
      std::string all = out->buffer != nullptr ? out->buffer : "";
      for (size_t from = 0, end; (end = all.find('\n', from)) != std::string::npos; from = end + 1)
        got.insert(all.substr(from, end - from));
      // The empty output is not printed by this route.
      expected.erase("");
      got.erase("");
      EXPECT_EQ(got, expected) << "round " << round << ", text \"" << text << "\"";
    }
  }
  free_d_string(out);
  free_trans_string_tr_l143_eng(eng);
}
