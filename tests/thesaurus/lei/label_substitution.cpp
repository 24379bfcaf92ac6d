// Label substitution: copying an automaton while placeholders of band 0
// become word paths, with and without case variants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/fso_from_model.h"
#include "thesaurus/lei/apply_subst_fso.h"

namespace {

struct Trans {
  uint32_t from;
  const char *label;  // band 0; band 1 is "o" + label
  uint32_t to;
};

struct SubstCase {
  const char *name;
  uint32_t bands;
  std::vector<Trans> source;  // over states 0..2, state 2 final
  const char *substitution;
  int variants;
  int32_t result;
  uint32_t states;                 // of the destination
  std::vector<std::string> lines;  // "from>to:band0/band1" in walk order
};

FSOBJECT *new_fso(uint32_t bands) {
  std::vector<ALPH_O *> alphs(bands);
  for (auto &a : alphs) a = init_default_alph_o(100);
  return init_fso_from_model(bands, alphs.data(), 1);
}

std::string text(FSOBJECT *fso, uint32_t band, uint32_t label) {
  d_string *s = init_d_string(16);
  getDString_alph_o(fso->getAlph(fso, band), s, label);
  std::string out(s->buffer, s->length);
  free_d_string(s);
  return out;
}

std::vector<std::string> lines_of(FSOBJECT *fso) {
  std::vector<std::string> out;
  std::vector<uint32_t> labels(16);
  void *c = fso->getTransX(fso);
  for (uint32_t s = 0; s < nbStates_fsobject(fso); ++s)
    for (void *p = fso->firstTransX(fso, c, s); p != nullptr; p = fso->nextTransX(fso, p)) {
      fso->labelsX(fso, labels.data(), p);
      out.push_back(std::to_string(s) + ">" + std::to_string(fso->arrStateX(fso, p)) + ":" +
                    text(fso, 0, labels[0]) + "/" + text(fso, 1, labels[1]));
    }
  fso->freeTransX(fso, c);
  return out;
}

void PrintTo(const SubstCase &c, std::ostream *os) { *os << c.name; }

class Substitution : public ::testing::TestWithParam<SubstCase> {};

TEST_P(Substitution, CopiesWithTheLabelsReplaced) {
  const SubstCase &c = GetParam();
  FSOBJECT *src = new_fso(c.bands);
  FSOBJECT *dst = new_fso(c.bands);
  ASSERT_NE(src, nullptr);
  for (int i = 0; i < 3; ++i) src->addState(src);
  src->setStateType(src, 2, 5);
  std::vector<uint32_t> labels(c.bands);
  for (const Trans &t : c.source) {
    labels[0] = inAddString_alph_o(src->getAlph(src, 0), t.label);
    for (uint32_t b = 1; b < c.bands; ++b)
      labels[b] = inAddString_alph_o(src->getAlph(src, b), ("o" + std::string(t.label)).c_str());
    src->addTrans(src, t.from, labels.data(), t.to);
  }
  EXPECT_EQ(apply_subst_fso(dst, src, c.substitution, c.variants), c.result);
  EXPECT_EQ(nbStates_fsobject(dst), c.states);
  EXPECT_EQ(lines_of(dst), c.lines);
  if (c.result == 1) {
    EXPECT_EQ(dst->stateType(dst, 2), 5);
    EXPECT_EQ(dst->stateType(dst, 0), 0);
  }
  rm_fsobject(src);
  rm_fsobject(dst);
}

const std::vector<Trans> kChain = {{0, "the", 1}, {1, "$X", 2}};

INSTANTIATE_TEST_SUITE_P(
    LabelSubstitution, Substitution,
    ::testing::Values(
        SubstCase{"empty_text_copies", 2, kChain, "", 0, 1, 3, {"0>1:the/othe", "1>2:$X/o$X"}},
        SubstCase{"no_entry_matches", 2, kChain, "$Y=a", 1, 1, 3, {"0>1:the/othe", "1>2:$X/o$X"}},
        SubstCase{"empty_value_deletes", 2, kChain, "$X=", 0, 1, 3, {"0>1:the/othe"}},
        SubstCase{"key_is_not_a_prefix", 2, {{0, "$XY", 2}}, "$X=a", 0, 1, 3, {"0>2:$XY/o$XY"}},
        SubstCase{"longer_key_does_not_match", 2, kChain, "$XY=a", 0, 1, 3,
                  {"0>1:the/othe", "1>2:$X/o$X"}},
        SubstCase{"first_matching_entry", 2, kChain, "$Y=b|$X=c|$X=d", 0, 1, 3,
                  {"0>1:the/othe", "1>2:c/o$X"}},
        SubstCase{"two_words_without_variants", 2, kChain, "$X=john/smith", 0, 1, 4,
                  {"0>1:the/othe", "1>3:john/o$X", "3>2:smith/o$X"}},
        SubstCase{"two_words_with_variants", 2, kChain, "$X=john/smith", 1, 1, 4,
                  {"0>1:the/othe", "1>3:john/o$X", "1>3:John/o$X", "1>3:JOHN/o$X",
                   "3>2:smith/o$X", "3>2:Smith/o$X", "3>2:SMITH/o$X"}},
        SubstCase{"one_letter_has_no_upper_case_form", 2, {{0, "$X", 2}}, "$X=a", 1, 1, 3,
                  {"0>2:a/o$X", "0>2:A/o$X"}},
        SubstCase{"mixed_case_word", 2, {{0, "$X", 2}}, "$X=iPhone", 1, 1, 3,
                  {"0>2:iPhone/o$X", "0>2:IPhone/o$X", "0>2:IPHONE/o$X"}},
        SubstCase{"capitalised_word_has_no_variant", 2, {{0, "$X", 2}}, "$X=Acme", 1, 1, 3,
                  {"0>2:Acme/o$X"}},
        SubstCase{"three_words_add_two_states", 2, {{0, "$X", 2}, {1, "$X", 2}}, "$X=a/b/c", 0, 1,
                  7,
                  {"0>3:a/o$X", "1>5:a/o$X", "3>4:b/o$X", "4>2:c/o$X", "5>6:b/o$X",
                   "6>2:c/o$X"}},
        SubstCase{"empty_word_is_taken_as_it_is", 2, {{0, "$X", 2}}, "$X=a//b", 0, 1, 5,
                  {"0>3:a/o$X", "3>4:/o$X", "4>2:b/o$X"}},
        SubstCase{"ten_bands_are_refused", 10, kChain, "$X=a", 0, 0, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
