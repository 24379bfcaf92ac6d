// The notes of parts already checked in one relocation: a part is taken as
// checked only when a part of the same kind, shape and bytes was noted in
// the open scope, inside the relocation window.
#include "fst/layouts/lt_checked.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/images.h"

namespace {

// An image of two equal 64-byte parts and room for a third, with a window
// over it.
struct Image {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(256, 0);
  Image() {
    for (int i = 0; i < 64; ++i) bytes[i] = bytes[64 + i] = bytes[128 + i] = static_cast<uint8_t>(i * 7);
  }
  lt_checked_part part(size_t at, uint64_t shape = 9, uint32_t kind = LT_CHECKED_TR_LT113) const {
    return {kind, shape, {bytes.data() + at, nullptr}, {64, 0}};
  }
};

struct other_case {
  const char *name;
  void (*change)(Image &image, lt_checked_part &part);
};

class LtCheckedOther : public ::testing::TestWithParam<other_case> {};

TEST_P(LtCheckedOther, IsNotTakenForTheNotedPart) {
  Image image;
  am_relocation_window window(image.bytes.data(), image.bytes.size());
  lt_checked_scope scope;
  lt_checked_note(image.part(0), 41);
  lt_checked_part other = image.part(64);
  uint64_t answer = 0;
  ASSERT_TRUE(lt_checked_find(other, &answer)) << "an equal part elsewhere";
  EXPECT_EQ(answer, 41u);
  GetParam().change(image, other);
  EXPECT_FALSE(lt_checked_find(other, &answer));
}

INSTANTIATE_TEST_SUITE_P(
    Parts, LtCheckedOther,
    ::testing::Values(
        other_case{"LastByteDiffers", [](Image &im, lt_checked_part &) { im.bytes[127] ^= 1; }},
        other_case{"FirstByteDiffers", [](Image &im, lt_checked_part &) { im.bytes[64] ^= 1; }},
        other_case{"AnotherShape", [](Image &, lt_checked_part &p) { p.shape = 10; }},
        other_case{"AnotherKind", [](Image &, lt_checked_part &p) { p.kind = LT_CHECKED_DIR_CELLS; }},
        other_case{"Shorter", [](Image &, lt_checked_part &p) { p.bytes[0] = 63; }},
        other_case{"ASecondArray",
                   [](Image &im, lt_checked_part &p) {
                     p.data[1] = im.bytes.data() + 192;
                     p.bytes[1] = 8;
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LtChecked, NothingIsKeptWithoutAScopeOrPastIt) {
  Image image;
  am_relocation_window window(image.bytes.data(), image.bytes.size());
  uint64_t answer = 0;
  lt_checked_note(image.part(0), 1);
  {
    lt_checked_scope scope;
    EXPECT_FALSE(lt_checked_find(image.part(64), &answer)) << "noted without a scope";
    lt_checked_note(image.part(0), 1);
    {
      lt_checked_scope inner;
      EXPECT_TRUE(lt_checked_find(image.part(64), &answer)) << "an inner scope sees the outer notes";
    }
    EXPECT_TRUE(lt_checked_find(image.part(64), &answer)) << "kept until the outermost closes";
  }
  lt_checked_scope again;
  EXPECT_FALSE(lt_checked_find(image.part(64), &answer)) << "forgotten with its scope";
}

TEST(LtChecked, OnlyPartsInsideTheWindowCount) {
  Image image;
  uint64_t answer = 0;
  {
    lt_checked_scope scope;
    lt_checked_note(image.part(0), 1);
    am_relocation_window window(image.bytes.data(), image.bytes.size());
    EXPECT_FALSE(lt_checked_find(image.part(64), &answer)) << "noted with no window open";
  }
  lt_checked_scope scope;
  // The window leaves out the first part.
  am_relocation_window window(image.bytes.data() + 64, image.bytes.size() - 64);
  lt_checked_note(image.part(0), 1);
  EXPECT_FALSE(lt_checked_find(image.part(64), &answer)) << "noted outside the window";
  lt_checked_note(image.part(64), 2);
  EXPECT_FALSE(lt_checked_find(image.part(0), &answer)) << "looked up outside the window";
  EXPECT_TRUE(lt_checked_find(image.part(128), &answer));
  EXPECT_EQ(answer, 2u);
}

}  // namespace
