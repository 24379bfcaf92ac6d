// The speller core: first-letter tables, the core block and the core init
// file, with their refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "foundation/binio.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_fixtures.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

using spell_test::contents;
using spell_test::stream_of;

namespace {

// State 0 with transitions a -> 1, a -> 2, b -> 3 (in that order).
FSOBJECT *two_a_one_b() {
  FSOBJECT *fso = spell_test::byte_automaton(1);
  for (int i = 0; i < 4; ++i) fso->addState(fso);
  const uint32_t a[1] = {'a'}, b[1] = {'b'};
  fso->addTrans(fso, 0, a, 1);
  fso->addTrans(fso, 0, a, 2);
  fso->addTrans(fso, 0, b, 3);
  for (uint32_t s = 1; s < 4; ++s) fso->setStateType(fso, s, 5);
  return fso;
}

TEST(CoreFirstLetters, GroupsTheInitialArrivalsByByte) {
  speller_core *core = make_speller_core(two_a_one_b(), spell_test::identity_map(), nullptr,
                                         nullptr);
  ASSERT_NE(core, nullptr);
  ASSERT_NE(core->first_index, nullptr);
  EXPECT_EQ(core->first_index['a'], 1u);
  EXPECT_EQ(core->first_index['b'], 4u);
  EXPECT_EQ(core->first_index['c'], 0u);
  const std::vector<int32_t> expected{0, 1, 2, 100000000, 3, 100000000};
  ASSERT_EQ(core->first_arrivals_cells, expected.size());
  EXPECT_EQ(std::vector<int32_t>(core->first_arrivals, core->first_arrivals + 6), expected);
  EXPECT_EQ(core->checking_first, nullptr);
  rm_speller_core(core, 0);
}

TEST(CoreFirstLetters, ACheckingAutomatonReplacesTheIndex) {
  FSOBJECT *checking = spell_test::dictionary({"ab", "b"});
  speller_core *core = make_speller_core(two_a_one_b(), spell_test::identity_map(), checking,
                                         nullptr);
  ASSERT_NE(core->checking_first, nullptr);
  EXPECT_EQ(core->first_index, nullptr);
  EXPECT_EQ(core->first_arrivals, nullptr);
  EXPECT_NE(core->checking_first['a'], 100000000);
  EXPECT_NE(core->checking_first['b'], 100000000);
  EXPECT_EQ(core->checking_first['z'], 100000000);
  rm_speller_core(core, 0);
}

std::string core_block(uint32_t complete) {
  speller_core *core = make_speller_core(spell_test::dictionary({"at", "art"}),
                                         spell_test::identity_map(), nullptr, nullptr);
  core->checking_complete = complete;
  FILE *f = tmpfile();
  EXPECT_EQ(write_speller_core(f, core), 1);
  std::string bytes = contents(f);
  p_fclose(f);
  rm_speller_core(core, 0);
  return bytes;
}

TEST(CoreBlock, RoundTripKeepsTheFlagAndRebuildsTheIndex) {
  const std::string bytes = core_block(1);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x17\x5f\x00\x00\x03\x00\x00\x00", 8));
  FILE *f = stream_of(bytes);
  speller_core *core = read_speller_core(f);
  p_fclose(f);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->checking_complete, 1u);
  ASSERT_NE(core->first_index, nullptr);
  EXPECT_EQ(core->first_index['a'], 1u);
  EXPECT_EQ(core->checking_fso, nullptr);
  EXPECT_EQ(core->fcheck, nullptr);
  rm_speller_core(core, 0);
}

TEST(CoreBlock, VersionTwoHasNoCompletenessWord) {
  std::string bytes = core_block(1);
  bytes[4] = 2;
  bytes.resize(bytes.size() - 4);
  FILE *f = stream_of(bytes);
  speller_core *core = read_speller_core(f);
  p_fclose(f);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->checking_complete, 0u);
  rm_speller_core(core, 0);
}

struct BadBlock {
  const char *name;
  int position;   // byte changed, or -1
  char value;
  size_t keep;    // bytes kept, 0 for all
  const char *message;
};

class CoreBlockRefused : public ::testing::TestWithParam<BadBlock> {};

TEST_P(CoreBlockRefused, WithItsMessageAndNoCore) {
  std::string bytes = core_block(0);
  if (GetParam().position >= 0) bytes[GetParam().position] = GetParam().value;
  if (GetParam().keep != 0) bytes.resize(GetParam().keep);
  RecordingHooks hooks;
  FILE *f = stream_of(bytes);
  EXPECT_EQ(read_speller_core(f), nullptr);
  p_fclose(f);
  if (GetParam().message[0] != 0) {
    EXPECT_TRUE(hooks.saw(GetParam().message)) << GetParam().message;
  } else {
    EXPECT_GT(hooks.count(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoreBlockRefused,
    ::testing::Values(BadBlock{"OtherType", 0, 0x18, 0, "incorrect file type"},
                      BadBlock{"VersionOne", 4, 1, 0, "unknown version."},
                      BadBlock{"VersionFour", 4, 4, 0, "unknown version."},
                      BadBlock{"CutInTheTypeWord", -1, 0, 2, "incorrect file type"}),
    [](const ::testing::TestParamInfo<BadBlock> &info) { return info.param.name; });

// Every cut of a good block is refused without a crash.
TEST(CoreBlock, EveryTruncationIsRefused) {
  const std::string bytes = core_block(0);
  RecordingHooks hooks;
  for (size_t n = 0; n < bytes.size(); ++n) {
    FILE *f = stream_of(bytes.substr(0, n));
    speller_core *core = read_speller_core(f);
    p_fclose(f);
    EXPECT_EQ(core, nullptr) << n;
    if (core != nullptr) rm_speller_core(core, 0);
  }
}

// ---------------------------------------------------------------------------
// Init file

class CoreInitFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("quv_spell_core_");
    zip = (dir / "main.fso").string();
    map = (dir / "map.gmap").string();
    FSOBJECT *d = spell_test::dictionary({"at", "art"});
    save_fso(zip.c_str(), d);
    rm_fsobject(d);
    gene_map_fso *m = spell_test::identity_map();
    FILE *f = fopen(map.c_str(), "wb");
    write_file_type(f, 106, GENE_MAP_FSO_FILE_TYPE);
    write_gene_map_fso(f, m);
    p_fclose(f);
    rm_gene_map_fso(m, 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  speller_core *read(const std::string &text) {
    FILE *f = stream_of(text);
    speller_core *core = read_with_init_file_speller_core(f);
    p_fclose(f);
    return core;
  }
  std::filesystem::path dir;
  std::string zip, map;
};

TEST_F(CoreInitFile, ZipAndMapMakeACore) {
  speller_core *core = read("zip\t" + zip + "\n\nmap\t" + map + "\nother\tx\n");
  ASSERT_NE(core, nullptr);
  EXPECT_NE(core->main_fso, nullptr);
  EXPECT_NE(core->map, nullptr);
  EXPECT_EQ(core->checking_complete, 0u);
  rm_speller_core(core, 0);
}

TEST_F(CoreInitFile, OnlyTheValueOneSetsCompleteness) {
  for (const auto &[value, expected] :
       std::vector<std::pair<std::string, uint32_t>>{{"1", 1}, {"0", 0}, {"yes", 0}}) {
    speller_core *core = read("zip\t" + zip + "\nmap\t" + map + "\nchecking_complete\t" + value);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->checking_complete, expected) << value;
    rm_speller_core(core, 0);
  }
}

TEST_F(CoreInitFile, RefusalsGiveTheirMessageAndNoCore) {
  const std::string missing = (dir / "missing").string();
  const std::vector<std::pair<std::string, std::string>> cases{
      {"map\t" + map + "\n", "No zip dictionary specified."},
      {"", "No zip dictionary specified."},
      {"zip\t" + zip + "\n", "No map specified."},
      {"zip " + zip + "\nmap\t" + map + "\n", "init_file: incorrect syntax."},
      {"zip\t" + missing + "\nmap\t" + map, "cannot open cor_init dictionary file " + missing + "."},
      {"zip\t" + zip + "\nmap\t" + missing, "cannot open cor_inite dictionary file " + missing + "."},
      {"zip\t" + zip + "\nmap\t" + map + "\nchecking\t" + missing,
       "cannot open the checking dictionary file " + missing + "."},
      {"zip\t" + map + "\nmap\t" + map, "The file " + map + " should be of type FSOBJECT."},
      {"zip\t" + zip + "\nmap\t" + zip, "The file " + zip + " should be of type GENE_MAP_FSO."},
      {"zip\t" + zip + "\nmap\t" + map + "\nfcheck\t" + zip,
       "The file " + zip + " should be of type AT_DIR_13."},
  };
  for (const auto &[text, message] : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(read(text), nullptr) << text;
    EXPECT_TRUE(hooks.saw(message)) << message;
  }
}

}  // namespace
