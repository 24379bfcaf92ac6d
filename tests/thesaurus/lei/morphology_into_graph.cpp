// Analyses and tagger output into the item graph: root and tag items, their
// relations and the side paths through auxiliary states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei_morpho.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

struct Morphology : ::testing::Test {
  tei *g = init_tei();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  void SetUp() override {
    g->ref_count = 1;
    g->alph = init_default_alph_o(100);
    g->alph->ref_count = 1;
  }
  void TearDown() override {
    rm_tei(g, nullptr, 0);
    rm_tokenizer_o(tk, 0);
  }
  void sentence(const char *text) {
    set_string_tei(g, text);
    tokenize_tei(g, tk);
  }
  std::string label(uint32_t l) {
    if (l == TEI_NONE) return "-";
    d_string *s = init_d_string(16);
    getDString_alph_o(g->alph, s, l);
    std::string out = s->buffer;
    free_d_string(s);
    return out;
  }
  std::string name(uint32_t item) { return label(get_item_tei(g, item)->label); }
  // Items beyond the words, then relations, as label names.
  std::vector<std::string> added() {
    std::vector<std::string> out;
    for (uint32_t i = g->nb_words; i < g->nb_items; ++i) {
      const tei_item *it = get_item_tei(g, i);
      out.push_back(name(i) + "[" + std::to_string(it->range->start) + "," + std::to_string(it->range->end) + ")");
    }
    const char *types[] = {"", "DEP", "ROOT", "POS", "ROOT_POS", "POS_EXCL", "FACT_DEP"};
    for (uint32_t r = 0;; ++r) {
      uint32_t s = 0, t = 0;
      int32_t type = 0;
      if (get_rel_info_tei(&s, &t, &type, r, g) == 0) break;
      out.push_back(std::string(types[type]) + " " + name(s) + "->" + name(t));
    }
    return out;
  }
  // The transitions into or out of the auxiliary states, "from label to".
  std::vector<std::string> side_paths() {
    std::vector<std::string> out;
    for (uint32_t s = 0; s < g->store->nb_states; ++s)
      for (uint32_t t = first_trans_tei_fso(g->store, s); t != TEI_FSO_NONE; t = next_trans_tei_fso(g->store, t)) {
        const uint32_t to = target_tei_fso(g->store, t);
        if (s <= g->nb_words && to <= g->nb_words) continue;
        const uint32_t item = label_tei_fso(g->store, t, 1);
        out.push_back(std::to_string(s) + " " + (item == TEI_NONE ? label(label_tei_fso(g->store, t, 0)) : name(item)) +
                      " " + std::to_string(to));
      }
    return out;
  }
};

struct AnalysisCase {
  const char *name;
  const char *analysis;
  std::vector<std::string> added;
  std::vector<std::string> side_path;
};
void PrintTo(const AnalysisCase &c, std::ostream *os) { *os << c.name; }

class Analyses : public Morphology, public ::testing::WithParamInterface<AnalysisCase> {};

TEST_P(Analyses, OfOneWordBecomeItemsRelationsAndASidePath) {
  sentence("w");
  uint32_t x = g->nb_words + 1;
  add_word_analyses_tei(g, 0, GetParam().analysis, &x);
  EXPECT_EQ(added(), GetParam().added);
  EXPECT_EQ(side_paths(), GetParam().side_path);
  EXPECT_EQ(x, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Analyses,
    ::testing::Values(
        AnalysisCase{"OneRootTwoTags", "be:VB,be:VBZ",
                     {"r_be[0,1)", ":VB[0,1)", ":VBZ[0,1)", "ROOT w->r_be", "POS w->:VB", "ROOT_POS r_be->:VB",
                      "POS w->:VBZ", "ROOT_POS r_be->:VBZ", "POS_EXCL :VBZ->:VB"},
                     {"0 #wp 2", "2 w 3", "3 :VB 1", "3 :VBZ 1"}},
        AnalysisCase{"EachTagWithTheRootOfItsEntry", "saw:NN,see:VBD",
                     {"r_saw[0,1)", ":NN[0,1)", "r_see[0,1)", ":VBD[0,1)", "ROOT w->r_saw", "POS w->:NN",
                      "ROOT_POS r_saw->:NN", "ROOT w->r_see", "POS w->:VBD", "ROOT_POS r_see->:VBD",
                      "POS_EXCL :VBD->:NN"},
                     {"0 #wp 2", "2 w 3", "3 :NN 1", "3 :VBD 1"}},
        AnalysisCase{"ARepeatedTagStaysWithTheFirstRoot", "a:X,b:X",
                     {"r_a[0,1)", ":X[0,1)", "r_b[0,1)", "ROOT w->r_a", "POS w->:X", "ROOT_POS r_a->:X",
                      "ROOT w->r_b"},
                     {"0 #wp 2", "2 w 3", "3 :X 1"}},
        AnalysisCase{"AnEntryWithoutTagAddsItsRootOnly", "a:X,b",
                     {"r_a[0,1)", ":X[0,1)", "r_b[0,1)", "ROOT w->r_a", "POS w->:X", "ROOT_POS r_a->:X",
                      "ROOT w->r_b"},
                     {"0 #wp 2", "2 w 3", "3 :X 1"}},
        AnalysisCase{"ARootAlone", "run", {"r_run[0,1)", "ROOT w->r_run"}, {"0 #wp 2", "2 w 3"}}),
    [](const ::testing::TestParamInfo<AnalysisCase> &info) { return std::string(info.param.name); });

TEST_F(Morphology, SidePathStatesAreTakenByTheWordsThatGetOne) {
  sentence("a b c");
  uint32_t x = g->nb_words + 1;
  add_word_analyses_tei(g, 1, "b:N", &x);
  EXPECT_EQ(side_paths(), std::vector<std::string>({"1 #wp 4", "4 b 5", "5 :N 2"}));
}

TEST_F(Morphology, ATaggerGivesEveryWordOneRootOneTagAndOneSidePath) {
  sentence("dogs bark");
  uint32_t x = g->nb_words + 1;
  add_word_tag_tei(g, 0, "dog:x", "NNS", &x);
  add_word_tag_tei(g, 1, "bark", "VBP", &x);
  EXPECT_EQ(side_paths(),
            std::vector<std::string>({"0 #wp 3", "1 #wp 5", "3 dogs 4", "4 :NNS 1", "5 bark 6", "6 :VBP 2"}));
  EXPECT_EQ(added(), std::vector<std::string>({"r_dog[0,1)", ":NNS[0,1)", "r_bark[1,2)", ":VBP[1,2)",
                                               "ROOT dogs->r_dog", "POS dogs->:NNS", "ROOT_POS r_dog->:NNS",
                                               "ROOT bark->r_bark", "POS bark->:VBP", "ROOT_POS r_bark->:VBP"}));
  EXPECT_EQ(g->store->nb_states, 7u);
}

}  // namespace
