// Compiling pattern labels against a lexicon automaton: reading an entry's
// items, the short forms, the compiled automata of each label form, and
// whole patterns and networks compiled label by label.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/props.h"
#include "grammar/rtn/rtn.h"
#include "morphology/lexicon.h"
#include "mrph_dic_fixture.h"

namespace {

using Paths = std::set<std::string>;

std::string text_of(ALPH_O *a, uint32_t label) { return mrph_test::label_text(a, static_cast<int32_t>(label)); }

// A one-band automaton over a STRING alphabet holding these label paths;
// with `one_final` every path ends in state 1, as in a minimal lexicon.
FSOBJECT *paths_fso(const std::vector<std::vector<std::string>> &paths, ALPH_O *alph = nullptr,
                    bool one_final = false) {
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, alph != nullptr ? alph : init_default_alph_o(10));
  add_state_at_l44(aut);
  if (one_final) {
    add_state_at_l44(aut);
    aut->state[1].type = 5;
  }
  for (const auto &path : paths) {
    uint32_t s = 0;
    for (size_t i = 0; i < path.size(); ++i) {
      uint32_t to = 1;
      if (!one_final || i + 1 < path.size()) {
        add_state_at_l44(aut);
        to = aut->nb_states - 1;
      }
      add_tr_at_l44_ordered(aut, s, aut->alph->inAddString(aut->alph, path[i].c_str()), to);
      s = to;
    }
    aut->state[s].type = 5;
  }
  return at_l44_to_fsobject(aut);
}

// Every path from the start to a final state, labels joined by blanks
// (acyclic automata only).
Paths language(FSOBJECT *fso) {
  Paths out;
  if (fso->nb_states == 0) return out;
  ALPH_O *a = fso->getAlph(fso, 0);
  std::function<void(uint32_t, const std::string &)> walk = [&](uint32_t s, const std::string &prefix) {
    if (fso->stateType(fso, s) != 0) out.insert(prefix);
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    void *c = fso->getTransX(fso);
    for (void *t = fso->firstTransX(fso, c, s); t; t = fso->nextTransX(fso, c))
      moves.emplace_back(fso->labelX(fso, c, 0), fso->arrStateX(fso, c));
    fso->freeTransX(fso, c);
    for (auto [l, to] : moves) walk(to, (prefix.empty() ? "" : prefix + " ") + text_of(a, l));
  };
  walk(0, "");
  return out;
}

// The lexicon of the cases: two verb readings and a noun reading.
FSOBJECT *small_lexicon(ALPH_O *alph = nullptr) {
  return paths_fso({{"WORD", "CAN", "V", "3s"}, {"WORD", "CAN", "V", "inf"}, {"WORD", "CAN", "N", "sg"}}, alph, true);
}

// ---------------------------------------------------------------------------
// Reading an entry's items

struct ItemCase {
  const char *name;
  const char *entry;
  std::vector<std::pair<int32_t, std::string>> items;
};

class EntryItems : public testing::TestWithParam<ItemCase> {};

TEST_P(EntryItems, ReadInOrder) {
  const ItemCase &c = GetParam();
  d_string *out = init_d_string(10);
  std::vector<std::pair<int32_t, std::string>> got;
  int32_t state = L2I_START, used = 0;
  const char *p = c.entry;
  for (int guard = 0; guard < 20 && state != L2I_DONE; ++guard) {
    int32_t kind = next_l2i_token(out, p, &state, &used);
    if (kind == L2I_NONE) break;
    got.emplace_back(kind, get_buff_d_string(out));
    p += used;
  }
  EXPECT_EQ(got, c.items);
  free_d_string(out);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryItems,
    testing::Values(
        ItemCase{"WordCanonicalTag", "<walk;walk:V>", {{L2I_WORD, "walk"}, {L2I_CAN, "walk"}, {L2I_TAG, "V"}}},
        ItemCase{"TagNeedsAColon", "<walk;V>", {{L2I_WORD, "walk"}, {L2I_CAN, "V"}}},
        ItemCase{"WordThenTags", "<walk;:V:3s>", {{L2I_WORD, "walk"}, {L2I_TAG, "V"}, {L2I_TAG, "3s"}}},
        ItemCase{"BareCanonicalForm", "<run>", {{L2I_CAN, "run"}}},
        ItemCase{"CanonicalThenTags", "<run:V>", {{L2I_CAN, "run"}, {L2I_TAG, "V"}}},
        ItemCase{"TagsOnly", "<:N:sg>", {{L2I_TAG, "N"}, {L2I_TAG, "sg"}}},
        ItemCase{"LeadingColonsSkipped", "<::>:N>", {{L2I_TAG, "N"}}},
        ItemCase{"EmptyTagBetweenTwo", "<:a::b>", {{L2I_TAG, "a"}, {L2I_TAG, ""}, {L2I_TAG, "b"}}},
        ItemCase{"NoWordCanonicalForm", "<;run>", {{L2I_CAN, "run"}}},
        ItemCase{"NoWordTags", "<;:V>", {{L2I_TAG, "V"}}},
        ItemCase{"EmptyEntry", "<>", {}},
        ItemCase{"BytesAfterTheBracketIgnored", "<:V>tail", {{L2I_TAG, "V"}}},
        ItemCase{"UnclosedEntry", "<walk;walk:V", {{L2I_WORD, "walk"}, {L2I_CAN, "walk"}, {L2I_TAG, "V"}}},
        ItemCase{"NoBracketIsOneWord", "walk:V", {{L2I_WORD, "walk:V"}}}),
    [](const testing::TestParamInfo<ItemCase> &info) { return std::string(info.param.name); });

TEST(EntryItems, ConsumedStopsBeforeTheDelimiter) {
  d_string *out = init_d_string(10);
  int32_t state = L2I_START, used = -1;
  EXPECT_EQ(next_l2i_token(out, "<walk;walk:V>", &state, &used), L2I_WORD);
  EXPECT_EQ(used, 5);
  EXPECT_EQ(state, L2I_AFTER_WORD);
  EXPECT_EQ(next_l2i_token(out, ";walk:V>", &state, &used), L2I_CAN);
  EXPECT_EQ(used, 5);
  EXPECT_EQ(state, L2I_IN_TAGS);
  EXPECT_EQ(next_l2i_token(out, ":V>", &state, &used), L2I_TAG);
  EXPECT_EQ(used, 2);
  EXPECT_EQ(next_l2i_token(out, ">", &state, &used), L2I_NONE);
  EXPECT_EQ(state, L2I_DONE);
  EXPECT_EQ(next_l2i_token(out, "<more>", &state, &used), L2I_NONE);
  free_d_string(out);
}

TEST(EntryItems, EmptyTextLeavesStateAndCount) {
  d_string *out = init_d_string(10);
  int32_t state = L2I_IN_TAGS, used = 7;
  EXPECT_EQ(next_l2i_token(out, "", &state, &used), L2I_NONE);
  EXPECT_EQ(state, L2I_IN_TAGS);
  EXPECT_EQ(used, 7);
  free_d_string(out);
}

// ---------------------------------------------------------------------------
// Short forms and the labels left alone

TEST(ShortForms, Expansion) {
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"walk,V:3s", "<walk;:V:3s>"}, {":V", "<:V>"}, {"a,b,c", "<a;:b,c>"},
      {",V", ",V"},                  {"walk", "walk"}, {"", ""}};
  d_string *out = init_d_string(10);
  for (auto [label, expected] : cases) {
    expand_mrph_abrev_string(out, label);
    EXPECT_STREQ(get_buff_d_string(out), expected) << label;
  }
  free_d_string(out);
}

TEST(ShortForms, LabelsTheCompilerLeavesAlone) {
  for (const char *label : {"NROOT", "!neg", "$x", "*", "{a}", "_np"}) EXPECT_EQ(is_rec_ltoi_new(label), 0) << label;
  for (const char *label : {"<walk>", "walk", "#c", "NROOTS", ""}) EXPECT_EQ(is_rec_ltoi_new(label), 1) << label;
  EXPECT_EQ(is_rec_ltoi("<walk>"), 1);
  EXPECT_EQ(is_rec_ltoi("<walk"), 0);
  EXPECT_EQ(is_rec_ltoi("walk>"), 0);
}

// ---------------------------------------------------------------------------
// One label compiled

struct CompileCase {
  const char *name;
  const char *label;
  Paths expected;
  bool open_default;  // "?" declared the default of band 0
};

class OneLabel : public testing::TestWithParam<CompileCase> {};

TEST_P(OneLabel, CompiledPaths) {
  const CompileCase &c = GetParam();
  FSOBJECT *lexicon = small_lexicon();
  FSOBJECT *result = lex_to_internal(c.label, lexicon);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(language(result), c.expected);
  props *p = result->props(result);
  ALPH_O *a = result->getAlph(result, 0);
  if (c.open_default) {
    EXPECT_EQ(p->default_band, 0u);
    EXPECT_EQ(p->defaults[0], a->inString(a, "?", nullptr));
  } else {
    EXPECT_EQ(p->default_band, 100000000u);
  }
  EXPECT_EQ(p->acyclic, PROP_TRUE);
  rm_fsobject(result);
  rm_fsobject(lexicon);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, OneLabel,
    testing::Values(
        CompileCase{"WordCanonicalTag", "<walk;walk:V>", {"walk walk V 3s", "walk walk V inf"}, false},
        CompileCase{"WordAndTagsLeaveTheCanonicalOpen", "<walk;:V:3s>", {"walk ? V 3s"}, true},
        CompileCase{"TagsOnly", "<:N>", {"? ? N sg"}, true},
        CompileCase{"CanonicalOnly", "<run>", {"? run V 3s", "? run V inf", "? run N sg"}, true},
        CompileCase{"EmptyEntryIsEveryPath", "<>", {"? ? V 3s", "? ? V inf", "? ? N sg"}, true},
        CompileCase{"UnknownTagMatchesNothing", "<:Adj>", {}, false},
        CompileCase{"Marker", "#c", {"#c ?"}, false},
        CompileCase{"UnderscoreName", "_np", {"_np ? _s"}, false},
        CompileCase{"PlainWord", "dog", {"#w dog"}, false}),
    [](const testing::TestParamInfo<CompileCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Whole patterns

TEST(Patterns, CompiledLabelByLabel) {
  ALPH_O *alph = init_default_alph_o(10);
  FSOBJECT *lexicon = small_lexicon(alph);
  FSOBJECT *pattern = paths_fso({{"NROOT", "walk,V:3s"}, {"!x", "#c"}, {"_np"}}, alph);
  pattern->props(pattern)->acyclic = PROP_TRUE;
  expand_mrph_abrev_fso(pattern);
  EXPECT_EQ(language(pattern), (Paths{"NROOT <walk;:V:3s>", "!x #c", "_np"}));
  FSOBJECT *result = lex_to_internal_fso(pattern, lexicon);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(language(result), (Paths{"NROOT walk ? V 3s", "!x #c ?", "_np"}));
  EXPECT_EQ(result->props(result)->acyclic, PROP_TRUE);
  EXPECT_EQ(result->props(result)->det, PROP_TRUE);
  // Borrowed objects keep their holdings.
  EXPECT_EQ(lexicon->ref_count, 0);
  for (FSOBJECT *f : {result, pattern, lexicon}) rm_fsobject(f);
}

TEST(Patterns, APatternOnItsOwnAlphabet) {
  FSOBJECT *lexicon = small_lexicon();
  FSOBJECT *pattern = paths_fso({{"x", "<walk;walk:V>"}, {"<:N>"}});
  ASSERT_NE(pattern->getAlph(pattern, 0), lexicon->getAlph(lexicon, 0));
  FSOBJECT *result = lex_to_internal_fso(pattern, lexicon);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(language(result), (Paths{"#w x walk walk V 3s", "#w x walk walk V inf", "? ? N sg"}));
  for (FSOBJECT *f : {result, pattern, lexicon}) rm_fsobject(f);
}

TEST(Patterns, BlankSeparatedSequence) {
  FSOBJECT *lexicon = small_lexicon();
  FSOBJECT *result = lex_sequence_to_internal("the   <:N>  #c", lexicon);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(language(result), (Paths{"#w the ? ? N sg #c ?"}));
  rm_fsobject(result);
  rm_fsobject(lexicon);
}

TEST(Patterns, ARegularExpressionThatDoesNotCompileGivesNone) {
  FSOBJECT *lexicon = small_lexicon();
  EXPECT_EQ(regex_to_internal("(a", lexicon), nullptr);
  rm_fsobject(lexicon);
}

TEST(Patterns, OneEngineServesManyLabels) {
  FSOBJECT *lexicon = small_lexicon();
  get_fso_engine_ltoi *e = init_get_fso_engine_ltoi(lexicon);
  EXPECT_EQ(lexicon->ref_count, 1);
  FSOBJECT *pattern = paths_fso({{"x"}}, lexicon->getAlph(lexicon, 0));
  FSOBJECT *result = paths_fso({});
  for (const char *label : {"<:N>", "<walk;walk:V>", "dog"}) {
    get_fso_ltoi(result, label, pattern, e);
    EXPECT_FALSE(language(result).empty()) << label;
  }
  EXPECT_EQ(language(result), (Paths{"#w dog"}));
  rm_get_fso_engine_ltoi(e, 0);
  EXPECT_EQ(lexicon->ref_count, 0);
  for (FSOBJECT *f : {result, pattern, lexicon}) rm_fsobject(f);
}

TEST(Patterns, LexiconFromLabelPaths) {
  FSOBJECT *lexicon = lexicon_fso_from_paths({{"WORD", "CAN", "V", "3s"}, {"WORD", "CAN", "V", "inf"}, {"WORD", "CAN", "N"}});
  ASSERT_NE(lexicon, nullptr);
  uint32_t finals = 0;
  for (uint32_t s = 0; s < lexicon->nb_states; ++s) finals += lexicon->stateType(lexicon, s) != 0;
  EXPECT_EQ(finals, 1u);
  FSOBJECT *pattern = paths_fso({{"<walk;walk:V>", "<:N>"}}, lexicon->getAlph(lexicon, 0));
  FSOBJECT *result = lex_to_internal_fso(pattern, lexicon);
  EXPECT_EQ(language(result), (Paths{"walk walk V 3s ? ? N", "walk walk V inf ? ? N"}));
  for (FSOBJECT *f : {result, pattern, lexicon}) rm_fsobject(f);
  EXPECT_EQ(lexicon_fso_from_paths({}), nullptr);
  EXPECT_EQ(lexicon_fso_from_paths({{"WORD"}, {}}), nullptr);
}

// ---------------------------------------------------------------------------
// Networks

TEST(Networks, ExpandedLabelsTakeTheirTableEntries) {
  ALPH_O *alph = init_default_alph_o(10);
  FSOBJECT *fso = paths_fso({{"walk,V", "x"}}, alph);
  const uint32_t old = alph->inString(alph, "walk,V", nullptr), x = alph->inString(alph, "x", nullptr);
  rtn *net = init_rtn();
  adjust_to_new_fso_rtn(net, fso);
  net->nb_brackets = net->nb_flags;
  net->close_p = static_cast<int32_t *>(kx_alloc(4 * static_cast<uint64_t>(net->nb_flags)));
  net->open_p = static_cast<int32_t *>(kx_alloc(4 * static_cast<uint64_t>(net->nb_flags)));
  for (int32_t i = 0; i < net->nb_flags; ++i) {
    net->terminal[i] = 0;
    net->close_p[i] = net->open_p[i] = 100 + i;
  }
  net->terminal[old] = 1;
  expand_mrph_abrev_rtn(net);
  const uint32_t expanded = alph->inString(alph, "<walk;:V>", nullptr);
  ASSERT_NE(expanded, 100000000u);
  EXPECT_EQ(language(net->fso), (Paths{"<walk;:V> x"}));
  EXPECT_EQ(net->nb_flags, static_cast<int32_t>(expanded) + 1);
  EXPECT_EQ(net->nb_brackets, net->nb_flags);
  EXPECT_EQ(net->nb_symbols, net->nb_flags);
  EXPECT_EQ(net->terminal[expanded], 1);
  EXPECT_EQ(net->close_p[expanded], 100 + static_cast<int32_t>(old));
  EXPECT_EQ(net->open_p[x], 100 + static_cast<int32_t>(x));
  rm_rtn(net, 0);
}

TEST(Networks, MainAutomatonCompiled) {
  ALPH_O *alph = init_default_alph_o(10);
  FSOBJECT *lexicon = small_lexicon(alph);
  FSOBJECT *fso = paths_fso({{"<:V>"}, {"<walk;walk:N>"}}, alph);
  rtn *net = init_rtn();
  adjust_to_new_fso_rtn(net, fso);
  lex_to_internal_rtn(net, lexicon);
  FSOBJECT *main = net->fso;
  EXPECT_EQ(language(main), (Paths{"? ? V 3s", "? ? V inf", "walk walk N sg"}));
  props *p = main->props(main);
  EXPECT_EQ(p->default_band, 0u);
  EXPECT_EQ(p->defaults[0], alph->inString(alph, "?", nullptr));
  EXPECT_GT(net->nb_flags, 0);
  rm_rtn(net, 0);
  rm_fsobject(lexicon);
}

}  // namespace
