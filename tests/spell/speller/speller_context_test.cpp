// The speller context: its phase table and its block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_fixtures.h"
#include "support/recording_hook.h"

using spell_test::contents;
using spell_test::stream_of;

namespace {

std::string block_of(const speller_context *c) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_speller_context(f, c), 1);
  std::string bytes = contents(f);
  p_fclose(f);
  return bytes;
}

speller_context *read_block(const std::string &bytes) {
  FILE *f = stream_of(bytes);
  speller_context *c = read_speller_context(f);
  p_fclose(f);
  return c;
}

TEST(SpellerContext, EmptyBlockBytes) {
  speller_context *c = init_speller_context();
  const std::string expected("\x01\x00\x00\x00\x50\xC3\x00\x00"
                             "\x00\x00\x00\x00\x00\x00\x00\x00"
                             "\x00\xE1\xF5\x05\x00\x00\x7A\x44\x00\x00",
                             26);
  EXPECT_EQ(block_of(c), expected);
  free_speller_context(c);
}

TEST(SpellerContext, StoringAtIndexThreeGrowsTheTableToFour) {
  speller_context *c = init_speller_context();
  EXPECT_EQ(set_phase_speller_context(c, init_speller_phase(), 3), 4u);
  EXPECT_EQ(c->nb_phases, 4u);
  EXPECT_EQ(c->size_phases, 4u);
  EXPECT_EQ(c->phases[0], nullptr);
  free_speller_context(c);
}

TEST(SpellerContext, TheLargestBoundOfThePhases) {
  speller_context *c = init_speller_context();
  EXPECT_EQ(maxstates_phase_speller_context(c), 0u);
  for (int32_t m : {300, 20000, 7}) {
    speller_phase *p = init_speller_phase();
    p->maxstates = m;
    set_phase_speller_context(c, p, c->nb_phases);
  }
  EXPECT_EQ(maxstates_phase_speller_context(c), 20000u);
  free_speller_context(c);
}

TEST(SpellerContext, RoundTripKeepsEveryFieldBitForBit) {
  speller_context *c = init_speller_context();
  c->maxstates = 1234;
  c->max_suggestions = 7;
  c->global_threshold = 0.1f + 0.2f;
  c->uses_user_dic = 1;
  speller_phase *p = init_speller_phase();
  p->do_identity = 1;
  p->threshold = 0.3f;
  set_phase_speller_context(c, p, 0);
  set_phase_speller_context(c, init_speller_phase(), 1);
  speller_context *back = read_block(block_of(c));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->maxstates, 1234u);
  EXPECT_EQ(back->max_suggestions, 7u);
  EXPECT_EQ(memcmp(&back->global_threshold, &c->global_threshold, 4), 0);
  EXPECT_EQ(back->uses_user_dic, 1);
  EXPECT_EQ(back->uses_ignore, 0);
  ASSERT_EQ(back->nb_phases, 2u);
  EXPECT_EQ(back->phases[0]->do_identity, 1);
  EXPECT_FLOAT_EQ(back->phases[0]->threshold, 0.3f);
  free_speller_context(back);
  free_speller_context(c);
}

TEST(SpellerContext, AGapIsNotWritten) {
  speller_context *c = init_speller_context();
  set_phase_speller_context(c, init_speller_phase(), 1);
  RecordingHooks hooks;
  FILE *f = tmpfile();
  EXPECT_EQ(write_speller_context(f, c), 0);
  EXPECT_EQ(ftell(f), 0);
  p_fclose(f);
  EXPECT_TRUE(hooks.saw("Phase 0 is missing."));
  free_speller_context(c);
}

TEST(SpellerContext, OtherVersionsAndCutBlocksAreRefused) {
  speller_context *c = init_speller_context();
  set_phase_speller_context(c, init_speller_phase(), 0);
  const std::string bytes = block_of(c);
  free_speller_context(c);
  RecordingHooks hooks;
  std::string two = bytes;
  two[0] = 2;
  EXPECT_EQ(read_block(two), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version: 2"));
  std::string many = bytes;
  many[8] = 0x7F;  // more phases than the block holds
  EXPECT_EQ(read_block(many), nullptr);
  for (size_t n = 0; n < bytes.size(); ++n) {
    speller_context *cut = read_block(bytes.substr(0, n));
    EXPECT_EQ(cut, nullptr) << n;
    if (cut != nullptr) free_speller_context(cut);
  }
}

TEST(SpellerContext, DisplayListsEachPhase) {
  speller_context *c = init_speller_context();
  set_phase_speller_context(c, init_speller_phase(), 0);
  FILE *f = tmpfile();
  display_speller_context(f, c);
  const std::string text = contents(f);
  p_fclose(f);
  EXPECT_EQ(text.rfind("SPELLER_CONTEXT:\nmaxstates: 50000.\nnb_phases: 1.\nsize_phases: 1.\nPHASE 0:\n", 0), 0u);
  EXPECT_NE(text.find("uses_user_dic:0\nuses_ignore:0\n"), std::string::npos);
  free_speller_context(c);
}

}  // namespace
