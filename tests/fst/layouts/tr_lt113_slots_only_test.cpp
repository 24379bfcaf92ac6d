// A TR_LT113 image relocated for a reader that goes only through the
// FSOBJECT's slots: its array is not walked, so destinations that start no
// state are let through, yet every read the slots make stays inside the
// array; stored counts that no array of its length could have are still
// refused, and a sound image reads as it does when walked.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/images.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/lt_checked.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/support/tr_samples.h"

namespace {

// The FSOBJECT record image, then the layout's 40-byte head: states at 16,
// transitions at 20, size at 32.
constexpr size_t kHead = FSO_IMAGE_RECORD_SIZE;

// A 9-state transducer, written as an image into 8-aligned words.
struct Image {
  std::vector<uint64_t> words;
  uint64_t written_at = 0;
  uint32_t size = 0;      // of the array
  size_t array_at = 0;    // byte position of the array in the image
  Image() {
    TR_L143 *src = fst_test::tr_l143_of("0a:x1 0b:y2 1c:z3 2c:z3 3d:w4 4e:v5 5f:u6 6g:t7 7h:s8 8a:r0",
                                        {3, 8});
    TR_LT113 *tr = tr_l143_2_tr_lt113(src);
    free_tr_l143(src);
    FSOBJECT *fso = tr_lt113_to_fsobject(tr);
    const uint64_t n = fso->memFSO(fso);
    words.assign(n / 8 + 1, 0);
    written_at = am_bits(words.data());
    EXPECT_EQ(fso->serializeFSO(fso, words.data()), n);
    size = tr->size;
    array_at = static_cast<size_t>(kx_get_le64(bytes() + kHead + 24) - written_at);
    rm_fsobject(fso);
  }
  unsigned char *bytes() { return reinterpret_cast<unsigned char *>(words.data()); }
  uint8_t *array() { return bytes() + array_at; }
  void put32(size_t at, uint32_t v) { kx_put_le32(bytes() + kHead + at, v); }
  uint32_t get32(size_t at) { return kx_get_le32(bytes() + kHead + at); }
  // The offsets of the transitions' destinations, in array order.
  std::vector<uint32_t> destination_bytes() {
    std::vector<uint32_t> at;
    for (uint32_t s = 0; s < size;) {
      if (array()[s] == IS_TERMINAL_TR_LT113) ++s;
      for (; array()[s] != END_TRANSI_TR_LT113; s += 5) at.push_back(s + 2);
      ++s;
    }
    return at;
  }
  void set_destination(uint32_t at, uint32_t to) {
    array()[at] = static_cast<uint8_t>(to);
    array()[at + 1] = static_cast<uint8_t>(to >> 8);
    array()[at + 2] = static_cast<uint8_t>(to >> 16);
  }
  // Relocated in place inside a window over the image, with or without the
  // slots-only scope.
  FSOBJECT *relocate(bool slots_only) {
    am_relocation_window window(bytes(), words.size() * 8);
    if (!slots_only) return offset_pointers_fsobject(bytes(), 0, 1);
    lt_slots_only_scope scope;
    return offset_pointers_fsobject(bytes(), 0, 1);
  }
};

// Every transition the slots hand out from state s, as (input, output,
// destination); each must have its 5 bytes and the byte after them inside
// the array, which is what the next step reads.
std::vector<std::vector<uint32_t>> read_through_slots(FSOBJECT *fso, uint32_t s, uint32_t size) {
  std::vector<std::vector<uint32_t>> got;
  for (uint32_t h = fso->firstTrans(fso, s); h != 0; h = fso->nextTrans(fso, h)) {
    EXPECT_LT(uint64_t{h} - 1 + 5, size) << "state " << s << ", handle " << h;
    if (uint64_t{h} - 1 + 5 >= size) break;
    got.push_back({fso->label(fso, h, 0), fso->label(fso, h, 1), fso->arrState(fso, h)});
  }
  return got;
}

struct destination_case {
  const char *name;
  // Where every destination is sent, given the array's size.
  uint32_t (*to)(uint32_t size);
  friend std::ostream &operator<<(std::ostream &out, const destination_case &c) { return out << c.name; }
};

class TrLt113SlotsOnlyDestinations : public ::testing::TestWithParam<destination_case> {};

TEST_P(TrLt113SlotsOnlyDestinations, AreLetThroughAndReadNothingPastTheArray) {
  Image image;
  const uint32_t to = GetParam().to(image.size);
  for (uint32_t at : image.destination_bytes()) image.set_destination(at, to);
  EXPECT_EQ(image.relocate(false), nullptr) << "the walk refuses what starts no state";
  FSOBJECT *fso = image.relocate(true);
  ASSERT_NE(fso, nullptr);
  for (const auto &t : read_through_slots(fso, 0, image.size)) EXPECT_EQ(t[2], to);
  // From every offset a damaged destination can name, and past them.
  for (uint32_t s = 0; s < image.size + 8; ++s) read_through_slots(fso, s, image.size);
  rm_fsobject(fso);
}

INSTANTIATE_TEST_SUITE_P(
    Images, TrLt113SlotsOnlyDestinations,
    ::testing::Values(destination_case{"InsideATransition", [](uint32_t) { return 3u; }},
                      destination_case{"FiveBytesBeforeTheEnd", [](uint32_t n) { return n - 5; }},
                      destination_case{"SixBytesBeforeTheEnd", [](uint32_t n) { return n - 6; }},
                      destination_case{"TheLastByte", [](uint32_t n) { return n - 1; }},
                      destination_case{"TheArraysLength", [](uint32_t n) { return n; }},
                      destination_case{"TheLargest", [](uint32_t) { return TR_LT113_MAX_OFFSET; }}),
    [](const auto &info) { return std::string(info.param.name); });

struct count_case {
  const char *name;
  void (*change)(Image &image);
  bool relocates;
  friend std::ostream &operator<<(std::ostream &out, const count_case &c) { return out << c.name; }
};

class TrLt113SlotsOnlyCounts : public ::testing::TestWithParam<count_case> {};

TEST_P(TrLt113SlotsOnlyCounts, ThatNoArrayOfItsLengthHasAreRefused) {
  Image image;
  GetParam().change(image);
  const uint32_t states = image.get32(16), transitions = image.get32(20);
  FSOBJECT *fso = image.relocate(true);
  EXPECT_EQ(fso != nullptr, GetParam().relocates);
  if (fso == nullptr) return;
  EXPECT_EQ(fso->nb_states, states);
  EXPECT_EQ(fso->nb_transitions, transitions);
  rm_fsobject(fso);
}

// The sample has 9 states (2 of them terminal) and 10 transitions in 61
// bytes: 9 end bytes, 2 marks, 50 bytes of transitions.
INSTANTIATE_TEST_SUITE_P(
    Images, TrLt113SlotsOnlyCounts,
    ::testing::Values(
        count_case{"AsWritten", [](Image &) {}, true},
        // Counts the bytes allow, though not this array's: taken as stored.
        count_case{"OtherCountsThatFit", [](Image &im) { im.put32(16, 8); }, true},
        count_case{"NoState", [](Image &im) { im.put32(16, 0); }, false},
        count_case{"MoreStatesThanBytes", [](Image &im) { im.put32(16, 62); }, false},
        count_case{"OneTransitionTooMany", [](Image &im) { im.put32(20, 11); }, false},
        count_case{"TwoTransitionsTooFew", [](Image &im) { im.put32(20, 8); }, false},
        count_case{"LastListNotEnded", [](Image &im) { im.array()[im.size - 1] = 'q'; }, false},
        count_case{"EmptyArrayWithStates", [](Image &im) { im.put32(32, 0); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrLt113SlotsOnly, SoundImageReadsAsWhenWalked) {
  Image walked_image, image;
  FSOBJECT *walked = walked_image.relocate(false);
  FSOBJECT *fso = image.relocate(true);
  ASSERT_NE(walked, nullptr);
  ASSERT_NE(fso, nullptr);
  EXPECT_EQ(fso->nb_states, walked->nb_states);
  EXPECT_EQ(fso->nb_transitions, walked->nb_transitions);
  for (uint32_t s = 0; s < image.size + 2; ++s) {
    EXPECT_EQ(read_through_slots(fso, s, image.size), read_through_slots(walked, s, image.size)) << s;
    EXPECT_EQ(fso->stateType(fso, s), walked->stateType(walked, s)) << s;
  }
  rm_fsobject(fso);
  rm_fsobject(walked);
}

TEST(TrLt113SlotsOnly, ScopeCoversOnlyWhatItsLifetimeDoes) {
  EXPECT_FALSE(lt_slots_only());
  {
    lt_slots_only_scope outer;
    {
      lt_slots_only_scope inner;
      EXPECT_TRUE(lt_slots_only());
    }
    EXPECT_TRUE(lt_slots_only()) << "the outer scope is still open";
  }
  EXPECT_FALSE(lt_slots_only());
  Image image;
  image.set_destination(image.destination_bytes()[0], 3);
  EXPECT_EQ(image.relocate(false), nullptr) << "walked again once the scope closed";
}

}  // namespace
