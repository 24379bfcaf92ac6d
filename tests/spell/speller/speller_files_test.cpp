// The speller object: its own word engine and state, the init file, the
// speller block across versions and the speller file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "encodings/unicode/accent_table.h"
#include "foundation/binio.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_fixtures.h"
#include "spell/speller/cost_phases.h"
#include "support/recording_hook.h"
#include "support/saver_checks.h"
#include "support/scratch_dir.h"

using spell_test::contents;
using spell_test::stream_of;

namespace {

speller *small_speller() {
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(spell_test::dictionary({"house", "mouse"}),
                                         spell_test::identity_map(), nullptr, nullptr));
  speller_phase *p = init_speller_phase();
  p->do_identity = 1;
  set_phase_speller(sp, p, 0);
  return sp;
}

std::string block_of(const speller *sp) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_speller(f, sp), 1);
  std::string bytes = contents(f);
  p_fclose(f);
  return bytes;
}

speller *read_block(const std::string &bytes) {
  FILE *f = stream_of(bytes);
  speller *sp = read_speller(f);
  p_fclose(f);
  return sp;
}

accentuated_char *latin1_alphabet() {
  FILE *f = stream_of("A\xE0\xE1 \xC0\xE0\xC1\xE1\nB b\n\n");
  accentuated_char *a = read_from_alphabet_file(f);
  p_fclose(f);
  return a;
}

TEST(OwnWordEngine, ASecondTakerIsRefused) {
  speller *sp = new_speller();
  RecordingHooks hooks;
  ASSERT_NE(get_speller_word_engine(sp), nullptr);
  EXPECT_EQ(get_speller_word_engine(sp), nullptr);
  EXPECT_TRUE(hooks.saw("The speller cannot recognize several words simultaneously."));
  release_speller_word_engine(sp);
  ASSERT_NE(get_speller_word_state(sp), nullptr);
  EXPECT_EQ(get_speller_word_state(sp), nullptr);
  EXPECT_TRUE(hooks.saw("The speller cannot recognize several word simultenously."));
  EXPECT_EQ(release_speller_word_state(sp), 1);
  EXPECT_NE(get_speller_word_state(sp), nullptr);
  release_speller_word_state(sp);
  rm_speller(sp, 0);
}

struct DateCase {
  int32_t date;
  int32_t version;
};

class SpellerBlockVersion : public ::testing::TestWithParam<DateCase> {};

TEST_P(SpellerBlockVersion, FollowsTheWriteDateAndReadsBack) {
  speller *sp = small_speller();
  sp->alphabet = latin1_alphabet();
  sp->germanic_compounding = 1;
  sp->encoding = 85;
  set_kx_write_time_stamp(GetParam().date);
  const std::string bytes = block_of(sp);
  set_kx_write_time_stamp(0);
  EXPECT_EQ(kx_get_le32(reinterpret_cast<const unsigned char *>(bytes.data()) + 4),
            static_cast<uint32_t>(GetParam().version));
  speller *back = read_block(bytes);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->alphabet, nullptr);
  EXPECT_EQ(back->alphabet->lower_strings[0xC0][0], '\xE0');
  EXPECT_EQ(back->germanic_compounding, 1u);
  EXPECT_EQ(back->encoding, GetParam().version >= 5 ? 85u : 3u);
  EXPECT_EQ(back->context->nb_phases, 1u);
  EXPECT_NE(back->active_fso, nullptr);
  rm_speller(back, 0);
  rm_speller(sp, 0);
}

INSTANTIATE_TEST_SUITE_P(Dates, SpellerBlockVersion,
                         ::testing::Values(DateCase{20030728, 4}, DateCase{20030729, 5},
                                           DateCase{20080427, 5}, DateCase{20080428, 6},
                                           DateCase{0, 6}),
                         [](const ::testing::TestParamInfo<DateCase> &info) {
                           return "date" + std::to_string(info.param.date);
                         });

TEST(SpellerBlock, VersionTwoKeepsTheNewSpellersDefaults) {
  speller *sp = small_speller();
  sp->germanic_compounding = 1;
  sp->context_required = 1;
  sp->encoding = 85;
  set_kx_write_time_stamp(20050101);  // version 5: fields 8 to 11 are 16 bytes
  std::string bytes = block_of(sp);
  set_kx_write_time_stamp(0);
  bytes.resize(bytes.size() - 16);
  bytes[4] = 2;
  speller *back = read_block(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->context_matcher, nullptr);
  EXPECT_EQ(back->context_required, 0u);
  EXPECT_EQ(back->germanic_compounding, 0u);
  EXPECT_EQ(back->encoding, 3u);
  rm_speller(back, 0);
  rm_speller(sp, 0);
}

TEST(SpellerBlock, RefusalsAndEveryTruncation) {
  speller *sp = small_speller();
  const std::string bytes = block_of(sp);
  rm_speller(sp, 0);
  RecordingHooks hooks;
  std::string other = bytes;
  other[0] = 0;
  EXPECT_EQ(read_block(other), nullptr);
  EXPECT_TRUE(hooks.saw("File of incorrect type."));
  std::string seven = bytes;
  seven[4] = 7;
  EXPECT_EQ(read_block(seven), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown speller version: 7."));
  for (size_t n = 0; n < bytes.size(); ++n) {
    speller *cut = read_block(bytes.substr(0, n));
    EXPECT_EQ(cut, nullptr) << n;
    if (cut != nullptr) rm_speller(cut, 0);
  }
}

// ---------------------------------------------------------------------------
// Files

class SpellerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("quv_spell_files_");
    core = (dir / "core.bin").string();
    speller *sp = small_speller();
    FILE *f = fopen(core.c_str(), "wb");
    write_speller_core(f, sp->core);
    p_fclose(f);
    rm_speller(sp, 0);
    phase = write("phase.txt", "1.0\t0\tdo_identity\n0.5\t0\tthreshold\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string &name, const std::string &text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  speller *read(const std::string &text) {
    FILE *f = stream_of(text);
    speller *sp = read_speller_with_init_file(f);
    p_fclose(f);
    return sp;
  }
  std::filesystem::path dir;
  std::string core, phase;
};

TEST_F(SpellerFiles, InitFileBuildsTheSpeller) {
  speller *sp = read("core\t" + core + "\nmax_suggestions\t12\nglobal_threshold\t2.5\n\npasse\t0\t" +
                     phase + "\npasse\t2\t" + phase + "\npasse\t1\t" + phase + "\nunknown\tx\n");
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->context->max_suggestions, 12u);
  EXPECT_FLOAT_EQ(sp->context->global_threshold, 2.5f);
  EXPECT_EQ(sp->context->nb_phases, 3u);
  EXPECT_EQ(sp->initial_state, 0u);
  rm_speller(sp, 0);
}

TEST_F(SpellerFiles, ACoreAloneGivesNoPhase) {
  speller *sp = read("core\t" + core + "\n");
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->context->nb_phases, 0u);
  rm_speller(sp, 0);
}

TEST_F(SpellerFiles, InitFileRefusals) {
  const std::string missing = (dir / "missing").string();
  // A path longer than any fixed buffer is kept whole in the message.
  const std::string long_path = (dir / std::string(1500, 'p')).string();
  const std::vector<std::pair<std::string, std::string>> cases{
      {"core\t" + core + "\nmax_suggestions\tabc", "init_file: incorrect syntax for line: max_suggestions\tabc"},
      {"core\t" + core + "\nglobal_threshold\tx", "init_file: incorrect syntax for line: global_threshold\tx"},
      {"core " + core, "init_file: incorrect syntax on line \"core " + core + "\"."},
      {"core\t" + missing, "cannot open core dictionary file " + missing + "."},
      {"core_init\t" + missing, "Cannot open cor_init dictionary file " + missing + "."},
      {"core\t" + core + "\npasse\tx", "init_file: incorrect syntax for line: passe\tx"},
      {"core\t" + core + "\npasse\t0\t" + long_path,
       "I can't open " + long_path + " for line: passe\t0\t" + long_path},
      {"core\t" + core + "\nuser\t" + missing, "I can't open the user dictionary " + missing + "."},
      {"core\t" + core + "\nbin_user\t" + missing, "I can't open the user dictionary " + missing + "."},
      {"core\t" + core + "\nalphabet\t" + missing, "I can't open the alphabet " + missing + "."},
      {"core\t" + core + "\npasse\t1\t" + phase, "Phase 0 is missing."},
  };
  for (const auto &[text, message] : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(read(text), nullptr) << text;
    EXPECT_TRUE(hooks.saw(message)) << message;
  }
}

TEST_F(SpellerFiles, SaveAndLoadTheSpellerFile) {
  speller *sp = read("core\t" + core + "\npasse\t0\t" + phase + "\n");
  ASSERT_NE(sp, nullptr);
  const std::string path = (dir / "en.speller").string();
  ASSERT_EQ(save_speller(path.c_str(), sp), 1);
  std::ifstream in(path, std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, std::string("\x6A\x00\x00\x00\x62\x7D\x00\x00", 8));
  speller *back = load_speller(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->context->nb_phases, 1u);
  EXPECT_FLOAT_EQ(back->context->phases[0]->threshold, 0.5f);
  rm_speller(back, 0);
  RecordingHooks hooks;
  EXPECT_EQ(load_speller(core.c_str()), nullptr);
  EXPECT_EQ(load_speller((dir / "none").string().c_str()), nullptr);
  EXPECT_EQ(hooks.count(), 2u);
  rm_speller(sp, 0);
}

// The file was written in place and removed when a write failed: a reader
// could load half a speller, and a failed save lost the one that was there.
TEST_F(SpellerFiles, FailedSaveKeepsTheEarlierFile) {
  speller *sp = read("core\t" + core + "\npasse\t0\t" + phase + "\n");
  ASSERT_NE(sp, nullptr);
  quv_test::expect_saver_keeps_earlier_files(dir, [sp](const char *p) { return save_speller(p, sp); });
  rm_speller(sp, 0);
}

}  // namespace
