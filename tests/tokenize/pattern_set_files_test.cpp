#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize_helpers.h"

namespace {

int32_t int_at(const std::string &bytes, size_t i) {
  return static_cast<int32_t>(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * i));
}

fpat_info *sample_info(bool coded) {
  fpat_info *info = init_fpat_info();
  info->num_count = 3;
  info->nums = static_cast<int32_t *>(kx_alloc(12));
  info->nums[0] = 0;
  info->nums[1] = 12;
  info->nums[2] = -4;
  const char pool[] = "noun\0verb\0";
  info->pool_len = sizeof pool - 1;
  info->pool = static_cast<char *>(kx_alloc(info->pool_len));
  std::memcpy(info->pool, pool, info->pool_len);
  info->text_count = 3;
  info->text_offsets = static_cast<int32_t *>(kx_alloc(12));
  info->text_offsets[0] = 0;
  info->text_offsets[1] = 5;
  info->text_offsets[2] = 0;
  info->huffman = 0;
  if (coded) code_texts_fpat_info(info);
  return info;
}

std::string text_of(const fpat_info *info, int n, int *from_pool = nullptr) {
  d_string *out = init_d_string(10);
  strcpy_d_string(out, "untouched");
  int r = get_info_fpat_info(out, n, info);
  if (from_pool) *from_pool = r;
  std::string s = out->buffer;
  free_d_string(out);
  return s;
}

template <typename Write, typename Read>
auto round_trip(Write write, Read read) {
  TempFile file;
  FILE *out = std::fopen(file.path.c_str(), "wb");
  write(out);
  std::fclose(out);
  FILE *in = std::fopen(file.path.c_str(), "rb");
  auto back = read(in);
  std::fclose(in);
  return std::make_pair(back, file.read());
}

struct InfoDate {
  int32_t date;
  int32_t version;
};

TEST(PatternInformation, VersionsByDateRoundTripTheirFields) {
  for (const InfoDate &c : {InfoDate{20021119, 1}, InfoDate{20021120, 2}, InfoDate{20030121, 3},
                            InfoDate{0, 3}}) {
    for (bool coded : {false, true}) {
      fpat_info *info = sample_info(coded);
      set_kx_write_time_stamp(c.date);
      auto [back, bytes] = round_trip([&](FILE *f) { write_fpat_info(f, info); }, read_fpat_info);
      set_kx_write_time_stamp(0);
      EXPECT_EQ(int_at(bytes, 0), 7763782);
      EXPECT_EQ(int_at(bytes, 1), c.version) << c.date;
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(get_num_info_fpat_info(1, back), c.version == 3 ? 12 : 100000000);
      EXPECT_EQ(get_num_info_fpat_info(3, back), 100000000);
      int from_pool = -1;
      EXPECT_EQ(text_of(back, 1, &from_pool), "verb");
      EXPECT_EQ(from_pool, coded || c.version == 1 ? 0 : 1);
      EXPECT_EQ(text_of(back, 2), "noun");
      EXPECT_EQ(text_of(back, 3, &from_pool), "untouched");
      EXPECT_EQ(from_pool, 0);
      rm_fpat_info(back, back->owner);
      rm_fpat_info(info, 0);
    }
  }
}

TEST(PatternInformation, ReleaseForTheOwnerOnly) {
  fpat_info *info = sample_info(false);
  info->owner = 3;
  info->ref_count = 2;
  rm_fpat_info(info, 4);
  EXPECT_EQ(info->ref_count, 2);
  rm_fpat_info(info, 3);
  EXPECT_EQ(info->ref_count, 1);
  rm_fpat_info(info, 3);
}

TEST(PatternInformation, BadRecordsAreRefused) {
  RecordingHooks hooks;
  auto read_ints = [](std::vector<int32_t> ints) {
    std::string bytes(4 * ints.size(), '\0');
    for (size_t i = 0; i < ints.size(); ++i)
      kx_put_le32(reinterpret_cast<unsigned char *>(&bytes[4 * i]), static_cast<uint32_t>(ints[i]));
    TempFile f(bytes);
    FILE *in = std::fopen(f.path.c_str(), "rb");
    fpat_info *info = read_fpat_info(in);
    std::fclose(in);
    return info;
  };
  EXPECT_EQ(read_ints({1234}), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type."));
  EXPECT_EQ(read_ints({7763782, 4}), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version"));
  EXPECT_EQ(read_ints({7763782, 3, 0, 1000000, 1}), nullptr);          // numbers beyond the file
  EXPECT_EQ(read_ints({7763782, 2, 0, 10, 1, 9, 4, 0x41424300}), nullptr);  // offset past pool
  EXPECT_EQ(read_ints({7763782, 2, 0, 10, 1, 0, 4, 0x41424344}), nullptr);  // pool without NUL
}

// A coded record cut inside its bits is refused; what was read before the
// cut (the code) is given back, which the leak checker of the sanitizer
// builds sees.
TEST(PatternInformation, CodedTextsCutShortAreRefused) {
  RecordingHooks hooks;
  fpat_info *info = sample_info(true);
  auto [back, bytes] = round_trip([&](FILE *f) { write_fpat_info(f, info); }, read_fpat_info);
  ASSERT_NE(back, nullptr);
  rm_fpat_info(back, back->owner);
  rm_fpat_info(info, 0);
  for (size_t cut = 1; cut <= 4; ++cut) {
    TempFile f(bytes.substr(0, bytes.size() - cut));
    FILE *in = std::fopen(f.path.c_str(), "rb");
    EXPECT_EQ(read_fpat_info(in), nullptr) << cut;
    std::fclose(in);
  }
}

// A set with every field a version can hold.
fpat *full_set() {
  d_strings *words = init_d_strings(2);
  set_at_d_strings(words, 0, "he");
  set_at_d_strings(words, 1, "she");
  fpat *f = build_from_multiple_str_fpat(2, words);
  rm_d_strings(words, 0);
  f->cs = init_case_semantic();
  f->cs->ref_count++;
  f->tkzo = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  f->tkzo->ref_count++;
  f->info = sample_info(false);
  f->case_insensitive = 1;
  f->break_table_on = 1;
  f->break_table = static_cast<unsigned char *>(kx_alloc0(256));
  f->break_table['.'] = 1;
  f->word_separator = '|';
  f->subset_count = 1;
  f->subsets = static_cast<fpat **>(kx_alloc0(sizeof(fpat *)));
  f->subsets[0] = build_from_str_fpat("rs");
  return f;
}

struct VersionCase {
  int32_t date;
  int32_t version;
};

class PatternSetVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(PatternSetVersions, WrittenByDateAndReadBackWithTheirFields) {
  const VersionCase &c = GetParam();
  EXPECT_EQ(fpat_version_for_date(c.date), c.version);
  fpat *f = full_set();
  set_kx_write_time_stamp(c.date);
  TempFile file;
  ASSERT_EQ(save_fpat(file.path.c_str(), f), 1);
  set_kx_write_time_stamp(0);
  std::string bytes = file.read();
  EXPECT_EQ(int_at(bytes, 0), 1);
  EXPECT_EQ(int_at(bytes, 1), 23984738);
  EXPECT_EQ(int_at(bytes, 2), 23984738);
  EXPECT_EQ(int_at(bytes, 3), c.version);
  fpat *back = load_fpat(file.path.c_str());
  ASSERT_NE(back, nullptr);
  const int v = c.version;
  EXPECT_EQ(back->failure_count, f->failure_count);
  EXPECT_EQ(back->forward_fso->nb_states, f->forward_fso->nb_states);
  EXPECT_EQ(back->reverse_aut->nb_states, f->reverse_aut->nb_states);
  EXPECT_NE(back->cs, nullptr);
  EXPECT_NE(back->tkzo, nullptr);
  EXPECT_EQ(back->info != nullptr, v >= 3);
  EXPECT_EQ(back->case_insensitive, v >= 6 ? 1 : 0);
  EXPECT_EQ(back->subset_count, v >= 7 ? 1u : 0u);
  EXPECT_EQ(back->break_table != nullptr, v >= 8);
  EXPECT_EQ(back->word_separator, v >= 9 ? '|' : 0);
  // The information's own version follows the date: numbers from 20030121.
  if (back->info) {
    EXPECT_EQ(get_num_info_fpat(1, back), c.date == 0 || c.date >= 20030121 ? 12 : 100000000);
  }
  dl_tab *p1 = init_dl_tab(4), *p2 = init_dl_tab(4), *v1 = init_dl_tab(4), *v2 = init_dl_tab(4);
  f->subset_count = 0;  // compare the set's own matches
  uint32_t kept = back->subset_count;
  back->subset_count = 0;
  int n1 = match_string_fpat(p1, nullptr, v1, "ushers", f, 0);
  int n2 = match_string_fpat(p2, nullptr, v2, "ushers", back, 0);
  EXPECT_EQ(n1, n2);
  for (int k = 0; k < 2 * n1; ++k) EXPECT_EQ(get_at_dl_tab(p1, k), get_at_dl_tab(p2, k));
  f->subset_count = 1;
  back->subset_count = kept;
  for (dl_tab *t : {p1, p2, v1, v2}) free_dl_tab(t);
  rm_fpat(back, 0);
  rm_fpat(f, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, PatternSetVersions,
    testing::Values(VersionCase{20021113, 1}, VersionCase{20021115, 2}, VersionCase{20021118, 3},
                    VersionCase{20021119, 3}, VersionCase{20021126, 4}, VersionCase{20031021, 5},
                    VersionCase{20040321, 6}, VersionCase{20050302, 7}, VersionCase{20060101, 8},
                    VersionCase{20070320, 9}, VersionCase{0, 9}),
    [](const auto &info) { return "date_" + std::to_string(info.param.date); });

// Sets converted to the direct-access layouts keep them through the file
// in every version, their failure tables indexed by the new state numbers.
class DirectAccessSetFiles : public testing::TestWithParam<VersionCase> {};

TEST_P(DirectAccessSetFiles, ReadBackMatchAlike) {
  for (int32_t numbering : {0, 1}) {
    // Enough patterns that some state's new number passes the state count.
    const char *list[] = {"he", "she", "his", "hers", "ab", "ac", "ad", "ae",
                          "af", "ag", "b",   "c",   "d",    "e",  "f",  "g"};
    d_strings *words = init_d_strings(16);
    for (uint32_t i = 0; i < 16; ++i) set_at_d_strings(words, i, list[i]);
    fpat *f = build_from_multiple_str_fpat(16, words);
    rm_d_strings(words, 0);
    uint32_t states = f->forward_fso->nb_states;
    at_l13_at_dir_13_fpat(f, numbering);
    ASSERT_GT(f->failure_count, states);
    set_kx_write_time_stamp(GetParam().date);
    TempFile file;
    ASSERT_EQ(save_fpat(file.path.c_str(), f), 1);
    set_kx_write_time_stamp(0);
    fpat *back = load_fpat(file.path.c_str());
    ASSERT_NE(back, nullptr) << numbering;
    EXPECT_EQ(back->forward_fso->type, FSO_TYPE_AT_DIR_13);
    EXPECT_EQ(back->reverse_aut->type, numbering ? FSO_TYPE_TR_D143 : FSO_TYPE_AT_DIR_13);
    for (const char *text : {"ushers", "hishershe", "gabcadefag"})
      for (int type = 0; type < 4; ++type) {
        auto run = [&](fpat *set) {
          return collected_matches([&](dl_tab *positions, dl_tab *values) {
            return match_string_fpat(positions, nullptr, values, text, set, type);
          });
        };
        EXPECT_EQ(run(back), run(f)) << text << " " << type << " " << numbering;
      }
    rm_fpat(back, 0);
    rm_fpat(f, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Dates, DirectAccessSetFiles,
                         testing::Values(VersionCase{20021113, 1}, VersionCase{20021119, 3},
                                         VersionCase{20040321, 6}, VersionCase{0, 9}),
                         [](const auto &info) { return "date_" + std::to_string(info.param.date); });

TEST(PatternSetFiles, WithoutTokenizerOnlyForTheNewestVersion) {
  fpat *f = full_set();
  for (int32_t date : {0, 20060101}) {
    set_kx_write_time_stamp(date);
    auto [back, bytes] = round_trip([&](FILE *s) { write_fpat_without_tkzo(s, f); }, read_fpat);
    set_kx_write_time_stamp(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->tkzo != nullptr, date != 0);
    rm_fpat(back, 0);
  }
  rm_fpat(f, 0);
}

TEST(PatternSetFiles, SubsetsBeginWithTheTypeTwice) {
  fpat *f = full_set();
  TempFile file;
  FILE *out = std::fopen(file.path.c_str(), "wb");
  write_fpat(out, f);
  std::fclose(out);
  std::string bytes = file.read();
  std::string twice(8, '\0');
  kx_put_le32(reinterpret_cast<unsigned char *>(&twice[0]), 23984738);
  kx_put_le32(reinterpret_cast<unsigned char *>(&twice[4]), 23984738);
  EXPECT_NE(bytes.find(twice, 8), std::string::npos);
  rm_fpat(f, 0);
}

// A failure chain that runs in a circle would keep the matcher walking for
// ever: such a file is refused.
TEST(PatternSetFiles, CircularFailureChainsAreRefused) {
  fpat *f = build_from_str_fpat("abc");
  ASSERT_GE(f->failure_count, 4u);
  set_at_dl_tab(f->failure_tab, 2, 3);
  set_at_dl_tab(f->failure_tab, 3, 2);
  TempFile file;
  ASSERT_EQ(save_fpat(file.path.c_str(), f), 1);
  rm_fpat(f, 0);
  RecordingHooks hooks;
  EXPECT_EQ(load_fpat(file.path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type\n"));
}

// An old block whose automaton names the block's own alphabet: the file
// holds the alphabet once and the automaton's copy is a cookie. Read whole
// or cut anywhere (inside the automaton it fails after taking the
// alphabet), the set is read or refused and released without touching a
// freed alphabet.
TEST(PatternSetFiles, AnOldBlockSharingItsAlphabetReleasesItOnce) {
  fpat *f = build_from_str_fpat("he");
  auto *legacy = static_cast<fpat_legacy_block *>(kx_alloc0(sizeof(fpat_legacy_block)));
  legacy->alph = init_default_alph_o(10);
  add_count_alph_o(legacy->alph);
  legacy->aut = at_l44_to_fsobject(string_to_at_l44(nullptr, "a b", ' ', legacy->alph));
  // As a reader leaves it: every table present, the first with one cell.
  legacy->l_count = 1;
  legacy->l_bytes1 = static_cast<unsigned char *>(kx_alloc0(1));
  legacy->l_bytes2 = static_cast<unsigned char *>(kx_alloc0(1));
  for (int32_t **ints : {&legacy->l_ints, &legacy->a_ints, &legacy->b_ints, &legacy->c_ints1, &legacy->c_ints2})
    *ints = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t)));
  legacy->t_bytes = static_cast<unsigned char *>(kx_alloc0(1));
  f->legacy = legacy;
  TempFile file;
  ASSERT_EQ(save_fpat(file.path.c_str(), f), 1);
  rm_fpat(f, 0);
  const std::string whole = file.read();
  fpat *back = load_fpat(file.path.c_str());
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->legacy, nullptr);
  EXPECT_EQ(back->legacy->aut->getAlph(back->legacy->aut, 0), back->legacy->alph);
  rm_fpat(back, 0);
  RecordingHooks hooks;
  for (size_t n = 8; n < whole.size(); ++n) {
    TempFile cut(whole.substr(0, n));
    if (fpat *part = load_fpat(cut.path.c_str())) rm_fpat(part, part->owner);
  }
}

TEST(PatternSetFiles, ReleaseRespectsOwnersAndCounts) {
  fpat *f = build_from_str_fpat("a");
  f->owner = 5;
  f->ref_count = 2;
  rm_fpat(f, 6);
  EXPECT_EQ(f->ref_count, 2);
  rm_fpat(f, 5);
  EXPECT_EQ(f->ref_count, 1);
  fpat *kept = build_from_str_fpat("b");
  kept->owner = 9;
  kept->ref_count = 2;
  f->subset_count = 1;
  f->subsets = static_cast<fpat **>(kx_alloc0(sizeof(fpat *)));
  f->subsets[0] = kept;
  rm_fpat(f, 5);
  EXPECT_EQ(kept->ref_count, 2);  // another owner's sub-set survives
  rm_fpat(kept, 9);
  rm_fpat(kept, 9);
  fpat_engine *e = init_fpat_engine();
  e->ref_count = 2;
  rm_fpat_engine(e, 0);
  EXPECT_EQ(e->ref_count, 1);
  rm_fpat_engine(e, 0);
}

TEST(PatternSetFiles, LoaderErrors) {
  RecordingHooks hooks;
  EXPECT_EQ(load_fpat("/nonexistent/set"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/set.\n"));
  TempFile other(std::string("\x01\0\0\0\x05\0\0\0", 8));
  EXPECT_EQ(load_fpat(other.path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type in " + other.path + ".\n"));
  EXPECT_EQ(save_fpat("/nonexistent/dir/set", nullptr), 0);
}

TEST(PatternSetFiles, DamagedFilesGiveNoneNeverACrash) {
  fpat *f = full_set();
  TempFile file;
  save_fpat(file.path.c_str(), f);
  rm_fpat(f, 0);
  std::string good = file.read();
  std::mt19937 rng(116);
  RecordingHooks hooks;
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    if (round % 3 == 0) {
      bad.resize(8 + rng() % (bad.size() - 8));
    } else {
      for (int k = 0; k < 4; ++k) bad[8 + rng() % (bad.size() - 8)] = static_cast<char>(rng());
    }
    TempFile damaged(bad);
    fpat *back = load_fpat(damaged.path.c_str());
    if (back) {
      std::vector<int> dummy;
      dl_tab *p = init_dl_tab(4), *v = init_dl_tab(4);
      match_string_fpat(p, nullptr, v, "ushers and hers", back, round % 4);
      free_dl_tab(p);
      free_dl_tab(v);
      rm_fpat(back, back->owner);
    }
  }
}

}  // namespace
