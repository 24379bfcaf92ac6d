// The cheapest-path search over weighted automata.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "segment/c_mdic_graph.h"
#include "segment/shortest_path_fso.h"

namespace {

using Edge = std::tuple<uint32_t, uint32_t, uint32_t>;  // from, weight, to

FSOBJECT *graph(uint32_t states, const std::vector<Edge> &edges, std::vector<uint32_t> finals) {
  FSOBJECT *g = new_graph_c_mdic();
  for (uint32_t s = 0; s < states; ++s) g->addState(g);
  for (auto [from, weight, to] : edges) g->addTrans(g, from, &weight, to);
  for (uint32_t f : finals) g->setStateType(g, f, 5);
  return g;
}

std::vector<int32_t> path_of(dl_tab *t, uint32_t n) { return std::vector<int32_t>(t->cells, t->cells + n); }

struct PathCase {
  const char *name;
  uint32_t states;
  std::vector<Edge> edges;
  std::vector<uint32_t> finals;
  uint32_t band;
  std::vector<int32_t> expected;  // empty: no path
};

class ShortestPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ShortestPath, FindsTheCheapestPathOrNone) {
  const PathCase &c = GetParam();
  FSOBJECT *g = graph(c.states, c.edges, c.finals);
  dl_tab *path = init_dl_tab(4);
  set_at_dl_tab(path, 0, 77);
  uint32_t m = shortest_path_fsobject(path, nullptr, c.band, g);
  ASSERT_EQ(m, c.expected.size());
  if (m == 0)
    EXPECT_EQ(path->cells[0], 77) << "path untouched";
  else
    EXPECT_EQ(path_of(path, m), c.expected);
  free_dl_tab(path);
  g->rmO(g, 0);
}

const PathCase kPathCases[] = {
    {"unreachable_final_state", 3, {{0, 1, 1}}, {2}, 0, {}},
    {"final_state_zero", 2, {{0, 1, 1}}, {0, 1}, 0, {}},
    {"band_absent_counts_transitions", 4, {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {0, 900, 2}, {2, 900, 3}},
     {3}, 100000000, {2, 3}},
    {"weights_choose_three_edges", 4, {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {0, 900, 2}, {2, 900, 3}},
     {3}, 0, {1, 2, 3}},
    {"equal_costs_keep_first_relaxed", 3, {{0, 5, 2}, {0, 2, 1}, {1, 3, 2}}, {2}, 0, {2}},
    // Sums beyond 32 bits and beyond the 100000000 of "absent" still end.
    {"heavy_edges_still_reach_the_end", 4, {{0, 4000000000u, 1}, {1, 4000000000u, 2}, {2, 60000000u, 3}},
     {3}, 0, {1, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShortestPath, ::testing::ValuesIn(kPathCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShortestPathLabels, ListsTheLabelsAfterTheFirstTransition) {
  FSOBJECT *g = graph(4, {{0, 7, 1}, {1, 8, 2}, {2, 9, 3}}, {3});
  dl_tab *path = init_dl_tab(4);
  dl_tab *labels = init_dl_tab(4);
  ASSERT_EQ(shortest_path_fsobject(path, labels, 0, g), 3u);
  EXPECT_EQ(path_of(labels, 2), (std::vector<int32_t>{8, 9}));
  free_dl_tab(path);
  free_dl_tab(labels);
  g->rmO(g, 0);
}

}  // namespace
