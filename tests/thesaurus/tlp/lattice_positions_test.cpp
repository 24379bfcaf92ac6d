// Word positions of lattice states, the simple-word paths, sub-lattices and
// the cleaned first path of a parse.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/stacks.h"
#include "foundation/tables.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_lt14.h"
#include "lattice_fixture.h"
#include "morphology/wdic_tokens.h"
#include "support/test_names.h"
#include "thesaurus/tlp/tlp_lattice.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"

using namespace lattice_test;

namespace {

std::vector<int> cells_until_absent(const dl_tab *t) {
  std::vector<int> out;
  for (uint32_t i = 0; get_at_dl_tab(t, i) != 100000000; ++i) out.push_back(get_at_dl_tab(t, i));
  return out;
}

// The boundaries of a lattice.
std::vector<int> boundaries_of(FSOBJECT *lat, uint32_t separator) {
  dl_tab *pos = init_dl_tab(4), *bounds = init_dl_tab(4);
  state_to_word_pos_fso(pos, bounds, lat, separator);
  std::vector<int> out = cells_until_absent(bounds);
  free_dl_tab(pos);
  free_dl_tab(bounds);
  return out;
}

// The dictionary lattice of a text and its sentence.
struct Lattice {
  Dictionary d;
  sent_info *si = init_sent_info();
  FSOBJECT *fso = nullptr;
  explicit Lattice(const char *text, std::vector<const char *> simple = {"#w", "#cap", "#alpha"})
      : d(simple) {
    tokenize_to_sent_info(si, text, d.tk);
    fso = create_fso_for_lookup_wdic(d.dic, nullptr, nullptr);
    clear_fsobject(fso);
    sent_info_to_fso_wdic(fso, si, d.dic, nullptr);
  }
  ~Lattice() {
    rm_fsobject(fso);
    rm_sent_info(si, d.tk, 0);
  }
};

struct PositionCase {
  const char *name;
  const char *text;
  uint32_t words;
};

class WordPositions : public testing::TestWithParam<PositionCase> {};

// The start state is at position 0 and the final state at the word count;
// the boundaries are the start, the state after each word, the final last.
TEST_P(WordPositions, StartAtZeroFinalAtWordCountBoundaryPerWord) {
  const PositionCase &c = GetParam();
  Lattice l(c.text);
  dl_tab *pos = init_dl_tab(4), *bounds = init_dl_tab(4);
  state_to_word_pos_fso(pos, bounds, l.fso, l.d.separator());
  const uint32_t n = nbStates_fsobject(l.fso);
  uint32_t final_state = n;
  for (uint32_t s = 0; s < n; ++s)
    if (stateType_fsobject(l.fso, s) != 0) final_state = s;
  ASSERT_LT(final_state, n);
  EXPECT_EQ(get_at_dl_tab(pos, 0), 0);
  EXPECT_EQ(get_at_dl_tab(pos, final_state), static_cast<int>(c.words));
  const std::vector<int> b = cells_until_absent(bounds);
  ASSERT_EQ(b.size(), c.words + 1);
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), static_cast<int>(final_state));
  for (uint32_t i = 0; i < b.size(); ++i) EXPECT_EQ(get_at_dl_tab(pos, static_cast<uint32_t>(b[i])), static_cast<int>(i));
  free_dl_tab(pos);
  free_dl_tab(bounds);
}

const PositionCase kPositionCases[] = {
    {"no_word", "", 0},
    {"one_word", "walks", 1},
    {"three_words", "the Bush walks", 3},
    {"two_analyses", "the bill walks", 3},
    {"unknown_words", "zork the blah", 3},
};

INSTANTIATE_TEST_SUITE_P(Lattices, WordPositions, testing::ValuesIn(kPositionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An engine keeps one cursor; a lattice other than the one it was made
// for must be walked with a cursor of its own, whatever its layout.
TEST(WordPositionsWithEngine, EveryLatticeGetsItsOwnCursor) {
  Lattice first("the bill walks");
  Lattice second("Bush walks the bill the bill");
  // A lattice of another layout: the second lattice copied into a
  // two-band automaton.
  ALPH_O *two[2] = {second.d.alph(), second.d.alph()};
  FSOBJECT *other = init_fso_from_model(2, two, 1);
  {
    const uint32_t n = nbStates_fsobject(second.fso);
    for (uint32_t s = 0; s < n; ++s) addState_fsobject(other);
    void *c = getTransX_fsobject(second.fso);
    uint32_t lab[2];
    for (uint32_t s = 0; s < n; ++s) {
      setStateType_fsobject(other, s, stateType_fsobject(second.fso, s));
      for (void *t = firstTransX_fsobject(second.fso, c, s); t; t = nextTransX_fsobject(second.fso, t)) {
        const uint32_t label = labelsX_fsobject(second.fso, lab, t);
        const uint32_t both[2] = {label, label};
        addTrans_fsobject(other, s, both, arrStateX_fsobject(second.fso, t));
      }
    }
    freeTransX_fsobject(second.fso, c);
  }
  // A lattice of a layout whose cursor is larger than the dictionary
  // lattice's: walked with the other's cursor it reads past it.
  FSOBJECT *chain = words_fso(5, {{0, "<sep>", 1}, {1, "a", 2}, {2, "<sep>", 3}, {3, "b", 4}}, {4});
  const uint32_t chain_separator = getAlph_fsobject(chain, 0)->inString(getAlph_fsobject(chain, 0), "<sep>", nullptr);
  FSOBJECT *table = at_lt14_to_fsobject(fsobject_to_at_lt14(chain));
  dt_engine *engine = init_dt_engine();
  dl_tab *scratch = init_dl_tab(8);
  lstack *stack = init_lstack(100);
  for (FSOBJECT *lat : {first.fso, second.fso, other, chain, table, first.fso}) {
    const uint32_t separator = lat == chain || lat == table ? chain_separator : first.d.separator();
    dl_tab *pos = init_dl_tab(4), *bounds = init_dl_tab(4);
    dl_tab *pos_alone = init_dl_tab(4), *bounds_alone = init_dl_tab(4);
    state_to_word_pos_fso_buff(pos, bounds, lat, separator, scratch, stack, engine);
    state_to_word_pos_fso(pos_alone, bounds_alone, lat, separator);
    for (uint32_t s = 0; s < nbStates_fsobject(lat); ++s)
      EXPECT_EQ(get_at_dl_tab(pos, s), get_at_dl_tab(pos_alone, s)) << s;
    EXPECT_EQ(cells_until_absent(bounds), cells_until_absent(bounds_alone));
    for (dl_tab *t : {pos, bounds, pos_alone, bounds_alone}) free_dl_tab(t);
  }
  free_lstack(stack);
  free_dl_tab(scratch);
  rm_dt_engine(engine, 0);
  EXPECT_EQ(boundaries_of(table, chain_separator), (std::vector<int>{0, 2, 4}));
  rm_fsobject(table);
  rm_fsobject(chain);
  rm_fsobject(other);
}

// The labels leaving each boundary towards a simple-word state, by text.
std::vector<std::set<std::string>> simple_labels(Lattice &l, uint32_t *added) {
  dl_tab *pos = init_dl_tab(4), *bounds = init_dl_tab(4);
  state_to_word_pos_fso(pos, bounds, l.fso, l.d.separator());
  const uint32_t before = nbStates_fsobject(l.fso);
  add_simple_words(l.fso, get_pointer_dl_tab(bounds), pos, l.si);
  *added = nbStates_fsobject(l.fso) - before;
  std::vector<std::set<std::string>> out;
  d_string *text = init_d_string(16);
  void *c = getTransX_fsobject(l.fso);
  uint32_t lab[8];
  const std::vector<int> b = cells_until_absent(bounds);
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    std::set<std::string> labels;
    for (void *t = firstTransX_fsobject(l.fso, c, static_cast<uint32_t>(b[i])); t; t = nextTransX_fsobject(l.fso, t)) {
      if (arrStateX_fsobject(l.fso, t) < before) continue;
      clear_d_string(text);
      getDString_alph_o(l.d.alph(), text, labelsX_fsobject(l.fso, lab, t));
      labels.insert(get_buff_d_string(text));
      // The new state leads by the word's text to the next boundary.
      const uint32_t m = arrStateX_fsobject(l.fso, t);
      EXPECT_EQ(get_at_dl_tab(pos, m), static_cast<int>(i));
      void *c2 = getTransX_fsobject(l.fso);
      void *w = firstTransX_fsobject(l.fso, c2, m);
      EXPECT_NE(w, nullptr);
      if (w == nullptr) { freeTransX_fsobject(l.fso, c2); continue; }
      clear_d_string(text);
      getDString_alph_o(l.d.alph(), text, labelsX_fsobject(l.fso, lab, w));
      EXPECT_EQ(std::string(get_buff_d_string(text)), std::string(si_word(l.si, static_cast<uint32_t>(i))));
      EXPECT_EQ(arrStateX_fsobject(l.fso, w), static_cast<uint32_t>(b[i + 1]));
      freeTransX_fsobject(l.fso, c2);
    }
    out.push_back(labels);
  }
  freeTransX_fsobject(l.fso, c);
  free_d_string(text);
  free_dl_tab(pos);
  free_dl_tab(bounds);
  return out;
}

struct SimpleCase {
  const char *name;
  const char *text;
  std::vector<int> case_classes;  // set on the tokens before the paths are added
  std::vector<const char *> alphabet;
  std::vector<std::set<std::string>> expected;
};

class SimpleWords : public testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleWords, LabelsFromEachBoundary) {
  const SimpleCase &c = GetParam();
  Lattice l(c.text, c.alphabet);
  for (size_t i = 0; i < c.case_classes.size(); ++i) si_token(l.si, static_cast<uint32_t>(i))->case_class = c.case_classes[i];
  uint32_t added = 0;
  EXPECT_EQ(simple_labels(l, &added), c.expected);
  EXPECT_EQ(added, c.expected.size());
}

const SimpleCase kSimpleCases[] = {
    {"capitalised_and_lower", "Bush walks", {1, 2}, {"#w", "#cap", "#alpha"},
     {{"#w", "#cap", "#alpha"}, {"#w", "#alpha"}}},
    {"upper_case_word", "NASA", {0}, {"#w", "#cap", "#alpha"}, {{"#w", "#cap", "#alpha"}}},
    {"slashes_and_digits_are_alpha", "a/b12", {2}, {"#w", "#cap", "#alpha"}, {{"#w", "#alpha"}}},
    {"hyphen_is_not_alpha", "well-known", {2}, {"#w", "#cap", "#alpha"}, {{"#w"}}},
    {"alphabet_without_cap", "Bush", {1}, {"#w", "#alpha"}, {{"#w", "#alpha"}}},
    {"alphabet_without_any", "Bush", {1}, {}, {{}}},
};

INSTANTIATE_TEST_SUITE_P(Lattices, SimpleWords, testing::ValuesIn(kSimpleCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SimpleWordsEdges, FewerThanTwoBoundariesAddNothing) {
  Lattice l("");
  uint32_t added = 0;
  EXPECT_TRUE(simple_labels(l, &added).empty());
  EXPECT_EQ(added, 0u);
}

TEST(SubLattice, StartEqualToEndIsOneFinalState) {
  Lattice l("the bill walks");
  AT_L44 *out = init_at_l44(10);
  for (uint32_t s : {0u, 3u}) {
    extracts_sub_at_l44_fso(out, l.fso, s, s, nullptr, nullptr, 0);
    ASSERT_EQ(out->nb_states, 1u);
    EXPECT_EQ(out->state[0].type, 5);
    EXPECT_EQ(out->nb_trans, 0u);
  }
  rm_at_l44(out, 0);
}

// The span of the second word: every path from its boundary to the next
// one is kept, renumbered from 0, and the map leads back to the lattice.
TEST(SubLattice, OneWordBetweenBoundaries) {
  Lattice l("the bill walks");
  dl_tab *pos = init_dl_tab(4), *bounds = init_dl_tab(4);
  state_to_word_pos_fso(pos, bounds, l.fso, l.d.separator());
  const auto from = static_cast<uint32_t>(get_at_dl_tab(bounds, 1));
  const auto to = static_cast<uint32_t>(get_at_dl_tab(bounds, 2));
  AT_L44 *out = init_at_l44(10);
  dl_tab *back = init_dl_tab(8);
  extracts_sub_at_l44_fso(out, l.fso, from, to, nullptr, back, 0);
  EXPECT_EQ(get_at_dl_tab(back, 0), static_cast<int>(from));
  uint32_t finals = 0;
  for (uint32_t s = 0; s < out->nb_states; ++s) {
    const auto old = static_cast<uint32_t>(get_at_dl_tab(back, s));
    EXPECT_EQ(get_at_dl_tab(pos, old) >= 1 && get_at_dl_tab(pos, old) <= 2, true) << s;
    if (out->state[s].type == 5) {
      ++finals;
      EXPECT_EQ(old, to);
    }
    for (uint32_t node = out->state[s].first; node; node = node_at_l44_of(out, node)->next)
      EXPECT_LT(node_at_l44_of(out, node)->arrival, out->nb_states);
  }
  EXPECT_EQ(finals, 1u);
  // "bill" has two analyses: more than one path leaves the separator state.
  EXPECT_GT(out->nb_trans, out->nb_states - 1);
  rm_at_l44(out, 0);
  for (dl_tab *t : {pos, bounds, back}) free_dl_tab(t);
}

struct CleanCase {
  const char *name;
  std::vector<std::string> labels;
  const char *expected;
};

class CleanedFirstPath : public testing::TestWithParam<CleanCase> {};

TEST_P(CleanedFirstPath, KeptLabelsWithBlanks) {
  const CleanCase &c = GetParam();
  // A second path after the first is never read.
  std::vector<move> moves;
  const auto n = static_cast<uint32_t>(c.labels.size());
  for (uint32_t i = 0; i < n; ++i) moves.emplace_back(i, c.labels[i], i + 1);
  moves.emplace_back(0, "~~~", n);
  FSOBJECT *parse = words_fso(n + 1, moves, {n});
  d_string *out = init_d_string(8);
  strcpy_d_string(out, "stale");
  write_cleaned_first_path(out, static_cast<AT_L44 *>(parse->fso_object), getAlph_fsobject(parse, 0), nullptr);
  EXPECT_EQ(std::string(get_buff_d_string(out)), c.expected);
  free_d_string(out);
  rm_fsobject(parse);
}

const CleanCase kCleanCases[] = {
    {"three_labels_write_nothing", {"##", "dog", "N"}, ""},
    {"empty_path", {}, ""},
    {"last_analysis_label_per_word", {"##", "a", "DET", "##", "dog", "N", "##", "END"}, "DET N "},
    {"brackets_as_they_come", {"##", "(NP", "##", "dog", "N", "NP)", "##", "END"}, "(NP N NP) "},
    {"simple_word_marker", {"#w", "dog", "#w", "cat", "#w", "END"}, "dog cat "},
};

INSTANTIATE_TEST_SUITE_P(Parses, CleanedFirstPath, testing::ValuesIn(kCleanCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
