// Word-list lattices and the development of word labels: the chain shape,
// the pool of development engines, and a label developed into its lattice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "mdic_fixture.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wdic_lists.h"
#include "mrph_dic_fixture.h"

using Paths = std::vector<std::string>;

namespace {

WDIC *small_wdic() {
  FILE *f = mdic_test::text_stream("walks\t1\tV3s\nwalks\t1\tNpl\nthe\t0\tDET\n");
  const wdic_build_options options{"N", "PN"};
  WDIC *d = build_wdic(f, &options);
  std::fclose(f);
  return d;
}

void paths_from(AT_L44 *a, uint32_t s, const std::string &prefix, Paths *out) {
  if (a->state[s].type != 0) out->push_back(prefix);
  for (uint32_t n = a->state[s].first; n != 0; n = node_at_l44_of(a, n)->next) {
    const node_at_l44 *node = node_at_l44_of(a, n);
    paths_from(a, node->arrival,
               (prefix.empty() ? "" : prefix + " ") + mrph_test::label_text(a->alph, node->label),
               out);
  }
}

Paths paths(AT_L44 *a) {
  Paths out;
  paths_from(a, 0, "", &out);
  return out;
}

uint32_t final_states(const AT_L44 *a) {
  uint32_t n = 0;
  for (uint32_t s = 0; s < a->nb_states; ++s) n += a->state[s].type != 0;
  return n;
}

TEST(WordListLattices, ChainOfWordsBehindSeparators) {
  WDIC *d = small_wdic();
  ASSERT_NE(d, nullptr);
  struct {
    const char *name;
    std::string words;
    uint32_t count;
    Paths paths;
  } cases[] = {
      {"empty", "", 0, {""}},
      {"one", std::string("the\0", 4), 1, {"## DET the the"}},
      {"two", std::string("The\0walks\0", 10), 2,
       {"## DET the the ## Npl walk walks", "## DET the the ## V3s walk walks"}},
  };
  AT_L44 *out = nullptr;
  for (const auto &c : cases) {
    out = word_list_to_at_l44_wdic(out, c.words.data(), c.count, d, nullptr, nullptr);
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_EQ(paths(out), c.paths) << c.name;
    EXPECT_EQ(final_states(out), 1u) << c.name;
    EXPECT_EQ(out->state[out->nb_states - 1].type, 5) << c.name;
    EXPECT_EQ(out->alph, d->codes->alph) << c.name;
  }
  rm_at_l44(out, 0);
  AT_L44 *one = word_to_at_l44_wdic("walks", d);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(one->state[0].first, 0u);
  EXPECT_EQ(node_at_l44_of(one, one->state[0].first)->next, 0u);  // one separator
  EXPECT_EQ(paths(one), (Paths{"## Npl walk walks", "## V3s walk walks"}));
  rm_at_l44(one, 0);
  rm_wdic(d, 0);
}

TEST(DevelopmentPool, ReusesReleasedEnginesAndKeepsTheDictionaryCount) {
  WDIC *d = small_wdic();
  ASSERT_NE(d, nullptr);
  ++d->ref_count;  // the caller's own holding
  wdic_tfw_engine *pool = init_wdic_tfw_engine();
  get_fso_engine_dev_tfw *first = get_tfwe_wdic_tfw_engine(pool, d);
  get_fso_engine_dev_tfw *second = get_tfwe_wdic_tfw_engine(pool, d);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(release_tfwe_wdic_tfw_engine(pool, first), 0u);
  EXPECT_EQ(release_tfwe_wdic_tfw_engine(pool, first), 2u);  // no longer in use
  EXPECT_EQ(get_tfwe_wdic_tfw_engine(pool, d), first);
  EXPECT_EQ(pool->nb_engines, 2u);
  rm_wdic_tfw_engine(pool, 0);
  EXPECT_EQ(d->ref_count, 1);
  rm_wdic(d, 0);
}

TEST(WordLabelDevelopment, SeparatorThenTheLabelsLattice) {
  WDIC *d = small_wdic();
  ASSERT_NE(d, nullptr);
  get_fso_engine_dev_tfw *e = init_get_fso_engine_dev_tfw(d);
  AT_L44 *inner = init_at_l44(10);
  set_alph_o_at_l44(inner, d->codes->alph);
  FSOBJECT *aut = at_l44_to_fsobject(inner);
  EXPECT_EQ(is_rec_dev_tfw("/"), 1);
  for (const auto &[label, expected] :
       std::vector<std::pair<const char *, Paths>>{{"/", {"## slash /"}},
                                                   {"walks", {"## Npl walk walks",
                                                              "## V3s walk walks"}}}) {
    EXPECT_EQ(get_fso_dev_tfw(aut, label, nullptr, e), aut);
    EXPECT_EQ(paths(inner), expected) << label;
    EXPECT_EQ(final_states(inner), 1u) << label;
  }
  rm_fsobject(aut);
  rm_get_fso_engine_dev_tfw(e);
}

}  // namespace
