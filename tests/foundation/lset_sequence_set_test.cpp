#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/images.h"
#include "foundation/lset.h"
#include "foundation/plmr.h"
#include "foundation/tables.h"
#include "support/recording_hook.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
constexpr int32_t kEnd = 100000001;

std::vector<int32_t> seq(std::initializer_list<int32_t> values) {
  std::vector<int32_t> s(values);
  s.push_back(kEnd);
  return s;
}

std::vector<int32_t> stored(const int32_t *s) {
  std::vector<int32_t> out;
  for (; *s != kEnd; ++s) out.push_back(*s);
  return out;
}

bool filter_bit(const lset *set, uint32_t k) {
  return (set->probe->filter[k / 16] >> (k % 16)) & 1u;
}

TEST(SequenceSet, HashesAtCapacity100) {
  lset *set = init_lset(100, 100);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->probe->c, 140u);
  auto one_two = seq({1, 2});
  auto empty = seq({});
  EXPECT_EQ(hd2(one_two.data(), 140), 108u);
  EXPECT_EQ(hd3(one_two.data(), 140), 72u);
  EXPECT_EQ(hd1(one_two.data(), 140), 94u);
  EXPECT_EQ(hd2(empty.data(), 140), 27u);
  EXPECT_EQ(hd3(empty.data(), 140), 53u);
  EXPECT_EQ(hd1(empty.data(), 140), 5u);
  EXPECT_EQ(in_add_lset(set, one_two.data()), 0u);
  EXPECT_TRUE(filter_bit(set, 108));
  EXPECT_TRUE(filter_bit(set, 72));
  EXPECT_EQ(set->probe->slots[94], 0u);
  free_lset(set);
}

TEST(SequenceSet, SequencesAreNumberedAndCompared) {
  lset *set = init_lset(100, 100);
  auto a = seq({1, 2}), b = seq({1, 2, 3}), e = seq({}), a2 = seq({1, 2});
  EXPECT_EQ(in_lset(set, a.data()), kAbsent);
  EXPECT_EQ(in_add_lset(set, a.data()), 0u);
  EXPECT_EQ(in_add_lset(set, b.data()), 1u);
  EXPECT_EQ(set->cells_used, 7u);
  EXPECT_EQ(in_add_lset(set, e.data()), 2u);
  EXPECT_EQ(set->cells_used, 8u);  // the empty sequence takes its terminator
  EXPECT_EQ(in_add_lset(set, a2.data()), 0u);
  EXPECT_EQ(in_lset(set, b.data()), 1u);
  EXPECT_EQ(in_lset(set, e.data()), 2u);
  auto other = seq({2, 1});
  EXPECT_EQ(in_lset(set, other.data()), kAbsent);
  EXPECT_EQ(stored(elt_lset(set, 1)), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(set->seqs[0], elt_lset(set, 0));

  dl_tab *scratch = init_dl_tab(1);
  int32_t *cells = elt_dl_lset(scratch, set, 1);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(stored(cells), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(cells[3], kEnd);
  EXPECT_EQ(elt_dl_lset(scratch, set, 3), nullptr);
  free_dl_tab(scratch);

  RecordingHooks hooks;
  EXPECT_EQ(elt_lset(set, 3), nullptr);
  EXPECT_TRUE(hooks.saw("Condition failed: id < set->nb_seqs"));
  free_lset(set);
}

TEST(SequenceSet, ZeroSizesAreRefused) {
  EXPECT_EQ(init_lset(0, 10), nullptr);
  EXPECT_EQ(init_lset(10, 0), nullptr);
}

TEST(SequenceSet, DoublesAtCapacityMinusOneAndKeepsIds) {
  lset *set = init_lset(100, 100);
  for (int32_t i = 0; i < 98; ++i) ASSERT_EQ(in_add_lset(set, seq({i, -i}).data()), uint32_t(i));
  EXPECT_EQ(set->capacity, 100u);
  EXPECT_EQ(in_add_lset(set, seq({98, -98}).data()), 98u);
  EXPECT_EQ(set->capacity, 200u);
  for (int32_t i = 0; i < 500; ++i) ASSERT_EQ(in_add_lset(set, seq({i, -i}).data()), uint32_t(i));
  for (int32_t i = 0; i < 500; ++i)
    ASSERT_EQ(stored(elt_lset(set, i)), (std::vector<int32_t>{i, -i}));
  free_lset(set);
}

TEST(SequenceSet, StorageGrowsOnlyWhenASequenceDoesNotFit) {
  struct Case {
    std::vector<int32_t> last;
    uint32_t cells;
  };
  for (const Case &c : {Case{{7, 8}, 20}, Case{{7}, 10}}) {
    lset *set = init_lset(100, 10);
    in_add_lset(set, seq({1, 2, 3}).data());
    in_add_lset(set, seq({4, 5, 6}).data());
    ASSERT_EQ(set->cells_used, 8u);
    std::vector<int32_t> last = c.last;
    last.push_back(kEnd);
    EXPECT_EQ(in_add_lset(set, last.data()), 2u);
    EXPECT_EQ(set->cell_capacity, c.cells);
    EXPECT_EQ(stored(elt_lset(set, 0)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(stored(elt_lset(set, 2)), c.last);
    free_lset(set);
  }
  lset *set = init_lset(10, 2);
  std::vector<int32_t> long_one(50, 3);
  long_one.push_back(kEnd);
  in_add_lset(set, long_one.data());
  EXPECT_EQ(set->cell_capacity, 51u);
  free_lset(set);
}

// A sequence that lies inside the set's own storage must survive the
// storage moving under it.
TEST(SequenceSet, ASuffixOfAStoredSequenceCanBeAdded) {
  lset *set = init_lset(10, 6);
  in_add_lset(set, seq({1, 2, 3, 4}).data());
  const int32_t *suffix = elt_lset(set, 0) + 1;
  EXPECT_EQ(in_add_lset(set, suffix), 1u);
  EXPECT_EQ(stored(elt_lset(set, 1)), (std::vector<int32_t>{2, 3, 4}));
  free_lset(set);
}

TEST(SequenceSet, TracesAndExplicitStorageSize) {
  lset *set = init_lset(10, 10);
  in_add_lset(set, seq({1, 2, 3}).data());
  set_trace_hash_lset(1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(adjust_hash_f_size(set, 64), 1);
  EXPECT_EQ(adjust_larger_size_lset(set, 40), 1);
  std::string trace = testing::internal::GetCapturedStderr();
  set_trace_hash_lset(0);
  EXPECT_EQ(trace,
            "Augments the size of f[0] from 10 to 64.\n"
            "Doubles the maximum number of elements in lset from 10 to 40\n");
  EXPECT_EQ(set->cell_capacity, 64u);
  EXPECT_EQ(set->capacity, 40u);
  EXPECT_EQ(in_lset(set, seq({1, 2, 3}).data()), 0u);
  EXPECT_EQ(adjust_hash_f_size(set, 1), 1);
  EXPECT_EQ(set->cell_capacity, 4u);
  free_lset(set);
}

TEST(SequenceSet, ClearStartsNumberingAgain) {
  lset *set = init_lset(50, 50);
  for (int32_t i = 0; i < 20; ++i) in_add_lset(set, seq({i}).data());
  clear_lset(set);
  EXPECT_EQ(set->nb_seqs, 0u);
  EXPECT_EQ(set->cells_used, 0u);
  for (uint32_t s = 0; s < set->probe->c; ++s) EXPECT_EQ(set->probe->slots[s], kAbsent);
  for (uint32_t w = 0; w <= set->probe->c / 8; ++w) EXPECT_EQ(set->probe->filter[w], 0u);
  EXPECT_EQ(in_lset(set, seq({3}).data()), kAbsent);
  EXPECT_EQ(in_add_lset(set, seq({3}).data()), 0u);
  free_lset(set);
}

void *no_alloc(size_t) { return nullptr; }

TEST(SequenceSet, AFailedGrowthRefusesNewSequencesUntilMemoryReturns) {
  lset *set = init_lset(4, 100);
  in_add_lset(set, seq({1}).data());
  in_add_lset(set, seq({2}).data());
  {
    RecordingHooks hooks;
    set_extern_malloc(no_alloc, realloc, free);
    EXPECT_EQ(in_add_lset(set, seq({3}).data()), 2u);
    EXPECT_EQ(set->capacity, 4u);
    EXPECT_EQ(in_add_lset(set, seq({4}).data()), kAbsent);
    EXPECT_EQ(in_add_lset(set, seq({1}).data()), 0u);
    reset_extern_malloc();
    EXPECT_FALSE(hooks.reports().empty());
  }
  EXPECT_EQ(in_add_lset(set, seq({4}).data()), 3u);
  EXPECT_EQ(set->capacity, 8u);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(in_lset(set, seq({i}).data()), uint32_t(i - 1));
  free_lset(set);
}

TEST(SequenceSet, AFailedStorageGrowthStoresNothing) {
  lset *set = init_lset(100, 10);
  in_add_lset(set, seq({1, 2, 3}).data());
  std::vector<int32_t> long_one(200, 9);
  long_one.push_back(kEnd);
  {
    RecordingHooks hooks;
    set_extern_malloc(no_alloc, realloc, free);
    EXPECT_EQ(in_add_lset(set, long_one.data()), kAbsent);
    reset_extern_malloc();
  }
  EXPECT_EQ(set->nb_seqs, 1u);
  EXPECT_EQ(set->cells_used, 4u);
  EXPECT_EQ(in_lset(set, long_one.data()), kAbsent);
  EXPECT_EQ(in_add_lset(set, long_one.data()), 1u);
  free_lset(set);
}

TEST(SequenceSet, ReleaseFreesAtTheLastReference) {
  lset *set = init_lset(5, 5);
  set->owner = 2;
  set->ref_count = 2;
  rm_lset(set, 1);
  EXPECT_EQ(set->ref_count, 2u);
  rm_lset(set, 2);
  EXPECT_EQ(set->ref_count, 1u);
  rm_lset(set, 1);  // freed whatever the tag
}

// ---------------------------------------------------------------------------
// Stream form

std::string written(const lset *set) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  EXPECT_EQ(write_hash_lset(f, set), 1);
  fclose(f);
  std::string out(buf, len);
  free(buf);
  return out;
}

lset *read_back(const std::string &bytes) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  lset *set = read_hash_lset(f);
  fclose(f);
  return set;
}

std::string int32s(std::initializer_list<uint32_t> values) {
  std::string out;
  for (uint32_t v : values)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
  return out;
}

class SequenceSetStream : public ::testing::Test {
 protected:
  void SetUp() override {
    set = init_lset(10, 10);
    in_add_lset(set, seq({5, 6}).data());
    in_add_lset(set, seq({}).data());
    in_add_lset(set, seq({-1, 100000000, 7}).data());
  }
  void TearDown() override { free_lset(set); }
  lset *set = nullptr;
};

TEST_F(SequenceSetStream, WriteThenReadKeepsEveryId) {
  std::string bytes = written(set);
  EXPECT_EQ(bytes, int32s({106, 9002, 10, 10, 3, 2, 5, 6, 0, 3, 0xffffffffu, 100000000, 7}));
  lset *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->capacity, 10u);
  EXPECT_EQ(back->cell_capacity, 10u);
  ASSERT_EQ(back->nb_seqs, 3u);
  for (uint32_t id = 0; id < 3; ++id) EXPECT_EQ(stored(elt_lset(back, id)), stored(elt_lset(set, id)));
  EXPECT_EQ(written(back), bytes);
  free_lset(back);
}

TEST_F(SequenceSetStream, TruncatedStreamsAreReported) {
  std::string bytes = written(set);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(bytes.substr(0, cut)), nullptr) << cut;
    ASSERT_EQ(hooks.count(), 1u) << cut;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
    EXPECT_EQ(hooks.reports()[0].text, cut < 8 ? KX_LSET_WRONG_TYPE : KX_BAD_LSET) << cut;
  }
}

TEST(SequenceSetStreamForm, WrongTypeAndDamagedBodies) {
  {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(int32s({106, 9003, 10, 10, 0})), nullptr);
    EXPECT_TRUE(hooks.saw(KX_LSET_WRONG_TYPE));
  }
  const std::vector<std::string> damaged = {
      int32s({106, 9002, 0, 10, 0}),                    // no capacity
      int32s({106, 9002, 10, 0, 0}),                    // no cells
      int32s({106, 9002, 10, 10, 2, 1, 5}),             // fewer sequences than counted
      int32s({106, 9002, 10, 10, 0x7fffffff, 1, 5}),    // count beyond the bytes
      int32s({106, 9002, 10, 10, 1, 0x7fffffff, 5}),    // length beyond the bytes
      int32s({106, 9002, 10, 10, 1, 2, 5, 100000001}),  // a terminator inside
      int32s({106, 9002, 10, 10, 2, 1, 5, 1, 5}),       // a repeated sequence
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    RecordingHooks hooks;
    EXPECT_EQ(read_back(damaged[i]), nullptr) << i;
    EXPECT_TRUE(hooks.saw(KX_BAD_LSET)) << i;
  }
}

TEST(SequenceSetStreamForm, HugeCapacitiesAreReducedToWhatTheSequencesNeed) {
  lset *set = read_back(int32s({106, 9002, 0xfffffff0u, 0xfffffff0u, 1, 1, 5}));
  ASSERT_NE(set, nullptr);
  EXPECT_LE(set->capacity, 1u << 16);
  EXPECT_EQ(in_lset(set, seq({5}).data()), 0u);
  free_lset(set);
}

// ---------------------------------------------------------------------------
// Memory image

class SequenceSetImage : public ::testing::Test {
 protected:
  void SetUp() override {
    set = init_lset(8, 8);
    for (int32_t i = 0; i < 30; ++i) in_add_lset(set, seq({i, i * i, -i}).data());
    in_add_lset(set, seq({}).data());
  }
  void TearDown() override { free_lset(set); }
  void expect_same_answers(const lset *copy) {
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner, -1);
    ASSERT_EQ(copy->nb_seqs, 31u);
    for (int32_t i = 0; i < 30; ++i) {
      EXPECT_EQ(in_lset(copy, seq({i, i * i, -i}).data()), uint32_t(i));
      EXPECT_EQ(stored(elt_lset(copy, i)), (std::vector<int32_t>{i, i * i, -i}));
    }
    EXPECT_EQ(in_lset(copy, seq({}).data()), 30u);
    EXPECT_EQ(in_lset(copy, seq({1}).data()), kAbsent);
  }
  lset *set = nullptr;
};

TEST_F(SequenceSetImage, MemoryImageRelocates) {
  uint64_t size = mem_hash_lset(set);
  std::vector<uint64_t> a(size / 8 + 1), b(size / 8 + 1);
  EXPECT_EQ(serialize_hash_lset(a.data(), set), size);
  memcpy(b.data(), a.data(), size);
  uint64_t delta;
  int sign;
  am_delta_sign(b.data(), reinterpret_cast<uintptr_t>(a.data()), &delta, &sign);
  plmr *region = init_plmr(1000);
  {
    am_relocation_window window(b.data(), size);
    expect_same_answers(offset_pointers_hash_lset_with_plmr(
        reinterpret_cast<const lset *>(b.data()), delta, sign, region));
  }
  lset *heap = offset_pointers_hash_lset(reinterpret_cast<const lset *>(b.data()), delta, sign);
  expect_same_answers(heap);
  free_lset(heap);  // left alone: the caller frees the block
  kx_free(heap);
  free_plmr(region);
}

TEST_F(SequenceSetImage, FileImageRelocatesFromPositionZero) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  uint64_t written = serialize_to_file_hash_lset(f, set);
  fclose(f);
  ASSERT_EQ(written, mem_hash_lset(set));
  ASSERT_EQ(len, written);
  std::vector<uint64_t> file(written / 8 + 1);
  memcpy(file.data(), buf, len);
  free(buf);
  EXPECT_EQ(file[3], 72u);  // the sequence pointers follow the record
  am_relocation_window window(file.data(), written);
  lset *copy = offset_pointers_hash_lset(reinterpret_cast<const lset *>(file.data()),
                                         reinterpret_cast<uintptr_t>(file.data()), 1);
  expect_same_answers(copy);
  kx_free(copy);
}

TEST_F(SequenceSetImage, DamagedImagesAreRefused) {
  uint64_t size = mem_hash_lset(set);
  std::vector<uint64_t> image(size / 8 + 1);
  serialize_hash_lset(image.data(), set);
  am_relocation_window window(image.data(), size);
  // Each damage is made in place, so that the record lies in the window.
  auto with = [&](size_t at, uint32_t value) {
    char *field = reinterpret_cast<char *>(image.data()) + at;
    uint32_t kept;
    memcpy(&kept, field, 4);
    memcpy(field, &value, 4);
    lset *copy = offset_pointers_hash_lset(reinterpret_cast<const lset *>(image.data()), 0, 1);
    memcpy(field, &kept, 4);
    return copy;
  };
  EXPECT_EQ(with(12, set->capacity + 1), nullptr);       // more sequences than room
  EXPECT_EQ(with(20, set->cell_capacity + 1), nullptr);  // more cells than the storage
  EXPECT_EQ(with(8, 0), nullptr);                        // no capacity
  EXPECT_EQ(with(28, 1), nullptr);                       // sequence pointers far outside
  lset *intact = offset_pointers_hash_lset(reinterpret_cast<const lset *>(image.data()), 0, 1);
  expect_same_answers(intact);
  kx_free(intact);
}

TEST_F(SequenceSetImage, HelperAndProbeParts) {
  EXPECT_EQ(mem_f_helper_hash_lset(set),
            ((8ull * set->capacity + 7) / 8) * 8 + ((4ull * set->cell_capacity + 7) / 8) * 8);
  std::vector<uint64_t> helper(mem_f_helper_hash_lset(set) / 8 + 1);
  EXPECT_EQ(serialize_f_helper_hash_lset(helper.data(), set), mem_f_helper_hash_lset(set));
  int32_t **pointers = offset_pointers_f_helper_hash_lset(
      reinterpret_cast<int32_t *const *>(helper.data()), set->capacity, set->nb_seqs, 0, 1, nullptr);
  ASSERT_NE(pointers, nullptr);
  EXPECT_EQ(stored(pointers[5]), (std::vector<int32_t>{5, 25, -5}));
  EXPECT_EQ(pointers[set->nb_seqs], nullptr);
  kx_free(pointers);

  std::vector<uint64_t> probe(mem_hash2(set->probe) / 8 + 1);
  EXPECT_EQ(serialize_hash2(probe.data(), set->probe), mem_hash2(set->probe));
  hash2 *copy = offset_pointers_hash2(reinterpret_cast<const hash2 *>(probe.data()), 0, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(memcmp(copy->slots, set->probe->slots, 4ull * copy->c), 0);
  kx_free(copy);
}

}  // namespace
