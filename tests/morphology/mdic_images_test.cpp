// Memory images of the dictionary kinds: an image moved elsewhere, written
// to a file or relocated into a region looks words up as the object it was
// made from; damaged images give none; the default kind has no image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "morphology/mdic_def.h"
#include "morphology/mdic_fixture.h"
#include "morphology/mdic_images.h"
#include "morphology/mdic_text.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Source texts written into a scratch folder; the path of each.
struct Sources {
  fs::path dir = quv_test::scratch_dir("mdic_images_", true);
  Sources() { fs::create_directories(dir / "work"); }
  ~Sources() { fs::remove_all(dir); }
  std::string put(const std::string &name, const std::string &text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::string work() const { return (dir / "work").string(); }
};

mdic_o *arabic(Sources &s) {
  const std::string st = s.put("stems", "ktb,0\nalktb,1\nk\xd9\x8etb,2\n");
  const std::string pr = s.put("prefixes", "al\nwa\n");
  const std::string su = s.put("suffixes", "un\n");
  const std::string in = s.put("infos", "ktb/V,ktb/N\nalktb/N\nkatab/V\n");
  const std::string st1 = s.put("stems1", "xyz,0\n"), in1 = s.put("infos1", "xyz/Q\n");
  const char *stems[] = {st.c_str(), st1.c_str()}, *prefixes[] = {pr.c_str(), ""};
  const char *suffixes[] = {su.c_str(), nullptr}, *infos[] = {in.c_str(), in1.c_str()};
  return reinterpret_cast<mdic_o *>(build_arabic_mdic(stems, prefixes, suffixes, infos, 2));
}

mdic_o *korean(Sources &s) {
  const std::string haus = s.put("haus", "haus,haus/N/0\n"), tuer = s.put("tuer", "tuer,tuer/N/0\n");
  const std::string end = s.put("end", "en,/E/0\n"), one = s.put("one", "abcdef,abc/V/3\n");
  const std::string two = s.put("two", "defgh,/E/0\n");
  const char *slot0[] = {haus.c_str(), tuer.c_str(), end.c_str()};
  const char *slot1[] = {one.c_str(), two.c_str()};
  const char *slot2[] = {haus.c_str()};
  const char *const *slots[] = {slot0, slot1, slot2};
  const int32_t counts[] = {3, 2, 1};
  return reinterpret_cast<mdic_o *>(build_korean_mdic(slots, counts, 3, s.work().c_str()));
}

mdic_o *second_korean(Sources &s) {
  const std::string dic = s.put("dic", "xyz,xyz/A\nxy,xy/B\nz,z/C\nab,a\\b/X/Y\n");
  const std::string regex = s.put("regex", "/NUM,x[0-9]+\n");
  const std::string reform = s.put("reform", "^q$,xyz\n");
  return reinterpret_cast<mdic_o *>(
      build_kr_mdic(dic.c_str(), regex.c_str(), reform.c_str(), nullptr, s.work().c_str()));
}

std::vector<std::string> analyses(const mdic_o *o, const std::string &word) {
  return mdic_test::kind_analyses(get_roots_mdic_o, o, word.c_str(), " ");
}

struct KindCase {
  const char *name;
  std::function<mdic_o *(Sources &)> build;
  int32_t kind;
  std::vector<std::string> words;  // each with at least one analysis in the object
};

// An 8-aligned zeroed buffer; its own release.
struct Buffer {
  void *data;
  explicit Buffer(uint64_t n) : data(am_image_buffer(n)) {}
  ~Buffer() { kx_free(data); }
  unsigned char *bytes() const { return static_cast<unsigned char *>(data); }
};

class KindImages : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    object_ = GetParam().build(sources_);
    ASSERT_NE(object_, nullptr);
    ASSERT_EQ(object_->kind, GetParam().kind);
    for (const std::string &w : GetParam().words) ASSERT_FALSE(analyses(object_, w).empty()) << w;
  }
  void TearDown() override { free_mdic_o(object_); }
  void expect_same_lookups(const mdic_o *copy) {
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, object_->kind);
    for (const std::string &w : GetParam().words) EXPECT_EQ(analyses(copy, w), analyses(object_, w)) << w;
    EXPECT_TRUE(analyses(copy, "qqqq").empty());
  }
  Sources sources_;
  mdic_o *object_ = nullptr;
};

TEST_P(KindImages, AMovedImageLooksUpAsTheObject) {
  const uint64_t n = mem_mdic_o(object_);
  ASSERT_GT(n, 0u);
  Buffer first(n), moved(n);
  ASSERT_EQ(serialize_mdic_o(first.data, object_), n);
  std::memcpy(moved.data, first.data, n);
  std::memset(first.data, 0xA5, n);  // nothing may still point into the first place
  uint64_t delta;
  int sign;
  image_delta_mdic_o(moved.data, &delta, &sign);
  am_relocation_window window(moved.data, n);
  mdic_o *copy = offset_pointers_mdic_o(moved.data, delta, sign);
  expect_same_lookups(copy);
  rm_client_shmem_mdic_o(copy);
}

TEST_P(KindImages, ARegionHoldsTheAutomataOfARelocation) {
  const uint64_t n = mem_mdic_o(object_);
  Buffer image(n);
  ASSERT_EQ(serialize_mdic_o(image.data, object_), n);
  plmr *region = init_plmr(65536);
  mdic_o *copy = offset_pointers_mdic_o_with_plmr(image.data, 0, 1, region);
  expect_same_lookups(copy);
  rm_client_shmem_mdic_o(copy);
  free_plmr(region);
}

TEST_P(KindImages, AFileImageIsRelocatedFromItsBase) {
  const std::string path = (sources_.dir / "image.bin").string();
  FILE *f = std::fopen(path.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);  // the image starts at the next multiple of 8
  const uint64_t n = serialize_to_file_mdic_o(f, object_);
  std::fclose(f);
  ASSERT_EQ(n, mem_mdic_o(object_));
  ASSERT_EQ(fs::file_size(path), 8 + n);
  Buffer file(8 + n);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char *>(file.data), static_cast<std::streamsize>(8 + n));
  uint64_t delta;
  int sign;
  image_delta_mdic_o(file.bytes() + 8, &delta, &sign);
  am_relocation_window window(file.data, 8 + n);
  mdic_o *copy = offset_pointers_mdic_o(file.bytes() + 8, delta, sign);
  expect_same_lookups(copy);
  rm_client_shmem_mdic_o(copy);
}

// Counts and pointers of the top record (offsets of mdic_images.h) that
// lead outside the image: each relocation gives none.
TEST_P(KindImages, DamagedTopRecordsGiveNone) {
  RecordingHooks hooks;
  const uint64_t n = mem_mdic_o(object_);
  Buffer image(n);
  ASSERT_EQ(serialize_mdic_o(image.data, object_), n);
  struct damage {
    const char *what;
    uint64_t at;
    int width;
    uint64_t value;
  };
  std::vector<damage> cases;
  switch (GetParam().kind) {
    case 1:
      cases = {{"levels", 48, 4, 1u << 30}, {"stem table", 16, 8, 8}, {"info table", 40, 8, 0}};
      break;
    case 2:
      cases = {{"slots", 16, 4, 1u << 30}, {"distinct", 20, 4, 0}, {"counts", 24, 8, 8},
               {"distinct table", 56, 8, 0}};
      break;
    default:
      cases = {{"lines", 44, 4, 1u << 30}, {"pool length", 96, 4, 1u << 30},
               {"main", 48, 8, 0}, {"pool", 88, 8, 8}};
  }
  const std::vector<unsigned char> clean(image.bytes(), image.bytes() + n);
  for (const damage &d : cases) {
    std::memcpy(image.data, clean.data(), n);
    // A stored pointer given as an offset becomes an address inside the
    // image (the top record itself), 0 stays 0.
    const uint64_t value = d.width == 8 && d.value != 0 ? am_bits(image.data) + d.value : d.value;
    if (d.width == 4) kx_put_le32(image.bytes() + d.at, static_cast<uint32_t>(value));
    else kx_put_le64(image.bytes() + d.at, value);
    am_relocation_window window(image.data, n);
    mdic_o *copy = offset_pointers_mdic_o(image.data, 0, 1);
    EXPECT_EQ(copy, nullptr) << d.what;
    rm_client_shmem_mdic_o(copy);
  }
  // A window shorter than the image.
  am_relocation_window window(image.data, n / 2);
  std::memcpy(image.data, clean.data(), n);
  EXPECT_EQ(offset_pointers_mdic_o(image.data, 0, 1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindImages,
    ::testing::Values(
        KindCase{"Arabic", arabic, 1, {"ktb", "waktbun", "alktb", "k\xd9\x8etb\xd9\x8f", "xyz"}},
        KindCase{"Korean", korean, 2, {"haustueren", "abcdefgh", "haus"}},
        KindCase{"SecondKorean", second_korean, 3, {"xyz", "x12", "q", "ab", "abxy"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Entries inside an image: a Korean slot index must name a distinct
// dictionary and every position must hold an automaton; every offset of a
// second Korean image must lie inside the pool.
TEST(KindImageContents, InnerEntriesAreChecked) {
  RecordingHooks hooks;
  Sources s;
  struct damage {
    const char *what;
    mdic_o *(*build)(Sources &);
    uint64_t table;     // top-record field of a table of pointers
    int width;          // 4: the first int32 of its first array; 8: its first array's first slot
    uint64_t value_at;  // top-record field whose int32 goes there (width 4)
  };
  const damage cases[] = {{"slot index not below the distinct count", korean, 48, 4, 20},
                          {"slot position without an automaton", korean, 32, 8, 0},
                          {"root offset outside the pool", second_korean, 56, 4, 96}};
  for (const damage &d : cases) {
    mdic_o *o = d.build(s);
    ASSERT_NE(o, nullptr);
    const uint64_t n = mem_mdic_o(o);
    Buffer image(n);
    ASSERT_EQ(serialize_mdic_o(image.data, o), n);
    unsigned char *r = image.bytes();
    unsigned char *first = reinterpret_cast<unsigned char *>(kx_get_le64(r + d.table));
    unsigned char *inner = reinterpret_cast<unsigned char *>(kx_get_le64(first));
    if (d.width == 4) kx_put_le32(inner, kx_get_le32(r + d.value_at));
    else kx_put_le64(inner, 0);
    {
      am_relocation_window window(image.data, n);
      EXPECT_EQ(offset_pointers_mdic_o(image.data, 0, 1), nullptr) << d.what;
    }
    free_mdic_o(o);
  }
}

TEST(KindImageContents, TheDefaultKindHasNone) {
  RecordingHooks hooks;
  def_mdic *d = init_def_mdic();
  const auto *o = reinterpret_cast<const mdic_o *>(d);
  EXPECT_EQ(mem_mdic_o(o), 0u);
  EXPECT_TRUE(hooks.saw("Invalid object type"));
  hooks.clear();
  unsigned char image[128] = {};
  kx_put_le32(image, 7);
  EXPECT_EQ(offset_pointers_mdic_o(image, 0, 1), nullptr);
  EXPECT_TRUE(hooks.saw("Invalid object type"));
  free_def_mdic(d);
}

}  // namespace

namespace {

// A dictionary attached from a shared segment: its automaton relocated from
// an image, its code table's arrays and lower-casing table in the segment.
// The client release frees what the client holds and leaves the segment.
TEST(ClientReleases, ADictionaryFromASegmentLeavesTheSegment) {
  mdic *built = mdic_test::make_mdic({{"abc", 1}}, {"1:N"});
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(direct_word_automaton_mdic(built), 1);
  FSOBJECT *fso = built->fso;
  const uint64_t n = fso->memFSO(fso);
  Buffer segment(n + 512);
  ASSERT_GT(fso->serializeFSO(fso, segment.data), 0u);
  mdic *client = static_cast<mdic *>(kx_alloc0(sizeof(mdic)));
  client->fso = offset_pointers_fsobject(segment.data, 0, 1);
  ASSERT_NE(client->fso, nullptr);
  client->morpho_dic = static_cast<morpho_dic *>(kx_alloc0(sizeof(morpho_dic)));
  client->morpho_dic->code_offsets = reinterpret_cast<int32_t *>(segment.bytes() + n);
  client->morpho_dic->code_text = reinterpret_cast<char *>(segment.bytes() + n + 64);
  client->tolower_tab = segment.bytes() + n + 256;
  rm_client_shmem_mdic(client);
  rm_mdic(built, 0);
}

}  // namespace
