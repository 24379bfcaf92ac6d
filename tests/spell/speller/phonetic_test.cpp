// Phonetic rewriting: band 1 of the hypotheses takes the transcription by
// letter position, case variants alike; the dictionary's silent label
// becomes the hypotheses'; '-' bytes are removed from transcriptions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "spell/speller/phonetic.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_word_state.h"
#include "speller_fixtures.h"

namespace {

// (from state, band-0 byte) → band-1 byte of every transition.
using Labels = std::map<std::pair<uint32_t, char>, char>;

struct Hypotheses {
  speller_word_engine *engine = new_speller_word_engine();
  speller_word_state *state = init_speller_word_state();
  speller_core *core = nullptr;

  // The case hypotheses of a two-letter word "Ab": 0 -A-> 1, 0 -a-> 2, both
  // then -b-> 3, and one more letter -c-> 4 for the longer words.
  explicit Hypotheses(const char *word, uint32_t letters = 2) {
    state->word_engine = engine;
    state->hypotheses = engine->fso_input;
    update_with_word_word_state(state, word);
    FSOBJECT *h = engine->fso_input;
    for (uint32_t i = 0; i < 3 + (letters > 2 ? 1 : 0); ++i) h->addState(h);
    add(0, 'A', 1);
    add(0, 'a', 2);
    add(1, 'b', 3);
    add(2, 'b', 3);
    if (letters > 2) add(3, 'c', 4);
    FSOBJECT *main = spell_test::dictionary({"ab"});
    main->props(main)->epsilon[1] = '-';
    core = make_speller_core(main, spell_test::identity_map(), nullptr, nullptr);
  }
  ~Hypotheses() {
    state->hypotheses = nullptr;  // the engine's own automaton
    rm_speller_word_state(state, 0);
    rm_speller_word_engine(engine, 0);
    rm_speller_core(core, 0);
  }
  void add(uint32_t from, char c, uint32_t to) {
    FSOBJECT *h = engine->fso_input;
    const uint32_t labels[3] = {static_cast<unsigned char>(c), '?', 0};
    h->addTrans(h, from, labels, to);
  }
  Labels band1() const {
    Labels out;
    FSOBJECT *h = engine->fso_input;
    void *cursor = h->getTransX(h);
    for (uint32_t q = 0; q < h->nb_states; ++q)
      for (void *c = h->firstTransX(h, cursor, q); c != nullptr; c = h->nextTransX(h, c))
        out[{q, static_cast<char>(h->labelX(h, c, 0))}] = static_cast<char>(h->labelX(h, c, 1));
    h->freeTransX(h, cursor);
    return out;
  }
  uint32_t hypotheses_epsilon() const {
    return engine->fso_input->props(engine->fso_input)->epsilon[1];
  }
};

struct LabelCase {
  const char *name;
  const char *transcription;
  uint32_t letters;
  Labels expected;
};

class PhoneticLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(PhoneticLabels, LabelsByLetterPosition) {
  const LabelCase &c = GetParam();
  Hypotheses h("Ab", c.letters);
  EXPECT_EQ(apply_basic_phonetic_core(h.state, c.transcription, h.core), uint32_t('-'));
  EXPECT_EQ(h.band1(), c.expected);
  EXPECT_EQ(h.hypotheses_epsilon(), uint32_t('-'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneticLabels,
    testing::Values(
        LabelCase{"CaseVariantsShareTheCode", "xy", 2,
                  {{{0, 'A'}, 'x'}, {{0, 'a'}, 'x'}, {{1, 'b'}, 'y'}, {{2, 'b'}, 'y'}}},
        LabelCase{"SilentLetter", "x-z", 3,
                  {{{0, 'A'}, 'x'}, {{0, 'a'}, 'x'}, {{1, 'b'}, '-'}, {{2, 'b'}, '-'}, {{3, 'c'}, 'z'}}},
        LabelCase{"ShortTranscriptionLeavesTheRest", "x", 3,
                  {{{0, 'A'}, 'x'}, {{0, 'a'}, 'x'}, {{1, 'b'}, '?'}, {{2, 'b'}, '?'}, {{3, 'c'}, '?'}}}),
    [](const testing::TestParamInfo<LabelCase> &info) { return std::string(info.param.name); });

TEST(PhoneticRewrite, TranscribesTheLoweredWordThroughTheMap) {
  Hypotheses h("Ab");
  EXPECT_EQ(apply_phonetic_core(h.state, h.core), uint32_t('-'));
  EXPECT_STREQ(h.engine->d2s->buffer, "ab");
  EXPECT_STREQ(h.engine->ds3->buffer, "ab");
  EXPECT_EQ(h.band1(), (Labels{{{0, 'A'}, 'a'}, {{0, 'a'}, 'a'}, {{1, 'b'}, 'b'}, {{2, 'b'}, 'b'}}));
}

TEST(PhoneticRewrite, NothingToRewriteWithoutHypothesesOrEngine) {
  Hypotheses h("Ab");
  h.state->hypotheses = nullptr;
  EXPECT_EQ(apply_basic_phonetic_core(h.state, "xy", h.core), 100000000u);
  h.state->hypotheses = h.engine->fso_input;
  h.state->word_engine = nullptr;
  EXPECT_EQ(apply_phonetic_core(h.state, h.core), 100000000u);
}

TEST(PhoneticRewrite, RemoveEpsilonString) {
  const std::pair<const char *, const char *> cases[] = {
      {"-ab-c-", "abc"}, {"abc", "abc"}, {"---", ""}, {"", ""}};
  for (const auto &[in, out] : cases) {
    d_string *s = strdup_d_string(in);
    EXPECT_EQ(remove_epsilon_string(s), 0);
    EXPECT_STREQ(s->buffer, out) << in;
    EXPECT_EQ(s->length, strlen(out)) << in;
    free_d_string(s);
  }
}

}  // namespace
