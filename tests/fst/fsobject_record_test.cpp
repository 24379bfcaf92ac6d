// The FSOBJECT record itself: a fresh record, release through rm_fsobject,
// freeing the surface of an object whose layout lives on, the one-time
// warnings of the old interface and the forwarders.
#include "fst/fsobject.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "foundation/plmr.h"
#include "fst/fso_layouts.h"
#include "support/recording_hook.h"
#include "fst/support/test_util.h"

namespace {

using fst_test::all_zero;

// A layout object whose reference count is its second word.
struct counted_pair {
  int32_t owner;
  int32_t count;
};

constexpr uint32_t kSecondWordType = 5550001;
constexpr uint32_t kNoCountType = 5550002;
const fso_layout_row kSecondWordRow = {kSecondWordType, "TEST_SECOND", nullptr, nullptr,
                                       FSO_SHAPE_NONE, nullptr, nullptr, nullptr, 4};
const fso_layout_row kNoCountRow = {kNoCountType, "TEST_NONE", nullptr, nullptr,
                                    FSO_SHAPE_NONE, nullptr, nullptr, nullptr, -1};

struct LayoutRows {
  LayoutRows() {
    add_fso_layout(&kSecondWordRow);
    add_fso_layout(&kNoCountRow);
  }
  ~LayoutRows() {
    remove_fso_layout(kSecondWordType);
    remove_fso_layout(kNoCountType);
  }
};

int g_calls = 0;
int32_t counting_rm(FSOBJECT *, int32_t tag) {
  ++g_calls;
  return 40 + tag;
}
uint32_t first_trans(FSOBJECT *, uint32_t state) { return state + 1; }
uint32_t next_trans(FSOBJECT *, uint32_t handle) { return handle + 1; }
int g_surface_calls = 0;
void surface(FSOBJECT *fso) {
  ++g_surface_calls;
  kx_free(fso);
}

}  // namespace

TEST(FsobjectRecord, FreshRecordIsAllZero) {
  FSOBJECT *fso = init_fso();
  ASSERT_NE(fso, nullptr);
  EXPECT_TRUE(all_zero(fso, sizeof *fso));
  kx_free(fso);
}

TEST(FsobjectRecord, FieldOrderPutsCountsAndImageWordBeforeTheSlots) {
  EXPECT_EQ(offsetof(FSOBJECT, ref_count), 0u);
  EXPECT_EQ(offsetof(FSOBJECT, owner_tag), 4u);
  EXPECT_EQ(offsetof(FSOBJECT, nb_states), 8u);
  EXPECT_EQ(offsetof(FSOBJECT, nb_transitions), 12u);
  EXPECT_EQ(offsetof(FSOBJECT, image_address), 16u);
  EXPECT_EQ(offsetof(FSOBJECT, spaceDim), 24u);
  // 26 slots, the label buffer, then slots 27 to 58.
  EXPECT_EQ(offsetof(FSOBJECT, label_buffer), 24u + 26u * 8u);
  EXPECT_EQ(offsetof(FSOBJECT, assertFSO), 24u + 58u * 8u);
  EXPECT_EQ(offsetof(FSOBJECT, fso_object), 24u + 59u * 8u);
  EXPECT_LT(offsetof(FSOBJECT, type), offsetof(FSOBJECT, alph));
  EXPECT_LT(offsetof(FSOBJECT, alph), offsetof(FSOBJECT, alph1));
}

TEST(FsobjectRecord, RecordFromARegionIsZeroAndGoesWithIt) {
  plmr *region = init_plmr(4096);
  FSOBJECT *fso = init_fso_with_plmr(region);
  ASSERT_NE(fso, nullptr);
  EXPECT_TRUE(all_zero(fso, sizeof *fso));
  free_plmr(region);
}

TEST(FsobjectRecord, RmFsobjectOfNothingAnswersZero) {
  EXPECT_EQ(rm_fsobject(nullptr), 0);
  FSOBJECT *fso = init_fso();
  EXPECT_EQ(rm_fsobject(fso), 0);  // no rmO slot: nothing happens
  kx_free(fso);
}

TEST(FsobjectRecord, RmFsobjectReleasesForOwnerZero) {
  FSOBJECT *fso = init_fso();
  fso->rmO = counting_rm;
  g_calls = 0;
  EXPECT_EQ(rm_fsobject(fso), 40);
  EXPECT_EQ(g_calls, 1);
  kx_free(fso);
}

TEST(FsobjectRecord, DeprecatedWrappersWarnOnceEach) {
  RecordingHooks hooks;
  reset_deprecated_fso_warnings();
  FSOBJECT *fso = init_fso();
  fso->firstTrans = first_trans;
  fso->nextTrans = next_trans;
  EXPECT_EQ(_deprecated_FSO_firstTrans(fso, 3, "caller.cpp", 12), 4u);
  EXPECT_EQ(_deprecated_FSO_firstTrans(fso, 5, "caller.cpp", 13), 6u);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_WARNING);
  EXPECT_EQ(hooks.reports()[0].text,
            "Using deprecated FSOBJECT function FSO_firstTrans at caller.cpp:12. Recommend "
            "using the extended FSOBJECT interface instead.");
  EXPECT_EQ(FSO_nextTrans(fso, 7), 8u);
  EXPECT_EQ(FSO_nextTrans(fso, 8), 9u);
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_NE(hooks.reports()[1].text.find("FSO_nextTrans at "), std::string::npos);
  EXPECT_EQ(FSO_firstTrans(fso, 0), 1u);  // the shared flag is already set
  EXPECT_EQ(hooks.count(), 2u);
  kx_free(fso);
}

TEST(FsobjectRecord, FreeSurfaceLowersTheCountAtTheRowsPlace) {
  LayoutRows rows;
  counted_pair layout = {0, 3};
  FSOBJECT *fso = init_fso();
  fso->type = kSecondWordType;
  fso->fso_object = &layout;
  free_fso_surface(&fso);
  EXPECT_EQ(fso, nullptr);
  EXPECT_EQ(layout.count, 2);
  EXPECT_EQ(layout.owner, 0);
}

TEST(FsobjectRecord, FreeSurfaceFreesTheRecordOfALayoutWithoutCount) {
  LayoutRows rows;
  counted_pair layout = {7, 7};
  FSOBJECT *fso = init_fso();
  fso->type = kNoCountType;
  fso->fso_object = &layout;
  free_fso_surface(&fso);  // the leak checker watches the record
  EXPECT_EQ(fso, nullptr);
  EXPECT_EQ(layout.count, 7);
  EXPECT_EQ(layout.owner, 7);
}

TEST(FsobjectRecord, FreeSurfaceOfAnUnknownTypeReportsAndStillFreesTheRecord) {
  RecordingHooks hooks;
  FSOBJECT *fso = init_fso();
  fso->type = 4242;  // no layout has this code
  free_fso_surface(&fso);
  EXPECT_EQ(fso, nullptr);
  EXPECT_TRUE(hooks.saw("Unknown underlying object type (4242)\n"));
}

TEST(FsobjectRecord, FreeSurfaceHandsTheRecordToTheFreeSurfaceSlot) {
  LayoutRows rows;
  counted_pair layout = {0, 1};
  FSOBJECT *fso = init_fso();
  fso->type = kSecondWordType;
  fso->fso_object = &layout;
  fso->freeSurface = surface;
  g_surface_calls = 0;
  free_fso_surface(&fso);
  EXPECT_EQ(g_surface_calls, 1);
  EXPECT_EQ(layout.count, 0);
  free_fso_surface(&fso);  // a cleared reference: nothing
  EXPECT_EQ(g_surface_calls, 1);
}

TEST(FsobjectRecord, NbStatesReadsTheRecordOnly) {
  FSOBJECT *fso = init_fso();  // every slot null
  fso->nb_states = 12;
  EXPECT_EQ(nbStates_fsobject(fso), 12u);
  EXPECT_EQ(write_fsobject(nullptr, nullptr), 0);
  kx_free(fso);
}
