// The heaviest path of an item graph and the pruning around it, over small
// graphs laid out as the morphology lays out words (a side path "#wp" ->
// word -> tag beside the word's own transition).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/best_path_tei.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

struct Item {
  const char *name;
  uint32_t start, end;
  int32_t weight;
};
struct Extra {  // a further transition of an item, or of none ("#wp")
  uint32_t from;
  const char *item;
  uint32_t to;
};
struct Rel {
  int32_t type;
  const char *source, *target;
};
// Steps are taken in this order: items and extras interleaved as listed.
struct Step {
  Item item;
  Extra extra;
  bool is_item;
};
Step I(const char *n, uint32_t s, uint32_t e, int32_t w = 1) { return {{n, s, e, w}, {}, true}; }
Step T(uint32_t from, const char *item, uint32_t to) { return {{}, {from, item, to}, false}; }

struct PathCase {
  const char *name;
  std::vector<Step> steps;
  std::vector<Rel> rels;
  std::vector<std::string> path;     // "-" for a transition of no item
  std::vector<std::string> enabled;  // after best_path_tei, in id order
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

struct Built {
  tei *g = init_tei();
  std::map<std::string, uint32_t> ids;
  std::vector<std::string> names;
  explicit Built(const PathCase &c) {
    g->ref_count = 1;
    g->alph = init_default_alph_o(100);
    g->alph->ref_count = 1;
    set_string_tei(g, "");
    uint32_t wp = inAddString_alph_o(g->alph, "#wp");
    for (const Step &s : c.steps) {
      if (s.is_item) {
        tei_item *it = get_new_item_tei(g);
        it->label = inAddString_alph_o(g->alph, s.item.name);
        it->weight = s.item.weight;
        set_fixed_range_tei_item(it, s.item.start, s.item.end);
        ids[s.item.name] = add_item_tei(g, it);
        names.push_back(s.item.name);
      } else if (std::string(s.extra.item) == "#wp") {
        add_trans_for_item_fso(g, s.extra.from, TEI_NONE, s.extra.to, wp);
      } else {
        add_trans_for_item_fso(g, s.extra.from, ids.at(s.extra.item), s.extra.to, 0);
      }
    }
    for (const Rel &r : c.rels) add_rel_tei(g, r.type, ids.at(r.source), ids.at(r.target));
  }
  ~Built() { rm_tei(g, nullptr, 0); }
  std::string name(uint32_t id) const { return id < names.size() ? names[id] : "-"; }
  std::vector<std::string> enabled() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < g->nb_items; ++i)
      if (get_item_tei(g, i)->enabled) out.push_back(names[i]);
    return out;
  }
};

class BestPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(BestPath, FindsTheHeaviestPathAndKeepsWhatIsLinkedToIt) {
  const PathCase &c = GetParam();
  {
    Built b(c);
    dl_tab *path = init_dl_tab(4);
    uint32_t n = find_best_path_tei(path, b.g, nullptr);
    std::vector<std::string> got;
    for (uint32_t k = 0; k < n; ++k) got.push_back(b.name(static_cast<uint32_t>(get_at_dl_tab(path, k))));
    EXPECT_EQ(got, c.path);
    free_dl_tab(path);
  }
  Built b(c);
  EXPECT_EQ(best_path_tei(b.g, nullptr), 1);
  EXPECT_EQ(b.enabled(), c.enabled);
}

// One word "run" with tags NN then VB: 0 -run-> 1 and 0 -#wp-> 2 -run|r_run-> 3 -NN|VB-> 1.
const PathCase kTags{
    "nn_beside_vb",
    {I("run", 0, 1), T(0, "#wp", 2), T(2, "run", 3), I("r_run", 2, 3), I(":NN", 3, 1),
     I(":VB", 3, 1)},
    {{ROOT, "run", "r_run"}, {POS, "run", ":NN"}, {ROOT_POS, "r_run", ":NN"},
     {POS, "run", ":VB"}, {ROOT_POS, "r_run", ":VB"}, {POS_EXCL, ":VB", ":NN"}},
    {"-", "run", ":NN"},
    {"run", "r_run", ":NN"}};

// Two words, one analysis each; a rule item of weight 5 over both.
const PathCase kRule{
    "rule_item_of_weight_five",
    {I("a", 0, 1), T(0, "#wp", 3), T(3, "a", 4), I("r_a", 3, 4), I(":A", 4, 1), I("b", 1, 2),
     T(1, "#wp", 5), T(5, "b", 6), I("r_b", 5, 6), I(":B", 6, 2), I("R", 0, 2, 5)},
    {{ROOT, "a", "r_a"}, {POS, "a", ":A"}, {ROOT, "b", "r_b"}, {POS, "b", ":B"},
     {TREL_DEP, "a", "R"}, {TREL_DEP, "b", "R"}},
    {"R"},
    {"a", "b", "R"}};

INSTANTIATE_TEST_SUITE_P(
    BestPathCases, BestPath,
    ::testing::Values(
        kTags, kRule,
        PathCase{"parallel_tie_goes_to_the_first_added",
                 {I("x", 0, 1, 3), I("y", 0, 1, 3)}, {}, {"x"}, {"x"}},
        // Topological order from a depth-first search is 0, 2, 1, 3: the
        // path through state 2 is met first and keeps the tie.
        PathCase{"tie_goes_to_the_state_first_in_order",
                 {I("a", 0, 1), I("b", 0, 2), I("c", 1, 3), I("d", 2, 3)}, {},
                 {"b", "d"}, {"b", "d"}},
        PathCase{"heavier_detour_wins",
                 {I("w", 0, 2, 2), I("p", 0, 1, 1), I("q", 1, 2, 2), I("lone", 1, 2, 1)},
                 {}, {"p", "q"}, {"p", "q"}},
        PathCase{"item_without_relations_off_the_path_goes",
                 {I("w", 0, 1, 2), I("u", 0, 1, 1), I("lone", 0, 1, 1)}, {{ROOT, "w", "u"}},
                 {"w"}, {"w", "u"}},
        PathCase{"only_a_no_item_transition", {T(0, "#wp", 1)}, {}, {"-"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BestPathEdges, AGraphWithoutStatesHasAnEmptyPath) {
  tei *g = init_tei();
  dl_tab *path = init_dl_tab(2);
  set_at_dl_tab(path, 0, 42);
  EXPECT_EQ(find_best_path_tei(path, g, nullptr), 0u);
  EXPECT_EQ(get_at_dl_tab(path, 0), 42);
  EXPECT_EQ(best_path_tei(g, nullptr), 1);
  free_dl_tab(path);
  rm_tei(g, nullptr, 0);
}

TEST(BestPathEdges, AnEmptyPathLeavesNoItemConnected) {
  Built b(kTags);
  EXPECT_EQ(remove_non_connected_items_tei(b.g, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(b.enabled().empty());
  EXPECT_EQ(b.g->store->nb_transitions, 1u);  // the "#wp" transition stays
}

TEST(BestPathEdges, CompetitorsAloneAreDisabledForAGivenPath) {
  Built b(kTags);
  uint32_t path[2] = {b.ids.at("run"), b.ids.at(":VB")};
  EXPECT_EQ(remove_mutually_exclusive_pos_tei(b.g, 2, path, nullptr), 1);
  EXPECT_EQ(b.enabled(), (std::vector<std::string>{"run", "r_run", ":VB"}));
}

}  // namespace
