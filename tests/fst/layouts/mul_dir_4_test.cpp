// MUL_DIR_4: the choice of the empty and terminal labels, the tables of an
// object without states, walks and searches by label, wide cells, the
// wamerican dictionary and its numbering transducer answering as their
// sources (compiled, written and read, mapped from an image file), and the
// damaged files and images that are refused.
#include "fst/layouts/mul_dir_4.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/images.h"
#include "foundation/tables.h"
#include "fst/fso_image.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_words.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/support/at_l13_samples.h"
#include "fst/support/dir_samples.h"
#include "support/recording_hook.h"

namespace {

// State 0 with transitions on the given bytes to final states.
AT_L13 *fan_at_l13(std::initializer_list<uint32_t> letters) {
  AT_L13 *aut = init_at_l13(10);
  add_state_atl13(aut);
  for (uint32_t c : letters) {
    uint32_t s = add_state_atl13(aut) - 1;
    aut->state[s].type = 5;
    add_tr_atl13_ordered(aut, 0, c, s);
  }
  return aut;
}

MUL_DIR_4 *compiled(AT_L13 *aut, dl_tab *bases = nullptr) {
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  MUL_DIR_4 *mul = fso_to_mul_dir_4_ext(fso, 0, bases);
  free_fso_surface(&fso);
  return mul;
}

// The final value of the word read on band 0 and the sum of band 1's labels
// along its path (0 for one band), through the slots; {100000000, 0} when
// the word is not accepted.
std::pair<uint32_t, uint32_t> walk(FSOBJECT *fso, const std::string &word) {
  void *c = fso->getTransX(fso);
  uint32_t s = 0, sum = 0;
  bool two = fso->spaceDim(fso) == 2;
  for (unsigned char ch : word) {
    if (fso->firstTransLetX(fso, c, s, ch, 0) == nullptr) {
      fso->freeTransX(fso, c);
      return {FSO_ABSENT, 0};
    }
    if (two) sum += fso->labelX(fso, c, 1);
    s = fso->arrStateX(fso, c);
  }
  fso->freeTransX(fso, c);
  int32_t t = fso->stateType(fso, s);
  return {t == 0 ? FSO_ABSENT : static_cast<uint32_t>(t), t == 0 ? 0 : sum};
}

std::string temp_path() {
  char path[] = "/tmp/mul_dir_4_XXXXXX";
  close(mkstemp(path));
  return path;
}

std::vector<unsigned char> body_of(const MUL_DIR_4 *mul) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  write_mul_dir_4(out, mul);
  fclose(out);
  std::vector<unsigned char> bytes(text, text + size);
  free(text);
  return bytes;
}

MUL_DIR_4 *read_body(std::vector<unsigned char> bytes) {
  FILE *in = fmemopen(bytes.data(), bytes.size(), "rb");
  MUL_DIR_4 *mul = read_mul_dir_4(in);
  fclose(in);
  return mul;
}

void put32(std::vector<unsigned char> &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

}  // namespace

TEST(MulDir4Labels, EmptyAndTerminalLabelsTakeFreeValuesOrGoAbove) {
  struct {
    std::initializer_list<uint32_t> letters;
    uint32_t e, t, largest;
  } cases[] = {{{0, 1, 3}, 2, 4, 4}, {{0, 1, 2, 3}, 4, 5, 5}, {{1, 4}, 0, 2, 4}, {{0}, 1, 2, 2}};
  for (auto &c : cases) {
    AT_L13 *aut = fan_at_l13(c.letters);
    MUL_DIR_4 *mul = compiled(aut);
    ASSERT_NE(mul, nullptr);
    EXPECT_EQ(mul->empty_label, c.e);
    EXPECT_EQ(mul->terminal_label, c.t);
    EXPECT_EQ(static_cast<uint32_t>(mul->max_labels[0]), c.largest);
    // Every word is found, and E and T are never transitions.
    FSOBJECT *fso = mul_dir_4_to_fsobject(mul);
    for (uint32_t x : c.letters) EXPECT_EQ(walk(fso, std::string(1, static_cast<char>(x))).first, 5u);
    void *cur = fso->getTransX(fso);
    EXPECT_EQ(fso->firstTransLetX(fso, cur, 0, c.e, 0), nullptr);
    EXPECT_EQ(fso->firstTransLetX(fso, cur, 0, c.t, 0), nullptr);
    fso->freeTransX(fso, cur);
    rm_fsobject(fso);
    free_at_l13(aut);
  }
}

TEST(MulDir4Labels, NoStatesGiveThreeCellsAndTheTraceSaysSo) {
  AT_L13 *aut = init_at_l13(10);
  set_trace_fso_to_mul_dir_4(1);
  testing::internal::CaptureStderr();
  MUL_DIR_4 *mul = compiled(aut);
  std::string trace = testing::internal::GetCapturedStderr();
  set_trace_fso_to_mul_dir_4(0);
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(mul->size, 3u);
  EXPECT_EQ(mul->dest_width, 2);
  EXPECT_EQ(trace, "Compressing 0 states: 0.\n");
  rm_mul_dir_4(mul, 0);
  free_at_l13(aut);
}

TEST(MulDir4Walks, TransitionsInLabelOrderAndATerminalStateWithoutThem) {
  AT_L13 *aut = fst_test::words_at_l13({{"b", 7}, {"a", 6}, {"ab", 8}});
  dl_tab *bases = init_dl_tab(10);
  MUL_DIR_4 *mul = compiled(aut, bases);
  FSOBJECT *fso = mul_dir_4_to_fsobject(mul);
  EXPECT_EQ(get_at_dl_tab(bases, 0), 0);  // the start state has base 0
  void *c = fso->getTransX(fso);
  EXPECT_EQ(fso->sizeTransX(fso), 8u);
  std::string walked;
  for (void *p = fso->firstTransX(fso, c, 0); p != nullptr; p = fso->nextTransX(fso, p))
    walked += static_cast<char>(fso->labelX(fso, p, 0));
  EXPECT_EQ(walked, "ab");
  const char zero[8] = {};
  EXPECT_EQ(memcmp(c, zero, 8), 0);
  // "b" leads to a final state without transitions.
  ASSERT_NE(fso->firstTransLetX(fso, c, 0, 'b', 0), nullptr);
  uint32_t b_base = fso->arrStateX(fso, c);
  // The table of bases gives the same base for the source's state of "b".
  uint32_t b_state = 0;
  for (uint32_t k = aut->state[0].first; k != 0; k = cell_at_l13_of(aut, k)->next)
    if (cel_g_13(cell_at_l13_of(aut, k)->value) == 'b') b_state = cel_d_13(cell_at_l13_of(aut, k)->value);
  EXPECT_EQ(static_cast<int32_t>(b_base), get_at_dl_tab(bases, static_cast<uint32_t>(b_state)));
  EXPECT_EQ(fso->nextTransLetX(fso, c, 'b', 0), nullptr);
  EXPECT_EQ(fso->stateType(fso, b_base), 7);
  EXPECT_EQ(fso->firstTransX(fso, c, b_base), nullptr);
  EXPECT_EQ(walk(fso, "a"), std::make_pair(6u, 0u));
  EXPECT_EQ(walk(fso, "ab"), std::make_pair(8u, 0u));
  EXPECT_EQ(walk(fso, "ba").first, FSO_ABSENT);
  EXPECT_EQ(walk(fso, "").first, FSO_ABSENT);
  EXPECT_EQ(fso->consecutiveStates(fso), 0);
  EXPECT_EQ(fso->directAccess(fso, 0), 1);
  EXPECT_EQ(fso->directAccess(fso, 1), 0);
  EXPECT_EQ(assert_struct_mul_dir_4(mul), 1);
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
  free_dl_tab(bases);
  free_at_l13(aut);
}

namespace {

// The wamerican dictionary and its numbering transducer, and 100,000
// strings that are not words.
struct wamerican_fixture {
  std::vector<std::string> words, non_words;
  AT_L13 *aut = nullptr;
  FSOBJECT *acceptor = nullptr, *numbering = nullptr;
  bool load() {
    words = fst_test::wamerican_words();
    if (words.empty()) return false;
    aut = fst_test::minimal_words_at_l13(words);
    aut->prop->acyclic = PROP_TRUE;
    acceptor = at_l13_to_fsobject(aut);
    TR_L143 *tr = init_tr_l143(0);
    order_atl13_trl143(tr, aut);
    numbering = tr_l143_to_fsobject(tr);
    for (size_t i = 0; non_words.size() < 100000; ++i) {
      std::string w = words[(i * 7919) % words.size()];
      std::string x = i % 3 == 0 ? w + "zq" : i % 3 == 1 ? "q" + w : w.substr(0, w.size() / 2) + "#";
      if (isin_at_l13(x.c_str(), aut) == FSO_ABSENT) non_words.push_back(x);
    }
    return true;
  }
  ~wamerican_fixture() {
    if (numbering) rm_fsobject(numbering);
    if (acceptor) rm_fsobject(acceptor);
  }
  // Differences between the object's walks and the source's.
  size_t differences(FSOBJECT *fso, FSOBJECT *source) const {
    size_t n = 0;
    for (const auto *list : {&words, &non_words})
      for (const std::string &w : *list) n += walk(fso, w) != walk(source, w);
    return n;
  }
};

// An 8-aligned copy of the image of fso, relocated where it lies.
struct image_copy {
  std::vector<uint64_t> words;
  FSOBJECT *fso = nullptr;
  explicit image_copy(FSOBJECT *source, std::vector<unsigned char> *bytes = nullptr) {
    uint64_t n = source->memFSO(source);
    std::vector<uint64_t> made(n / 8 + 2);
    EXPECT_EQ(source->serializeFSO(source, made.data()), n);
    if (bytes != nullptr)
      bytes->assign(reinterpret_cast<unsigned char *>(made.data()),
                    reinterpret_cast<unsigned char *>(made.data()) + n);
    // Moved to another buffer: the relocation is by the distance.
    words = made;
    uint64_t delta;
    int sign;
    am_delta_sign(words.data(), am_bits(made.data()), &delta, &sign);
    fso = offset_pointers_fsobject(words.data(), delta, sign);
  }
  ~image_copy() {
    if (fso) rm_fsobject(fso);
  }
};

}  // namespace

TEST(MulDir4Wamerican, DictionaryAndNumberingAnswerAsTheirSources) {
  wamerican_fixture w;
  if (!w.load()) GTEST_SKIP() << "wamerican missing";
  for (FSOBJECT *source : {w.acceptor, w.numbering}) {
    MUL_DIR_4 *mul = fso_to_mul_dir_4(source, 0);
    ASSERT_NE(mul, nullptr);
    FSOBJECT *fso = mul_dir_4_to_fsobject(mul);
    EXPECT_EQ(fso->nb_states, source->nb_states);
    EXPECT_EQ(fso->nb_transitions, source->nb_transitions);
    EXPECT_EQ(w.differences(fso, source), 0u);
    if (source == w.numbering) {
      // Ranks above 65,535 need 4-byte cells on the output band.
      EXPECT_EQ(mul->widths[1], 4);
      EXPECT_EQ(walk(fso, w.words.back()).second, w.words.size() - 1);
    }
    // Written and read back.
    std::string path = temp_path();
    ASSERT_EQ(save_fso(path.c_str(), fso), 1);
    FSOBJECT *back = load_fsobject(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, MUL_DIR_4_TYPE);
    EXPECT_EQ(w.differences(back, source), 0u);
    rm_fsobject(back);
    // Mapped from an image file, and relocated in memory.
    image_copy moved(fso);
    ASSERT_NE(moved.fso, nullptr);
    EXPECT_EQ(w.differences(moved.fso, source), 0u);
    std::vector<unsigned char> bytes;
    image_copy made(fso, &bytes);
    FILE *out = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    FSOBJECT *mapped = get_mmap_fsobject(path.c_str());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->type, MUL_DIR_4_TYPE);
    EXPECT_EQ(w.differences(mapped, source), 0u);
    rm_fsobject(mapped);
    unlink(path.c_str());
    rm_fsobject(fso);
  }
}

TEST(MulDir4Files, DamagedBodiesAreRefused) {
  AT_L13 *aut = fst_test::words_at_l13({{"a", 5}, {"ab", 5}, {"b", 5}});
  MUL_DIR_4 *mul = compiled(aut);
  std::vector<unsigned char> good = body_of(mul);
  MUL_DIR_4 *back = read_body(good);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(body_of(back), good);
  rm_mul_dir_4(back, 0);
  // The alphabet block of band 0 follows the first four words; find the
  // tables from the end: W, then S destination cells of 2 bytes.
  const size_t S = mul->size;
  const size_t dest_at = good.size() - 2 * S;
  const size_t w_at = dest_at - 4;
  const size_t table_at = w_at - S;  // band 0's one-byte cells
  const size_t widths_at = table_at - 4;
  const size_t size_at = widths_at - 4;
  struct damage {
    const char *name;
    size_t at;
    uint32_t value;
    const char *message;
  } damages[] = {
      {"type", 0, 2039844, "Incorrect object type (2039844)\n"},
      {"version", 4, 2, "Unknown version (2)\n"},
      {"no band", 8, 0, "Bad MUL_DIR_4 in file."},
      {"band r beyond the bands", 12, 3, "Bad MUL_DIR_4 in file."},
      {"cell width 3", widths_at, 3, "Bad MUL_DIR_4 in file."},
      {"destination width 1", w_at, 1, "Bad MUL_DIR_4 in file."},
      {"size beyond the file", size_at, 1000000, "Bad MUL_DIR_4 in file."},
  };
  RecordingHooks hooks;
  for (const damage &d : damages) {
    std::vector<unsigned char> bytes = good;
    put32(bytes, d.at, d.value);
    hooks.clear();
    EXPECT_EQ(read_body(bytes), nullptr) << d.name;
    EXPECT_TRUE(hooks.saw(d.message)) << d.name;
  }
  // A transition whose destination leads out of the tables.
  std::vector<unsigned char> bytes = good;
  size_t cell = mul_dir_4_cell(mul->tables[0], 1, 'a') == 'a' ? 'a' : 'b';
  bytes[dest_at + 2 * cell] = 0xFF;
  bytes[dest_at + 2 * cell + 1] = 0xFF;
  hooks.clear();
  EXPECT_EQ(read_body(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad MUL_DIR_4 in file."));
  // Cut short.
  bytes = good;
  bytes.resize(bytes.size() - 1);
  hooks.clear();
  EXPECT_EQ(read_body(bytes), nullptr);
  rm_mul_dir_4(mul, 0);
  free_at_l13(aut);
}

TEST(MulDir4Images, ImageWithADestinationOutOfTheTablesIsRefusedWhenMapped) {
  AT_L13 *aut = fst_test::words_at_l13({{"a", 5}, {"ab", 5}, {"b", 5}});
  FSOBJECT *fso = mul_dir_4_to_fsobject(compiled(aut));
  std::vector<unsigned char> bytes;
  { image_copy made(fso, &bytes); }
  std::string path = temp_path();
  auto write_file = [&](const std::vector<unsigned char> &b) {
    FILE *out = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), out);
    fclose(out);
  };
  write_file(bytes);
  FSOBJECT *mapped = get_mmap_fsobject(path.c_str());
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(walk(mapped, "ab").first, 5u);
  rm_fsobject(mapped);
  // The destination table is the image's last piece.
  const MUL_DIR_4 *mul = static_cast<const MUL_DIR_4 *>(fso->fso_object);
  size_t dest_at = bytes.size() - ((2 * mul->size + 7) / 8 * 8);
  for (size_t k = 0; k < 2 * mul->size; ++k) bytes[dest_at + k] = 0xFF;
  write_file(bytes);
  {
    RecordingHooks hooks;
    EXPECT_EQ(get_mmap_fsobject(path.c_str()), nullptr);
    EXPECT_TRUE(hooks.saw("mmap() load error\n"));
  }
  unlink(path.c_str());
  rm_fsobject(fso);
  free_at_l13(aut);
}

TEST(MulDir4Tool, ConvertCommandCompilesATransducer) {
  AT_L13 *aut = fst_test::words_at_l13({{"a", 5}, {"ab", 5}, {"b", 5}});
  aut->prop->acyclic = PROP_TRUE;
  TR_L143 *tr = init_tr_l143(0);
  order_atl13_trl143(tr, aut);
  FSOBJECT *numbering = tr_l143_to_fsobject(tr);
  std::string in = temp_path(), out = temp_path();
  ASSERT_EQ(save_fso(in.c_str(), numbering), 1);
  std::string command = std::string(QUV_BUILD_ROOT) + "/bin/fsttool convert --layout mul_dir_4 " + in +
                        " " + out + " 2>/dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  FSOBJECT *mul = load_fsobject(out.c_str());
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(mul->type, MUL_DIR_4_TYPE);
  for (const char *w : {"a", "ab", "b", "ba"}) EXPECT_EQ(walk(mul, w), walk(numbering, w)) << w;
  EXPECT_EQ(walk(mul, "b").second, 2u);
  rm_fsobject(mul);
  rm_fsobject(numbering);
  unlink(in.c_str());
  unlink(out.c_str());
  free_at_l13(aut);
}
