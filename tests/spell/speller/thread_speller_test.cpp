// The thread speller: its block and files, the loader's dispatch and
// messages, ownership and the per-thread engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "spell/cspeller/cspeller_fixtures.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/thread_fixtures.h"
#include "spell/speller/word_check.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

class ThreadSpellerFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("tspeller_"); }
  void TearDown() override {
    set_kx_write_time_stamp(0);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  std::string bytes(const char *name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir_;
};

int32_t word_at(const std::string &b, size_t offset) {
  int32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<unsigned char>(b[offset + i]);
  return v;
}

bool correct(thread_speller *ts, const char *w) {
  std::string word = w;
  return is_word_correct_thread_speller(word.data(), ts, nullptr) != 0;
}

TEST_F(ThreadSpellerFile, NoCompoundSpellerIsTheNoneTagAndReadsBackSo) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}), nullptr);
  ASSERT_EQ(save_thread_speller(path("t.bin").c_str(), ts), 1);
  rm_thread_speller(ts, 0);
  const std::string b = bytes("t.bin");
  ASSERT_GE(b.size(), 24u);
  EXPECT_EQ(word_at(b, 4), THREAD_SPELLER_TYPE);
  EXPECT_EQ(word_at(b, 8), THREAD_SPELLER_TYPE);
  EXPECT_EQ(word_at(b, 12), 1);
  EXPECT_EQ(word_at(b, 16), SPELLER_TYPE);
  EXPECT_EQ(word_at(b, b.size() - 4), 100000000);
  thread_speller *back = load_thread_speller(path("t.bin").c_str(), 7);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->cspeller, nullptr);
  ASSERT_NE(back->speller, nullptr);
  EXPECT_EQ(back->owner_tag, 7u);
  EXPECT_TRUE(correct(back, "house"));
  EXPECT_FALSE(correct(back, "hous"));
  rm_thread_speller(back, 7);
}

TEST_F(ThreadSpellerFile, BothPartsReadBack) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}),
                                           cspeller_test::make({{"Paris", 5}}, {}, false));
  ASSERT_EQ(save_thread_speller(path("t.bin").c_str(), ts), 1);
  rm_thread_speller(ts, 0);
  thread_speller *back = load_thread_speller(path("t.bin").c_str(), 0);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->cspeller, nullptr);
  EXPECT_TRUE(correct(back, "Paris"));
  EXPECT_TRUE(correct(back, "house"));
  rm_thread_speller(back, 0);
}

TEST_F(ThreadSpellerFile, ACompoundSpellerAloneReadsBack) {
  thread_speller *ts = init_thread_speller(nullptr, cspeller_test::make({{"Paris", 5}}, {}, false));
  ASSERT_EQ(save_thread_speller(path("t.bin").c_str(), ts), 1);
  rm_thread_speller(ts, 0);
  thread_speller *back = load_thread_speller(path("t.bin").c_str(), 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->speller, nullptr);
  EXPECT_TRUE(correct(back, "Paris"));
  rm_thread_speller(back, 0);
}

// A speller file keeps the speller's own word engine; inside a thread
// speller block a speller of an older version comes without one, the
// newest with.
TEST_F(ThreadSpellerFile, OnlyAnOlderBlockInsideAThreadSpellerLosesItsWordEngine) {
  struct version_case {
    int32_t date;  // write date: 20030101 gives version 4, 20050101 5, 0 6
    bool own_engine_in_block;
    uint32_t encoding_in_block;
  };
  for (const version_case &c : {version_case{20030101, false, 0}, version_case{20050101, false, 3},
                                version_case{0, true, 3}}) {
    set_kx_write_time_stamp(c.date);
    speller *sp = spell_test::word_speller({"house"});
    ASSERT_EQ(save_speller(path("s.bin").c_str(), sp), 1);
    thread_speller *ts = init_thread_speller(sp, nullptr);
    ASSERT_EQ(save_thread_speller(path("t.bin").c_str(), ts), 1);
    rm_thread_speller(ts, 0);

    thread_speller *plain = load_thread_speller(path("s.bin").c_str(), 0);
    ASSERT_NE(plain, nullptr) << c.date;
    EXPECT_NE(plain->speller->word_engine, nullptr) << c.date;
    rm_thread_speller(plain, 0);

    thread_speller *block = load_thread_speller(path("t.bin").c_str(), 0);
    ASSERT_NE(block, nullptr) << c.date;
    EXPECT_EQ(block->speller->word_engine != nullptr, c.own_engine_in_block) << c.date;
    EXPECT_EQ(block->speller->word_state != nullptr, c.own_engine_in_block) << c.date;
    EXPECT_EQ(block->speller->encoding, c.encoding_in_block) << c.date;
    EXPECT_TRUE(correct(block, "house")) << c.date;
    rm_thread_speller(block, 0);
  }
}

TEST_F(ThreadSpellerFile, ASpellerWithoutItsOwnEngineRefusesItsOwnCheck) {
  RecordingHooks hooks;
  speller *sp = new_main_process_speller();
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->word_engine, nullptr);
  EXPECT_EQ(get_speller_word_engine(sp), nullptr);
  EXPECT_TRUE(hooks.saw("The speller cannot recognize several words simultaneously."));
  rm_speller(sp, 0);
}

TEST_F(ThreadSpellerFile, TheLoaderReportsWhatItCannotRead) {
  RecordingHooks hooks;
  const std::string missing = path("none.bin");
  EXPECT_EQ(load_thread_speller(missing.c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + missing + "."));
  FILE *f = fopen(path("w.bin").c_str(), "wb");
  write_file_type(f, 106, 24343);
  fclose(f);
  EXPECT_EQ(load_thread_speller(path("w.bin").c_str(), 0), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type for " + path("w.bin") + "."));
}

TEST_F(ThreadSpellerFile, ABlockWithAWrongStartIsRefusedSilently) {
  for (auto [type, version] : {std::pair{THREAD_SPELLER_TYPE, 2}, std::pair{2093894, 1}}) {
    FILE *f = fopen(path("b.bin").c_str(), "wb");
    write_file_type(f, 106, THREAD_SPELLER_TYPE);
    kx_write_int32_t(f, type);
    kx_write_int32_t(f, version);
    kx_write_int32_t(f, 100000000);
    kx_write_int32_t(f, 100000000);
    fclose(f);
    RecordingHooks hooks;
    EXPECT_EQ(load_thread_speller(path("b.bin").c_str(), 0), nullptr);
    EXPECT_EQ(hooks.count(), 0u);
  }
}

TEST_F(ThreadSpellerFile, EveryTruncationGivesNone) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house", "mouse"}),
                                           cspeller_test::make({{"Paris", 5}}, {}, true));
  ASSERT_EQ(save_thread_speller(path("t.bin").c_str(), ts), 1);
  rm_thread_speller(ts, 0);
  const std::string b = bytes("t.bin");
  RecordingHooks hooks;
  for (size_t cut = 8; cut < b.size(); ++cut) {
    std::ofstream(path("c.bin"), std::ios::binary).write(b.data(), static_cast<long>(cut));
    thread_speller *back = load_thread_speller(path("c.bin").c_str(), 0);
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
    if (back != nullptr) rm_thread_speller(back, 0);
  }
}

// A phase's rescoring switch and accent-variant cost, which the speller
// block's phase records leave out, come back from a thread speller file
// as the object had them; a file of phases that read back as they are
// keeps the plain block.
struct phase_case {
  const char *name;
  int32_t do_phonetics;
  int32_t phase_scale;
  float accent;
  bool settings_written;
};
void PrintTo(const phase_case &c, std::ostream *os) { *os << c.name; }

class ThreadSpellerPhaseSettings : public ::testing::TestWithParam<phase_case> {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("tspeller_phases_"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// A speller of two phases, the second set as the case says.
thread_speller *phased_speller(const phase_case &c) {
  speller *sp = spell_test::word_speller({"house", "mouse"});
  speller_phase *second = init_speller_phase();
  second->do_identity = second->do_replacement = 1;
  second->replace_cost = 1.0f;
  second->threshold = 1.0f;
  second->do_phonetics = c.do_phonetics;
  second->phase_scale = c.phase_scale;
  second->scale_fn = c.phase_scale != 0 ? phonetic_scale : nullptr;
  second->accent_variant_cost = c.accent;
  set_phase_speller(sp, second, 1);
  return init_thread_speller(sp, nullptr);
}

TEST_P(ThreadSpellerPhaseSettings, ReadBackAsWritten) {
  const phase_case &c = GetParam();
  thread_speller *ts = phased_speller(c);
  ASSERT_EQ(save_thread_speller(path("t.bin").c_str(), ts), 1);
  rm_thread_speller(ts, 0);
  std::ifstream in(path("t.bin"), std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(word_at(b, 16) != SPELLER_TYPE, c.settings_written);
  thread_speller *back = load_thread_speller(path("t.bin").c_str(), 0);
  ASSERT_NE(back, nullptr);
  const speller_context *context = back->speller->context;
  ASSERT_EQ(context->nb_phases, 2u);
  const speller_phase *p = context->phases[1];
  EXPECT_EQ(p->phase_scale, c.phase_scale);
  EXPECT_EQ(p->scale_fn != nullptr, c.phase_scale != 0);
  EXPECT_EQ(p->do_phonetics, c.do_phonetics);
  EXPECT_FLOAT_EQ(p->accent_variant_cost, c.accent);
  EXPECT_EQ(context->phases[0]->phase_scale, 0);
  EXPECT_TRUE(correct(back, "house"));
  rm_thread_speller(back, 0);
}

// Every cut of a file with the settings gives none, and so does a count
// that is not the speller's.
TEST(ThreadSpellerPhaseSettingsDamage, GivesNone) {
  const std::filesystem::path dir = quv_test::scratch_dir("tspeller_phases_");
  const std::string file = (dir / "t.bin").string(), damaged = (dir / "d.bin").string();
  thread_speller *ts = phased_speller(phase_case{"rescored", 0, 1, 0.03f, true});
  ASSERT_EQ(save_thread_speller(file.c_str(), ts), 1);
  rm_thread_speller(ts, 0);
  std::ifstream in(file, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(word_at(b, 20), 2);  // the count follows the tag
  std::vector<std::string> cases;
  for (size_t cut = 16; cut < 48; ++cut) cases.push_back(b.substr(0, cut));
  for (uint32_t count : {1u, 3u, 0xFFFFFFFFu}) {
    std::string bad = b;
    for (int i = 0; i < 4; ++i) bad[20 + i] = static_cast<char>((count >> (8 * i)) & 0xff);
    cases.push_back(bad);
  }
  std::string switch_of_two = b;
  switch_of_two[24] = 2;  // a rescoring switch is 0 or 1
  cases.push_back(switch_of_two);
  RecordingHooks hooks;
  for (size_t k = 0; k < cases.size(); ++k) {
    std::ofstream(damaged, std::ios::binary).write(cases[k].data(), static_cast<long>(cases[k].size()));
    thread_speller *back = load_thread_speller(damaged.c_str(), 0);
    EXPECT_EQ(back, nullptr) << "case " << k;
    if (back != nullptr) rm_thread_speller(back, 0);
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ThreadSpellerPhaseSettings,
    ::testing::Values(phase_case{"plain", 0, 0, 0.03f, false},
                      phase_case{"phonetic_and_rescored", 1, 1, 0.03f, false},
                      phase_case{"rescored_without_phonetics", 0, 1, 0.03f, true},
                      phase_case{"phonetic_without_rescoring", 1, 0, 0.03f, true},
                      phase_case{"other_accent_cost", 0, 0, 0.25f, true}),
    [](const auto &info) { return std::string(info.param.name); });

thread_speller *image_stub(const char *, uint32_t owner) {
  thread_speller *ts = init_thread_speller(nullptr, nullptr);
  ts->owner_tag = owner;
  return ts;
}

struct name_case {
  const char *name;
  const char *path;
  bool image;
};

class ThreadSpellerImageName : public ::testing::TestWithParam<name_case> {};

// Only a name that ends in ".ss" is an image; without a mapper it cannot
// be opened.
TEST_P(ThreadSpellerImageName, OnlyTheNamesEndingCounts) {
  const name_case &c = GetParam();
  EXPECT_EQ(name_ends_with(c.path, ".ss"), c.image ? 1 : 0);
  RecordingHooks hooks;
  EXPECT_EQ(load_thread_speller(c.path, 0), nullptr);
  EXPECT_TRUE(hooks.saw(c.image ? std::string(c.path) + ": cannot open file\n"
                                : "Unable to open " + std::string(c.path) + "."));
  const thread_speller_image_hook old = set_thread_speller_image_hook(image_stub);
  thread_speller *ts = load_thread_speller(c.path, 5);
  EXPECT_EQ(ts != nullptr, c.image);
  if (ts != nullptr) {
    EXPECT_EQ(ts->owner_tag, 5u);
    rm_thread_speller(ts, 5);
  }
  set_thread_speller_image_hook(old);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ThreadSpellerImageName,
    ::testing::Values(name_case{"ending", "/nonexistent/en.ss", true},
                      name_case{"bare", "en.ss", true},
                      name_case{"inside_a_name", "/nonexistent/en.ss.bak", false},
                      name_case{"in_a_folder", "/nonexistent/x.ss/en.bin", false},
                      name_case{"other_ending", "/nonexistent/en.sss", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ThreadSpeller, OwnershipIsTakenOnlyWhenFreeOrForced) {
  struct acquire_case {
    uint32_t before;
    int32_t force;
    uint32_t after;
  };
  for (const acquire_case &c : {acquire_case{0, 0, 9}, acquire_case{3, 0, 3},
                                acquire_case{3, 1, 9}}) {
    thread_speller *ts = init_thread_speller(nullptr, nullptr);
    ts->owner_tag = c.before;
    acquire_thread_thread_speller(ts, 9, c.force);
    EXPECT_EQ(ts->owner_tag, c.after);
    rm_thread_speller(ts, ts->owner_tag);
  }
}

TEST(ThreadSpeller, AReferenceIsDroppedOnlyByTheOwner) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}), nullptr);
  ts->owner_tag = 4;
  ts->ref_count = 2;
  rm_thread_speller(ts, 3);
  EXPECT_EQ(ts->ref_count, 2u);
  rm_thread_speller(ts, 4);
  EXPECT_EQ(ts->ref_count, 1u);
  rm_thread_speller(ts, 4);
}

TEST(ThreadSpeller, GermanicCompoundingReachesTheSpeller) {
  thread_speller *ts = init_thread_speller(spell_test::word_speller({"house"}), nullptr);
  set_germanic_compounding_thread_speller(ts);
  EXPECT_EQ(get_sp_thread_speller(ts)->germanic_compounding, 1u);
  rm_thread_speller(ts, 0);
  thread_speller *none = init_thread_speller(nullptr, nullptr);
  set_germanic_compounding_thread_speller(none);
  rm_thread_speller(none, 0);
}

TEST(ThreadSpellerEngine, OnlyItsOwnerReleasesIt) {
  thread_speller_engine *e = init_thread_speller_engine();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->word_state->word_engine, e->word_engine);
  EXPECT_EQ(e->spell_digit_words, 0u);
  e->owner_tag = 2;
  rm_thread_speller_engine(e, 1);  // not the owner: nothing
  EXPECT_EQ(e->owner_tag, 2u);
  rm_thread_speller_engine(e, 2);
}

std::string suggestions(thread_speller *ts, const char *word) {
  thread_speller_engine *e = init_thread_speller_engine();
  d_string *text = init_d_string(16);
  dl_tab *offsets = init_dl_tab(4);
  df_tab *costs = init_df_tab(4);
  const uint32_t n = suggest_correction_with_cost_thread_speller(text, offsets, costs, 0, word, ts, e);
  std::string out = n == 0 ? "<none>" : std::string(text->buffer + get_at_dl_tab(offsets, 0));
  free_df_tab(costs);
  free_dl_tab(offsets);
  free_d_string(text);
  rm_thread_speller_engine(e, 0);
  return out;
}

TEST(ThreadSpellerSuggestions, TheSpellerFirstThenTheCompoundSpeller) {
  thread_speller *both = init_thread_speller(spell_test::word_speller({"house"}),
                                             cspeller_test::make({{"Paris", 5}}, {}, false));
  EXPECT_EQ(suggestions(both, "hous"), "house");
  EXPECT_EQ(suggestions(both, "paris"), "Paris");
  EXPECT_EQ(suggestions(both, "zzzzzz"), "<none>");
  rm_thread_speller(both, 0);
}

}  // namespace
