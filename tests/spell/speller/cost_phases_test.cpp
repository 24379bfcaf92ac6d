// Cost phases: the text form (values, truncation, switches, messages, keys
// of any length), the 84-byte block (exact bytes, round trip, versions,
// blocks cut short), the refusal of a phase table with a gap, and the
// rescoring by pronunciation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/jeepsort.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/whitespace_filter.h"
#include "speller_fixtures.h"

namespace {

using spell_test::contents;
using spell_test::stream_of;

speller_phase *from_text(const std::string &text) {
  FILE *f = stream_of(text);
  speller_phase *p = read_ascii_speller_phase(f);
  fclose(f);
  return p;
}

std::string block_of(const speller_phase *p) {
  FILE *f = tmpfile();
  write_speller_phase(f, p);
  std::string out = contents(f);
  fclose(f);
  return out;
}

speller_phase *from_block(const std::string &bytes) {
  FILE *f = stream_of(bytes);
  speller_phase *p = read_speller_phase(f);
  fclose(f);
  return p;
}

// The ten stored floats in block order.
std::vector<float *> float_fields(speller_phase *p) {
  return {&p->insert_cost,         &p->delete_cost,       &p->identity_cost,
          &p->identity_spell_cost, &p->identity_phon_cost, &p->whitespace_cost,
          &p->transpose_cost,      &p->replace_cost,      &p->first_letter_to_upper_weight,
          &p->upper_to_lower_cost};
}

TEST(CostPhaseBlock, TwoLinePhaseWritesExactBytes) {
  RecordingHooks hooks;
  speller_phase *p = from_text("1.0\t0\tdo_identity\n0.5\t0\tthreshold\n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(p->do_identity, 1);
  EXPECT_EQ(p->identity_cost, 0.0f);
  EXPECT_EQ(p->maxstates, 0);
  EXPECT_EQ(p->mandatory, 1);
  std::string expected = std::string("\x01\0\0\0\x01\0\0\0", 8) + std::string(48, '\0') +
                         std::string("\x01\0\0\0", 4) + std::string(16, '\0') +
                         std::string("\0\0\0\x3F\0\0\0\0", 8);
  EXPECT_EQ(block_of(p), expected);
  EXPECT_EQ(expected.size(), 84u);
  free_speller_phase(p);
}

struct TextCase {
  const char *name;
  std::string text;
  std::function<void(const speller_phase *)> check;
};

class CostPhaseText : public testing::TestWithParam<TextCase> {};

TEST_P(CostPhaseText, SetsTheFields) {
  RecordingHooks hooks;
  speller_phase *p = from_text(GetParam().text);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  GetParam().check(p);
  free_speller_phase(p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CostPhaseText,
    testing::Values(
        TextCase{"IntegerFieldsTruncate", "0.7\t0\tdo_insertion\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->do_insertion, 0); }},
        TextCase{"MaxstatesOneDisables", "1.9\t0\tmaxstates\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->maxstates, 1); }},
        TextCase{"NegativeTruncatesTowardZero", "-2.7\t0\tmandatory\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->mandatory, -2); }},
        TextCase{"HugeValueIsClamped", "1e30\t0\tmaxstates\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->maxstates, INT32_MAX); }},
        TextCase{"WhitespaceFlagZeroStillInstallsFilter", "0.5\t0\tdo_whitespaceinsertion\n",
                 [](const speller_phase *p) {
                   EXPECT_EQ(p->do_whitespaceinsertion, 0);
                   EXPECT_EQ(p->filter_fn, &filter_whitespace);
                 }},
        TextCase{"WhitespaceFlagZeroValueNoFilter", "0.0\t0\tdo_whitespaceinsertion\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->filter_fn, nullptr); }},
        TextCase{"PhaseScaleTwoChangesNothing", "2.0\t0\tphase_scale\n",
                 [](const speller_phase *p) {
                   EXPECT_EQ(p->phase_scale, 0);
                   EXPECT_EQ(p->scale_fn, nullptr);
                 }},
        TextCase{"PhaseScaleOneInstallsRescoring", "1.0\t0\tphase_scale\n",
                 [](const speller_phase *p) {
                   EXPECT_EQ(p->phase_scale, 1);
                   EXPECT_EQ(p->scale_fn, &phonetic_scale);
                 }},
        TextCase{"PhoneticsAloneHasNoRescoring", "1\t0\tdo_phonetics\n",
                 [](const speller_phase *p) {
                   EXPECT_EQ(p->do_phonetics, 1);
                   EXPECT_EQ(p->scale_fn, nullptr);
                 }},
        TextCase{"LaterLineOverrides", "0.3\t0\treplace_cost\n0.8\t0\treplace_cost\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->replace_cost, 0.8f); }},
        TextCase{"AnyBlankRunSeparates", "  0.25 \t 7   transpose_cost\r\n\n",
                 [](const speller_phase *p) { EXPECT_EQ(p->transpose_cost, 0.25f); }},
        TextCase{"EveryFloatKey",
                 "1\t0\tinsert_cost\n2\t0\tdelete_cost\n3\t0\tidentity_cost\n4\t0\tidentity_spell_cost\n"
                 "5\t0\tidentity_phon_cost\n6\t0\twhitespace_cost\n7\t0\ttranspose_cost\n"
                 "8\t0\treplace_cost\n9\t0\tfirst_letter_to_upper_weight\n10\t0\tupper_to_lower_cost\n",
                 [](const speller_phase *p) {
                   const auto got = float_fields(const_cast<speller_phase *>(p));
                   for (int i = 0; i < 10; ++i) EXPECT_EQ(*got[i], float(i + 1)) << i;
                   EXPECT_EQ(p->accent_variant_cost, 0.03f) << "never read from a file";
                 }},
        TextCase{"EveryFlagKey",
                 "1\t0\tdo_insertion\n2\t0\tdo_deletion\n3\t0\tdo_identity\n4\t0\tdo_transposition\n"
                 "5\t0\tdo_replacement\n6\t0\tdo_phonetics\n0\t0\tmandatory\n",
                 [](const speller_phase *p) {
                   EXPECT_EQ(p->do_insertion, 1);
                   EXPECT_EQ(p->do_deletion, 2);
                   EXPECT_EQ(p->do_identity, 3);
                   EXPECT_EQ(p->do_transposition, 4);
                   EXPECT_EQ(p->do_replacement, 5);
                   EXPECT_EQ(p->do_phonetics, 6);
                   EXPECT_EQ(p->mandatory, 0);
                 }}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(CostPhaseTextErrors, BothMessagesAndReadingGoesOn) {
  RecordingHooks hooks;
  speller_phase *p = from_text(
      "garbage\n1.0\tx\tdo_identity\n0.5\t0\n1.0\t0\tDo_Identity\n0.4\t0\tthreshold\n");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(hooks.saw("The line \"garbage\" has not the correct syntax."));
  EXPECT_TRUE(hooks.saw("The line \"1.0\tx\tdo_identity\" has not the correct syntax."));
  EXPECT_TRUE(hooks.saw("The line \"0.5\t0\" has not the correct syntax."));
  EXPECT_TRUE(hooks.saw("unknown parameter: \"Do_Identity\"")) << "keys are case-sensitive";
  EXPECT_EQ(hooks.count(), 4u);
  for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, 0);
  EXPECT_EQ(p->threshold, 0.4f) << "the line after the errors still counts";
  EXPECT_EQ(p->do_identity, 0);
  free_speller_phase(p);
}

TEST(CostPhaseTextErrors, KeysAndLinesOfAnyLength) {
  RecordingHooks hooks;
  const std::string key(5000, 'k');
  speller_phase *p = from_text("1\t0\t" + key + "\n" + "0.5\t0\tthreshold" + std::string(3000, ' ') + "\n");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, "unknown parameter: \"" + key + "\"");
  EXPECT_EQ(p->threshold, 0.5f);
  free_speller_phase(p);
}

TEST(CostPhaseBlock, RoundTripKeepsBitsAndFollowsPhonetics) {
  speller_phase *p = init_speller_phase();
  p->mandatory = 0;
  const uint32_t bits[10] = {0x3DCCCCCD, 0x7FC00001, 0x80000000, 0x00000001, 0x3F800000,
                             0xBF000000, 0x40490FDB, 0x7F7FFFFF, 0x3E99999A, 0x41200000};
  for (int i = 0; i < 10; ++i) memcpy(float_fields(p)[i], &bits[i], 4);
  p->accent_variant_cost = 0.5f;
  p->do_phonetics = 1;
  p->do_whitespaceinsertion = 2;
  p->threshold = 0.75f;
  p->maxstates = 123456;
  speller_phase *q = from_block(block_of(p));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->mandatory, 0);
  for (int i = 0; i < 10; ++i) {
    uint32_t b = 0;
    memcpy(&b, float_fields(q)[i], 4);
    EXPECT_EQ(b, bits[i]) << i;
  }
  EXPECT_EQ(q->accent_variant_cost, 0.03f);
  EXPECT_EQ(q->do_whitespaceinsertion, 2);
  EXPECT_EQ(q->filter_fn, &filter_whitespace);
  EXPECT_EQ(q->phase_scale, 1) << "the block's rescoring follows do_phonetics";
  EXPECT_EQ(q->scale_fn, &phonetic_scale);
  EXPECT_EQ(q->threshold, 0.75f);
  EXPECT_EQ(q->maxstates, 123456);
  free_speller_phase(p);
  free_speller_phase(q);
}

TEST(CostPhaseBlock, OtherVersionIsReportedAndReadAsOne) {
  RecordingHooks hooks;
  speller_phase *p = init_speller_phase();
  p->threshold = 2.5f;
  std::string bytes = block_of(p);
  bytes[0] = 2;
  speller_phase *q = from_block(bytes);
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version (2)\n"));
  EXPECT_EQ(q->threshold, 2.5f);
  free_speller_phase(p);
  free_speller_phase(q);
}

TEST(CostPhaseBlock, CutShortIsRefusedAtEveryLength) {
  RecordingHooks hooks;
  speller_phase *p = init_speller_phase();
  const std::string bytes = block_of(p);
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    EXPECT_EQ(from_block(bytes.substr(0, n)), nullptr) << n;
    EXPECT_TRUE(hooks.saw("Bad speller phase in file.")) << n;
  }
  free_speller_phase(p);
}

TEST(CostPhaseTable, GapIsRefusedWithItsIndex) {
  RecordingHooks hooks;
  speller_phase *a = init_speller_phase();
  speller_phase *table[3] = {a, nullptr, a};
  EXPECT_EQ(check_phase_table_speller_phase(table, 1), 1);
  EXPECT_EQ(check_phase_table_speller_phase(table, 3), 0);
  EXPECT_TRUE(hooks.saw("Phase 1 is missing."));
  EXPECT_EQ(check_phase_table_speller_phase(nullptr, 0), 1) << "no phases is no gap";
  free_speller_phase(a);
}

TEST(CostPhaseRelease, ImagePhaseIsNeverFreed) {
  speller_phase image_phase{};
  image_phase.mark = -1;
  free_speller_phase(&image_phase);  // a stack record: freeing it would crash
  rm_speller_phase(&image_phase, 0);
  SUCCEED();
}

struct ScaleCase {
  const char *name;
  float insert, del, replace, identity;
  const char *word, *suggestion, *word_phon, *suggestion_phon;
  bool engine;
  float expected;
};

class PhoneticScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(PhoneticScale, Rescores) {
  const ScaleCase &c = GetParam();
  speller_phase *p = init_speller_phase();
  p->insert_cost = c.insert;
  p->delete_cost = c.del;
  p->replace_cost = c.replace;
  p->identity_cost = c.identity;
  editd_float_engine *e = init_editd_float_engine(4, 4);
  EXPECT_FLOAT_EQ(phonetic_scale(p, c.word, c.suggestion, c.word_phon, c.suggestion_phon,
                                 c.engine ? e : nullptr, 7.0f),
                  c.expected);
  free_editd_float_engine(e);
  free_speller_phase(p);
}

// "abcd" → "abxde": one replacement and one insertion, d1 = 2, k = 5 − 2.
// The pronunciations differ by one deletion, which costs `delete_cost`.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneticScale,
    testing::Values(
        ScaleCase{"SamePronunciation", 1, 1, 1, 0.1f, "abcd", "abxde", "ab", "ab", true, 1.32f},
        ScaleCase{"NearPronunciation", 1, 0.2f, 1, 0.1f, "abcd", "abxde", "abq", "ab", true, 2.32f},
        ScaleCase{"OtherPronunciation", 1, 0.5f, 1, 0.1f, "abcd", "abxde", "abq", "ab", true, 1.0f},
        ScaleCase{"SmallSpellingDistance", 1, 1, 0.3f, 0.1f, "abcd", "abce", "ab", "ab", true,
                  0.003f + 0.4f + 0.5f},
        ScaleCase{"NoEngineKeepsTheCost", 1, 1, 1, 0.1f, "abcd", "abxde", "ab", "ab", false, 7.0f},
        // A free insertion: d1 = 1 (the replacement), and k is the longer
        // length, 5, instead of a division by zero.
        ScaleCase{"ZeroInsertCostCountsEveryLetter", 0, 1, 1, 0.1f, "abcd", "abxde", "ab", "ab", true,
                  0.01f + 0.5f}),
    [](const testing::TestParamInfo<ScaleCase> &info) { return std::string(info.param.name); });

}  // namespace
