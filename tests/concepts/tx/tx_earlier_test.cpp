// The earlier matching path's pieces: the pseudo-acyclic reduction, level
// markers, semantic words, the default context and stop words.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_earlier.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

// An empty one-band acceptor over a string alphabet of its own.
struct Lattice {
  ALPH_O *alph = init_default_alph_o(100);
  FSOBJECT *fso;
  Lattice() {
    AT_L44 *aut = init_at_l44(8);
    set_alph_o_at_l44(aut, alph);
    fso = at_l44_to_fsobject(aut);
  }
  explicit Lattice(ALPH_O *shared) : alph(shared) {
    AT_L44 *aut = init_at_l44(8);
    set_alph_o_at_l44(aut, alph);
    fso = at_l44_to_fsobject(aut);
  }
  ~Lattice() { rm_fsobject(fso); }
  uint32_t label(const char *text) { return inAddString_alph_o(alph, text); }
  void states(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) fso->addState(fso);
  }
  void arc(uint32_t from, const char *text, uint32_t to) {
    const uint32_t l = label(text);
    fso->addTrans(fso, from, &l, to);
  }
  // Every transition as "from text to".
  std::multiset<std::string> arcs() {
    std::multiset<std::string> out;
    void *cursor = fso->getTransX(fso);
    d_string *text = init_d_string(16);
    for (uint32_t s = 0; s < fso->nb_states; ++s)
      for (void *c = fso->firstTransX(fso, cursor, s); c; c = fso->nextTransX(fso, cursor)) {
        alph->getDString(alph, text, fso->labelX(fso, cursor, 0));
        out.insert(std::to_string(s) + " " + text->buffer + " " +
                   std::to_string(fso->arrStateX(fso, cursor)));
      }
    free_d_string(text);
    fso->freeTransX(fso, cursor);
    return out;
  }
};

TEST(TxPseudoMinimize, StatesOfOneHeightWithTheSameFirstPairMerge) {
  Lattice in;
  in.states(5);
  in.arc(0, "w1", 1);
  in.arc(0, "w2", 2);
  in.arc(1, "s", 3);
  in.arc(2, "s", 3);
  in.arc(0, "w3", 4);
  in.arc(4, "t", 3);
  in.fso->setStateType(in.fso, 3, 5);
  Lattice out(in.alph);
  ASSERT_EQ(pseudo_acyclic_minimize_fso(out.fso, in.fso, nullptr), 1);
  EXPECT_EQ(out.fso->nb_states, 5u);
  EXPECT_EQ(out.arcs(), (std::multiset<std::string>{"0 w1 1", "0 w2 1", "0 w3 4", "1 s 3",
                                                    "4 t 3"}));
  EXPECT_EQ(out.fso->stateType(out.fso, 3), 5);
  EXPECT_EQ(out.fso->stateType(out.fso, 0), 0);
}

// Agreeing on the count and the first pair is not enough: 1 and 2 both
// have two transitions starting with "a", but 1 goes on with "b" and 2
// with "c", and merging them would let "y b" in.
TEST(TxPseudoMinimize, StatesThatDifferAfterTheirFirstPairStayApart) {
  Lattice in;
  in.states(4);
  in.arc(0, "x", 1);
  in.arc(0, "y", 2);
  in.arc(1, "a", 3);
  in.arc(1, "b", 3);
  in.arc(2, "a", 3);
  in.arc(2, "c", 3);
  in.fso->setStateType(in.fso, 3, 5);
  Lattice out(in.alph);
  ASSERT_EQ(pseudo_acyclic_minimize_fso(out.fso, in.fso, nullptr), 1);
  EXPECT_EQ(out.arcs(), in.arcs());
}

// A state may have any number of transitions: none is dropped.
TEST(TxPseudoMinimize, KeepsEveryTransitionOfAWideState) {
  Lattice in;
  in.states(152);
  for (uint32_t k = 1; k <= 150; ++k) {
    in.arc(0, ("w" + std::to_string(k)).c_str(), k);
    in.arc(k, ("s" + std::to_string(k)).c_str(), 151);
  }
  in.fso->setStateType(in.fso, 151, 1);
  Lattice out(in.alph);
  ASSERT_EQ(pseudo_acyclic_minimize_fso(out.fso, in.fso, nullptr), 1);
  EXPECT_EQ(out.arcs().size(), 300u);
  EXPECT_EQ(out.arcs(), in.arcs());
}

TEST(TxPseudoMinimize, RefusesACycleAndADeadEnd) {
  Lattice cyclic;
  cyclic.states(3);
  cyclic.arc(0, "a", 1);
  cyclic.arc(1, "b", 0);
  cyclic.arc(1, "c", 2);
  cyclic.fso->setStateType(cyclic.fso, 2, 1);
  Lattice out(cyclic.alph);
  EXPECT_EQ(pseudo_acyclic_minimize_fso(out.fso, cyclic.fso, nullptr), 0);
  Lattice dead(cyclic.alph);
  dead.states(2);
  dead.arc(0, "a", 1);
  EXPECT_EQ(pseudo_acyclic_minimize_fso(out.fso, dead.fso, nullptr), 0);
  EXPECT_EQ(out.fso->nb_states, 0u);
}

TEST(TxLevelWords, MarkersAndSemanticWordsSpanTheirWords) {
  Lattice l;
  l.states(4);
  tx_data *d = init_tx_data();
  d->nb_patterns = 2;
  d->pattern_labels = static_cast<int32_t *>(kx_alloc(2 * sizeof(int32_t)));
  d->pattern_labels[0] = static_cast<int32_t>(l.label("!CITY"));
  d->pattern_labels[1] = static_cast<int32_t>(l.label("!NAME"));
  insert_level_marker(l.fso, 1, 0, 2, d);
  insert_level_marker(l.fso, 7, 0, 2, d);  // no such pattern: nothing
  insert_level_marker(l.fso, 0, 0, 100000000, d);  // no such state: nothing
  const int32_t spans[] = {0, 1, 2, 2};
  const int32_t word_states[] = {0, 1, 2, 3};
  const char infos[] = "_town,_place\0_river";
  add_semantic_words_fso_tx(l.fso, 2, spans, infos, word_states, nullptr, nullptr);
  EXPECT_EQ(l.arcs(), (std::multiset<std::string>{"0 !NAME 2", "0 _town 2", "0 _place 2",
                                                  "2 _river 3"}));
  rm_tx_data(d, 0);
}

TEST(TxEarlierSetters, DefaultContextIsHeldAndReplaced) {
  tx_data *d = init_tx_data();
  tx_context *first = init_tx_context();
  first->ref_count = 1;  // the test's holding
  set_default_context_tx_data(d, first);
  EXPECT_EQ(first->ref_count, 2u);
  tx_context *second = init_tx_context();
  set_default_context_tx_data(d, second);
  EXPECT_EQ(first->ref_count, 1u);
  EXPECT_EQ(d->default_context, second);
  rm_tx_context(first, 0);
  rm_tx_data(d, 0);
}

TEST(TxEarlierSetters, StopWordsFromAFileAndAMissingFile) {
  const auto dir = quv_test::scratch_dir("tx_stopwords_");
  const std::string path = (dir / "stop.txt").string();
  FILE *f = std::fopen(path.c_str(), "w");
  std::fputs("the\nof\n", f);
  std::fclose(f);
  tx_data *d = init_tx_data();
  EXPECT_EQ(add_stopwords_tx(d, path.c_str()), 1);
  ASSERT_NE(d->stopwords, nullptr);
  EXPECT_NE(get_info_static_hash_string("of", d->stopwords), 100000000u);
  EXPECT_EQ(get_info_static_hash_string("cat", d->stopwords), 100000000u);
  static_hash_string *kept = d->stopwords;
  {
    RecordingHooks hooks;
    EXPECT_EQ(add_stopwords_tx(d, (dir / "none.txt").string().c_str()), 0);
  }
  EXPECT_EQ(d->stopwords, kept);
  EXPECT_EQ(add_stopwords_tx(d, path.c_str()), 1);  // the first list released
  rm_tx_data(d, 0);
  RecordingHooks hooks;
  copy_first_path_in_fso(nullptr, 0, nullptr, nullptr, nullptr, 0, 0);
  EXPECT_TRUE(hooks.saw("pos == 0\n"));
  std::filesystem::remove_all(dir);
}

}  // namespace
