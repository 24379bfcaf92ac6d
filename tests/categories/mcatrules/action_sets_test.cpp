// Action sets from sorted key files, field-test sets, the per-field vectors
// of concept keys and the in-memory store of question-mark sets.
#include "categories/mcatrules/action_sets.h"

#include "foundation/tables.h"
#include "mcat_fixtures.h"

namespace {

struct Tables {
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  ~Tables() {
    free_dl_tab(starts);
    free_dl_tab(pool);
  }
  std::vector<int32_t> cells(dl_tab *t, uint32_t n) const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(get_at_dl_tab(t, i));
    return out;
  }
};

class ActionSets : public ScratchTest {};

TEST_F(ActionSets, OneSetPerKeyInLineOrder) {
  Tables t;
  const std::string in = file("sorted", "apple,17\napple,3\npear,5\n");
  EXPECT_EQ(build_action_sets_mcat_matcher(path("out").c_str(), &t.count, t.starts, &t.pool_size,
                                           t.pool, in.c_str(), nullptr, 0),
            2u);
  EXPECT_EQ(t.cells(t.starts, 2), (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(t.cells(t.pool, 5), (std::vector<int32_t>{17, 3, 100000001, 5, 100000001}));
  EXPECT_EQ(slurp(path("out")), "apple,0\npear,1\n");
  EXPECT_EQ(t.count, 2u);
  EXPECT_EQ(t.pool_size, 5u);
}

TEST_F(ActionSets, SideFileAndSkippedLines) {
  Tables t;
  t.count = 4;
  t.pool_size = 9;
  const std::string in = file("sorted", "\n,7\nnocomma\n[CITY],2\n[CITY],6\n");
  FILE *side = fopen(path("side").c_str(), "wb");
  build_action_sets_mcat_matcher(path("out").c_str(), &t.count, t.starts, &t.pool_size, t.pool,
                                 in.c_str(), side, 3);
  fclose(side);
  EXPECT_EQ(slurp(path("out")), "[CITY],4\n");
  EXPECT_EQ(slurp(path("side")), "[CITY],3,4\n");
  EXPECT_EQ(get_at_dl_tab(t.starts, 4), 9);
  EXPECT_EQ(t.count, 5u);
  EXPECT_EQ(t.pool_size, 12u);
}

TEST_F(ActionSets, EmptyInputMakesNoSet) {
  Tables t;
  build_action_sets_mcat_matcher(path("out").c_str(), &t.count, t.starts, &t.pool_size, t.pool,
                                 file("sorted", "").c_str(), nullptr, 0);
  EXPECT_EQ(t.count, 0u);
  EXPECT_EQ(t.pool_size, 0u);
  EXPECT_EQ(slurp(path("out")), "");
}

TEST_F(ActionSets, FilesThatCannotBeOpenedAreReported) {
  Tables t;
  RecordingHooks hooks;
  build_action_sets_mcat_matcher(path("out").c_str(), &t.count, t.starts, &t.pool_size, t.pool,
                                 path("missing").c_str(), nullptr, 0);
  EXPECT_TRUE(hooks.saw(path("missing") + ": cannot open file\n"));
  build_action_sets_mcat_matcher(path("no/such/dir").c_str(), &t.count, t.starts, &t.pool_size,
                                 t.pool, file("in", "a,1\n").c_str(), nullptr, 0);
  EXPECT_TRUE(hooks.saw(path("no/such/dir") + ": cannot open file for writing\n"));
  EXPECT_EQ(t.count, 0u);
}

TEST_F(ActionSets, FieldTestSetIsSortedWithRepeats) {
  Tables t;
  EXPECT_EQ(add_fieldexist_action_set_mcatrules(file("cl6", "FIELDEXIST,9\nFIELDEXIST,2\nFIELDEXIST,9\n").c_str(),
                                                &t.count, t.starts, &t.pool_size, t.pool),
            0);
  EXPECT_EQ(t.cells(t.pool, 4), (std::vector<int32_t>{2, 9, 9, 100000001}));
  EXPECT_EQ(add_fieldexist_action_set_mcatrules(file("cl7", "FIELDNOTEXIST\n").c_str(), &t.count,
                                                t.starts, &t.pool_size, t.pool),
            100000000);
  EXPECT_EQ(add_fieldexist_action_set_mcatrules(path("missing").c_str(), &t.count, t.starts,
                                                &t.pool_size, t.pool),
            100000000);
  EXPECT_EQ(t.count, 1u);
}

TEST_F(ActionSets, ConceptVectorsHaveOneEntryPerField) {
  Tables t;
  build_global_action_sets_mcat_matcher(path("out").c_str(), t.pool, &t.count, t.starts,
                                        &t.pool_size, 2,
                                        file("in", "CITY,0,7\nCITY,2,4\nTOWN,1,3\n").c_str());
  EXPECT_EQ(t.cells(t.pool, 8), (std::vector<int32_t>{7, 100000000, 4, 100000001, 100000000, 3,
                                                      100000000, 100000001}));
  EXPECT_EQ(t.cells(t.starts, 2), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(slurp(path("out")), "CITY,0\nTOWN,1\n");
}

TEST(LocalActionSets, EqualListsShareOneNumber) {
  local_action_sets *store = init_local_action_sets();
  EXPECT_EQ(new_local_action_sets(store, 5), 1);
  EXPECT_EQ(add_action_local_action_sets(store, 1, 3), 2);
  EXPECT_EQ(add_action_local_action_sets(store, 1, 3), 2);
  EXPECT_EQ(add_action_local_action_sets(store, 2, 5), 2);
  const int32_t list[] = {3, 5, 100000001};
  EXPECT_EQ(create_set_local_action_sets(store, list), 2);
  store->base = 10;
  EXPECT_EQ(create_set_local_action_sets(store, list), 12);
  free_local_action_sets(store);
}

}  // namespace
