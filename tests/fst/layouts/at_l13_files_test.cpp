// The file form of an AT_L13: the block word by word, save and load, the
// capacity rule, and damaged blocks refused with the reader's error.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

using fst_test::put_words;
using fst_test::stream_bytes;
using fst_test::words_of;

namespace {

AT_L13 *ab_ac() { return fst_test::ab_ac_at_l13(); }

std::vector<unsigned char> block_of(const AT_L13 *aut) {
  return fst_test::bytes_of([aut](FILE *f) { write_at_l13(f, aut); });
}

AT_L13 *read_block(const std::vector<unsigned char> &bytes) {
  return fst_test::read_from(bytes, read_at_l13);
}

// The words after the props block (the block's last 105 + 8 bytes precede them).
std::vector<uint32_t> body_words(const std::vector<unsigned char> &bytes) {
  return words_of(std::vector<unsigned char>(bytes.begin() + 8 + 105, bytes.end()));
}

void expect_same(const AT_L13 *a, const AT_L13 *b) {
  ASSERT_EQ(a->nb_states, b->nb_states);
  EXPECT_EQ(a->nb_trans, b->nb_trans);
  EXPECT_EQ(a->size, b->size);
  for (uint32_t s = 0; s < a->nb_states; ++s) {
    EXPECT_EQ(a->state[s].type, b->state[s].type);
    uint32_t x = a->state[s].first, y = b->state[s].first;
    while (x != 0 && y != 0) {
      EXPECT_EQ(cell_at_l13_of(a, x)->value, cell_at_l13_of(b, y)->value);
      x = cell_at_l13_of(a, x)->next;
      y = cell_at_l13_of(b, y)->next;
    }
    EXPECT_EQ(x == 0, y == 0);
  }
}

std::string temp_path() {
  char path[] = "/tmp/at_l13_XXXXXX";
  close(mkstemp(path));
  return path;
}

}  // namespace

TEST(AtL13Files, BlockWordByWord) {
  AT_L13 *aut = ab_ac();
  std::vector<unsigned char> bytes = block_of(aut);
  std::vector<uint32_t> words = words_of(bytes);
  EXPECT_EQ(words[0], 106u);
  EXPECT_EQ(words[1], 24u);
  EXPECT_EQ(words[2], 106u);  // the props block
  EXPECT_EQ(words[3], 89u);
  EXPECT_EQ(body_words(bytes),
            (std::vector<uint32_t>{4, 3, 1000, 0, 0x61000001, 100000001, 0, 0x62000002,
                                   0x63000003, 100000001, 5, 100000001, 5, 100000001}));
  free_at_l13(aut);
}

TEST(AtL13Files, ReadBackKeepsStatesCellsCountsAndCapacity) {
  AT_L13 *aut = ab_ac();
  aut->prop->accessible = 1;
  AT_L13 *back = read_block(block_of(aut));
  ASSERT_NE(back, nullptr);
  expect_same(aut, back);
  EXPECT_EQ(back->ref_count, 0);
  EXPECT_EQ(back->prop->accessible, 1);
  EXPECT_EQ(block_of(back), block_of(aut));
  free_at_l13(back);
  free_at_l13(aut);
}

TEST(AtL13Files, SaveWritesTheHeaderTwiceAndLoadReadsIt) {
  AT_L13 *aut = ab_ac();
  std::string path = temp_path();
  ASSERT_EQ(save_at_l13(path.c_str(), aut), 1);
  FILE *f = fopen(path.c_str(), "rb");
  std::vector<uint32_t> words = words_of(stream_bytes(f));
  fclose(f);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 4),
            (std::vector<uint32_t>{106, 24, 106, 24}));
  AT_L13 *back = load_at_l13(path.c_str());
  ASSERT_NE(back, nullptr);
  expect_same(aut, back);
  free_at_l13(back);
  free_at_l13(aut);
  remove(path.c_str());
}

TEST(AtL13Files, SaveAndLoadReportPathsTheyCannotUse) {
  RecordingHooks hooks;
  AT_L13 *aut = ab_ac();
  EXPECT_EQ(save_at_l13("/nonexistent/x", aut), 0);
  EXPECT_TRUE(hooks.saw("/nonexistent/x: cannot open file\n"));
  EXPECT_EQ(load_at_l13("/nonexistent/x"), nullptr);
  std::string path = temp_path();
  FILE *f = fopen(path.c_str(), "wb");
  kx_write_int32_t(f, 106);
  kx_write_int32_t(f, 25);
  fclose(f);
  EXPECT_EQ(load_at_l13(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": incorrect file type\n"));
  remove(path.c_str());
  free_at_l13(aut);
}

TEST(AtL13Files, HugeCapacityIsReadAsTheLargestThatFits) {
  AT_L13 *aut = ab_ac();
  std::vector<unsigned char> bytes = block_of(aut);
  std::vector<unsigned char> capacity;
  put_words(capacity, {20000000});
  std::copy(capacity.begin(), capacity.end(), bytes.begin() + 8 + 105 + 8);
  AT_L13 *back = read_block(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size, 16777215u);
  EXPECT_EQ(back->nb_states, 4u);
  free_at_l13(back);
  free_at_l13(aut);
}

struct DamageCase {
  const char *name;
  size_t word;        // index into the words after the props block
  uint32_t value;     // its new value
  const char *message;
};

class AtL13DamagedBlocks : public ::testing::TestWithParam<DamageCase> {};

TEST_P(AtL13DamagedBlocks, GiveTheReadersErrorAndNull) {
  const DamageCase &c = GetParam();
  AT_L13 *aut = ab_ac();
  std::vector<unsigned char> bytes = block_of(aut);
  free_at_l13(aut);
  std::vector<unsigned char> word;
  put_words(word, {c.value});
  std::copy(word.begin(), word.end(), bytes.begin() + 8 + 105 + 4 * c.word);
  RecordingHooks hooks;
  EXPECT_EQ(read_block(bytes), nullptr);
  EXPECT_TRUE(hooks.saw(c.message)) << (hooks.count() ? hooks.reports()[0].text : "");
  EXPECT_EQ(hooks.reports().back().level, KX_LEVEL_ERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtL13DamagedBlocks,
    ::testing::Values(
        DamageCase{"StatesAboveCapacity", 0, 1001, "Bad AT_L13 in file."},
        DamageCase{"StatesBeyondThreeBytes", 0, 16777217,
                   "nb_states doesn't fit on three bytes, please use AT_L44 instead."},
        DamageCase{"StatesTheStreamCannotHold", 0, 900, "Bad AT_L13 in file."},
        DamageCase{"FewerTransitionsThanCells", 1, 2, "Bad AT_L13 in file."},
        DamageCase{"MoreTransitionsThanCells", 1, 4, "Bad AT_L13 in file."},
        DamageCase{"DestinationBeyondTheStates", 4, 0x61000004, "Bad AT_L13 in file."},
        DamageCase{"MissingListEnd", 5, 0x61000001, "Bad AT_L13 in file."}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return info.param.name; });

TEST(AtL13Files, WrongTypeIsReportedAsTheObjectType) {
  AT_L13 *aut = ab_ac();
  std::vector<unsigned char> bytes = block_of(aut);
  free_at_l13(aut);
  bytes[4] = 25;
  RecordingHooks hooks;
  EXPECT_EQ(read_block(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect object type\n"));
}

TEST(AtL13Files, EveryCutGivesNullWithoutLooping) {
  AT_L13 *aut = ab_ac();
  std::vector<unsigned char> bytes = block_of(aut);
  free_at_l13(aut);
  RecordingHooks hooks;
  for (size_t n = 8; n < bytes.size(); ++n) {
    hooks.clear();
    EXPECT_EQ(read_block(std::vector<unsigned char>(bytes.begin(), bytes.begin() + n)), nullptr) << n;
    EXPECT_GE(hooks.count(), 1u) << n;
  }
}

TEST(AtL13Files, UnseekableStreamCutShortEndsAtItsEnd) {
  AT_L13 *aut = ab_ac();
  std::vector<unsigned char> bytes = block_of(aut);
  free_at_l13(aut);
  bytes.resize(bytes.size() - 6);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  FILE *f = fdopen(fds[0], "rb");
  RecordingHooks hooks;
  EXPECT_EQ(read_at_l13(f), nullptr);
  EXPECT_TRUE(hooks.saw("Bad AT_L13 in file."));
  fclose(f);
}
