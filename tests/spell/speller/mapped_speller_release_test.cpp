// A speller mapped from its image and released, over and over, holds no
// more memory than a single mapping: what the relocation took from the heap
// for the image's parts (automaton records, the character map's walk
// tables, tokenizer objects) goes with the mapping. Bytes in use are
// counted by the allocator, not by time.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "spell/speller/image_fixtures.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_image.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller/user_dic.h"
#include "support/scratch_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string kZxine = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

// Bytes the process holds from the allocator.
uint64_t bytes_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Growth of the bytes in use over `cycles` runs of `cycle`, after two runs
// that let the allocator and the engine's one-time tables settle.
int64_t growth(const std::function<void()> &cycle, int cycles) {
  cycle();
  cycle();
  const uint64_t before = bytes_in_use();
  for (int i = 0; i < cycles; ++i) cycle();
  return static_cast<int64_t>(bytes_in_use()) - static_cast<int64_t>(before);
}

struct release_case {
  const char *name;
  bool english;      // the English image the build makes, else a small one
  bool image_dic;    // the small image carries user dictionaries, one active
  bool user_words;   // a user dictionary with words added while mapped
  bool loader;       // through load_thread_speller and rm_thread_speller
};

// Words added to a new active user dictionary of the speller.
void add_user_words(speller *sp, std::vector<std::string> words) {
  const uint32_t k = new_user_dic_speller(sp);
  ASSERT_EQ(activate_user_dic_speller(sp, k), 1u);
  for (std::string &w : words) ASSERT_EQ(add_word_user_dic_speller(k, sp, w.data()), 1u);
}

class MappedSpellerRelease : public ::testing::TestWithParam<release_case> {
 protected:
  void SetUp() override {
    const release_case &c = GetParam();
    if (c.english) {
      image_ = kZxine + "en.latin1.ss";
      if (!fs::exists(image_)) GTEST_SKIP() << "needs the built English image";
      return;
    }
    dir_ = quv_test::scratch_dir("mapped_release_", true);
    image_ = (dir_ / "t.ss").string();
    thread_speller *ts =
        init_thread_speller(image_test::image_speller(image_test::image_words()), nullptr);
    if (c.image_dic) {
      // Packed, as an image needs them; the second one active.
      user_dic_set *set = ts->speller->user_dics;
      for (const char *w : {"kixine", "lexorine"})
        add_dic_user_dic_set(set, init_user_dic_with_fso(image_test::packed_dictionary({w})));
      ASSERT_EQ(activate_udic_user_dic_set(set, 1), 1);
    }
    ASSERT_EQ(create_mmapfile_thread_speller(ts, image_.c_str(), nullptr), 1);
    rm_thread_speller(ts, 0);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // One mapping, used as the case says, and its release.
  void cycle() const {
    const release_case &c = GetParam();
    thread_speller *ts = c.loader ? load_thread_speller(image_.c_str(), 0)
                                  : get_mmap_thread_speller(image_.c_str());
    ASSERT_NE(ts, nullptr);
    if (c.user_words) add_user_words(get_sp_thread_speller(ts), {"quvine", "zxutil"});
    if (c.loader) rm_thread_speller(ts, 0);
    else free_mmap_thread_speller(ts);
  }
  fs::path dir_;
  std::string image_;
};

TEST_P(MappedSpellerRelease, RepeatedMappingsHoldNoMoreMemory) {
  // A mapping kept 2 to 8 KB of the heap after its release (the small
  // image about 6 KB, the English one 7.6 KB, the own set of user words
  // 2 KB more): 40 cycles held 80 KB or more. What the engine's caches
  // keep while they fill (under 8 KB in all) stays below the bound.
  const int64_t grown = growth([this] { cycle(); }, 40);
  EXPECT_LT(grown, 16 * 1024) << grown << " bytes more after 40 mappings";
}

INSTANTIATE_TEST_SUITE_P(
    Images, MappedSpellerRelease,
    ::testing::Values(release_case{"SmallImage", false, false, false, false},
                      release_case{"SmallImageWithUserWords", false, false, true, false},
                      release_case{"ImageWithUserDictionary", false, true, false, false},
                      release_case{"ImageWithUserDictionaryAndUserWords", false, true, true, false},
                      release_case{"SmallImageThroughTheLoader", false, false, false, true},
                      release_case{"EnglishImageThroughTheLoader", true, false, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
