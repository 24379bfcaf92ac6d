// Suggestion lists: adding keeps one item per string at its lowest cost,
// ordering sorts the index, merging folds a phase list by cost, the output
// cuts by count and cost window, case restoration, and the word state's
// status through searches, merges and phase clears.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/suggestion_list.h"

namespace {

using Entries = std::vector<std::pair<std::string, float>>;

Entries items_of(const speller_suggestions *list) {
  Entries out;
  for (uint32_t k = 0; k < list->nsolutions; ++k)
    out.emplace_back(list->items[k].text->buffer, list->items[k].cost);
  return out;
}

struct ListHolder {
  speller_suggestions *list = init_speller_suggestions();
  ~ListHolder() { free_speller_suggestions(list); }
  void fill(const Entries &entries) {
    for (const auto &[text, cost] : entries) add_string_speller_suggestions(list, text.c_str(), cost);
  }
};

TEST(SuggestionListAdding, SameStringKeepsFirstPlaceAndLowestCost) {
  ListHolder h;
  EXPECT_EQ(add_string_speller_suggestions(h.list, "house", 1.0f), 1u);
  EXPECT_EQ(add_string_speller_suggestions(h.list, "mouse", 0.7f), 2u);
  h.list->is_ordered = 1;
  EXPECT_EQ(add_string_speller_suggestions(h.list, "house", 0.5f), 2u);
  EXPECT_EQ(h.list->is_ordered, 0u) << "a lowered cost breaks any order";
  h.list->is_ordered = 1;
  EXPECT_EQ(add_string_speller_suggestions(h.list, "house", 2.0f), 2u);
  EXPECT_EQ(h.list->is_ordered, 1u) << "a higher cost changes nothing";
  EXPECT_EQ(items_of(h.list), (Entries{{"house", 0.5f}, {"mouse", 0.7f}}));
  EXPECT_EQ(is_word_in_speller_suggestions(h.list, "mouse"), 1u);
  EXPECT_EQ(is_word_in_speller_suggestions(h.list, "Mouse"), 100000000u) << "bytes, no folding";
  EXPECT_EQ(is_word_in_speller_suggestions(h.list, "hous"), 100000000u);
}

TEST(SuggestionListAdding, GrowsPastTheFirstHundredAndReusesAfterClear) {
  ListHolder h;
  for (int i = 0; i < 250; ++i) add_string_speller_suggestions(h.list, std::to_string(i).c_str(), float(i));
  EXPECT_EQ(h.list->nsolutions, 250u);
  EXPECT_GE(h.list->size_solutions, 250u);
  EXPECT_EQ(std::string(h.list->items[249].text->buffer), "249");
  const uint32_t allocated = h.list->size_solutions;
  const d_string *first = h.list->items[0].text;
  clear_speller_suggestions(h.list);
  EXPECT_EQ(h.list->nsolutions, 0u);
  add_string_speller_suggestions(h.list, "again", 1.0f);
  EXPECT_EQ(h.list->size_solutions, allocated);
  EXPECT_EQ(h.list->items[0].text, first) << "item strings are kept for reuse";
  EXPECT_EQ(flat_size_speller_suggestions(h.list), 6u);
}

TEST(SuggestionListAdding, SetStrAndAdjustSizeGrowWithoutCounting) {
  ListHolder h;
  set_str_at_speller_suggestions(h.list, 130, "far");
  EXPECT_EQ(h.list->size_solutions, 141u);
  EXPECT_EQ(h.list->nsolutions, 0u);
  EXPECT_EQ(std::string(h.list->items[130].text->buffer), "far");
  adjust_size_speller_suggestions(h.list, 100);
  EXPECT_EQ(h.list->size_solutions, 141u);
  adjust_size_speller_suggestions(h.list, 200);
  EXPECT_EQ(h.list->size_solutions, 210u);
}

TEST(SuggestionListOrdering, IndexAscendsAndItemsStayInPlace) {
  ListHolder h;
  h.fill({{"two", 2.0f}, {"half", 0.5f}, {"one", 1.0f}});
  EXPECT_EQ(check_direct_order_speller_suggestions(h.list), 0);
  EXPECT_EQ(order_speller_suggestions(h.list), 0);
  EXPECT_EQ(h.list->is_ordered, 1u);
  ASSERT_EQ(check_order_speller_suggestions(h.list), 1);
  EXPECT_STREQ(h.list->index[0]->text->buffer, "half");
  EXPECT_STREQ(h.list->index[1]->text->buffer, "one");
  EXPECT_STREQ(h.list->index[2]->text->buffer, "two");
  EXPECT_EQ(items_of(h.list), (Entries{{"two", 2.0f}, {"half", 0.5f}, {"one", 1.0f}}));
  speller_suggestion_item a{nullptr, 1.0f}, b{nullptr, 1.0f};
  EXPECT_EQ(sol_cmp(&a, &b), -1) << "never 0";
}

struct StateHolder {
  speller_word_state *state = init_speller_word_state();
  ~StateHolder() { rm_speller_word_state(state, 0); }
};

TEST(SuggestionListMerge, PhaseEntryFirstOnTiesAndDuplicatesKeepTheLowerCost) {
  StateHolder h;
  speller_word_state *w = h.state;
  add_string_speller_suggestions(w->final_suggestions, "a", 0.1f);
  add_string_speller_suggestions(w->final_suggestions, "b", 0.9f);
  add_string_speller_suggestions(w->phase_suggestions, "c", 0.5f);
  add_string_speller_suggestions(w->phase_suggestions, "a", 0.05f);
  order_speller_suggestions(w->phase_suggestions);
  speller_suggestions *old_final = w->final_suggestions;
  speller_suggestions *old_spare = w->spare_suggestions;
  EXPECT_EQ(merge_phase_suggestion(w, nullptr), 2);
  EXPECT_EQ(w->final_suggestions, old_spare) << "lists swap, nothing is copied";
  EXPECT_EQ(w->spare_suggestions, old_final);
  EXPECT_EQ(items_of(w->final_suggestions), (Entries{{"a", 0.05f}, {"c", 0.5f}, {"b", 0.9f}}));
  EXPECT_EQ(w->final_suggestions->is_ordered, 2u);
  EXPECT_EQ(w->spare_suggestions->nsolutions, 0u);
  EXPECT_EQ(w->phase_suggestions->nsolutions, 0u);

  // Equal costs: the phase's entry goes first.
  add_string_speller_suggestions(w->phase_suggestions, "d", 0.5f);
  order_speller_suggestions(w->phase_suggestions);
  merge_phase_suggestion(w, nullptr);
  EXPECT_EQ(items_of(w->final_suggestions),
            (Entries{{"a", 0.05f}, {"d", 0.5f}, {"c", 0.5f}, {"b", 0.9f}}));
}

TEST(SuggestionListMerge, StatusThroughSearchesMergesAndPhaseClears) {
  StateHolder h;
  speller_word_state *w = h.state;
  update_with_word_word_state(w, "teh");
  std::vector<uint32_t> seen;
  search_ran_speller_word_state(w);
  search_ran_speller_word_state(w);
  seen.push_back(w->status);
  merge_phase_suggestion(w, nullptr);
  seen.push_back(w->status);
  search_ran_speller_word_state(w);
  seen.push_back(w->status);
  EXPECT_EQ(clear_phase_speller_word_state(w), 3u);
  seen.push_back(w->status);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 2}));
  search_ran_speller_word_state(w);
  clear_phase_speller_word_state(w);
  EXPECT_EQ(w->status, 2u);
  w->first_upper = 1;
  add_string_speller_suggestions(w->final_suggestions, "the", 1.0f);
  clear_word_state(w);  // no word engine attached
  EXPECT_EQ(w->status, 0u);
  EXPECT_EQ(w->final_suggestions->nsolutions, 0u);
  EXPECT_EQ(w->word->length, 0u);
}

struct FormatCase {
  const char *name;
  Entries entries;
  bool ordered;
  uint32_t max;
  float window;
  char separator;
  std::string text;
  std::vector<int32_t> offsets;
  std::vector<float> costs;
};

class SuggestionListFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(SuggestionListFormat, WritesWithinCountAndWindow) {
  const FormatCase &c = GetParam();
  ListHolder h;
  h.fill(c.entries);
  if (c.ordered) order_speller_suggestions(h.list);
  d_string *text = init_d_string(4);
  dl_tab *offsets = init_dl_tab(2);
  df_tab *costs = init_df_tab(2);
  const uint32_t n = format_speller_suggestions(text, offsets, costs, c.separator, h.list, c.max, c.window);
  EXPECT_EQ(n, c.costs.size());
  EXPECT_EQ(std::string(text->buffer, text->length), c.text);
  EXPECT_EQ(text->buffer[text->length], 0);
  for (size_t k = 0; k < c.offsets.size(); ++k) EXPECT_EQ(get_at_dl_tab(offsets, uint32_t(k)), c.offsets[k]) << k;
  for (size_t k = 0; k < c.costs.size(); ++k) EXPECT_EQ(*get_at_df_tab(costs, uint32_t(k)), c.costs[k]) << k;
  free_d_string(text);
  free_dl_tab(offsets);
  free_df_tab(costs);
}

const Entries kThree = {{"s1", 0.2f}, {"s2", 0.9f}, {"s3", 1.5f}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestionListFormat,
    testing::Values(
        FormatCase{"WindowCutsTheThird", kThree, true, 100000000, 1.0f, ',', "s1,s2", {0, 3, 5}, {0.2f, 0.9f}},
        FormatCase{"MaxOne", kThree, true, 1, 1.0f, ',', "s1", {0, 2}, {0.2f}},
        FormatCase{"WideWindowWritesAll", kThree, true, 100000000, 100.0f, ',', "s1,s2,s3", {0, 3, 6, 8},
                   {0.2f, 0.9f, 1.5f}},
        FormatCase{"IndexOrderWhenOrdered", {{"far", 2.0f}, {"near", 0.1f}}, true, 10, 5.0f, ',', "near,far",
                   {0, 5, 8}, {0.1f, 2.0f}},
        FormatCase{"ItemOrderWhenNotOrdered", {{"far", 2.0f}, {"near", 0.1f}}, false, 10, 5.0f, ',',
                   "far,near", {0, 4, 8}, {2.0f, 0.1f}},
        FormatCase{"CheaperLaterItemIsInsideTheWindow", {{"far", 2.0f}, {"near", 0.1f}}, false, 10, 1.0f, ',',
                   "far,near", {0, 4, 8}, {2.0f, 0.1f}},
        FormatCase{"NulSeparatorMakesCStrings", {{"ab", 0.0f}, {"c", 0.1f}}, true, 10, 1.0f, '\0',
                   std::string("ab\0c", 4), {0, 3, 4}, {0.0f, 0.1f}},
        FormatCase{"EmptyList", {}, true, 10, 1.0f, ',', "", {0}, {}},
        FormatCase{"MaxZero", kThree, true, 0, 1.0f, ',', "", {0}, {}}),
    [](const testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

struct CaseRestoration {
  const char *name;
  int first_upper, all_upper, accented;
  bool with_alphabet;
  std::vector<std::string> in, out;
};

class SuggestionListCase : public testing::TestWithParam<CaseRestoration> {};

TEST_P(SuggestionListCase, RestoresTheWordsCase) {
  const CaseRestoration &c = GetParam();
  ListHolder h;
  for (const std::string &s : c.in) add_string_speller_suggestions(h.list, s.c_str(), 1.0f);
  StateHolder st;
  st.state->first_upper = c.first_upper;
  st.state->all_upper_word = c.all_upper;
  st.state->has_accented_upper = c.accented;
  // A small alphabet: é upper-cases to É when accents are kept, to E when not.
  unsigned char keep[256] = {}, plain[256] = {};
  for (int b = 'a'; b <= 'z'; ++b) keep[b] = plain[b] = static_cast<unsigned char>(b - 32);
  keep[0xE9] = 0xC9;
  plain[0xE9] = 'E';
  accentuated_char alphabet{};
  alphabet.upper_keep_accents = keep;
  alphabet.upper_no_accents = plain;
  EXPECT_EQ(final_edit_speller_suggestions_alphabet(h.list, st.state, c.with_alphabet ? &alphabet : nullptr),
            c.in.size());
  std::vector<std::string> got;
  for (uint32_t k = 0; k < h.list->nsolutions; ++k) got.emplace_back(h.list->items[k].text->buffer);
  EXPECT_EQ(got, c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestionListCase,
    testing::Values(
        CaseRestoration{"AllCapitals", 0, 1, 0, false, {"house", "mouse"}, {"HOUSE", "MOUSE"}},
        CaseRestoration{"Capitalised", 1, 0, 0, false, {"house", "mouse"}, {"House", "Mouse"}},
        CaseRestoration{"CapitalisedWinsOverAllCapitals", 1, 1, 0, false, {"house"}, {"House"}},
        CaseRestoration{"LowerCaseUntouched", 0, 0, 0, true, {"house"}, {"house"}},
        CaseRestoration{"NoAlphabetLeavesLatin1Bytes", 0, 1, 0, false, {"\xE9t\xE9"}, {"\xE9T\xE9"}},
        CaseRestoration{"AlphabetDropsAccents", 1, 0, 0, true, {"\xE9t\xE9"}, {"Et\xE9"}},
        CaseRestoration{"AlphabetKeepsAccents", 0, 1, 1, true, {"\xE9t\xE9"}, {"\xC9T\xC9"}}),
    [](const testing::TestParamInfo<CaseRestoration> &info) { return std::string(info.param.name); });

}  // namespace
