// A small English rule tagger made from texts for the run suites: an
// automaton tokenizer, a dictionary, lexical rules, grammatical rules,
// concept patterns and a syntax table, each replaceable by a test.
#pragma once

#include <string>

#include "morphology/hntagger.h"
#include "morphology/hntagger_build.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_lexical.h"
#include "morphology/hntagger_run.h"
#include "tagger_fixtures.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/tokenizer_o.h"

struct SmallTaggerTexts {
  std::string tokens =
      "[A-Za-z]+(?:-[A-Za-z]*)*,2\n"
      "[0-9]+(?:[.,][0-9]+)*,4\n"
      "https?://[a-z./]+,8\n"
      "[.!?],13\n"
      "[,;:\"],5\n"
      "[ \\t\\r\\n]+,1\n";
  std::string dic =
      "the,0:DT\n"
      "a,0:DT\n"
      "he,0:PRP\n"
      "dog,0:NN,0:VB\n"
      "dogs,1:NNS,1:VBZ\n"
      "barks,1:VBZ,1:NNS\n"
      "bark,0:VB,0:NN\n"
      "can,0:MD,0:NN\n"
      "run,0:VB,0:NN\n"
      "runs,1:VBZ,1:NNS\n"
      "met,0:VBD\n"
      "new,0:JJ\n"
      "york,0:NN\n"
      "in,0:IN\n"
      "fast,0:RB,0:JJ\n";
  std::string lexical;
  std::string rules;
  std::string concepts;
  std::string syntax;
};

class SmallTaggerTest : public TaggerFilesTest {
 protected:
  void TearDown() override {
    if (engine != nullptr) rm_hntagger_engine(engine, 0);
    if (result != nullptr) rm_hntagger_result(result, 0);
    if (tagger != nullptr) rm_hntagger(tagger, 0);
    TaggerFilesTest::TearDown();
  }
  hntagger *make(const SmallTaggerTexts &t) {
    hntagger *tg = init_hntagger();
    hntagger *made = fill(tg, t);
    if (made == nullptr) rm_hntagger(tg, 0);
    return made;
  }
  hntagger *fill(hntagger *tg, const SmallTaggerTexts &t) {
    tg->tokenizer = aut_tokenizer_to_tokenizer_o(
        build_aut_tokenizer(nullptr, write("tokens.txt", t.tokens).c_str()));
    if (tg->tokenizer == nullptr) return nullptr;
    add_count_tokenizer_o(tg->tokenizer);
    tg->dic = build_dic(t.dic);
    if (tg->dic == nullptr) return nullptr;
    ++tg->dic->ref_count;
    if (!t.lexical.empty()) {
      tg->lexical = build_hntagger_lexical(write("lexical.txt", t.lexical).c_str(), tg);
      if (tg->lexical == nullptr) return nullptr;
      ++tg->lexical->ref_count;
    }
    if (!t.rules.empty() && set_rules_hntagger(tg, write("rules.txt", t.rules).c_str()) == 0)
      return nullptr;
    if (!t.concepts.empty()) {
      tg->concepts = build_hntagger_concept(write("concepts.txt", t.concepts).c_str(), tg);
      if (tg->concepts == nullptr) return nullptr;
      ++tg->concepts->ref_count;
    }
    if (!t.syntax.empty() && set_syntax_hntagger(tg, write("syntax.txt", t.syntax).c_str()) == 0)
      return nullptr;
    return tg;
  }
  void start(const SmallTaggerTexts &t) {
    tagger = make(t);
    ASSERT_NE(tagger, nullptr);
    result = init_hntagger_result(tagger);
    engine = init_hntagger_engine();
  }
  // "word:TAG" per word, blank-separated.
  std::string tag(const std::string &text) {
    uint32_t n = tag_string_hntagger(result, text.c_str(), tagger, engine, nullptr, nullptr);
    std::string out;
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) out += " ";
      out += std::string(get_word_hntagger_result(result, i)) + ":" +
             get_tagname_hntagger_result(result, i);
    }
    return out;
  }
  hntagger *tagger = nullptr;
  hntagger_result *result = nullptr;
  hntagger_engine *engine = nullptr;
};
