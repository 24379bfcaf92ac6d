// The text item graph: words as items, items and their transitions,
// relations, positions and the display of a fixed graph.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/fsobject.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"
#include "tokenize/tokenizer_o.h"
#include "support/recording_hook.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

struct Graph : ::testing::Test {
  tei *g = init_tei();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  void SetUp() override {
    g->ref_count = 1;
    g->alph = init_default_alph_o(100);
    g->alph->ref_count = 1;
    g_reports.clear();
  }
  void TearDown() override {
    rm_tei(g, nullptr, 0);
    rm_tokenizer_o(tk, 0);
    unset_pcatch();
  }
  uint32_t add(uint32_t label_of, uint32_t start, uint32_t end, int32_t kind, int32_t weight) {
    tei_item *it = get_new_item_tei(g);
    it->kind = kind;
    it->label = label_of;
    it->weight = weight;
    set_fixed_range_tei_item(it, start, end);
    return add_item_tei(g, it);
  }
  uint32_t label(const char *text) { return inAddString_alph_o(g->alph, text); }
  std::string shown(bool tags = false) {
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    if (tags)
      display_tag_results_tei(f, g, nullptr);
    else
      display_tei(f, g);
    fclose(f);
    std::string out(buffer, size);
    free(buffer);
    return out;
  }
};

TEST_F(Graph, ASentenceOfThreeWordsGivesThreeWordItems) {
  set_string_tei(g, "John hired Mary");
  EXPECT_EQ(tokenize_tei(g, tk), 1);
  ASSERT_EQ(g->nb_words, 3u);
  ASSERT_EQ(g->nb_items, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    tei_item *it = get_item_tei(g, i);
    EXPECT_EQ(it->id, i);
    EXPECT_EQ(it->kind, ITEM_TOKEN);
    EXPECT_EQ(it->weight, 1);
    EXPECT_EQ(it->range->start, i);
    EXPECT_EQ(it->range->end, i + 1);
    EXPECT_EQ(get_at_dl_tab(g->word_to_item, i), static_cast<int32_t>(i));
  }
  EXPECT_EQ(g->view->nb_states, 4u);
  EXPECT_EQ(g->store->nb_transitions, 3u);
  int32_t s = 0, e = 0;
  const char *w = nullptr;
  ASSERT_EQ(get_word_info_tei(&s, &e, &w, 1, g), 1);
  EXPECT_EQ(std::string(w), "hired");
  EXPECT_EQ(s, 5);
  EXPECT_EQ(e, 9);
}

// Texts of every size in turn, longer and shorter than the one before, and
// a text that lies inside the graph's own copy of the one before.
TEST_F(Graph, EachTextIsHeldWholeWhateverCameBefore) {
  const std::vector<std::string> texts{"",  "a", std::string(999, 'x') + "y", "short", std::string(1000, 'z'),
                                       "", "two words"};
  for (const std::string &t : texts) {
    set_string_tei(g, t.c_str());
    EXPECT_EQ(std::string(get_current_string_tei(g)), t);
    EXPECT_EQ(g->current->length, t.size());
  }
  set_string_tei(g, nullptr);
  EXPECT_STREQ(get_current_string_tei(g), "");
  set_string_tei(g, "left right");
  set_string_tei(g, get_current_string_tei(g) + 5);
  EXPECT_STREQ(get_current_string_tei(g), "right");
  tokenize_tei(g, tk);
  EXPECT_EQ(g->nb_words, 1u);
}

TEST_F(Graph, AnEmptySentenceHasNoWordsNoItemsNoStates) {
  set_string_tei(g, "");
  EXPECT_EQ(tokenize_tei(g, tk), 1);
  EXPECT_EQ(g->nb_items, 0u);
  EXPECT_EQ(g->view->nb_states, 0u);
  // A graph has the history the hooks make.
  EXPECT_EQ(g->history != nullptr, lei_hook_table.init_history != nullptr);
}

TEST_F(Graph, ASecondTokenizerBeforeAClearIsIncompatible) {
  set_pcatch(record);
  tokenizer_o *other = thesaurus_test::classed_tokenizer();
  set_string_tei(g, "a b");
  tokenize_tei(g, tk);
  EXPECT_TRUE(g_reports.empty());
  tokenize_tei(g, tk);
  EXPECT_TRUE(g_reports.empty());
  tokenize_tei(g, other);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "Incompatible tokenizer");
  EXPECT_EQ(g->tokenizer, other);
  EXPECT_EQ(g->nb_words, 2u);
  clear_tei(g);
  tokenize_tei(g, tk);  // the records of the other go back to it first
  EXPECT_EQ(g_reports.size(), 1u);
  rm_tokenizer_o(other, 0);
}

TEST_F(Graph, ItemsGetIdsInOrderAndGrowTheGraphToTheirEnd) {
  set_string_tei(g, "");
  EXPECT_EQ(add(label("PER"), 0, 5, ITEM_CONCEPT, 1), 0u);
  EXPECT_EQ(g->view->nb_states, 6u);
  EXPECT_EQ(add(label("f"), 1, 2, ITEM_FACT, 1000), 1u);
  EXPECT_EQ(add(label("a"), 2, 3, ITEM_FACT_ARG, 100), 2u);
  clear_tei(g);
  EXPECT_EQ(add(label("x"), 0, 1, ITEM_FACT, 1), 0u);
}

TEST_F(Graph, DisablingDeletesTheItemsTransitionsOnce) {
  set_string_tei(g, "a b");
  tokenize_tei(g, tk);
  uint32_t x = add(label("X"), 0, 2, ITEM_CONCEPT, 1);
  uint32_t extra = add_trans_for_item_fso(g, 0, x, 1, 0);
  EXPECT_EQ(label_tei_fso(g->store, extra, 1), x);
  EXPECT_EQ(g->store->nb_transitions, 4u);
  EXPECT_EQ(disable_item_tei(g, x), 1);
  EXPECT_EQ(g->store->nb_transitions, 2u);
  EXPECT_EQ(get_item_tei(g, x)->enabled, 0);
  EXPECT_EQ(disable_item_tei(g, x), 1);
  EXPECT_EQ(g->store->nb_transitions, 2u);
  EXPECT_EQ(disable_item_tei(g, 99), 0);
  EXPECT_EQ(g->store->nb_transitions, 2u);
}

TEST_F(Graph, ATransitionOfNoItemCarriesItsLabel) {
  set_string_tei(g, "");
  uint32_t t = add_trans_for_item_fso(g, 0, TEI_NONE, 3, 77);
  EXPECT_EQ(label_tei_fso(g->store, t, 0), 77u);
  EXPECT_EQ(label_tei_fso(g->store, t, 1), TEI_NONE);
  EXPECT_EQ(g->view->nb_states, 4u);
  EXPECT_EQ(add_trans_for_item_fso(g, 0, 5, 1, 0), TEI_NONE);
}

TEST_F(Graph, RelationsAreListedByTheirEndsInOrderAdded) {
  set_string_tei(g, "a b c");
  tokenize_tei(g, tk);
  uint32_t f = add(label("F"), 0, 3, ITEM_FACT, 1000);
  uint32_t srcs[3] = {0, 1, 2};
  EXPECT_EQ(add_rels_tei(g, TREL_DEP, 3, srcs, f), 1);
  EXPECT_EQ(add_rel_tei(g, FACT_DEP, f, 1), 1);
  dl_tab *out = init_dl_tab(4);
  EXPECT_EQ(get_rel_end_at_tei(out, f, g), 3u);
  EXPECT_EQ(get_at_dl_tab(out, 0), 0);
  EXPECT_EQ(get_at_dl_tab(out, 2), 2);
  EXPECT_EQ(get_at_dl_tab(out, 3), 100000001);
  EXPECT_EQ(get_rel_start_at_tei(out, f, g), 1u);
  EXPECT_EQ(get_at_dl_tab(out, 0), 3);
  EXPECT_EQ(get_rel_start_at_tei(out, 2, g), 1u);
  EXPECT_EQ(get_rel_end_at_tei(out, 0, g), 0u);
  EXPECT_EQ(get_at_dl_tab(out, 0), 100000001);
  uint32_t s = 0, t = 0;
  int32_t ty = 0;
  EXPECT_EQ(get_rel_info_tei(&s, &t, &ty, 3, g), 1);
  EXPECT_EQ(s, f);
  EXPECT_EQ(t, 1u);
  EXPECT_EQ(ty, FACT_DEP);
  free_dl_tab(out);
}

// Numbers beyond the tables: readers answer 0, writers change nothing.
TEST_F(Graph, NumbersBeyondTheTablesAreRefused) {
  set_string_tei(g, "a b");
  tokenize_tei(g, tk);
  EXPECT_EQ(add_rel_tei(g, ROOT, 0, 2), 0);
  uint32_t srcs[2] = {0, 7};
  EXPECT_EQ(add_rels_tei(g, ROOT, 2, srcs, 1), 0);
  EXPECT_EQ(g->rel->nb_rels, 0u);
  uint32_t s = 5, t = 5;
  int32_t ty = 5;
  EXPECT_EQ(get_rel_info_tei(&s, &t, &ty, 0, g), 0);
  EXPECT_EQ(s, 5u);
  dl_tab *out = init_dl_tab(4);
  EXPECT_EQ(get_rel_start_at_tei(out, 9, g), 0u);
  free_dl_tab(out);
  EXPECT_EQ(get_item_tei(g, 2), nullptr);
  int32_t a = 0, b = 0;
  const char *w = nullptr;
  EXPECT_EQ(get_word_info_tei(&a, &b, &w, 2, g), 0);
  EXPECT_EQ(get_word_start_tei(2, g), 0);
  EXPECT_EQ(get_word_end_tei(7, g), 0);
  d_string *x = init_d_string(8);
  d_string *y = init_d_string(8);
  EXPECT_EQ(get_tag_tei(x, y, 2, g), 0);
  EXPECT_EQ(get_string_atpos_tei(x, 1, 3, g), 0);
  EXPECT_EQ(x->length, 0u);
  EXPECT_EQ(get_string_atpos_tei(x, 0, 2, g), 1);
  EXPECT_EQ(std::string(x->buffer), "a b");
  free_d_string(x);
  free_d_string(y);
}

TEST_F(Graph, PositionsCountFromTheWordBaseAndSentenceOffset) {
  set_string_tei(g, "one two");
  tokenize_tei(g, tk);
  EXPECT_EQ(get_word_start_tei(1, g), 4);
  EXPECT_EQ(get_word_end_tei(1, g), 6);
  g->word_base = 10;
  g->sentence_offset = 100;
  EXPECT_EQ(get_word_start_tei(11, g), 104);
  EXPECT_EQ(get_word_start_tei(1, g), 0);
  // A new text starts the positions again.
  set_string_tei(g, "x");
  EXPECT_EQ(g->word_base, 0u);
  EXPECT_EQ(g->sentence_offset, 0u);
}

struct TagCase {
  const char *root;
  const char *expected;
};

TEST_F(Graph, TagsAndRootsAreReadWithoutTheRootPrefix) {
  const TagCase cases[] = {{"r_run", "run"}, {"walk", "walk"}, {"r_", ""}};
  set_string_tei(g, "w");
  tokenize_tei(g, tk);
  d_string *tag = init_d_string(8), *root = init_d_string(8);
  for (const TagCase &c : cases) {
    set_at_dl_tab(g->tag_label, 0, static_cast<int32_t>(label(":VB")));
    set_at_dl_tab(g->root_label, 0, static_cast<int32_t>(label(c.root)));
    EXPECT_EQ(get_tag_tei(tag, root, 0, g), 1);
    EXPECT_EQ(std::string(root->buffer), c.expected) << c.root;
    EXPECT_EQ(std::string(tag->buffer), ":VB");
  }
  free_d_string(tag);
  free_d_string(root);
}

TEST_F(Graph, TagResultsShowEachWordWithItsRootAndTag) {
  set_string_tei(g, "dogs ran");
  tokenize_tei(g, tk);
  set_at_dl_tab(g->root_label, 0, static_cast<int32_t>(label("r_dog")));
  set_at_dl_tab(g->tag_label, 0, static_cast<int32_t>(label(":NNS")));
  set_at_dl_tab(g->root_label, 1, static_cast<int32_t>(label("run")));
  set_at_dl_tab(g->tag_label, 1, static_cast<int32_t>(label(":VBD")));
  EXPECT_EQ(shown(true), "[0,3] /dogs/: dog :NNS\n[5,7] /ran/: run :VBD\n");
}

TEST(ItemGraphRelations, TypesShowTheirTexts) {
  const std::pair<int32_t, const char *> cases[] = {
      {1, "TREL_DEP(default dependance)"}, {2, "ROOT(word-root)"}, {3, "POS(word-pos)"},
      {4, "ROOT_POS(root-pos)"}, {5, "UNKNOWN TYPE"}, {6, "FACT_DEP"}, {0, "UNKNOWN TYPE"},
      {7, "UNKNOWN TYPE"}};
  d_string *s = init_d_string(4);
  for (const auto &[type, text] : cases) EXPECT_STREQ(id_to_std_tei_tel_tp(s, type), text) << type;
  free_d_string(s);
}

TEST_F(Graph, DisplayShowsItemsGraphAndRelations) {
  set_string_tei(g, "a b");
  tokenize_tei(g, tk);
  uint32_t f = add(label("F"), 0, 2, ITEM_FACT, 1000);
  uint32_t srcs[2] = {0, 1};
  add_rels_tei(g, TREL_DEP, 2, srcs, f);
  add_rel_tei(g, POS_EXCL, 1, 0);
  add_trans_for_item_fso(g, 1, TEI_NONE, 3, label("#wp"));
  disable_item_tei(g, 1);
  g->view->setStateType(g->view, 2, 5);
  EXPECT_EQ(shown(),
            "TEI: 3 ITEMS\n"
            "0 [a (1), <0-1> 1]\n"
            "2 [F (3), <0-2> 1000]\n"
            "TEI GRAPH: 4 STATES\n"
            "[0,0]:- a,0 -> 1,- F,2 -> 2,\n"
            "[1,0]:- #wp,100000000 -> 3,\n"
            "[2,5]:\n"
            "[3,0]:\n"
            "RELATIONS: 3\n"
            "0: <0(a),2(F)> type=TREL_DEP(default dependance)\n"
            "1: <1(b),2(F)> type=TREL_DEP(default dependance)\n"
            "2: <1(b),0(a)> type=UNKNOWN TYPE\n"
            "STARTING RELATIONS\n"
            "0 [a (1), <0-1> 1] :  --[[ <0,2> type=TREL_DEP(default dependance)]]-- \n"
            "2 [F (3), <0-2> 1000] : \n");
}

}  // namespace

namespace {

// Sentences of n words "w0 w1 ...", in a graph labelled through a default
// alphabet or through an extendable copy (the copy a fact-extraction engine
// hands out), then a short sentence after the clear.
struct LongSentence {
  const char *name;
  uint32_t words;
  bool extendable;
};

std::string words_text(uint32_t n, const char *stem) {
  std::string out;
  for (uint32_t i = 0; i < n; ++i) out += (i > 0 ? " " : "") + std::string(stem) + std::to_string(i);
  return out;
}

std::string label_text_of(ALPH_O *a, uint32_t label) {
  d_string *s = init_d_string(16);
  getDString_alph_o(a, s, label);
  std::string out(s->buffer, s->length);
  free_d_string(s);
  return out;
}

struct WordsOfLongSentences : ::testing::TestWithParam<LongSentence> {
  tei *g = init_tei();
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  ALPH_O *source = nullptr;
  void SetUp() override {
    g->ref_count = 1;
    if (GetParam().extendable) {
      source = init_default_alph_o(100);
      inAddString_alph_o(source, "PER");
      g->alph = create_extandable_alph_o(source);
    } else {
      g->alph = init_default_alph_o(100);
    }
    g->alph->ref_count = 1;
  }
  void TearDown() override {
    rm_tei(g, nullptr, 0);
    rm_tokenizer_o(tk, 0);
    if (source != nullptr) rm_alph_o(source, source->owner_tag);
  }
  // Every word of the sentence an item of its own over [i, i+1], labelled
  // with its text, its one transition i -> i+1 from the item list.
  void expect_words(const std::string &stem, uint32_t n, uint32_t first_item) {
    ASSERT_EQ(g->nb_words, n);
    for (uint32_t i = 0; i < n; ++i) {
      const auto id = static_cast<uint32_t>(get_at_dl_tab(g->word_to_item, i));
      ASSERT_EQ(id, first_item + i) << i;
      const tei_item *it = get_item_tei(g, id);
      ASSERT_NE(it, nullptr);
      EXPECT_EQ(it->id, id);
      EXPECT_EQ(it->enabled, 1);
      EXPECT_EQ(it->kind, ITEM_TOKEN);
      EXPECT_EQ(it->weight, 1);
      EXPECT_EQ(it->range->start, i);
      EXPECT_EQ(it->range->end, i + 1);
      EXPECT_EQ(it->range->start_copy, 0u);
      EXPECT_EQ(label_text_of(g->alph, it->label), stem + std::to_string(i)) << i;
      ASSERT_EQ(get_at_dl_tab(g->item_nb_trans, id), 1) << i;
      const auto t = static_cast<uint32_t>(get_at_dl_tab(g->item_first_trans, id));
      EXPECT_EQ(source_tei_fso(g->store, t), i);
      EXPECT_EQ(target_tei_fso(g->store, t), i + 1);
      EXPECT_EQ(label_tei_fso(g->store, t, 0), it->label);
      EXPECT_EQ(label_tei_fso(g->store, t, 1), id);
      dl_tab *rels = init_dl_tab(4);
      EXPECT_EQ(get_rel_start_at_tei(rels, id, g), 0u);
      EXPECT_EQ(get_rel_end_at_tei(rels, id, g), 0u);
      free_dl_tab(rels);
    }
  }
};

TEST_P(WordsOfLongSentences, EachWordIsAnItemAndAClearStartsAfresh) {
  const uint32_t n = GetParam().words;
  const std::string text = words_text(n, "w");
  set_string_tei(g, text.c_str());
  ASSERT_EQ(tokenize_tei(g, tk), 1);
  expect_words("w", n, 0);
  EXPECT_EQ(g->nb_items, n);
  EXPECT_EQ(g->view->nb_states, n + 1);
  EXPECT_EQ(g->store->nb_transitions, n);
  EXPECT_EQ(g->view->nb_transitions, n);
  // A word twice in a sentence has one label.
  set_string_tei(g, "same other same");
  tokenize_tei(g, tk);
  EXPECT_EQ(get_item_tei(g, 0)->label, get_item_tei(g, 2)->label);
  EXPECT_NE(get_item_tei(g, 0)->label, get_item_tei(g, 1)->label);
  // After the clear the items of the long sentence are given out again,
  // each as new.
  set_string_tei(g, words_text(3, "v").c_str());
  tokenize_tei(g, tk);
  expect_words("v", 3, 0);
  EXPECT_EQ(g->nb_items, 3u);
  EXPECT_EQ(g->view->nb_states, 4u);
  EXPECT_EQ(g->store->nb_transitions, 3u);
}

// Tokenizing a second time before a clear takes the words again after the
// items already there: the words name the later items, the states are not
// added twice and each state keeps both transitions in order.
TEST_P(WordsOfLongSentences, ASecondTokenizingAddsItsItemsAfterTheFirst) {
  const uint32_t n = GetParam().words;
  const std::string text = words_text(n, "w");
  set_string_tei(g, text.c_str());
  tokenize_tei(g, tk);
  tokenize_tei(g, tk);
  expect_words("w", n, n);
  EXPECT_EQ(g->nb_items, 2 * n);
  EXPECT_EQ(g->view->nb_states, n + 1);
  EXPECT_EQ(g->store->nb_transitions, 2 * n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t t = first_trans_tei_fso(g->store, i);
    EXPECT_EQ(label_tei_fso(g->store, t, 1), i) << i;
    EXPECT_EQ(label_tei_fso(g->store, next_trans_tei_fso(g->store, t), 1), n + i) << i;
  }
}

// Without memory for a block of items in the middle of a sentence, the
// word whose item needed it has none; the later words are still tried, and
// get items once memory comes back. The first 256 items fill a block that
// the earlier sentence left.
size_t g_refusals = 0;
void *refusing_blocks(size_t n) {
  // The size of a block of 256 items and their ranges.
  if (n == 256 * (sizeof(tei_item) + sizeof(tei_item_range)) && g_refusals > 0) {
    --g_refusals;
    return nullptr;
  }
  return std::malloc(n);
}

TEST(WordsWithoutMemory, AWordWhoseItemHadNoMemoryHasNoneAndTheRestAreTried) {
  struct Case {
    const char *name;
    size_t refusals;
    uint32_t words_with_items;  // of the 300
    uint32_t nb_words;
  };
  const Case cases[] = {{"refused_once", 1, 299, 300}, {"refused_always", 1000, 256, 256}};
  for (const Case &c : cases) {
    tei *g = init_tei();
    tokenizer_o *tk = thesaurus_test::classed_tokenizer();
    g->ref_count = 1;
    g->alph = init_default_alph_o(100);
    g->alph->ref_count = 1;
    set_string_tei(g, words_text(256, "a").c_str());
    tokenize_tei(g, tk);
    const std::string text = words_text(300, "w");
    set_string_tei(g, text.c_str());
    {
      RecordingHooks hooks;
      g_refusals = c.refusals;
      set_extern_malloc(refusing_blocks, [](void *p, size_t n) { return std::realloc(p, n); }, std::free);
      tokenize_tei(g, tk);
      reset_extern_malloc();
      EXPECT_GE(hooks.count(), 1u) << c.name;
    }
    EXPECT_EQ(g->nb_words, c.nb_words) << c.name;
    EXPECT_EQ(g->nb_items, c.words_with_items) << c.name;
    // Words 0 to 255 and, memory back, 257 on: each its item in turn.
    uint32_t id = 0;
    for (uint32_t i = 0; i < 300; ++i) {
      if (i == 256 || (i > 256 && c.words_with_items == 256)) continue;
      ASSERT_EQ(static_cast<uint32_t>(get_at_dl_tab(g->word_to_item, i)), id) << c.name << " " << i;
      const tei_item *it = get_item_tei(g, id);
      ASSERT_NE(it, nullptr) << c.name << " " << i;
      EXPECT_EQ(it->range->start, i) << c.name;
      EXPECT_EQ(label_text_of(g->alph, it->label), "w" + std::to_string(i)) << c.name;
      EXPECT_EQ(target_tei_fso(g->store, static_cast<uint32_t>(get_at_dl_tab(g->item_first_trans, id))), i + 1)
          << c.name;
      ++id;
    }
    EXPECT_EQ(g->store->nb_transitions, c.words_with_items) << c.name;
    rm_tei(g, nullptr, 0);
    rm_tokenizer_o(tk, 0);
  }
}

const LongSentence kLongSentences[] = {
    {"OneWord", 1, false},         {"AFullBlockLessOne", 255, false},
    {"AFullBlock", 256, false},    {"AFullBlockAndOne", 257, false},
    {"ThreeBlocks", 700, false},   {"OneWordExtendable", 1, true},
    {"AFullBlockExtendable", 256, true}, {"ThreeBlocksExtendable", 700, true},
};

INSTANTIATE_TEST_SUITE_P(Sentences, WordsOfLongSentences, ::testing::ValuesIn(kLongSentences),
                         [](const ::testing::TestParamInfo<LongSentence> &p) { return std::string(p.param.name); });

}  // namespace
