// Memory images of finite-state objects: the record image, relocation in
// either direction, mapping from files, and the checks that keep a damaged
// image from being followed. A small image layout of the tests' own (a word
// array behind a head) stands for the layouts that have images.
#include "fst/fso_image.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "foundation/images.h"
#include "fst/fso_layouts.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/support/at_l13_samples.h"
#include "support/recording_hook.h"

namespace {

constexpr uint32_t kWordsType = 7654399;

// The layout image: uint32 count, uint32 0, uint64 address of the words,
// then the words.
struct words_head {
  uint32_t count;
  uint32_t pad;
  const uint32_t *words;
};

FSOBJECT *relocate_words(const void *image, uint64_t delta, int sign, plmr *region) {
  const void *at = fso_image_layout_head(image, delta, sign, 16);
  if (at == nullptr) return nullptr;
  const auto *b = static_cast<const unsigned char *>(at);
  uint32_t count = fso_image_get32(b);
  int ok = 1;
  void *words = offset_pointer_checked(reinterpret_cast<const void *>(fso_image_get64(b + 8)), delta,
                                       sign, 4ull * count, &ok);
  if (!ok) return nullptr;
  auto *head = static_cast<words_head *>(kx_alloc0(sizeof(words_head)));
  head->count = count;
  head->words = static_cast<const uint32_t *>(words);
  FSOBJECT *fso = init_fso_with_plmr(region);
  fso->type = kWordsType;
  fso->fso_object = head;
  fso->nb_states = fso_image_get32(static_cast<const unsigned char *>(image) + 8);
  return fso;
}

const fso_layout_row kWordsRow = {kWordsType, "WORDS_TEST", nullptr,        nullptr, FSO_SHAPE_NONE,
                                  nullptr,    nullptr,      relocate_words, -1};

// The image of the words as written at address `at`.
std::vector<unsigned char> words_image(const std::vector<uint32_t> &words, uint64_t at) {
  uint64_t total = FSO_IMAGE_RECORD_SIZE + 16 + 4 * words.size();
  std::vector<unsigned char> image(total);
  FSOBJECT record{};
  record.type = kWordsType;
  record.nb_states = 3;
  serialize_fso_record_image(image.data(), &record, at, total);
  unsigned char *head = image.data() + FSO_IMAGE_RECORD_SIZE;
  fso_image_put32(head, static_cast<uint32_t>(words.size()));
  fso_image_put64(head + 8, at + FSO_IMAGE_RECORD_SIZE + 16);
  for (size_t i = 0; i < words.size(); ++i) fso_image_put32(head + 16 + 4 * i, words[i]);
  return image;
}

std::vector<uint32_t> words_of(FSOBJECT *fso) {
  auto *head = static_cast<words_head *>(fso->fso_object);
  return std::vector<uint32_t>(head->words, head->words + head->count);
}

void release(FSOBJECT *fso) {
  kx_free(fso->fso_object);
  fso->fso_object = nullptr;
  free_fso_surface(&fso);
}

std::string temp_path() {
  char path[] = "/tmp/fso_images_XXXXXX";
  close(mkstemp(path));
  return path;
}

void write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

class FsoImages : public ::testing::Test {
 protected:
  void SetUp() override { add_fso_layout(&kWordsRow); }
  void TearDown() override {
    remove_fso_layout(kWordsType);
    remove(path.c_str());
  }
  std::string path = temp_path();
  const std::vector<uint32_t> words{7, 1, 100000000, 42};
};

}  // namespace

TEST_F(FsoImages, RecordImageHoldsAddressSizeLayoutAndType) {
  std::vector<unsigned char> image = words_image(words, 0x1000);
  EXPECT_EQ(fso_image_get64(&image[16]), 0x1000u);
  EXPECT_EQ(fso_image_get64(&image[24]), image.size());
  EXPECT_EQ(fso_image_get64(&image[512]), 0x1000u + 544);
  EXPECT_EQ(fso_image_get32(&image[520]), kWordsType);
  EXPECT_EQ(fso_image_get32(&image[4]), 0xFFFFFFFFu);
  EXPECT_EQ(fso_image_get32(&image[8]), 3u);
}

// Written below or above where it lies, the image relocates with either sign.
TEST_F(FsoImages, RelocatesEitherWay) {
  for (int direction : {-1, 1}) {
    std::vector<unsigned char> probe(1);
    uint64_t here = reinterpret_cast<uint64_t>(probe.data());
    uint64_t written_at = direction < 0 ? here - 0x10000 : here + 0x10000;
    std::vector<unsigned char> image = words_image(words, written_at);
    uint64_t delta;
    int sign;
    am_delta_sign(image.data(), written_at, &delta, &sign);
    EXPECT_EQ(sign, written_at < reinterpret_cast<uint64_t>(image.data()) ? 1 : -1);
    am_relocation_window window(image.data(), image.size());
    FSOBJECT *fso = offset_pointers_fsobject(image.data(), delta, sign);
    ASSERT_NE(fso, nullptr);
    EXPECT_EQ(words_of(fso), words);
    EXPECT_EQ(fso->nb_states, 3u);
    release(fso);
  }
}

TEST_F(FsoImages, MappedFromFileAnswersAsWritten) {
  write_file(path, words_image(words, 0));
  FSOBJECT *fso = get_mmap_fsobject(path.c_str());
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(words_of(fso), words);
  release(fso);
}

// Damaged images: each stored position, with its part, must lie in the image.
struct damage_case {
  const char *name;
  void (*damage)(std::vector<unsigned char> &image);
};

class FsoImageDamage : public FsoImages, public ::testing::WithParamInterface<damage_case> {};

TEST_P(FsoImageDamage, RefusedWithLoadError) {
  std::vector<unsigned char> image = words_image(words, 0);
  GetParam().damage(image);
  write_file(path, image);
  RecordingHooks hooks;
  EXPECT_EQ(get_mmap_fsobject(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("mmap() load error\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FsoImageDamage,
    ::testing::Values(
        damage_case{"LayoutPastEnd", [](std::vector<unsigned char> &i) { fso_image_put64(&i[512], i.size() - 8); }},
        damage_case{"LayoutFarAway", [](std::vector<unsigned char> &i) { fso_image_put64(&i[512], 1ull << 40); }},
        damage_case{"WordsLeaveImage", [](std::vector<unsigned char> &i) { fso_image_put32(&i[544], 5); }},
        damage_case{"WordsBeforeImage", [](std::vector<unsigned char> &i) {
          fso_image_put64(&i[16], 0x100);
          fso_image_put64(&i[512], 0x100 + 544);
          fso_image_put64(&i[552], 0x10);
        }},
        damage_case{"ShorterThanRecord", [](std::vector<unsigned char> &i) { i.resize(100); }}),
    [](const ::testing::TestParamInfo<damage_case> &info) { return std::string(info.param.name); });

TEST_F(FsoImages, LayoutWithoutImageIsUnknownSubobject) {
  // AT_L13 has no image: a record image naming it is refused by both entries.
  FSOBJECT *aut = at_l13_to_fsobject(fst_test::ab_ac_at_l13());
  std::vector<unsigned char> image(FSO_IMAGE_RECORD_SIZE + 64);
  serialize_fso_record_image(image.data(), aut, 0, image.size());
  rm_fsobject(aut);
  EXPECT_EQ(fso_image_get32(&image[520]), 24u);
  RecordingHooks hooks;
  EXPECT_EQ(offset_pointers_fsobject(image.data(), 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown subobject type\n"));
  hooks.clear();
  write_file(path, image);
  EXPECT_EQ(get_mmap_fsobject(path.c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, "Unknown subobject type\n");
}

TEST_F(FsoImages, EmptyFileSilentMissingFileReported) {
  write_file(path, {});
  RecordingHooks hooks;
  EXPECT_EQ(get_mmap_fsobject(path.c_str()), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  std::string missing = path + ".none";
  EXPECT_EQ(get_mmap_fsobject(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to find " + missing + ".\n"));
}

TEST_F(FsoImages, NoStreamForm) {
  RecordingHooks hooks;
  FILE *f = tmpfile();
  EXPECT_EQ(serialize_to_file_fsobject(f, nullptr), 0);
  EXPECT_EQ(ftell(f), 0);
  fclose(f);
  EXPECT_TRUE(hooks.saw("Implement me. If you dare.\n"));
}
