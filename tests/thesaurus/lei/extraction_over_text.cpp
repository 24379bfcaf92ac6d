// Fact extraction over texts: sentences, positions across the text, which
// overlapping facts are kept, default argument texts and the history pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "thesaurus/classed_tokenizer.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_context.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/lei_files.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_result.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_history.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/lang_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

struct Pred {
  const char *name;
  std::vector<const char *> args;
  uint32_t priority;
};

// An object of a word tokenizer, a database and fact rules over words.
struct Extraction : ::testing::Test {
  lei *o = init_lei();
  lei_engine *e = init_lei_engine();
  lei_context *c = init_lei_context(0);
  lei_result *r = init_lei_result();
  void SetUp() override {
    g_reports.clear();
    set_pcatch(record);
    o->tokenizer = thesaurus_test::classed_tokenizer();
    o->tokenizer->ref_count = 1;
  }
  void TearDown() override {
    unset_pcatch();
    rm_lei_result(r, 0);
    rm_lei_context(c, 0);
    if (e != nullptr) rm_lei_engine(e, o, 0);
    rm_lei(o, 0);
  }
  // The object cut by letters, with the rule NAME: FIRST CAP, and a light
  // concepts configuration (FIRST Ann, CAP Lee) written to dir/lc.conf.
  void name_rule_over_letters(const thesaurus_test::ScratchDir &dir) {
    rm_tokenizer_o(o->tokenizer, 0);
    o->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z]"));
    o->tokenizer->ref_count = 1;
    rules({{"NAME", {"FIRST", "CAP"}, 1}}, "NAME: FIRST=FIRST-0 CAP=CAP-1\n");
    thesaurus_test::write_file(dir.path() + "/lc.conf", "CLASSIFIER:FIRST:Ann\nCLASSIFIER:CAP:Lee\n");
  }
  void rules(const std::vector<Pred> &preds, const char *text) {
    o->db = init_ssem_db();
    o->db->ref_count = 1;
    for (const Pred &p : preds) {
      std::vector<uint32_t> ids;
      for (const char *a : p.args) {
        uint32_t id = get_concept_ssem_db(a, o->db);
        ids.push_back(id != SSEM_NONE ? id : add_concept_ssem_db(o->db, a));
      }
      add_predicate_ssem_db(o->db, p.name, static_cast<uint32_t>(ids.size()), ids.data());
      set_predicate_priority_ssem_db(o->db, p.name, p.priority);
    }
    d_string *err = init_d_string(16);
    FSOBJECT *fso = build_lei_rules_fso(text, err);
    ASSERT_NE(fso, nullptr) << err->buffer;
    free_d_string(err);
    o->fst_rules = fso_to_lei_fst_rules(fso, o->db, nullptr);
    o->fst_rules->ref_count = 1;
  }
  // Words and punctuation, full stops ending sentences.
  void sentences() {
    rm_tokenizer_o(o->tokenizer, 0);
    o->tokenizer = lang_tokenizer_to_tokenizer_o(create_lang_tokenizer(2));
    ASSERT_NE(o->tokenizer, nullptr);
    o->tokenizer->ref_count = 1;
    o->sentence_tokenizer = build_sentence_tkzo(o->tokenizer);
    ASSERT_NE(o->sentence_tokenizer, nullptr);
  }
  // Every fact as "NAME[first word-last word](first byte-last byte)" and
  // its arguments' texts.
  std::vector<std::string> facts(const char *text) {
    extract_lei(r, text, o, c, e);
    std::vector<std::string> out;
    d_string *s = init_d_string(16), *cn = init_d_string(16), *t = init_d_string(16);
    for (uint32_t f = 0; f < get_nb_facts_lei_result(r); ++f) {
      int32_t fb, lb, fw, lw;
      get_fact_pos_lei_result(&fb, &lb, &fw, &lw, f, r);
      get_fact_predicate_lei_result(s, f, r, o);
      std::string line = std::string(s->buffer) + "[" + std::to_string(fw) + "-" + std::to_string(lw) + "](" +
                         std::to_string(fb) + "-" + std::to_string(lb) + ")";
      for (uint32_t a = 0; a < get_fact_nb_args_lei_result(f, r, o); ++a) {
        get_fact_arg_lei_result(cn, t, f, a, r, o);
        line += std::string(" ") + cn->buffer + "=" + t->buffer;
      }
      out.push_back(line);
    }
    free_d_string(s);
    free_d_string(cn);
    free_d_string(t);
    return out;
  }
};

using Facts = std::vector<std::string>;

TEST_F(Extraction, FactsOfOneSentenceWithTheirArguments) {
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  EXPECT_EQ(facts("so John hired Mary"), Facts({"HIRES[1-3](3-17) PER=John PER=Mary"}));
  EXPECT_EQ(facts(""), Facts{});
}

// The engine's graph keeps its alphabet copy from text to text; another
// object's extraction must not label its words in that copy.
TEST_F(Extraction, OneEngineServesObjectsOfOtherAlphabetsInTurn) {
  rules({{"LIKES", {"PER", "PER"}, 1}}, "LIKES: Ann=PER-0 likes Bob=PER-1\n");
  lei *first = o;
  o = init_lei();
  o->tokenizer = thesaurus_test::classed_tokenizer();
  o->tokenizer->ref_count = 1;
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  lei *second = o;
  for (int round = 0; round < 2; ++round) {
    o = first;
    EXPECT_EQ(facts("Ann likes Bob"), Facts({"LIKES[0-2](0-12) PER=Ann PER=Bob"})) << round;
    EXPECT_EQ(facts("John hired Mary"), Facts{}) << round;
    o = second;
    EXPECT_EQ(facts("John hired Mary"), Facts({"HIRES[0-2](0-14) PER=John PER=Mary"})) << round;
    EXPECT_EQ(facts("Ann likes Bob"), Facts{}) << round;
  }
  rm_lei_engine(e, second, 0);
  e = nullptr;
  rm_lei(first, 0);
}

// Between two texts the graph keeps its copy of the object's alphabet,
// emptied of the text's words as a fresh copy would be; another object
// (here through the graph's own synchronisation) gets its own alphabet.
TEST_F(Extraction, TheGraphsKeptCopyIsEmptiedForTheNextTextAndLeftForAnotherObject) {
  rules({{"LIKES", {"PER", "PER"}, 1}}, "LIKES: Ann=PER-0 likes Bob=PER-1\n");
  EXPECT_EQ(facts("Ann likes Bob zebra"), Facts({"LIKES[0-2](0-12) PER=Ann PER=Bob"}));
  ALPH_O *kept = e->graph->alph;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(inString_alph_o(kept, "zebra", nullptr), 100000000u);
  EXPECT_EQ(inString_alph_o(kept, "likes", nullptr), inString_alph_o(get_alph_lei(o), "likes", nullptr));
  EXPECT_EQ(facts("zebra Ann likes Bob"), Facts({"LIKES[1-3](6-18) PER=Ann PER=Bob"}));
  EXPECT_EQ(e->graph->alph, kept);
  lei *other = init_lei();
  other->rule_alph = init_default_alph_o(10);
  inAddString_alph_o(other->rule_alph, "hired");
  sync_tei_lei(e->graph, other, e);
  ASSERT_NE(e->graph->alph, nullptr);
  EXPECT_NE(inString_alph_o(e->graph->alph, "hired", nullptr), 100000000u);
  EXPECT_EQ(inString_alph_o(e->graph->alph, "likes", nullptr), 100000000u);
  release_tei(e->graph, e);
  rm_lei(other, 0);
  EXPECT_EQ(facts("Ann likes Bob"), Facts({"LIKES[0-2](0-12) PER=Ann PER=Bob"}));
}

TEST_F(Extraction, TheOneSentenceFlagLetsAFactSpanSentences) {
  sentences();
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired . Mary=PER-1\n");
  EXPECT_EQ(facts("John hired. Mary came."), Facts{});
  set_no_sentence_tk_lei_context(c, 1);
  EXPECT_EQ(facts("John hired. Mary came."), Facts({"HIRES[0-3](0-15) PER=John PER=Mary"}));
}

TEST_F(Extraction, WordsAndBytesCountFromTheStartOfTheText) {
  sentences();
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  EXPECT_EQ(facts("Yes. So. John hired Mary."), Facts({"HIRES[4-6](9-23) PER=John PER=Mary"}));
  set_no_sentence_tk_lei_context(c, 1);
  EXPECT_EQ(facts("Yes. So. John hired Mary."), Facts({"HIRES[4-6](9-23) PER=John PER=Mary"}));
}

TEST_F(Extraction, WithoutASentenceTokenizerTheTextIsOneSentence) {
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  EXPECT_EQ(facts("John hired. Mary came."), Facts({"HIRES[0-2](0-15) PER=John PER=Mary"}));
}

TEST_F(Extraction, OfTwoFactsOverOneSpanTheHigherPriorityIsKept) {
  rules({{"LOW", {"X"}, 2}, {"HIGH", {"X"}, 5}}, "LOW: a=X-0 b\nHIGH: a=X-0 b\n");
  EXPECT_EQ(facts("a b"), Facts({"HIGH[0-1](0-2) X=a"}));
}

TEST_F(Extraction, AFactOverlappingTheLastKeptOneIsLeftOut) {
  // Spans [0,3), [1,2) and [2,4): the third starts where the second ends
  // but inside the first, which is kept.
  rules({{"F", {"X"}, 1}, {"G", {"X"}, 1}, {"H", {"X"}, 1}}, "F: a=X-0 b c\nG: b=X-0\nH: c=X-0 d\n");
  EXPECT_EQ(facts("a b c d"), Facts({"F[0-2](0-4) X=a"}));
  EXPECT_EQ(facts("b c d"), Facts({"G[0-0](0-0) X=b", "H[1-2](2-4) X=c"}));
}

TEST_F(Extraction, MissingArgumentsTakeTheContextsDefaultTexts) {
  rules({{"WORKS", {"PER", "COMPANY"}, 1}}, "WORKS: John=PER-0 works\n");
  set_default_concept_lei_context(c, "COMPANY", "Acme");
  EXPECT_EQ(facts("John works"), Facts({"WORKS[0-1](0-9) PER=John COMPANY=Acme"}));
}

TEST_F(Extraction, AnEmptySentenceWithTheHistoryFlagStillEmptiesAndFusesTheHistory) {
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  sentences();
  o->history = init_lei_history();
  o->history->person = init_lei_nh_history();
  set_do_history_lei_context(c, 1);
  tei_history *h = e->graph->history;
  ASSERT_NE(h, nullptr);
  add_elt_tei_nh_history(h->person, 0, 0, "He", 1, nullptr, nullptr, o);
  EXPECT_EQ(facts("..."), Facts{});
  EXPECT_EQ(h->person->nb_mentions, 0u);
}

// The engine's graph holds the last sentence of the last text: after a
// text of no sentence it holds nothing of the text before.
TEST_F(Extraction, ATextWithoutASentenceLeavesTheGraphEmpty) {
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  sentences();
  const struct {
    const char *text;
    bool one_sentence, history;
  } cases[] = {{"   ", false, false}, {"\t", false, false}, {"   ", false, true}, {"   ", true, false}};
  o->history = init_lei_history();
  o->history->person = init_lei_nh_history();
  for (const auto &k : cases) {
    set_no_sentence_tk_lei_context(c, k.one_sentence ? 1 : 0);
    set_do_history_lei_context(c, k.history ? 1 : 0);
    ASSERT_EQ(facts("John hired Mary"), Facts({"HIRES[0-2](0-14) PER=John PER=Mary"}));
    ASSERT_GT(e->graph->nb_items, 0u);
    EXPECT_EQ(facts(k.text), Facts{});
    EXPECT_EQ(e->graph->nb_items, 0u) << k.one_sentence << k.history;
    EXPECT_EQ(e->graph->nb_words, 0u) << k.one_sentence << k.history;
  }
}

TEST_F(Extraction, TheXmlOfEveryFactNamesItsArguments) {
  rules({{"HIRES", {"PER", "PER"}, 1}}, "HIRES: John=PER-0 hired Mary=PER-1\n");
  extract_lei(r, "John hired Mary", o, c, e);
  char *buffer = nullptr;
  size_t size = 0;
  FILE *s = open_memstream(&buffer, &size);
  display_facts_xml_lei_result(s, r, nullptr, o, e);
  display_facts_lei_result(s, r, "John hired Mary", o);
  fclose(s);
  EXPECT_EQ(std::string(buffer, size),
            "XML:\n<FACT predicate=\"HIRES\">\n<ARG argpos=\"0\" concept=\"PER\">John</ARG>\n"
            "<ARG argpos=\"1\" concept=\"PER\">Mary</ARG>\n</FACT>\n\n"
            "INPUT: John hired Mary\n1 facts:\n\n-----------------\nFACT 0: [0(0)-2(14)] /HIRES/: John hired Mary\n"
            "2 ARGS:\nARG 0 [PER] : John\nARG 1 [PER] : Mary\n\n-----------------\n");
  free(buffer);
}

TEST_F(Extraction, EachMemberOfASetNamesItsOwnFacts) {
  // One rule automaton, so that both members label alike; each member's
  // database knows one of its predicates, at id 0 in both.
  d_string *err = init_d_string(16);
  FSOBJECT *fso = build_lei_rules_fso("HIRES: John=PER-0 hired Mary=PER-1\nOWNS: Acme=ORG-0 owns\n", err);
  free_d_string(err);
  ASSERT_NE(fso, nullptr);
  lei *members[2] = {o, init_lei()};
  const std::pair<const char *, const char *> preds[2] = {{"HIRES", "PER"}, {"OWNS", "ORG"}};
  for (int i = 0; i < 2; ++i) {
    lei *m = members[i];
    m->db = init_ssem_db();
    m->db->ref_count = 1;
    const uint32_t c0 = add_concept_ssem_db(m->db, preds[i].second);
    const uint32_t two[] = {c0, c0};
    add_predicate_ssem_db(m->db, preds[i].first, i == 0 ? 2 : 1, two);
    set_predicate_priority_ssem_db(m->db, preds[i].first, 5);
    m->fst_rules = fso_to_lei_fst_rules(fso, m->db, nullptr);
    m->fst_rules->ref_count = 1;
  }
  lei *s = build_lei_set_from_lei(o);
  ASSERT_NE(s, nullptr);
  members[1]->ref_count = 1;
  set_at_dp_tab(s->set->members, s->set->nb_members++, members[1]);
  set_no_sentence_tk_lei_context(c, 1);
  extract_lei(r, "John hired Mary and Acme owns it", s, c, e);
  std::vector<std::string> got;
  d_string *name = init_d_string(16);
  for (uint32_t f = 0; f < get_nb_facts_lei_result(r); ++f) {
    get_fact_predicate_lei_result(name, f, r, s);
    got.push_back(std::string(name->buffer) + "@" + std::to_string(get_fact_member_lei_result(f, r)));
  }
  free_d_string(name);
  EXPECT_EQ(got, std::vector<std::string>({"HIRES@0", "OWNS@1"}));
  rm_lei_engine(e, s, 0);
  e = nullptr;
  rm_lei(s, 0);
}

// A character-set tokenizer's sentence walk cuts only at the length limit,
// so a short text is taken as one sentence without the walk; the same texts
// cut by the walk itself (the same tokenizer behind forwarding functions)
// must give the same facts at the same positions, on both sides of the
// limit.
token *forward_first(tokenizer_o *tk, token *t, const char *text) { return first_tokenO_charset_tkize(tk, t, text); }
token *forward_next(tokenizer_o *tk, token *t, const char *text) { return next_tokenO_charset_tkize(tk, t, text); }

struct ShortTextCase {
  const char *name;
  size_t filler;  // words "x " before the text
  const char *text;
  Facts expected;
};

class ShortTextSentence : public Extraction, public ::testing::WithParamInterface<ShortTextCase> {};

TEST_P(ShortTextSentence, CutAsTheSentenceWalkCuts) {
  const ShortTextCase &k = GetParam();
  rm_tokenizer_o(o->tokenizer, 0);
  o->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z\"']"));
  o->tokenizer->ref_count = 1;
  rules({{"SEES", {"PER", "PER"}, 1}}, "SEES: Ann=PER-0 sees Bo=PER-1\n");
  std::string text;
  for (size_t i = 0; i < k.filler; ++i) text += "x ";
  text += k.text;
  tokenizer_o *walked = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z\"']"));
  walked->ref_count = 1;
  walked->first_token = forward_first;
  walked->next_token = forward_next;
  Facts got[2];
  for (int history = 0; history < 2; ++history) {
    set_do_history_lei_context(c, history);
    if (history == 1 && o->history == nullptr) {
      o->history = init_lei_history();
      o->history->person = init_lei_nh_history();
    }
    for (int walk = 0; walk < 2; ++walk) {
      // The graph's sentence cursor belongs to the sentence tokenizer.
      release_sentence_token_tei(e->graph, o);
      rm_sentence_tkzo(o->sentence_tokenizer, 0);
      o->sentence_tokenizer = build_sentence_tkzo(walk == 1 ? walked : o->tokenizer);
      got[walk] = facts(text.c_str());
    }
    EXPECT_EQ(got[0], got[1]) << "history " << history;
    EXPECT_EQ(got[0], k.expected) << "history " << history;
  }
  rm_tokenizer_o(walked, 0);
}

const ShortTextCase kShortTextCases[] = {
    {"plain", 0, "Ann sees Bo", {"SEES[0-2](0-10) PER=Ann PER=Bo"}},
    {"bytes_after_the_last_word", 0, "Ann sees Bo ...  ", {"SEES[0-2](0-10) PER=Ann PER=Bo"}},
    {"bytes_before_the_first_word", 0, ",, Ann sees Bo", {"SEES[0-2](3-13) PER=Ann PER=Bo"}},
    {"quotation_marks", 0, "\" Ann sees Bo \"", {"SEES[1-3](2-12) PER=Ann PER=Bo"}},
    {"quotes_in_a_word", 0, "Ann sees Bo \"''", {"SEES[0-2](0-10) PER=Ann PER=Bo"}},
    {"no_word", 0, ", . ;", {}},
    // 988 bytes of filler: the text ends at the limit or past it; a word
    // starting at the limit or past it ends the sentence, and the next word
    // starts another.
    {"ends_at_the_limit", 494, " Ann sees Bo", {"SEES[494-496](989-999) PER=Ann PER=Bo"}},
    {"a_space_past_the_limit", 494, " Ann sees Bo ", {"SEES[494-496](989-999) PER=Ann PER=Bo"}},
    {"ends_past_the_limit", 494, "  Ann sees Bo", {"SEES[494-496](990-1000) PER=Ann PER=Bo"}},
    {"last_word_starts_at_the_limit", 494, "   Ann sees Bo", {"SEES[494-496](991-1001) PER=Ann PER=Bo"}},
    {"cut_inside_the_fact", 499, "Ann sees Bo", {}},
    {"fact_in_the_sentence_after_the_cut", 499, "Ann sees Ann sees Bo", {"SEES[501-503](1007-1017) PER=Ann PER=Bo"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, ShortTextSentence, ::testing::ValuesIn(kShortTextCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Light concepts read the graph's words only when their own tokenizer
// would cut the sentence alike; else they cut it themselves, and a word the
// object's tokenizer shortens is not theirs.
struct LightCutCase {
  const char *name;
  const char *light_set;  // the light concepts' tokenizer; the object's is [A-Za-z]
  const char *text;
  Facts expected;
};

class LightConceptsCut : public Extraction, public ::testing::WithParamInterface<LightCutCase> {};

TEST_P(LightConceptsCut, FactsOverTheLightConceptsOwnWords) {
  const LightCutCase &k = GetParam();
  thesaurus_test::ScratchDir dir;
  name_rule_over_letters(dir);
  o->light = build_from_conf_light_concepts((dir.path() + "/lc.conf").c_str(),
                                            charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(k.light_set)));
  ASSERT_NE(o->light, nullptr);
  set_no_sentence_tk_lei_context(c, 1);
  EXPECT_EQ(facts(k.text), k.expected);
}

const LightCutCase kLightCutCases[] = {
    {"same_cut_other_object", "[A-Za-z]", "Ann Lee9", {"NAME[0-1](0-6) FIRST=Ann CAP=Lee"}},
    {"other_cut_longer_word", "[A-Za-z0-9]", "Ann Lee9", {}},
    {"other_cut_same_words", "[A-Za-z0-9]", "Ann Lee", {"NAME[0-1](0-6) FIRST=Ann CAP=Lee"}},
};

INSTANTIATE_TEST_SUITE_P(Tokenizers, LightConceptsCut, ::testing::ValuesIn(kLightCutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One engine kept while the object's light concepts change between texts:
// each answers with its own cut, whichever answered the text before.
TEST_F(Extraction, EachLightConceptsCutsByItsOwnTokenizerInTurn) {
  thesaurus_test::ScratchDir dir;
  name_rule_over_letters(dir);
  auto built = [&](const char *set) {
    return build_from_conf_light_concepts((dir.path() + "/lc.conf").c_str(),
                                          charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set)));
  };
  light_concepts *same = built("[A-Za-z]"), *other = built("[A-Za-z0-9]");
  ASSERT_NE(same, nullptr);
  ASSERT_NE(other, nullptr);
  set_no_sentence_tk_lei_context(c, 1);
  const Facts found{"NAME[0-1](0-6) FIRST=Ann CAP=Lee"};
  for (light_concepts *lc : {same, other, other, same, other}) {
    o->light = lc;
    EXPECT_EQ(facts("Ann Lee9"), lc == same ? found : Facts{}) << (lc == same ? "same cut" : "other cut");
  }
  o->light = nullptr;
  // The engine's results hold a sentence record made with the last light
  // concepts' tokenizer: the engine goes before the objects it served.
  rm_lei_engine(e, o, 0);
  e = nullptr;
  rm_light_concepts(same, 0);
  rm_light_concepts(other, 0);
}

}  // namespace
