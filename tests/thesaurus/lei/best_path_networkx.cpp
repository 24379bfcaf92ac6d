// The heaviest path on real text beside networkx: every line of the English
// fortunes becomes a graph of its words and seeded random items, and
// find_best_path_tei must give the weight of networkx's
// dag_longest_path_length, and its path wherever the heaviest path is unique.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "thesaurus/lei/fortune_lines.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/best_path_tei.h"
#include "thesaurus/lei/tei.h"

namespace fs = std::filesystem;

namespace {

struct Edge {
  uint32_t from, to;
  int32_t weight;
};


size_t words_of(const std::string &line) {
  std::istringstream in(line);
  size_t n = 0;
  for (std::string w; in >> w;) ++n;
  return n;
}

TEST(BestPathRealText, WeightsAndUniquePathsAgreeWithNetworkx) {
  const std::vector<std::string> lines = thesaurus_test::fortune_lines();
  if (lines.empty() || system("/usr/bin/python3 -c 'import networkx' 2>/dev/null") != 0)
    GTEST_SKIP() << "needs fortunes and python3-networkx";
  std::mt19937 rng(20261220);
  thesaurus_test::ScratchDir scratch;
  const std::string in_path = scratch.path() + "/graphs.txt";
  std::ofstream out(in_path);
  std::vector<uint32_t> ours;
  std::vector<std::vector<uint32_t>> our_nodes;
  tei *g = init_tei();
  g->alph = init_default_alph_o(100);
  uint32_t label = inAddString_alph_o(g->alph, "w");
  dl_tab *path = init_dl_tab(64);
  for (const std::string &line : lines) {
    uint32_t n = static_cast<uint32_t>(words_of(line));
    if (n == 0) continue;
    set_string_tei(g, line.c_str());
    std::vector<Edge> edges;
    auto add = [&](uint32_t from, uint32_t to, int32_t weight) {
      tei_item *it = get_new_item_tei(g);
      it->label = label;
      it->weight = weight;
      set_fixed_range_tei_item(it, from, to);
      add_item_tei(g, it);
      edges.push_back({from, to, weight});
    };
    for (uint32_t i = 0; i < n; ++i) add(i, i + 1, static_cast<int32_t>(rng() % 5 + 1));
    for (uint32_t k = rng() % (n + 1); k > 0; --k) {
      uint32_t a = rng() % n, b = a + 1 + rng() % (n - a);
      add(a, b, static_cast<int32_t>(rng() % 20 + 1));
    }
    uint32_t len = find_best_path_tei(path, g, nullptr);
    uint32_t weight = 0;
    std::vector<uint32_t> nodes{0};
    for (uint32_t k = 0; k < len; ++k) {
      const tei_item *it = get_item_tei(g, static_cast<uint32_t>(get_at_dl_tab(path, k)));
      ASSERT_NE(it, nullptr);
      weight += static_cast<uint32_t>(it->weight);
      nodes.push_back(it->range->end);
    }
    ours.push_back(weight);
    our_nodes.push_back(nodes);
    out << n + 1 << ' ' << edges.size() << '\n';
    for (const Edge &e : edges) out << e.from << ' ' << e.to << ' ' << e.weight << '\n';
  }
  out.close();
  free_dl_tab(path);
  rm_tei(g, nullptr, 0);

  const std::string script = std::string(QUV_SOURCE_DIR) + "/tests/thesaurus/lei/longest_paths.py";
  std::istringstream theirs(
      real_text::run("/usr/bin/python3 '" + script + "' < '" + in_path + "'"));
  size_t unique = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    std::string row;
    ASSERT_TRUE(std::getline(theirs, row)) << "networkx answered " << i << " graphs";
    std::istringstream r(row);
    uint32_t length = 0, is_unique = 0;
    r >> length >> is_unique;
    std::vector<uint32_t> nodes;
    for (uint32_t v; r >> v;) nodes.push_back(v);
    ASSERT_EQ(ours[i], length) << "line graph " << i;
    if (is_unique) {
      ++unique;
      ASSERT_EQ(our_nodes[i], nodes) << "line graph " << i;
    }
  }
  EXPECT_GT(unique, 0u);
  printf("fortune line graphs: %zu, with a unique heaviest path: %zu\n", ours.size(), unique);
}

}  // namespace
