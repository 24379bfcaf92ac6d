// The flow across phases: the case hypotheses of a word, the early stop of
// the plain form against the cost forms, and the output.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_fixtures.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggest_flow.h"
#include "support/recording_hook.h"

namespace {

constexpr float NOT_ACCEPTED = std::numeric_limits<float>::infinity();

// The cheapest cost at which the hypothesis automaton accepts the text.
float accepted_cost(FSOBJECT *h, uint32_t state, const char *text) {
  if (*text == 0) return h->stateType(h, state) != 0 ? 0.0f : NOT_ACCEPTED;
  float best = NOT_ACCEPTED;
  void *c = h->getTransX(h);
  for (void *t = h->firstTransX(h, c, state); t != nullptr; t = h->nextTransX(h, c)) {
    if (h->labelX(h, c, 0) != static_cast<unsigned char>(*text)) continue;
    const uint32_t bits = h->labelX(h, c, 2);
    float w;
    memcpy(&w, &bits, sizeof w);
    const float rest = accepted_cost(h, h->arrStateX(h, c), text + 1);
    if (w + rest < best) best = w + rest;
  }
  h->freeTransX(h, c);
  return best;
}

struct Hypothesis {
  const char *word;
  const char *text;
  float cost;  // NOT_ACCEPTED: refused
};

class CaseHypotheses : public ::testing::TestWithParam<Hypothesis> {};

TEST_P(CaseHypotheses, CostOfEachForm) {
  speller *sp = new_speller();
  speller_phase *p = init_speller_phase();
  p->upper_to_lower_cost = 0.5f;
  p->first_letter_to_upper_weight = 0.2f;
  speller_word_state *state = get_speller_word_state(sp);
  make_case_hypothesis(state, GetParam().word, sp, p);
  EXPECT_FLOAT_EQ(accepted_cost(state->word_engine->fso_input, 0, GetParam().text),
                  GetParam().cost)
      << GetParam().word << " as " << GetParam().text;
  release_speller_word_state(sp);
  free_speller_phase(p);
  rm_speller(sp, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CaseHypotheses,
    ::testing::Values(Hypothesis{"HOUSE", "HOUSE", 0.0f}, Hypothesis{"HOUSE", "house", 0.5f},
                      Hypothesis{"HOUSE", "House", 0.5f}, Hypothesis{"HOUSE", "hOUSE", NOT_ACCEPTED},
                      Hypothesis{"house", "House", 0.2f}, Hypothesis{"house", "hOuse", 0.0f},
                      Hypothesis{"house", "house", 0.0f}, Hypothesis{"House", "house", 0.0f},
                      Hypothesis{"A", "a", 0.5f}, Hypothesis{"AB", "ab", 0.5f},
                      Hypothesis{"AB", "Ab", 0.5f}, Hypothesis{"Paris.", "Paris", 0.0f},
                      Hypothesis{"Paris.", "Paris.", 0.0f}),
    [](const ::testing::TestParamInfo<Hypothesis> &info) {
      std::string n = std::string(info.param.word) + "_as_" + info.param.text;
      for (char &c : n)
        if (c == '.') c = 'P';
      return n;
    });

TEST(CaseHypotheses, FlagsOfTheWord) {
  speller *sp = new_speller();
  speller_phase *p = init_speller_phase();
  speller_word_state *state = get_speller_word_state(sp);
  make_case_hypothesis(state, "Paris.", sp, p);
  EXPECT_EQ(state->ends_with_period, 1);
  EXPECT_EQ(state->first_upper, 1);
  EXPECT_EQ(state->all_upper_word, 0);
  make_case_hypothesis(state, "NATO", sp, p);
  EXPECT_EQ(state->ends_with_period, 0);
  EXPECT_EQ(state->all_upper_word, 1);
  release_speller_word_state(sp);
  free_speller_phase(p);
  rm_speller(sp, 0);
}

// Two phases: identity finds "house"; the second, not mandatory, would add
// "houses" by insertion.
speller *two_phase_speller(int32_t second_mandatory) {
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(spell_test::dictionary({"house", "houses"}),
                                         spell_test::identity_map(), nullptr, nullptr));
  speller_phase *first = init_speller_phase();
  first->do_identity = 1;
  first->threshold = 10.0f;
  speller_phase *second = init_speller_phase();
  second->do_identity = 1;
  second->do_insertion = 1;
  second->insert_cost = 1.0f;
  second->threshold = 10.0f;
  second->mandatory = second_mandatory;
  set_phase_speller(sp, first, 0);
  set_phase_speller(sp, second, 1);
  return sp;
}

std::vector<std::string> words_of(d_string *text, dl_tab *offsets, uint32_t n) {
  std::vector<std::string> out;
  for (uint32_t k = 0; k < n; ++k) out.emplace_back(text->buffer + get_at_dl_tab(offsets, k));
  return out;
}

struct FlowCase {
  const char *name;
  int32_t mandatory;
  bool with_costs;
  std::vector<std::string> expected;
};

class PhaseFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(PhaseFlow, StopsEarlyOnlyInThePlainForm) {
  speller *sp = two_phase_speller(GetParam().mandatory);
  d_string *text = init_d_string(10);
  dl_tab *offsets = init_dl_tab(10);
  df_tab *costs = init_df_tab(10);
  const uint32_t n =
      GetParam().with_costs
          ? suggest_correction_with_cost_speller(text, offsets, costs, 0, "house", sp, nullptr, nullptr)
          : suggest_correction_speller(text, offsets, 0, "house", sp, nullptr, nullptr);
  EXPECT_EQ(words_of(text, offsets, n), GetParam().expected);
  EXPECT_EQ(sp->word_state_free, 1);
  free_d_string(text);
  free_dl_tab(offsets);
  free_df_tab(costs);
  rm_speller(sp, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PhaseFlow,
    ::testing::Values(FlowCase{"PlainStopsAfterAFind", 0, false, {"house"}},
                      FlowCase{"PlainRunsAMandatoryPhase", 1, false, {"house", "houses"}},
                      FlowCase{"CostFormRunsEveryPhase", 0, true, {"house", "houses"}}),
    [](const ::testing::TestParamInfo<FlowCase> &info) { return info.param.name; });

TEST(PhaseFlow, BusyOwnWordStateGivesNothing) {
  speller *sp = two_phase_speller(1);
  ASSERT_NE(get_speller_word_state(sp), nullptr);
  d_string *text = init_d_string(10);
  strcpy_d_string(text, "stale");
  dl_tab *offsets = init_dl_tab(10);
  RecordingHooks hooks;
  EXPECT_EQ(suggest_correction_speller(text, offsets, 0, "house", sp, nullptr, nullptr), 0u);
  EXPECT_EQ(text->length, 0u);
  EXPECT_TRUE(hooks.saw("The speller cannot recognize several word simultenously."));
  release_speller_word_state(sp);
  free_d_string(text);
  free_dl_tab(offsets);
  rm_speller(sp, 0);
}

TEST(PhaseFlow, NoPhaseNoSuggestion) {
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(spell_test::dictionary({"house"}),
                                         spell_test::identity_map(), nullptr, nullptr));
  d_string *text = init_d_string(10);
  dl_tab *offsets = init_dl_tab(10);
  EXPECT_EQ(suggest_correction_speller(text, offsets, ',', "house", sp, nullptr, nullptr), 0u);
  EXPECT_EQ(text->length, 0u);
  free_d_string(text);
  free_dl_tab(offsets);
  rm_speller(sp, 0);
}

TEST(PhaseFlow, OutputIsCutToTheContextsCount) {
  speller *sp = two_phase_speller(1);
  sp->context->max_suggestions = 1;
  d_string *text = init_d_string(10);
  dl_tab *offsets = init_dl_tab(10);
  EXPECT_EQ(suggest_correction_speller(text, offsets, ',', "house", sp, nullptr, nullptr), 1u);
  EXPECT_STREQ(text->buffer, "house");
  free_d_string(text);
  free_dl_tab(offsets);
  rm_speller(sp, 0);
}

}  // namespace
