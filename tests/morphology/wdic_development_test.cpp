// Word-list lattices in their generic and weighted forms, transitions
// developed into the lattices of their words, the first labels of each
// token's code, and the reduction of morphological entry automata.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/props.h"
#include "mdic_fixture.h"
#include "mrph_dic_fixture.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wdic_lists.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"

namespace {

using Paths = std::set<std::string>;

WDIC *dictionary(const char *lines) {
  FILE *f = mdic_test::text_stream(lines);
  const wdic_build_options options{"N", "PN"};
  WDIC *d = build_wdic(f, &options);
  std::fclose(f);
  return d;
}

const char *kWeighted = "walks\t1\tV3s\t5\nwalks\t1\tNpl\t3\nthe\t0\tDET\t2\n";
const char *kPlain = "walks\t1\tV3s\nwalks\t1\tNpl\nthe\t0\tDET\n";

std::string text_of(ALPH_O *a, uint32_t label) { return mrph_test::label_text(a, static_cast<int32_t>(label)); }

// Every path to a final state; with two bands each label as "text:weight".
Paths language(FSOBJECT *fso) {
  Paths out;
  if (fso->nb_states == 0) return out;
  const uint32_t bands = fso->spaceDim(fso);
  ALPH_O *a = fso->getAlph(fso, 0);
  std::function<void(uint32_t, const std::string &, int)> walk = [&](uint32_t s, const std::string &prefix,
                                                                     int depth) {
    if (depth > 40) return;
    if (fso->stateType(fso, s) != 0) out.insert(prefix);
    std::vector<std::pair<std::string, uint32_t>> moves;
    std::vector<uint32_t> labels(bands + 1);
    void *c = fso->getTransX(fso);
    for (void *t = fso->firstTransX(fso, c, s); t; t = fso->nextTransX(fso, c)) {
      fso->labelsX(fso, labels.data(), c);
      std::string l = text_of(a, labels[0]);
      if (bands > 1) l += ":" + std::to_string(static_cast<int32_t>(labels[1]));
      moves.emplace_back(l, fso->arrStateX(fso, c));
    }
    fso->freeTransX(fso, c);
    for (auto &[l, to] : moves) walk(to, (prefix.empty() ? "" : prefix + " ") + l, depth + 1);
  };
  walk(0, "", 0);
  return out;
}

FSOBJECT *path_fso(ALPH_O *alph, const std::vector<std::string> &labels) {
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  for (const std::string &l : labels) {
    add_state_at_l44(aut);
    add_tr_at_l44_ordered(aut, aut->nb_states - 2, alph->inAddString(alph, l.c_str()), aut->nb_states - 1);
  }
  aut->state[aut->nb_states - 1].type = 5;
  return at_l44_to_fsobject(aut);
}

TEST(WordListForms, WeightedAndPlain) {
  WDIC *weighted = dictionary(kWeighted), *plain = dictionary(kPlain);
  ASSERT_NE(weighted, nullptr);
  ASSERT_NE(plain, nullptr);
  const char words[] = "the\0walks";
  FSOBJECT *w = word_list_to_fso_wdic(nullptr, words, 2, weighted);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spaceDim(w), 2u);
  EXPECT_EQ(language(w), (Paths{"##:0 DET:2 the:0 the:0 ##:0 V3s:5 walk:0 walks:0",
                                "##:0 DET:2 the:0 the:0 ##:0 Npl:3 walk:0 walks:0"}));
  // The given automaton is cleared and refilled; an empty list is one final state.
  word_list_to_fso_wdic(w, words, 0, weighted);
  EXPECT_EQ(w->nb_states, 1u);
  EXPECT_EQ(language(w), Paths{""});
  word_to_fso_weight_wdic(w, "the", weighted);
  EXPECT_EQ(language(w), Paths{"##:0 DET:2 the:0 the:0"});
  rm_fsobject(w);
  FSOBJECT *p = word_list_to_fso_wdic(nullptr, words, 2, plain);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, FSO_TYPE_AT_L44);
  EXPECT_EQ(language(p), (Paths{"## DET the the ## V3s walk walks", "## DET the the ## Npl walk walks"}));
  word_list_to_fso_wdic(p, "walks", 1, plain);
  EXPECT_EQ(language(p), (Paths{"## V3s walk walks", "## Npl walk walks"}));
  rm_fsobject(p);
  rm_wdic(weighted, 0);
  rm_wdic(plain, 0);
}

TEST(WordLabelDevelopment, EveryTransitionBecomesItsWordsLattice) {
  WDIC *d = dictionary(kPlain);
  ASSERT_NE(d, nullptr);
  ++d->ref_count;  // the caller's own holding
  const int32_t count = d->ref_count;
  FSOBJECT *aut = path_fso(d->codes->alph, {"the", "/"});
  FSOBJECT *dev = dev_transitions_fso_wdic(aut, d);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(language(dev), Paths{"## DET the the ## slash /"});
  // The automaton's states keep their numbers: state 2 stays the final one.
  EXPECT_NE(dev->stateType(dev, 2), 0);
  EXPECT_EQ(dev->stateType(dev, 1), 0);
  EXPECT_EQ(d->ref_count, count);
  rm_fsobject(dev);
  rm_fsobject(aut);
  rm_wdic(d, 0);
}

TEST(FirstLabels, PerTokenRunsOfItsCodesFirstLabels) {
  WDIC *d = dictionary(kPlain);
  ASSERT_NE(d, nullptr);
  sent_info *si = init_sent_info();
  std::vector<token *> tokens;
  for (const char *w : {"the", "zork", "walks"}) {
    token *t = init_token();
    set_text_token(t, w, std::strlen(w));
    set_at_dp_tab(si->tokens, si->nb_words++, t);
    tokens.push_back(t);
  }
  dl_tab *starts = init_dl_tab(4), *labels = init_dl_tab(4);
  sent_info_to_pps_set_wdic(starts, labels, si, d);
  EXPECT_EQ(get_at_dl_tab(starts, 0), 0);
  EXPECT_EQ(get_at_dl_tab(starts, 1), 2);
  EXPECT_EQ(get_at_dl_tab(starts, 2), 4);
  ALPH_O *a = d->codes->alph;
  EXPECT_EQ(text_of(a, static_cast<uint32_t>(get_at_dl_tab(labels, 0))), "DET");
  EXPECT_EQ(get_at_dl_tab(labels, 1), 100000001);
  EXPECT_EQ(get_at_dl_tab(labels, 2), 100000000);  // unknown
  EXPECT_EQ(get_at_dl_tab(labels, 3), 100000001);
  std::set<std::string> walks = {text_of(a, static_cast<uint32_t>(get_at_dl_tab(labels, 4))),
                                 text_of(a, static_cast<uint32_t>(get_at_dl_tab(labels, 5)))};
  EXPECT_EQ(walks, (std::set<std::string>{"V3s", "Npl"}));
  EXPECT_EQ(get_at_dl_tab(labels, 6), 100000001);
  free_dl_tab(starts);
  free_dl_tab(labels);
  si->nb_words = 0;
  rm_sent_info(si, nullptr, 0);
  for (token *t : tokens) rm_token(t, 0);
  rm_wdic(d, 0);
}

TEST(EntryReduction, MovesIntoUnmarkedStatesVanish) {
  ALPH_O *alph = init_default_alph_o(10);
  // 0 -w-> 1 -x-> 2 -##-> 3 -y-> 4: state 2 is marked by its "##", 4 is
  // final; the moves into 1 and 3 become empty moves and go.
  FSOBJECT *entry = path_fso(alph, {"w", "x", "##", "y"});
  FSOBJECT *reduced = reduce_morph_entry(nullptr, entry, 0);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(language(reduced), Paths{"x y"});
  EXPECT_EQ(language(entry), Paths{"w x ## y"});  // the copy was worked on
  // Every state final: nothing changes.
  AT_L44 *all = init_at_l44(4);
  set_alph_o_at_l44(all, alph);
  for (int i = 0; i < 3; ++i) add_state_at_l44(all);
  add_tr_at_l44_ordered(all, 0, alph->inAddString(alph, "a"), 1);
  add_tr_at_l44_ordered(all, 1, alph->inAddString(alph, "b"), 2);
  for (int i = 0; i < 3; ++i) all->state[i].type = 5;
  FSOBJECT *finals = at_l44_to_fsobject(all);
  EXPECT_EQ(reduce_morph_entry(nullptr, finals, 1), finals);
  EXPECT_EQ(language(finals), (Paths{"", "a", "a b"}));
  for (FSOBJECT *f : {reduced, entry, finals}) rm_fsobject(f);
}

}  // namespace
