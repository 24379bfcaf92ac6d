// A small classic tagger made from texts: an automaton tokenizer, a
// dictionary, lexical patterns in a string classifier, grammatical
// patterns with their automaton, a syntax text; each replaceable by a test.
// The parts are saved as files and put together by build_htagger.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "mdic_fixture.h"
#include "morphology/htagger.h"
#include "morphology/htagger_classic.h"
#include "morphology/htagger_classic_run.h"
#include "morphology/htagger_run.h"
#include "tagger_fixtures.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"

struct ClassicTexts {
  std::string tokens =
      "[A-Za-z]+,2\n"
      "[0-9.,]+,4\n"
      "[.!?],13\n"
      "[,;:],5\n"
      "[ \\t\\r\\n]+,1\n";
  // Word and code: the code cuts bytes from the end, appends, ":" and a tag.
  std::vector<std::pair<std::string, int>> words = {
      {"the", 1}, {"dogs", 2}, {"dog", 3}, {"bark", 4}, {"new", 5}, {"walked", 6}};
  std::vector<std::string> codes = {":DT", "1:N", ":N,:V", ":V,:N", ":A", "2:V"};
  // Lexical patterns: lower-cased words joined by "/", "," and
  // OUTPUT ":" WEIGHT [":" REPLACEMENT].
  std::string lexical = "zzz/zzz,X/X:5\n";
  std::string patterns;
  std::string syntax = "N CAN/WORD\ndigit num\n";
};

class ClassicTaggerTest : public TaggerFilesTest {
 protected:
  void TearDown() override {
    if (result != nullptr) rm_htagger_result(result, 0);
    if (engine != nullptr) rm_htagger_engine(engine, 0);
    if (tagger != nullptr) rm_htagger(tagger, 0);
    TaggerFilesTest::TearDown();
  }
  // The six files of a build; the automaton is compiled from the patterns.
  struct Paths {
    std::string tokenizer, dictionary, classifier, patterns, automaton, syntax;
  };
  Paths save_parts(const ClassicTexts &t) {
    set_trace_build_classifier(0);
    Paths p;
    p.tokenizer = (dir / "words.tkz").string();
    tokenizer_o *tk =
        aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, write("tokens.txt", t.tokens).c_str()));
    EXPECT_NE(tk, nullptr);
    if (tk != nullptr) {
      EXPECT_EQ(save_tokenizer_o(p.tokenizer.c_str(), tk), 1);
      rm_tokenizer_o(tk, 0);
    }
    p.dictionary = (dir / "words.mdic").string();
    mdic *md = mdic_test::make_mdic(t.words, t.codes);
    EXPECT_EQ(save_mdic(p.dictionary.c_str(), md), 1);
    rm_mdic(md, 0);
    p.classifier = (dir / "lexical.cls").string();
    classifier *cl = build_classifier_with_strings(write("lexical.txt", t.lexical).c_str(), 0, ',', 1);
    EXPECT_NE(cl, nullptr);
    if (cl != nullptr) {
      EXPECT_EQ(save_classifier(p.classifier.c_str(), cl), 1);
      rm_classifier(cl, 0);
    }
    p.patterns = write("patterns.txt", t.patterns);
    p.automaton = (dir / "patterns.fso").string();
    htag_rules *rules = load_rules(p.patterns.c_str());
    FSOBJECT *fso = compile_patterns_htagger(rules);
    EXPECT_EQ(save_fso(p.automaton.c_str(), fso), 1);
    rm_fsobject(fso);
    rm_htag_rules(rules, 0);
    p.syntax = write("syntax.txt", t.syntax);
    return p;
  }
  htagger *build(const Paths &p) {
    return build_htagger(p.tokenizer.c_str(), p.dictionary.c_str(), p.classifier.c_str(),
                         p.patterns.c_str(), p.automaton.c_str(), p.syntax.c_str());
  }
  void start(const ClassicTexts &t) {
    tagger = build(save_parts(t));
    ASSERT_NE(tagger, nullptr);
    engine = init_htagger_engine();
    ASSERT_NE(engine, nullptr);
  }
  // "word:TAG/root" per word, blank-separated.
  std::string run(htagger *h, const std::string &text, hash_string *lexicon = nullptr,
                  htagger_context *context = nullptr) {
    if (result != nullptr) rm_htagger_result(result, 0);
    result = init_htagger_result(h);
    const uint32_t n = tag_string_with_context_htagger(result, text.c_str(), lexicon, h, context,
                                                       engine, nullptr, nullptr);
    d_string *root = init_d_string(16);
    std::string out;
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) out += " ";
      get_root_htagger_result(root, result, i);
      const char *tag = get_tagname_htagger_result(result, i);
      out += std::string(get_word_htagger_result(result, i)) + ":" + (tag != nullptr ? tag : "?") +
             "/" + root->buffer;
    }
    free_d_string(root);
    return out;
  }
  RecordingHooks hooks;
  htagger *tagger = nullptr;
  htagger_engine *engine = nullptr;
  htagger_result *result = nullptr;
};
