// The pattern data's binary form: the version each write date gives, what
// each version keeps, the slots that prefer full pattern sets, the Unicode
// tokenizer codes, the file header and its messages, damaged input, the
// alphabet locked at read, and the setters that replace resources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "concepts/tx/tx_data.h"
#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "morphology/mdic.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"

namespace {

struct WriteDate {
  explicit WriteDate(int32_t date) { set_kx_write_time_stamp(date); }
  ~WriteDate() { set_kx_write_time_stamp(0); }
};

std::vector<unsigned char> written(const tx_data *d) {
  FILE *f = std::tmpfile();
  EXPECT_EQ(write_tx_data(f, d), 1);
  std::vector<unsigned char> bytes(static_cast<size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  p_fclose(f);
  return bytes;
}

// Reads the bytes back; the stream must end exactly behind the object.
tx_data *read_back(const std::vector<unsigned char> &bytes, bool whole = true) {
  FILE *f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  tx_data *d = read_tx_data(f);
  if (d && whole) {
    EXPECT_EQ(static_cast<size_t>(std::ftell(f)), bytes.size());
  }
  p_fclose(f);
  return d;
}

int32_t version_of(const std::vector<unsigned char> &bytes) {
  return static_cast<int32_t>(kx_get_le32(bytes.data() + 4));
}

void put(std::vector<unsigned char> &out, int32_t v) {
  unsigned char b[4];
  kx_put_le32(b, static_cast<uint32_t>(v));
  out.insert(out.end(), b, b + 4);
}

template <typename T>
T *cells(std::initializer_list<T> values) {
  auto *p = static_cast<T *>(kx_alloc(values.size() * sizeof(T)));
  std::copy(values.begin(), values.end(), p);
  return p;
}

// Two patterns "G/NAME" (kind 2) and "CITY" (kind 3) with full names,
// priorities, label tables and one level automaton over a string alphabet
// shared with the lexical syntax.
tx_data *rich_data() {
  tx_data *d = init_tx_data();
  static const char names[] = "G/NAME\0CITY";
  d->nb_patterns = 2;
  d->nb_levels = 1;
  d->kinds = cells<int32_t>({2, 3});
  d->name_offsets = cells<int32_t>({2, 7});
  d->full_name_offsets = cells<int32_t>({0, 7});
  d->names_len = sizeof names;
  d->names = static_cast<char *>(kx_alloc(sizeof names));
  std::memcpy(d->names, names, sizeof names);
  d->pattern_labels = cells<int32_t>({4, 5});
  d->has_priorities = 1;
  d->priorities = cells<int32_t>({3, 9});
  d->compiled = cells<uint8_t>({1, 0});
  d->label_types_len = cells<uint32_t>({3, 0});
  d->label_types = static_cast<uint8_t **>(kx_alloc0(2 * sizeof(uint8_t *)));
  d->label_types[0] = cells<uint8_t>({1, 2, 3});
  d->label_pairs_count = cells<uint32_t>({0, 2});
  d->label_pairs = static_cast<int32_t **>(kx_alloc0(2 * sizeof(int32_t *)));
  d->label_pairs[1] = cells<int32_t>({7, 8});
  d->rtns = static_cast<rtn **>(kx_alloc0(2 * sizeof(rtn *)));
  d->normalizers = nullptr;
  ALPH_O *alph = init_default_alph_o(100);
  AT_L44 *lex = init_at_l44(4);
  set_alph_o_at_l44(lex, alph);
  add_state_at_l44(lex);
  add_state_at_l44(lex);
  add_tr_at_l44_ordered(lex, 0, inAddString_alph_o(alph, "word"), 1);
  d->lex_syntax = at_l44_to_fsobject(lex);
  AT_L44 *level = init_at_l44(4);
  set_alph_o_at_l44(level, alph);
  add_state_at_l44(level);
  add_state_at_l44(level);
  add_tr_at_l44_ordered(level, 0, inAddString_alph_o(alph, "!CITY"), 1);
  d->level_fso = static_cast<FSOBJECT **>(kx_alloc0(sizeof(FSOBJECT *)));
  d->level_fso[0] = at_l44_to_fsobject(level);
  d->level_index_count = cells<uint32_t>({3});
  d->level_index = static_cast<int32_t **>(kx_alloc0(sizeof(int32_t *)));
  d->level_index[0] = cells<int32_t>({0, 0, 3});
  d->level_lists_len = cells<uint32_t>({5});
  d->level_lists = static_cast<int32_t **>(kx_alloc0(sizeof(int32_t *)));
  d->level_lists[0] = cells<int32_t>({0, 1, 100000001, 1, 100000001});
  d->name_to_id = init_hash_string(8, 0);
  add_elt_hash_string(d->name_to_id, "NAME", 0);
  add_elt_hash_string(d->name_to_id, "CITY", 1);
  return d;
}

TEST(TxDataVersion, EmptyDataAtEachWriteDate) {
  tx_data *d = init_tx_data();
  struct {
    int32_t date;
    int32_t version;
    size_t size;
  } cases[] = {{0, 13, 96},        {20040307, 6, 72},  {20100223, 13, 96},
               {20100222, 12, 92}, {20080813, 12, 92}, {20080812, 11, 88},
               {20071005, 11, 88}, {20070830, 10, 84}, {20060309, 9, 80},
               {20050223, 8, 76},  {20040308, 7, 76},  {19990101, 6, 72}};
  for (const auto &k : cases) {
    WriteDate date(k.date);
    const auto bytes = written(d);
    EXPECT_EQ(version_of(bytes), k.version) << k.date;
    EXPECT_EQ(bytes.size(), k.size) << k.date;
    tx_data *back = read_back(bytes);
    ASSERT_NE(back, nullptr) << k.date;
    EXPECT_EQ(back->nb_patterns, 0u);
    EXPECT_EQ(back->nb_levels, 0u);
    rm_tx_data(back, 0);
  }
  rm_tx_data(d, 0);
}

TEST(TxDataRoundTrip, EveryMemberComesBackAndWritesStableBytes) {
  tx_data *d = rich_data();
  const auto bytes = written(d);
  tx_data *back = read_back(bytes);
  ASSERT_NE(back, nullptr);
  // The automata's own forms may change once (an alphabet written again
  // as its cookie); from there on the bytes are stable.
  const auto again = written(back);
  tx_data *second = read_back(again);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(written(second), again);
  rm_tx_data(second, 0);
  EXPECT_EQ(back->nb_patterns, 2u);
  EXPECT_STREQ(get_pattern_name_from_id_tx_data(0, back), "NAME");
  EXPECT_STREQ(get_full_pattern_name_from_id_tx_data(0, back), "G/NAME");
  EXPECT_EQ(back->priorities[1], 9);
  EXPECT_EQ(back->label_types[0][2], 3);
  EXPECT_EQ(back->label_pairs[1][1], 8);
  EXPECT_EQ(back->label_types[1], nullptr);
  EXPECT_EQ(back->level_lists[0][3], 1);
  EXPECT_NE(back->level_fso[0], nullptr);
  EXPECT_EQ(get_info_hash_string("CITY", back->name_to_id), 1u);
  rm_tx_data(back, 0);
  rm_tx_data(d, 0);
}

TEST(TxDataRoundTrip, OlderVersionsDropTheirMembers) {
  tx_data *d = rich_data();
  d->case_mapping = nullptr;
  {
    WriteDate date(20080812);  // version 11: no full names
    tx_data *back = read_back(written(d));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(get_full_pattern_name_from_id_tx_data(0, back), nullptr);
    EXPECT_STREQ(get_pattern_name_from_id_tx_data(0, back), "NAME");
    rm_tx_data(back, 0);
  }
  d->regex_fpat = init_fpat();
  {
    WriteDate date(20040307);  // version 6: no pattern sets
    const auto bytes = written(d);
    EXPECT_EQ(version_of(bytes), 6);
    tx_data *back = read_back(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->regex_fpat, nullptr);
    EXPECT_EQ(back->full_name_offsets, nullptr);
    rm_tx_data(back, 0);
  }
  rm_tx_data(d, 0);
}

TEST(TxDataSlots, TheFullPatternSetWinsSlotCFromVersion8) {
  tx_data *d = init_tx_data();
  d->classifier_fpat = init_fpat();
  d->classifier = init_classifier();
  tx_data *back = read_back(written(d));
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->classifier_fpat, nullptr);
  EXPECT_EQ(back->classifier, nullptr);
  rm_tx_data(back, 0);
  {
    // Version 7 holds only a classifier there: a full set alone is lost.
    WriteDate date(20040308);
    rm_classifier(d->classifier, 0);
    d->classifier = nullptr;
    tx_data *old = read_back(written(d));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->classifier_fpat, nullptr);
    EXPECT_EQ(old->classifier, nullptr);
    rm_tx_data(old, 0);
  }
  rm_tx_data(d, 0);
}

// A Unicode tokenizer of another kind is written with its code but is not
// read back.
int write_other_kind(u_tokenizer_o *, FILE *stream) {
  kx_write_int32_t(stream, 77777);
  return 1;
}

TEST(TxDataUnicodeTokenizer, OtherKindsAreNotSupported) {
  tx_data *d = init_tx_data();
  u_tokenizer_o tk{};
  tk.write = write_other_kind;
  d->utf8_tokenizer = &tk;
  const auto bytes = written(d);
  d->utf8_tokenizer = nullptr;
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("utkzo file is not supported\n"));
  EXPECT_EQ(hooks.count(), 1u);
  rm_tx_data(d, 0);
}

// A version 1 object: no priorities, no normalisers; it ends after the two
// classifier markers. Written again it has one absent normaliser a pattern.
TEST(TxDataOldVersions, Version1ReadsAndWritesAsTheNewest) {
  std::vector<unsigned char> v1;
  for (int32_t w : {39287383, 1, 100000000, 100000000, 100000000, 1, 0, 3, 0, 2}) put(v1, w);
  v1.push_back('A');
  v1.push_back(0);
  for (int32_t w : {6, 100000000}) put(v1, w);  // label, no network
  v1.push_back(0);                               // not compiled
  for (int32_t w : {0, 0, 100000000, 100000000}) put(v1, w);
  tx_data *back = read_back(v1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_patterns, 1u);
  EXPECT_EQ(back->kinds[0], 3);
  EXPECT_EQ(back->normalizers, nullptr);
  EXPECT_EQ(back->priorities, nullptr);
  const auto again = written(back);
  EXPECT_EQ(version_of(again), 13);
  tx_data *newest = read_back(again);
  ASSERT_NE(newest, nullptr);
  ASSERT_NE(newest->normalizers, nullptr);
  EXPECT_EQ(newest->normalizers[0], nullptr);
  rm_tx_data(newest, 0);
  rm_tx_data(back, 0);
}

TEST(TxDataFile, SaveAndLoadWithTheHeaderAndItsMessages) {
  const auto dir = quv_test::scratch_dir("tx_data_file_");
  const std::string path = (dir / "patterns.tx").string();
  tx_data *d = rich_data();
  ASSERT_EQ(save_tx_data(path.c_str(), d), 1);
  FILE *f = std::fopen(path.c_str(), "rb");
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 39287383);
  EXPECT_EQ(family, 1);
  EXPECT_EQ(kx_read_int32_t(f), 39287383);
  p_fclose(f);
  tx_data *back = load_tx_data(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(get_pattern_name_from_id_tx_data(1, back), "CITY");
  rm_tx_data(back, 0);
  EXPECT_EQ(save_tx_data((dir / "no" / "such.tx").string().c_str(), d), 0);
  rm_tx_data(d, 0);
  RecordingHooks hooks;
  const std::string missing = (dir / "missing.tx").string();
  EXPECT_EQ(load_tx_data(missing.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(missing + ": cannot open file\n"));
  const std::string other = (dir / "other.tx").string();
  f = std::fopen(other.c_str(), "wb");
  write_file_type(f, 1, 4242);
  p_fclose(f);
  EXPECT_EQ(load_tx_data(other.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(other + ": unknown file type (4242)\n"));
  std::filesystem::remove_all(dir);
}

TEST(TxDataDamaged, WrongTypeAndVersionGiveTheirMessages) {
  RecordingHooks hooks;
  std::vector<unsigned char> bytes;
  put(bytes, 7);
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type (7)\n"));
  bytes.clear();
  put(bytes, 39287383);
  put(bytes, 14);
  EXPECT_EQ(read_back(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (14)\n"));
}

// Every cut of a sound file fails with a message and no object.
TEST(TxDataDamaged, EveryTruncationIsRefused) {
  tx_data *d = rich_data();
  const auto bytes = written(d);
  rm_tx_data(d, 0);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    RecordingHooks hooks;
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_EQ(read_back(part, false), nullptr) << cut;
    EXPECT_GE(hooks.count(), 1u) << cut;
  }
}

struct Patch {
  const char *name;
  long at;  // byte offset from the pattern count
  int32_t value;
};

class TxDataPatched : public ::testing::TestWithParam<Patch> {};

TEST_P(TxDataPatched, IsRefusedWithoutACrash) {
  tx_data *d = rich_data();
  auto bytes = written(d);
  rm_tx_data(d, 0);
  // The automaton of the lexical syntax sits before the counts: find them.
  size_t base = 0;
  for (size_t k = 0; k + 8 <= bytes.size(); k += 1)
    if (kx_get_le32(&bytes[k]) == 2 && kx_get_le32(&bytes[k + 4]) == 1 &&
        kx_get_le32(&bytes[k + 8]) == 2 && kx_get_le32(&bytes[k + 12]) == 2) {
      base = k;
      break;
    }
  ASSERT_NE(base, 0u);
  kx_put_le32(&bytes[base + static_cast<size_t>(GetParam().at)],
              static_cast<uint32_t>(GetParam().value));
  RecordingHooks hooks;
  EXPECT_EQ(read_back(bytes, false), nullptr);
  EXPECT_GE(hooks.count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TxDataPatched,
    ::testing::Values(Patch{"huge_pattern_count", 0, 0x7fffffff},
                      Patch{"negative_pattern_count", 0, -5},
                      Patch{"huge_level_count", 4, 0x40000000},
                      Patch{"kind_out_of_range", 8, 9},
                      Patch{"name_offset_past_the_names", 12, 4000},
                      Patch{"name_offset_negative", 12, -1},
                      Patch{"names_length_huge", 8 + 16 + 4 + 8, 0x7ffffff0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TxDataDamaged, LevelListsMustNameKnownPatternsAndStartLists) {
  struct {
    const char *name;
    std::initializer_list<int32_t> index;
    std::initializer_list<int32_t> lists;
  } cases[] = {{"pattern_beyond_n", {0, 0}, {5, 100000001}},
               {"list_not_ended", {0, 0}, {0, 1}},
               {"index_past_the_lists", {0, 9}, {0, 100000001}},
               {"index_inside_a_list", {0, 1}, {0, 1, 100000001}}};
  for (const auto &k : cases) {
    tx_data *d = rich_data();
    kx_free(d->level_index[0]);
    kx_free(d->level_lists[0]);
    d->level_index[0] = cells<int32_t>(k.index);
    d->level_index_count[0] = static_cast<uint32_t>(k.index.size());
    d->level_lists[0] = cells<int32_t>(k.lists);
    d->level_lists_len[0] = static_cast<uint32_t>(k.lists.size());
    const auto bytes = written(d);
    rm_tx_data(d, 0);
    RecordingHooks hooks;
    EXPECT_EQ(read_back(bytes, false), nullptr) << k.name;
    EXPECT_TRUE(hooks.saw("Bad tx_data in file.\n")) << k.name;
  }
}

// Matching only looks labels up in the word alphabet: the reader locks it
// once, so that texts matched in several threads never add to it.
TEST(TxDataAlphabet, LockedOnceAtRead) {
  tx_data *d = rich_data();
  EXPECT_EQ(d->alphabet_locked, 0);
  tx_data *back = read_back(written(d));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->alphabet_locked, 1);
  ALPH_O *alph = getAlph_fsobject(back->lex_syntax, 0);
  ASSERT_NE(alph, nullptr);
  EXPECT_NE(inAddString_alph_o(alph, "word"), 100000000u);
  {
    RecordingHooks hooks;
    EXPECT_EQ(inAddString_alph_o(alph, "never-seen"), 100000000u);
  }
  rm_tx_data(back, 0);
  rm_tx_data(d, 0);
}

TEST(TxDataSetters, ReplacingTheDictionaryReleasesTheOldOne) {
  tx_data *d = init_tx_data();
  mdic *first = init_mdic();
  mdic *second = init_mdic();
  first->refcount = 1;  // the test's own holding
  EXPECT_EQ(set_mdic_tx_data(d, first), 1);
  EXPECT_EQ(first->refcount, 2);
  EXPECT_EQ(set_mdic_tx_data(d, second), 1);
  EXPECT_EQ(first->refcount, 1);
  EXPECT_EQ(d->mdic, second);
  rm_mdic(first, 0);
  rm_tx_data(d, 0);  // releases the second
}

}  // namespace
