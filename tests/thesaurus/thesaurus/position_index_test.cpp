// The position index: positions of keys for both kinds, the repeated-key
// automaton, files and the compressed form answering alike, and readers
// refusing damaged bodies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/dicnum.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/itext.h"

namespace {

namespace fs = std::filesystem;

struct Quiet {
  Quiet() { set_no_dicnum_trace(1); }
};
const Quiet quiet;

class PositionIndex : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("quv_index_pf_"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string list(const std::string &text) {
    const std::string path = (dir_ / "list.txt").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path dir_;
};

std::vector<int32_t> positions(const index_pf *index, const std::string &key) {
  dl_tab *out = init_dl_tab(4);
  const int32_t n = positions_index_pf(out, key.c_str(), index);
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(get_at_dl_tab(out, i));
  free_dl_tab(out);
  EXPECT_EQ(nbPositions_index_pf(key.c_str(), index, nullptr), n) << key;
  EXPECT_EQ(hasPosition_index_pf(key.c_str(), index), n > 0 ? 1 : 0) << key;
  return v;
}

struct Case {
  const char *name;
  int kind;
  const char *lines;
  const char *key;
  std::vector<int32_t> expected;
};

class KeyPositions : public PositionIndex, public ::testing::WithParamInterface<Case> {};

TEST_P(KeyPositions, AsListed) {
  const Case c = GetParam();
  const std::string path = list(c.lines);
  index_pf *index = c.kind == 1 ? file_uniqu_to_index_pf(path.c_str(), ':')
                                : file_multiple_to_index_pf(path.c_str(), ':');
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->kind, c.kind);
  EXPECT_EQ(positions(index, c.key), c.expected);
  rm_index_pf(index);
}

const char *const kExample = "a:10\nb:12\na:15\na:40\n";

INSTANTIATE_TEST_SUITE_P(
    Lists, KeyPositions,
    ::testing::Values(
        Case{"repeated_key", 2, kExample, "a", {10, 15, 40}},
        Case{"single_key", 2, kExample, "b", {12}},
        Case{"absent_key", 2, kExample, "c", {}},
        Case{"prefix_of_a_key", 2, "abc:1\nabd:2\n", "ab", {}},
        Case{"positions_sorted", 2, "a:40\nb:1\na:10\na:15\n", "a", {10, 15, 40}},
        Case{"repeated_position_kept_once", 2, "a:10\na:10\na:15\nb:3\n", "a", {10, 15}},
        Case{"only_repeats", 2, "a:7\na:7\n", "a", {7}},
        Case{"no_separator_reads_0", 2, "lonely\nother:4\n", "lonely", {0}},
        Case{"empty_lines_skipped", 2, "\n\na:3\n\na:5\n", "a", {3, 5}},
        Case{"backslash_in_key", 2, "a\\nb:3\na\\nb:9\nab:1\n", "a\\nb", {3, 9}},
        Case{"blank_in_key", 2, "ice cream:5\nice:2\n", "ice cream", {5}},
        Case{"crlf_line_ends", 2, "a:10\r\na:20\r\n", "a", {10, 20}},
        Case{"unique_kind", 1, "x:4\ny:8\n", "y", {8}},
        Case{"unique_later_line_wins", 1, "x:4\nx:9\n", "x", {9}},
        Case{"unique_absent", 1, "x:4\n", "z", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PositionIndex, FewRepeatedKeysGetTheirOwnAutomaton) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "key" + std::to_string(i) + ":" + std::to_string(i) + "\n";
  text += "key7:100\nkey7:50\nkey30:300\n";
  index_pf *index = file_multiple_to_index_pf(list(text).c_str(), ':');
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->repeated_keys, nullptr);
  EXPECT_EQ(index->nb_list_starts, 2u);  // two repeated keys, numbered 0 and 1
  EXPECT_EQ(positions(index, "key7"), (std::vector<int32_t>{7, 50, 100}));
  EXPECT_EQ(positions(index, "key30"), (std::vector<int32_t>{30, 300}));
  EXPECT_EQ(positions(index, "key8"), (std::vector<int32_t>{8}));
  rm_index_pf(index);
}

TEST_F(PositionIndex, WithoutRepeatsOneListStart) {
  index_pf *index = file_multiple_to_index_pf(list("a:1\nb:2\nc:3\n").c_str(), ':');
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->repeated_keys, nullptr);
  EXPECT_EQ(index->nb_list_starts, 1u);
  EXPECT_EQ(index->nb_first_positions, 3u);
  rm_index_pf(index);
}

TEST_F(PositionIndex, NoWorkingFileInTheCurrentFolder) {
  const std::string path = list(kExample);
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  index_pf *index = file_multiple_to_index_pf(path.c_str(), ':');
  fs::current_path(before);
  ASSERT_NE(index, nullptr);
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"list.txt"});
  rm_index_pf(index);
}

TEST_F(PositionIndex, UnopenableListIsReported) {
  RecordingHooks hooks;
  const std::string path = (dir_ / "missing.txt").string();
  EXPECT_EQ(file_multiple_to_index_pf(path.c_str(), ':'), nullptr);
  EXPECT_TRUE(hooks.saw("I can't open " + path + "."));
  EXPECT_EQ(file_uniqu_to_index_pf(path.c_str(), ':'), nullptr);
}

// Written and read back, as built, compressed or in direct-access form,
// through the index object and its file: the same answers.
TEST_F(PositionIndex, StoredAndCompressedFormsAnswerAlike) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "w" + std::to_string(i) + ":" + std::to_string(3 * i) + "\n";
  text += "w5:77\nw5:99\n";
  const std::string path = list(text);
  for (int kind = 1; kind <= 2; ++kind) {
    for (int form = 0; form < 3; ++form) {
      index_pf *index = kind == 1 ? file_uniqu_to_index_pf(path.c_str(), ':')
                                  : file_multiple_to_index_pf(path.c_str(), ':');
      ASSERT_NE(index, nullptr);
      if (form == 1) zip_fso_in_index_pf(index);
      if (form == 2) direct_fso_in_index_pf(index);
      EXPECT_EQ(index->keys->type, form == 0 ? FSO_TYPE_TR_L143
                                   : form == 1 ? FSO_TYPE_MUL_HF
                                               : FSO_TYPE_TR_D143);
      index_o *object = index_pf_to_index_o(index);
      const std::string file = (dir_ / "index.bin").string();
      ASSERT_EQ(save_index_o(file.c_str(), object), 1);
      index_o *back = load_index_o(file.c_str());
      ASSERT_NE(back, nullptr);
      for (const char *key : {"w0", "w5", "w29", "w30", "w"}) {
        dl_tab *a = init_dl_tab(4), *b = init_dl_tab(4);
        const int32_t na = object->positionsO(object, a, key);
        EXPECT_EQ(na, back->positionsO(back, b, key)) << key;
        EXPECT_EQ(na, back->nbPositionsO(back, key)) << key;
        for (int32_t i = 0; i < na; ++i) EXPECT_EQ(get_at_dl_tab(a, i), get_at_dl_tab(b, i));
        free_dl_tab(a);
        free_dl_tab(b);
      }
      EXPECT_EQ(positions(static_cast<index_pf *>(back->impl), "w5").size(), kind == 1 ? 1u : 3u);
      back->rmO(back);
      object->rmO(object);
      rm_index_pf(index);
    }
  }
}

TEST_F(PositionIndex, LookupFileListsPositions) {
  index_pf *index = file_multiple_to_index_pf(list(kExample).c_str(), ':');
  index_o *object = index_pf_to_index_o(index);
  std::string keys = "a\n\nc\nb\n";
  FILE *in = fmemopen(keys.data(), keys.size(), "r");
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  lookup_word_index_o(out, in, object);
  fclose(out);
  fclose(in);
  EXPECT_EQ(std::string(buffer, size), "10 15 40 \nOUT\n12 \n");
  free(buffer);
  object->rmO(object);
  rm_index_pf(index);
}

// ---------------------------------------------------------------------------
// Damaged bodies

std::vector<int32_t> words_of(const std::string &bytes) {
  std::vector<int32_t> w(bytes.size() / 4);
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = static_cast<int32_t>(kx_get_le32(reinterpret_cast<const unsigned char *>(&bytes[4 * i])));
  return w;
}

std::string body_of(const index_pf *index) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  write_index_pf(out, index);
  fclose(out);
  std::string s(buffer, size);
  free(buffer);
  return s;
}

index_pf *read_bytes(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  index_pf *index = read_index_pf(f);
  fclose(f);
  return index;
}

void set_word_from_end(std::string &bytes, size_t from_end, int32_t value) {
  kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[bytes.size() - 4 * from_end]),
              static_cast<uint32_t>(value));
}

TEST_F(PositionIndex, DamagedBodiesAreRefused) {
  index_pf *index = file_multiple_to_index_pf(list(kExample).c_str(), ':');
  const std::string good = body_of(index);
  // Tail of a kind-2 body without repeated-key automaton: ..., 100000000,
  // m, list starts (m), d, differences (d).
  const uint32_t m = index->nb_list_starts, d = index->nb_differences;
  ASSERT_EQ(words_of(good).back(), 0);
  struct Damage {
    const char *name;
    size_t from_end;  // word counted from the end, 0: cut the last word
    int32_t value;
  };
  const Damage damages[] = {
      {"d_beyond_the_file", d + 1, 1000000},
      {"negative_d", d + 1, -1},
      {"m_beyond_the_file", d + m + 2, 1 << 28},
      {"list_start_past_d", d + 2, static_cast<int32_t>(d) + 3},
      {"negative_list_start", d + 2, -4},
      {"last_difference_not_0", 1, 5},
      {"first_difference_not_0", d, 5},
      {"bad_automaton_mark", d + m + 3, 77},
      {"cut_body", 0, 0},
  };
  for (const Damage &dm : damages) {
    std::string bytes = good;
    if (dm.from_end == 0)
      bytes.resize(bytes.size() - 4);
    else
      set_word_from_end(bytes, dm.from_end, dm.value);
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes(bytes), nullptr) << dm.name;
    EXPECT_TRUE(hooks.saw("Bad index_pf in file.")) << dm.name;
  }
  rm_index_pf(index);
}

TEST_F(PositionIndex, VersionAndKindAreChecked) {
  index_pf *index = file_multiple_to_index_pf(list(kExample).c_str(), ':');
  std::string bytes = body_of(index);
  rm_index_pf(index);
  {
    std::string v = bytes;
    kx_put_le32(reinterpret_cast<unsigned char *>(&v[0]), 2);
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes(v), nullptr);
    EXPECT_TRUE(hooks.saw("Unknown version."));
  }
  std::string k = bytes;
  kx_put_le32(reinterpret_cast<unsigned char *>(&k[4]), 3);
  RecordingHooks hooks;
  index_pf *odd = read_bytes(k);
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(hooks.saw("Unknown type."));
  hooks.clear();
  EXPECT_EQ(positions(odd, "a"), std::vector<int32_t>{});
  EXPECT_TRUE(hooks.saw("Unmanagable state."));
  rm_index_pf(odd);
}

// A first-position table shorter than the keys: the keys past it are not
// indexed rather than read beyond the table.
TEST_F(PositionIndex, KeyNumbersPastTheTableAreAbsent) {
  index_pf *index = file_uniqu_to_index_pf(list("a:1\nb:2\nc:3\n").c_str(), ':');
  std::string bytes = body_of(index);
  rm_index_pf(index);
  // The tail: n = 3, then 3 positions; make n 1 and drop two cells.
  set_word_from_end(bytes, 4, 1);
  bytes.resize(bytes.size() - 8);
  index_pf *short_one = read_bytes(bytes);
  ASSERT_NE(short_one, nullptr);
  EXPECT_EQ(positions(short_one, "a"), std::vector<int32_t>{1});
  EXPECT_EQ(positions(short_one, "c"), std::vector<int32_t>{});
  rm_index_pf(short_one);
}

}  // namespace
