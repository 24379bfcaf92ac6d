// The item graph inside a fact-extraction engine: its alphabet copy, the
// attached sentence token, words through a Unicode tokenizer, and the
// engine's lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "encodings/kx_encoding.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/fsobject.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::string text_of(ALPH_O *a, uint32_t n) {
  d_string *s = init_d_string(16);
  getDString_alph_o(a, s, n);
  std::string out = s->buffer == nullptr ? "" : s->buffer;
  free_d_string(s);
  return out;
}

struct EngineGraph : ::testing::Test {
  lei_engine *e = init_lei_engine();
  ALPH_O *rules = init_default_alph_o(100);
  tokenizer_o *tk = thesaurus_test::classed_tokenizer();
  void SetUp() override {
    rules->ref_count = 1;
    inAddString_alph_o(rules, "John");
    inAddString_alph_o(rules, "PERSON");
  }
  void TearDown() override {
    rm_lei_engine(e, nullptr, 0);
    rm_alph_o(rules, 0);
    rm_tokenizer_o(tk, 0);
  }
};

TEST_F(EngineGraph, TheGraphLabelsInACopySoTheRuleAlphabetNeverGrows) {
  tei *g = e->graph;
  set_string_tei(g, "John hired Mary");
  set_alph_tei(g, rules, e);
  ASSERT_NE(g->alph, nullptr);
  EXPECT_NE(g->alph, rules);
  EXPECT_EQ(g->store->alph[0], g->alph);
  ASSERT_NE(g->store->alph[1], nullptr);
  EXPECT_EQ(g->store->alph[1]->kind, ALPH_KIND_INT);
  tokenize_tei(g, tk);
  ASSERT_EQ(g->nb_words, 3u);
  // Known labels keep the rule alphabet's numbers; new words come after.
  EXPECT_EQ(get_item_tei(g, 0)->label, inString_alph_o(rules, "John", nullptr));
  EXPECT_EQ(text_of(g->alph, get_item_tei(g, 1)->label), "hired");
  EXPECT_EQ(inString_alph_o(rules, "hired", nullptr), 100000000u);
  // An installed alphabet stays.
  ALPH_O *copy = g->alph;
  ALPH_O *other = init_default_alph_o(10);
  set_alph_tei(g, other, e);
  EXPECT_EQ(g->alph, copy);
  rm_alph_o(other, 0);
}

// An object made where a freed one was may find its alphabet where the
// freed object's lay; the engine must copy the new alphabet, not hand back
// the copy it kept of the old one.
TEST_F(EngineGraph, AnotherObjectsAlphabetAtTheSameAddressGetsItsOwnCopy) {
  tei *g = e->graph;
  lei *before = init_lei();
  before->rule_alph = rules;
  set_string_tei(g, "John");
  sync_tei_lei(g, before, e);
  ASSERT_NE(g->alph, nullptr);
  release_tei(g, e);
  before->rule_alph = nullptr;
  rm_lei(before, 0);
  // The alphabet now holds what another object's would.
  inAddString_alph_o(rules, "Acme");
  lei *after = init_lei();
  after->rule_alph = rules;
  sync_tei_lei(g, after, e);
  ASSERT_NE(g->alph, nullptr);
  EXPECT_EQ(inString_alph_o(g->alph, "Acme", nullptr), inString_alph_o(rules, "Acme", nullptr));
  EXPECT_EQ(inString_alph_o(g->alph, "PERSON", nullptr), inString_alph_o(rules, "PERSON", nullptr));
  release_tei(g, e);
  // The same object again takes the copy made for it.
  sync_tei_lei(g, after, e);
  ALPH_O *again = g->alph;
  release_tei(g, e);
  sync_tei_lei(g, after, e);
  EXPECT_EQ(g->alph, again);
  release_tei(g, e);
  after->rule_alph = nullptr;
  rm_lei(after, 0);
}

TEST_F(EngineGraph, AReleasedCopyIsReusedEmptiedOfItsAdditions) {
  tei *g = e->graph;
  set_string_tei(g, "hired");
  set_alph_tei(g, rules, e);
  ALPH_O *copy = g->alph;
  tokenize_tei(g, tk);
  EXPECT_NE(inString_alph_o(copy, "hired", nullptr), 100000000u);
  release_tei(g, e);
  EXPECT_EQ(g->alph, nullptr);
  EXPECT_EQ(g->store->alph[0], nullptr);
  set_alph_tei(g, rules, e);
  EXPECT_EQ(g->alph, copy);
  EXPECT_EQ(inString_alph_o(copy, "hired", nullptr), 100000000u);
  EXPECT_EQ(inString_alph_o(copy, "PERSON", nullptr), inString_alph_o(rules, "PERSON", nullptr));
}

// A light concept's label is kept for its text only: the next text's copy
// is emptied of the first text's additions and numbers its own words anew.
TEST_F(EngineGraph, ALightConceptsLabelServesItsOwnTextOnly) {
  light_concepts lc{};
  lc.nb_concepts = 2;
  tei *g = e->graph;
  auto label = [&](uint32_t number, const char *name) { return light_label_lei_engine(e, g, &lc, number, name); };
  set_string_tei(g, "x");
  set_alph_tei(g, rules, e);
  begin_text_lei_engine(e);
  const uint32_t first = label(1, "CITY");
  EXPECT_EQ(text_of(g->alph, first), "CITY");
  EXPECT_EQ(label(1, "CITY"), first);
  EXPECT_EQ(label(0, "PERSON"), inString_alph_o(rules, "PERSON", nullptr));
  end_text_lei_engine(e);
  release_tei(g, e);
  for (bool in_text : {true, false}) {
    set_string_tei(g, "y");
    set_alph_tei(g, rules, e);
    // A word of this text takes the number the first text gave CITY.
    EXPECT_EQ(inAddString_alph_o(g->alph, "hired"), first);
    if (in_text) begin_text_lei_engine(e);
    const uint32_t again = label(1, "CITY");
    EXPECT_NE(again, first) << in_text;
    EXPECT_EQ(text_of(g->alph, again), "CITY") << in_text;
    if (in_text) end_text_lei_engine(e);
    release_tei(g, e);
  }
}

TEST_F(EngineGraph, TheSentenceTokenIsTheCurrentSentenceWhileTheFlagSaysSo) {
  tokenizer_o *words = thesaurus_test::classed_tokenizer();
  lei *o = init_lei();
  o->sentence_tokenizer = build_sentence_tkzo(words);
  tei *g = e->graph;
  set_string_tei(g, "He left. She stayed.");
  g->stoken = get_token_sentence_tkzo(o->sentence_tokenizer);
  ASSERT_NE(first_token_sentence_tkzo(g->stoken, get_current_string_tei(g), o->sentence_tokenizer, e->ltk),
            nullptr);
  EXPECT_EQ(std::string(get_current_string_tei(g)), "He left. She stayed.");
  g->token_source = 1;
  EXPECT_EQ(get_current_string_tei(g), get_buff_sentence_token(g->stoken));
  EXPECT_EQ(std::string(get_current_string_tei(g)), "He left. She stayed");
  // Positions always read the whole text.
  d_string *s = init_d_string(16);
  get_string_atpos_tei(s, 9, 11, g);
  EXPECT_EQ(std::string(s->buffer), "She");
  free_d_string(s);
  release_sentence_token_tei(g, o);
  EXPECT_EQ(g->stoken, nullptr);
  EXPECT_EQ(std::string(get_current_string_tei(g)), "He left. She stayed.");
  // Attached again, the graph's release gives it back (no leak under the
  // address sanitizer).
  g->stoken = get_token_sentence_tkzo(o->sentence_tokenizer);
  rm_lei_engine(e, o, 0);
  e = nullptr;
  rm_lei(o, 0);
}

// A Unicode tokenizer cutting at spaces, enough to drive the graph.
utoken *space_next(u_tokenizer_o *, utoken *t, const uint16_t *text) {
  uint32_t i = t->position;
  while (text[i] == ' ') ++i;
  if (text[i] == 0) return nullptr;
  uint32_t j = i;
  while (text[j] != 0 && text[j] != ' ') ++j;
  t->start = i;
  t->end = j - 1;
  t->length = j - i;
  t->position = j;
  clear_d_ustring(t->text);
  for (uint32_t k = i; k < j; ++k) d_ustring_add_char(t->text, text[k]);
  return t;
}
utoken *space_first(u_tokenizer_o *tk, utoken *t, const uint16_t *text) {
  t->position = 0;
  return space_next(tk, t, text);
}
utoken *space_token(u_tokenizer_o *) { return init_utoken(); }
void space_release(u_tokenizer_o *, utoken *t, int32_t owner) { rm_utoken(t, owner); }

TEST_F(EngineGraph, UnicodeWordsKeepTheirByteSpansInTheText) {
  u_tokenizer_o *u = init_u_tokenizer_o();
  u->first_token = space_first;
  u->next_token = space_next;
  u->get_token = space_token;
  u->release_token = space_release;
  tei *g = e->graph;
  set_string_tei(g, "\xc3\xa9t\xc3\xa9 b \xe2\x82\xac");  // été b €
  set_alph_tei(g, rules, e);
  EXPECT_EQ(utokenize_tei(g, u, nullptr, KX_ENC_UTF8), 1);
  EXPECT_EQ(g->unicode, 1);
  ASSERT_EQ(g->nb_words, 3u);
  const std::vector<std::tuple<int32_t, int32_t, std::string>> want = {
      {0, 4, "\xc3\xa9t\xc3\xa9"}, {6, 6, "b"}, {8, 10, "\xe2\x82\xac"}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(get_word_start_tei(i, g), std::get<0>(want[i])) << i;
    EXPECT_EQ(get_word_end_tei(i, g), std::get<1>(want[i])) << i;
    EXPECT_EQ(text_of(g->alph, get_item_tei(g, i)->label), std::get<2>(want[i])) << i;
    EXPECT_EQ(get_item_tei(g, i)->range->start, i);
  }
  EXPECT_EQ(g->view->nb_states, 4u);
  rm_u_tokenizer_o(u, 0);
}

TEST(LeiEngine, AnEngineHoldsEveryPartAndReleasesThemForItsOwnerOnly) {
  lei_engine *e = init_lei_engine();
  ASSERT_NE(e, nullptr);
  for (const void *part : {static_cast<const void *>(e->graph), static_cast<const void *>(e->fs_matches),
                           static_cast<const void *>(e->mrph), static_cast<const void *>(e->ltk),
                           static_cast<const void *>(e->dt), static_cast<const void *>(e->hash),
                           static_cast<const void *>(e->stack), static_cast<const void *>(e->c_engine),
                           static_cast<const void *>(e->lc_engine), static_cast<const void *>(e->history_graph),
                           static_cast<const void *>(e->scratch)})
    EXPECT_NE(part, nullptr);
  // The match table and the result are what the hooks make.
  EXPECT_EQ(e->rule_matches != nullptr, lei_hook_table.init_rule_matches != nullptr);
  EXPECT_EQ(e->result != nullptr, lei_hook_table.init_result != nullptr);
  EXPECT_NE(e->graph, e->history_graph);
  e->owner_tag = 7;
  rm_lei_engine(e, nullptr, 0);  // not the owner: nothing happens
  EXPECT_NE(e->graph, nullptr);
  rm_lei_engine(e, nullptr, 7);
}

TEST(LeiEngine, AnAlphabetSetIsReleasedByTheGraphNotHandedBack) {
  lei_engine *e = init_lei_engine();
  ALPH_O *primary = init_default_alph_o(10);
  alph_set *set = init_alph_set();
  set_primary_alph_alph_set(set, primary);
  ALPH_O *a = alph_set_to_alph_o(set);
  a->ref_count = 2;  // the graph's and its maker's
  e->graph->alph = a;
  release_alph_tei(e->graph, e);
  EXPECT_EQ(e->graph->alph, nullptr);
  EXPECT_EQ(a->ref_count, 1);
  e->graph->alph = a;  // the last reference: the engine's release frees it once
  rm_lei_engine(e, nullptr, 0);
}

}  // namespace
