// TR_LT113: the packed array made from a TR_L143 and the sources it
// refuses, breadth-first application in both modes with its bounds, the
// file form and the damaged files it refuses, the image, and the
// intersection with an acceptor.
#include "fst/layouts/tr_lt113.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/images.h"
#include "foundation/slp.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/tr_l143.h"
#include "fst/props.h"
#include "fst/support/dir_samples.h"
#include "fst/support/layout_files.h"
#include "fst/support/tr_samples.h"
#include "support/recording_hook.h"

using fst_test::tr_l143_of;

namespace {

TR_LT113 *packed(const std::string &spec, std::initializer_list<uint32_t> finals = {}) {
  TR_L143 *src = tr_l143_of(spec, finals);
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  return tr;
}

std::vector<int> bytes_of(const TR_LT113 *tr) { return {tr->array, tr->array + tr->size}; }

// Every output of the text, in slot order.
std::vector<std::string> apply(const TR_LT113 *tr, const char *text, int32_t mode,
                               uint32_t paths = 100, uint32_t length = 100) {
  apply_tr_lt113_work *work = alloc_apply_tr_lt113(paths, length);
  std::vector<char *> out(paths);
  uint32_t n = apply_tr_lt113_buff(out.data(), text, tr, work, mode);
  std::vector<std::string> got(out.begin(), out.begin() + n);
  free_apply_tr_lt113(work);
  return got;
}

std::vector<unsigned char> file_bytes(const TR_LT113 *x) { return fst_test::written_bytes(x, write_tr_lt113); }
TR_LT113 *read_bytes(const std::vector<unsigned char> &b) { return fst_test::read_from_bytes(b, read_tr_lt113); }

}  // namespace

TEST(TrLt113Pack, LoneTerminalStateIsTheTwoMarks) {
  TR_LT113 *tr = packed("", {0});
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(bytes_of(tr), (std::vector<int>{255, 254}));
  EXPECT_EQ(tr->nb_states, 1u);
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Pack, StatesAreOffsetsAndTransitionsKeepTheirOrder) {
  TR_LT113 *tr = packed("0a:x1 0b:y1", {1});
  ASSERT_NE(tr, nullptr);
  // State 1 starts after state 0's two transitions and end byte: offset 11.
  EXPECT_EQ(bytes_of(tr), (std::vector<int>{'a', 'x', 11, 0, 0, 'b', 'y', 11, 0, 0, 254, 255, 254}));
  EXPECT_EQ(tr->nb_trans, 2u);
  FSOBJECT *fso = tr_lt113_to_fsobject(tr);
  EXPECT_EQ(fso->stateType(fso, 11), 1);  // 1, not the source's 5
  EXPECT_EQ(fso->stateType(fso, 0), 0);
  rm_fsobject(fso);
}

TEST(TrLt113Pack, UnreachableStatesArePrunedFirst) {
  TR_LT113 *tr = packed("0a:x1 2b:y1", {1});
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->nb_states, 2u);
  EXPECT_EQ(bytes_of(tr), (std::vector<int>{'a', 'x', 6, 0, 0, 254, 255, 254}));
  rm_tr_lt113(tr, 0);
}

struct refused_case {
  const char *name, *spec;
  std::vector<uint32_t> finals;
  const char *line;  // on the error stream
};

class TrLt113Refused : public ::testing::TestWithParam<refused_case> {};

TEST_P(TrLt113Refused, NoObjectAndTheConflictNamed) {
  const refused_case &c = GetParam();
  TR_L143 *src = tr_l143_of(c.spec);
  for (uint32_t s : c.finals) src->state[s].type = 5;
  RecordingHooks hooks;
  testing::internal::CaptureStderr();
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(tr, nullptr);
  EXPECT_NE(err.find(c.line), std::string::npos) << err;
  EXPECT_TRUE(hooks.saw("Unable to do tr_lt113 conversion: reserved input bytes\n"));
  free_tr_l143(src);
}

INSTANTIATE_TEST_SUITE_P(
    ReservedBytes, TrLt113Refused,
    ::testing::Values(refused_case{"EndByte", "0a:x1 1~:y2", {2}, "Conflict at state 1 with END_TRANSI_TR_LT113.\n"},
                      refused_case{"MarkFirstOfNonTerminal", "0^:x1", {1}, "Conflict at state 0 with IS_TERMINAL_TR_LT113.\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrLt113Pack, MarkByteAfterTheMarkOfATerminalStateIsKept) {
  TR_LT113 *tr = packed("0^:x0", {0});
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(apply(tr, "\xff\xff", 1), (std::vector<std::string>{"xx"}));
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Pack, StateStartBeyondThreeBytesIsRefused) {
  // State 0 holds 3,355,444 transitions (16,777,220 bytes), so state 1
  // would start beyond 16,777,215. Cells are pushed directly: the ordered
  // insertion would take quadratic time.
  TR_L143 *src = init_tr_l143(2);
  add_state_tr_l143(src);
  add_state_tr_l143(src);
  src->state[1].type = 5;
  const uint32_t count = 3355444;
  for (uint32_t k = 0; k < count; ++k)
    add_elt_cell_tr_l143(&src->state[0].first, 'a', 'x', 1, src->pool);
  src->nb_trans = count;
  src->prop->accessible = src->prop->pruned = PROP_TRUE;
  RecordingHooks hooks;
  EXPECT_EQ(tr_l143_2_tr_lt113(src), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to do 3-byte tr_lt113 conversion\n"));
  free_tr_l143(src);
}

TEST(TrLt113Apply, ModeOneReadsInputsModeTwoOutputs) {
  TR_LT113 *tr = packed("0a:x1 0b:y1", {1});
  EXPECT_EQ(apply(tr, "a", 1), (std::vector<std::string>{"x"}));
  EXPECT_EQ(apply(tr, "x", 2), (std::vector<std::string>{"a"}));
  EXPECT_EQ(apply(tr, "x", 1), (std::vector<std::string>{}));
  EXPECT_EQ(apply(tr, "ab", 1), (std::vector<std::string>{}));
  EXPECT_EQ(apply(tr, "b\n", 1), (std::vector<std::string>{"y"}));
  EXPECT_EQ(apply(tr, "a", 3), (std::vector<std::string>{}));  // no other mode
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Apply, BranchesFollowSlotOrderAndDropWhatFindsNoSlot) {
  // Five ways to read "a"; with three slots the first three are kept.
  TR_LT113 *tr = packed("0a:11 0a:21 0a:31 0a:41 0a:51", {1});
  EXPECT_EQ(apply(tr, "a", 1).size(), 5u);
  EXPECT_EQ(apply(tr, "a", 1, 3), (std::vector<std::string>{"1", "2", "3"}));
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Apply, OutputsStopAtTheBufferEnd) {
  // Each input byte writes one byte and an epsilon step a second: "aaaa"
  // needs 8 bytes and the NUL.
  TR_L143 *src = tr_l143_of("0a:x1 1#:y0", {0});
  src->prop->epsilon[0] = '#';
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  EXPECT_EQ(apply(tr, "aaaa", 1, 4, 9), (std::vector<std::string>{"xyxyxyxy"}));
  EXPECT_EQ(apply(tr, "aaaa", 1, 4, 8), (std::vector<std::string>{}));
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Apply, EpsilonCycleEndsAfterABoundedRun) {
  // A terminal state that writes z on an epsilon loop: without a bound the
  // walk would never end. One state: at most one epsilon step in a row.
  TR_L143 *src = tr_l143_of("0#:z0", {0});
  src->prop->epsilon[0] = '#';
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  EXPECT_EQ(apply(tr, "", 1), (std::vector<std::string>{"", "z"}));
  EXPECT_EQ(apply(tr, "##", 1), (std::vector<std::string>{"", "z"}));  // input epsilons are skipped
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Apply, ScanStoppedPastTheByteAnswersAsTheWholeScan) {
  // Sorted inputs let mode 1 stop a state's scan past the byte it reads
  // (and past the epsilon byte); the answers are those of the whole scan.
  TR_L143 *src = tr_l143_of("0#:z1 0a:x1 0a:y1 0c:q0 1b:w0 1#:v0", {0, 1});
  src->prop->epsilon[0] = '#';
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  ASSERT_EQ(tr->inputs_sorted, 1);
  for (const char *text : {"", "a", "ab", "abc", "cab", "b", "ca#b"}) {
    tr->inputs_sorted = 1;
    std::vector<std::string> sorted = apply(tr, text, 1);
    tr->inputs_sorted = 0;
    EXPECT_EQ(sorted, apply(tr, text, 1)) << text;
  }
  // An array read from a file is checked for its order.
  std::vector<unsigned char> b = file_bytes(tr);
  rm_tr_lt113(tr, 0);
  TR_LT113 *back = read_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->inputs_sorted, 1);
  rm_tr_lt113(back, 0);
  // The array's last 34 bytes: state 0 (the mark, #z ax ay cq, the end),
  // then state 1 (12 bytes). Its first two transitions swapped: a before #.
  std::swap_ranges(b.end() - 33, b.end() - 28, b.end() - 28);
  back = read_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->inputs_sorted, 0);
  rm_tr_lt113(back, 0);
}

TEST(TrLt113Apply, UpcasingWamericanGivesTrOfEveryLine) {
  if (fst_test::wamerican_words().empty()) GTEST_SKIP() << "Debian's wamerican list is not installed";
  TR_L143 *src = fst_test::upcase_tr_l143();
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  ASSERT_NE(tr, nullptr);
  FILE *in = fopen(fst_test::kWamerican, "rb");
  FILE *out = tmpfile();
  ASSERT_EQ(apply_tr_lt113_to_file(out, in, tr, 1, 0), 1);
  fclose(in);
  std::string got(static_cast<size_t>(ftell(out)), 0);
  rewind(out);
  ASSERT_EQ(fread(got.data(), 1, got.size(), out), got.size());
  fclose(out);
  std::string want;
  std::string command = std::string("LC_ALL=C tr a-z A-Z < ") + fst_test::kWamerican;
  FILE *tr_out = popen(command.c_str(), "r");
  ASSERT_NE(tr_out, nullptr);
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, tr_out)) > 0;) want.append(buf, n);
  pclose(tr_out);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Files, RoundTripKeepsTheArray) {
  TR_LT113 *tr = packed("0a:x1 0b:y1 1c:z0", {1});
  std::vector<unsigned char> b = file_bytes(tr);
  EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 8),
            (std::vector<unsigned char>{106, 0, 0, 0, 29, 0, 0, 0}));
  TR_LT113 *back = read_bytes(b);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(bytes_of(back), bytes_of(tr));
  EXPECT_EQ(back->nb_trans, 3u);  // counted again
  EXPECT_EQ(file_bytes(back), b);
  rm_tr_lt113(back, 0);
  rm_tr_lt113(tr, 0);
}

struct damage_case {
  const char *name;
  int from_end;  // byte counted from the end of the file (1: the last)
  int value;     // -1: the file is cut there
  const char *message;
};

class TrLt113Damaged : public ::testing::TestWithParam<damage_case> {};

TEST_P(TrLt113Damaged, ReadAnswersNone) {
  // Array (13 bytes): a x 11 0 0 b y 11 0 0 254 255 254.
  TR_LT113 *tr = packed("0a:x1 0b:y1", {1});
  std::vector<unsigned char> b = file_bytes(tr);
  rm_tr_lt113(tr, 0);
  const damage_case &c = GetParam();
  size_t at = b.size() - c.from_end;
  if (c.value < 0)
    b.resize(at);
  else
    b[at] = static_cast<unsigned char>(c.value);
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(b), nullptr);
  EXPECT_TRUE(hooks.saw(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TrLt113Damaged,
    ::testing::Values(damage_case{"Cut", 3, -1, "Bad TR_LT113 in file."},
                      damage_case{"LastListNotEnded", 1, 'q', "Bad TR_LT113 in file."},
                      damage_case{"DestinationInsideAList", 11, 12, "Bad TR_LT113 in file."},
                      damage_case{"DestinationPastTheArray", 9, 7, "Bad TR_LT113 in file."},
                      damage_case{"StateCountDiffers", 21, 3, "Bad TR_LT113 in file."},
                      damage_case{"SizePastTheFile", 17, 200, "Bad TR_LT113 in file."}),
    [](const auto &info) { return std::string(info.param.name); });

// The array check walks once and finds list ends and destinations its own
// way; a plain byte-by-byte walk of the layout must agree with it on every
// array, sound or not: whether it is sound, the transitions and the order.
struct plain_walk {
  bool sound = false;
  uint32_t trans = 0;
  uint8_t sorted = 1;
};

plain_walk walk_plainly(const std::vector<uint8_t> &a, uint32_t nb_states) {
  plain_walk w;
  const uint32_t size = static_cast<uint32_t>(a.size());
  std::vector<bool> start(size, false);
  std::vector<uint32_t> destinations;
  uint32_t states = 0;
  for (uint32_t at = 0; at < size;) {
    if (states == nb_states || at > TR_LT113_MAX_OFFSET) return w;
    start[at] = true;
    ++states;
    if (a[at] == IS_TERMINAL_TR_LT113) ++at;
    for (uint32_t previous = 0;; at += 5) {
      if (at >= size) return w;
      if (a[at] == END_TRANSI_TR_LT113) break;
      if (at + 5 >= size) return w;  // the transition or its list's end is cut
      if (a[at] < previous) w.sorted = 0;
      previous = a[at];
      destinations.push_back(a[at + 2] | a[at + 3] << 8 | a[at + 4] << 16);
    }
    ++at;
  }
  if (states != nb_states) return w;
  for (uint32_t d : destinations)
    if (d >= size || !start[d]) return w;
  w.sound = true;
  w.trans = static_cast<uint32_t>(destinations.size());
  return w;
}

// A transducer of a few hundred states with several transitions each, in
// an order of inputs that is not always sorted when `shuffled`.
std::vector<uint8_t> sample_array(uint32_t *nb_states, bool shuffled) {
  std::string spec;
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  const uint32_t states = 300;
  for (uint32_t s = 0; s + 1 < states; ++s) {
    const uint32_t n = 1 + next() % 6;
    std::string letters = "abcdefghij";
    if (!shuffled) letters = letters.substr(0, n);
    for (uint32_t k = 0; k < n; ++k) {
      const char c = shuffled ? letters[next() % letters.size()] : letters[k];
      const uint32_t to = k == 0 ? s + 1 : s + 1 + next() % (states - s - 1);
      spec += std::to_string(s) + c + ":x" + std::to_string(to) + " ";
    }
  }
  TR_L143 *src = tr_l143_of(spec, {states - 1, 5, 17});
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  std::vector<uint8_t> a(tr->array, tr->array + tr->size);
  *nb_states = tr->nb_states;
  rm_tr_lt113(tr, 0);
  return a;
}

void expect_agreement(const std::vector<uint8_t> &a, uint32_t nb_states, const std::string &what) {
  const plain_walk want = walk_plainly(a, nb_states);
  uint32_t trans = 0;
  uint8_t sorted = 2;
  const bool sound = tr_lt113_array_check(a.data(), static_cast<uint32_t>(a.size()), nb_states,
                                          &trans, &sorted);
  ASSERT_EQ(sound, want.sound) << what;
  if (!sound) return;
  EXPECT_EQ(trans, want.trans) << what;
  EXPECT_EQ(sorted, want.sorted) << what;
  uint32_t alone = 0;
  EXPECT_TRUE(tr_lt113_array_sound(a.data(), static_cast<uint32_t>(a.size()), nb_states, &alone));
  EXPECT_EQ(alone, trans);
  EXPECT_EQ(tr_lt113_inputs_sorted(a.data(), static_cast<uint32_t>(a.size())), sorted) << what;
}

class TrLt113Check : public ::testing::TestWithParam<bool> {};

TEST_P(TrLt113Check, AgreesWithAPlainWalkOnEveryOneByteChange) {
  uint32_t nb_states = 0;
  const std::vector<uint8_t> good = sample_array(&nb_states, GetParam());
  ASSERT_GT(good.size(), 1000u);
  expect_agreement(good, nb_states, "unchanged");
  for (uint32_t n : {nb_states - 1, nb_states + 1}) expect_agreement(good, n, "another state count");
  // Every byte set to the two marks, to a small destination byte and to
  // its neighbour's value; then cut at every length.
  for (size_t at = 0; at < good.size(); ++at)
    for (int value : {254, 255, 1, good[at] + 1}) {
      std::vector<uint8_t> bad = good;
      bad[at] = static_cast<uint8_t>(value);
      expect_agreement(bad, nb_states, "byte " + std::to_string(at) + " = " + std::to_string(value));
    }
  for (size_t length = 0; length < good.size(); length += 7) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + length);
    expect_agreement(cut, nb_states, "cut at " + std::to_string(length));
  }
}

INSTANTIATE_TEST_SUITE_P(Arrays, TrLt113Check, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "InputsShuffled" : "InputsSorted"; });

TEST(TrLt113Files, AnotherHeaderIsRefused) {
  TR_LT113 *tr = packed("0a:x1", {1});
  std::vector<unsigned char> b = file_bytes(tr);
  rm_tr_lt113(tr, 0);
  b[4] = 24;
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(b), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect object type\n"));
}

TEST(TrLt113Image, MappedImageAnswersAndRefusesChanges) {
  TR_LT113 *tr = packed("0a:x1 0b:y1", {1});
  FSOBJECT *fso = tr_lt113_to_fsobject(tr);
  std::vector<uint64_t> buffer(fso->memFSO(fso) / 8 + 1);
  ASSERT_EQ(fso->serializeFSO(fso, buffer.data()), fso->memFSO(fso));
  char path[] = "/tmp/tr_lt113_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_EQ(write(fd, buffer.data(), fso->memFSO(fso)), static_cast<ssize_t>(fso->memFSO(fso)));
  close(fd);
  FSOBJECT *mapped = get_mmap_fsobject(path);
  unlink(path);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->type, FSO_TYPE_TR_LT113);
  EXPECT_EQ(mapped->nb_transitions, 2u);
  const TR_LT113 *m = static_cast<const TR_LT113 *>(mapped->fso_object);
  EXPECT_EQ(apply(m, "b", 1), (std::vector<std::string>{"y"}));
  void *c = mapped->getTransX(mapped);
  ASSERT_NE(mapped->firstTransX(mapped, c, 0), nullptr);
  RecordingHooks hooks;
  EXPECT_EQ(mapped->chgArrStateX(mapped, c, 0), FSO_ABSENT);  // read-only pages
  EXPECT_TRUE(hooks.saw("A mapped transducer cannot be changed\n"));
  EXPECT_EQ(mapped->arrStateX(mapped, c), 11u);
  mapped->freeTransX(mapped, c);
  // An object of this process may have its destinations changed.
  c = fso->getTransX(fso);
  fso->firstTransX(fso, c, 0);
  EXPECT_EQ(fso->chgArrStateX(fso, c, 0), 0u);
  EXPECT_EQ(fso->arrStateX(fso, c), 0u);
  fso->freeTransX(fso, c);
  rm_fsobject(mapped);
  rm_fsobject(fso);
}

struct image_damage {
  const char *name;
  // Byte position in the image (negative: from its end) and what is done
  // there: -1 zeroes the 8-byte word, -2 adds 2 to it, else the byte is set.
  int64_t at;
  int value;
  friend std::ostream &operator<<(std::ostream &out, const image_damage &d) { return out << d.name; }
};

class TrLt113ImageDamage : public ::testing::TestWithParam<image_damage> {};

TEST_P(TrLt113ImageDamage, MappingIsRefused) {
  TR_LT113 *tr = packed("0a:x1 0b:y1", {1});
  FSOBJECT *fso = tr_lt113_to_fsobject(tr);
  uint64_t n = fso->memFSO(fso);
  std::vector<uint64_t> buffer(n / 8 + 1);
  fso->serializeFSO(fso, buffer.data());
  rm_fsobject(fso);
  auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
  const image_damage &d = GetParam();
  uint64_t at = d.at < 0 ? n + d.at : static_cast<uint64_t>(d.at);
  uint64_t word;
  memcpy(&word, bytes + at, 8);
  if (d.value == -1) word = 0;
  if (d.value == -2) word += 2;
  if (d.value < 0)
    memcpy(bytes + at, &word, 8);
  else
    bytes[at] = static_cast<unsigned char>(d.value);
  char path[] = "/tmp/tr_lt113_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_EQ(write(fd, buffer.data(), n), static_cast<ssize_t>(n));
  close(fd);
  RecordingHooks hooks;
  EXPECT_EQ(get_mmap_fsobject(path), nullptr);
  unlink(path);
}

// The record image (544 bytes), the layout's 40, then the props image,
// whose per-band arrays are named at its bytes 32 to 63; the array is the
// image's last piece (13 bytes padded to 16).
INSTANTIATE_TEST_SUITE_P(
    Images, TrLt113ImageDamage,
    ::testing::Values(image_damage{"ArrayListNotEnded", -4, 'q'},
                      image_damage{"PropsEpsilonArrayMissing", 544 + 40 + 48, -1},
                      image_damage{"PropsEpsilonArrayOffAWord", 544 + 40 + 48, -2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrLt113Fso, OffsetsThatStartNoStateReadNothingPastTheArray) {
  FSOBJECT *fso = tr_lt113_to_fsobject(packed("0a:x1 0b:y1", {1}));  // 13 bytes
  void *c = fso->getTransX(fso);
  // Offset 9 lies inside the second transition: no 5 bytes and an end
  // byte follow it inside the array.
  EXPECT_EQ(fso->firstTransX(fso, c, 9), nullptr);
  EXPECT_EQ(fso->firstTransX(fso, c, 13), nullptr);
  EXPECT_EQ(fso->stateType(fso, 13), 0);
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST(TrLt113Inter, InputBandMeetsTheAcceptor) {
  TR_LT113 *tr = packed("0a:x0 0b:y0", {0});
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "ab", 5);
  add_path_tree_atl13(aut, 0, "c", 5);
  TR_L143 *r = init_tr_l143(10);
  EXPECT_EQ(inter_apply_tr_lt113_at_l13_tr_l143(r, tr, aut), 1);
  EXPECT_EQ(r->nb_states, 3u);  // (0,0), (1,0), (2,0)
  EXPECT_EQ(r->nb_trans, 2u);
  EXPECT_NE(r->state[2].type, 0);
  EXPECT_EQ(r->state[0].first->output, static_cast<uint32_t>('x'));
  // With the caller's pair table, left holding pair j = R's state j.
  slp *pairs = init_slp(4);
  EXPECT_EQ(inter_apply_tr_lt113_at_l13_tr_l143_B(r, tr, aut, pairs), 1);
  EXPECT_EQ(pairs->nb_pairs, 3u);
  uint32_t s = 0, o = 0;
  get_pair_slp(&s, &o, 2, pairs);
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(o, 0u);
  free_slp(pairs);
  free_tr_l143(r);
  free_at_l13(aut);
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Inter, EpsilonInputsKeepTheAcceptorState) {
  TR_L143 *src = tr_l143_of("0#:z1 1a:x1", {1});
  src->prop->epsilon[0] = '#';
  TR_LT113 *tr = tr_l143_2_tr_lt113(src);
  free_tr_l143(src);
  AT_L13 *aut = init_at_l13(4);
  add_state_atl13(aut);
  add_path_tree_atl13(aut, 0, "a", 5);
  TR_L143 *r = init_tr_l143(4);
  EXPECT_EQ(inter_apply_tr_lt113_at_l13_tr_l143(r, tr, aut), 1);
  // (0, 0) -#:z-> (0, 1) -a:x-> (1, 1), terminal.
  EXPECT_EQ(r->nb_states, 3u);
  EXPECT_EQ(r->nb_trans, 2u);
  EXPECT_EQ(cel_g1_l143(r->state[0].first), static_cast<uint32_t>('#'));
  EXPECT_NE(r->state[2].type, 0);
  free_tr_l143(r);
  free_at_l13(aut);
  rm_tr_lt113(tr, 0);
}

TEST(TrLt113Display, HeaderCountsAndOneLinePerState) {
  TR_LT113 *tr = packed("0a:x1 0b:y1", {1});
  FILE *f = tmpfile();
  display_tr_lt113(f, tr);
  std::string text(static_cast<size_t>(ftell(f)), 0);
  rewind(f);
  ASSERT_EQ(fread(text.data(), 1, text.size(), f), text.size());
  fclose(f);
  EXPECT_EQ(text.rfind("Transducer of type TR_L113\n--- PROPERTIES-----------.\n", 0), 0u);
  EXPECT_NE(text.find("Nb of states\t:\t2\nSize of transitions\t:\t13\n[0,0]:-a,x->11,-b,y->11,\n[11,5]:\n"),
            std::string::npos)
      << text;
  rm_tr_lt113(tr, 0);
}
