// Memory images of thesauri of word tables: made in memory and on file,
// relocated, answering as the thesaurus they were made from; damaged
// images and thesauri that have no image refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "support/recording_hook.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "thesaurus_fixtures.h"

namespace {

using thesaurus_fixtures::lower_casing;

thesaurus *word_tables(bool with_case) {
  thesaurus *t = init_thesaurus();
  if (with_case) {
    case_semantic *cs = lower_casing();
    t->cs = cs;
    cs->ref_count = 1;
  }
  add_word_user_thesaurus(t, "car,auto,automobile,van");
  add_word_user_thesaurus(t, "sea:ocean:main");
  add_word_remove_list_thesaurus(t, "van");
  add_word_restrict_output_list_thesaurus(t, "auto");
  add_word_restrict_output_list_thesaurus(t, "automobile");
  add_word_restrict_output_list_thesaurus(t, "ocean");
  return t;
}

std::string answer(const thesaurus *t, const char *word) {
  d_string *out = init_d_string(8);
  const int32_t n = lookup_word_thesaurus(out, word, t);
  std::string s = std::to_string(n) + ":" + std::string(out->buffer, out->length);
  free_d_string(out);
  return s;
}

const char *const kWords[] = {"car", "Car", "sea", "main", "ocean", "van", "nothing"};

void expect_same_answers(const thesaurus *a, const thesaurus *b) {
  for (const char *w : kWords) EXPECT_EQ(answer(a, w), answer(b, w)) << w;
}

class Images : public ::testing::TestWithParam<bool> {};

TEST_P(Images, MemoryImageMovedAnswersAlike) {
  thesaurus *t = word_tables(GetParam());
  const uint64_t size = mem_thesaurus(t);
  ASSERT_GT(size, 80u);
  auto *image = static_cast<unsigned char *>(am_image_buffer(size));
  ASSERT_EQ(serialize_thesaurus(image, t), size);
  // Moved elsewhere, then relocated from the address it was made at.
  auto *moved = static_cast<unsigned char *>(am_image_buffer(size));
  memcpy(moved, image, size);
  uint64_t delta;
  int sign;
  am_delta_sign(moved, am_bits(image), &delta, &sign);
  kx_free(image);
  plmr *region = am_image_region();
  thesaurus *r = offset_pointers_thesaurus_with_plmr(moved, delta, sign, region);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->owner, -1);
  expect_same_answers(t, r);
  rm_thesaurus(r);  // an image's record is left alone
  EXPECT_EQ(answer(r, "car"), answer(t, "car"));
  am_free_image_region(region);
  kx_free(moved);
  rm_thesaurus(t);
}

TEST_P(Images, FileImageAnswersAlike) {
  thesaurus *t = word_tables(GetParam());
  FILE *f = tmpfile();
  const uint64_t written = serialize_to_file_thesaurus(f, t);
  ASSERT_EQ(written, mem_thesaurus(t));
  std::vector<unsigned char> bytes(written);
  rewind(f);
  ASSERT_EQ(fread(bytes.data(), 1, written, f), written);
  fclose(f);
  auto *image = static_cast<unsigned char *>(am_image_buffer(written));
  memcpy(image, bytes.data(), written);
  plmr *region = am_image_region();
  thesaurus *r = nullptr;
  {
    am_relocation_window window(image, written);
    r = offset_pointers_thesaurus_with_plmr(image, am_bits(image), 1, region);
  }
  ASSERT_NE(r, nullptr);
  expect_same_answers(t, r);
  am_free_image_region(region);
  kx_free(image);
  rm_thesaurus(t);
}

INSTANTIATE_TEST_SUITE_P(CaseSemantic, Images, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "folded" : "plain"; });

// Each record word of a file image changed: relocation in a window refuses
// the image or answers without leaving it.
TEST(ImageDamage, DamagedRecordsAreRefused) {
  thesaurus *t = word_tables(true);
  FILE *f = tmpfile();
  const uint64_t written = serialize_to_file_thesaurus(f, t);
  std::vector<unsigned char> good(written);
  rewind(f);
  ASSERT_EQ(fread(good.data(), 1, written, f), written);
  fclose(f);
  struct Damage {
    const char *name;
    size_t at;
    uint64_t value;
    bool refused;
  };
  const Damage damages[] = {
      {"store_slot", 8, 8, true},          {"classifier_slot", 72, 8, true},
      {"negative_window", 16, 0xFFFFFFFF, true}, {"user_slot_outside", 40, written + 64, true},
      {"case_slot_outside", 64, 1u << 30, true}, {"user_slot_misaligned", 40, 84, true},
  };
  auto *image = static_cast<unsigned char *>(am_image_buffer(written));
  for (const Damage &d : damages) {
    memcpy(image, good.data(), written);
    if (d.at == 16)
      kx_put_le32(image + d.at, static_cast<uint32_t>(d.value));
    else
      kx_put_le64(image + d.at, d.value);
    plmr *region = am_image_region();
    thesaurus *r = nullptr;
    {
      am_relocation_window window(image, written);
      r = offset_pointers_thesaurus_with_plmr(image, am_bits(image), 1, region);
    }
    EXPECT_EQ(r == nullptr, d.refused) << d.name;
    am_free_image_region(region);
  }
  kx_free(image);
  rm_thesaurus(t);
}

TEST(ImageDamage, StoresAndClassifiersHaveNoImage) {
  thesaurus *t = init_thesaurus();
  t->cl = reinterpret_cast<classifier *>(t);  // only its presence is looked at
  RecordingHooks hooks;
  EXPECT_EQ(mem_thesaurus(t), 0u);
  EXPECT_EQ(serialize_thesaurus(nullptr, t), 0u);
  EXPECT_TRUE(hooks.saw("NOT IMPLEMENTED"));
  t->cl = nullptr;
  rm_thesaurus(t);
}

}  // namespace
