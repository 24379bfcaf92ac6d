// Boolean query preparation from text: the "AND" group syntax, the word
// analysis with operator words, exclusions, conjunctions and quoted
// phrases, and the check of phrases against a document's file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/classic_fixture.h"
#include "classic_index/gf_document_adapter.h"
#include "classic_index/kx_index.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_fsearch.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dd_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

class BoolText : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_bool_");
    tk_ = classic_test::counting_tokenizer("[A-Za-z0-9_\x80-\xFF]");
    engine_ = init_query_engine();
    pair_ = "__c" + std::to_string(bigram_to_num("cats dogs"));
    // Frequencies: a 1, b 3, c 2, d 1, e 1, cats 2, dogs 3, and 1.
    index_ = build({"a b c cats dogs " + pair_, "b c cats dogs", "b dogs", "d e and"});
  }
  void TearDown() override {
    rm_query_engine(engine_, nullptr, 0);
    rm_kx_index(index_, 0);
    rm_tokenizer_o(tk_, 0);
    fs::remove_all(dir_);
  }
  kx_index *build(const std::vector<std::string> &texts) {
    kx_index *index = classic_test::build_from_texts(dir_, texts, tk_, "d", ".txt");
    return index;
  }
  int32_t id(const char *word) const {
    return static_cast<int32_t>(index_->alph->inString(index_->alph, word, nullptr));
  }
  std::vector<std::vector<int32_t>> groups(const internal_bool_query *q) const {
    std::vector<std::vector<int32_t>> v;
    for (uint32_t g = 0; g <= q->nb_bool_groups; ++g)
      v.emplace_back(q->group_terms[g], q->group_terms[g] + q->group_sizes[g]);
    return v;
  }

  fs::path dir_;
  tokenizer_o *tk_ = nullptr;
  query_engine *engine_ = nullptr;
  kx_index *index_ = nullptr;
  std::string pair_;
};

TEST_F(BoolText, GroupSyntax) {
  ASSERT_NE(index_, nullptr);
  struct Case {
    const char *text;
    std::vector<std::vector<const char *>> groups;  // rarest first
  };
  const Case cases[] = {
      {"a b AND c d AND e", {{"a", "b"}, {"d", "c"}, {"e"}}},
      {"b a", {{"a", "b"}}},
      {"AND c d", {{}, {"d", "c"}}},
      {"a AND AND e", {{"a"}, {}, {"e"}}},
      {"a and zebra", {{"a", "and"}}},
      {"", {{}}},
  };
  internal_bool_query *q = init_internal_bool_query();
  for (const auto &c : cases) {
    preprocess_bool_query_kx_index(q, c.text, index_, nullptr, engine_);
    std::vector<std::vector<int32_t>> expected;
    for (const auto &g : c.groups) {
      expected.emplace_back();
      for (const char *w : g) expected.back().push_back(id(w));
    }
    EXPECT_EQ(groups(q), expected) << c.text;
    // Boolean terms start their walk at their postings.
    for (uint32_t g = 1; g <= q->nb_bool_groups; ++g)
      for (uint32_t j = 0; j < q->group_sizes[g]; ++j) {
        EXPECT_EQ(q->file_positions[g][j],
                  static_cast<uint32_t>(get_at_dl_tab(index_->tdpos, q->group_terms[g][j])));
        EXPECT_EQ(q->read_counts[g][j], 0u);
      }
  }
  free_internal_bool_query(q);
}

TEST_F(BoolText, WordAnalysis) {
  struct Case {
    const char *text;
    int phrases;
    std::vector<const char *> terms;
    const char *excluded;  // null: none
    int32_t must;          // with phrases
  };
  const std::string with_pair = "'cats dogs'";
  const Case cases[] = {
      {"cats and dogs", 0, {"cats", "and", "dogs"}, nullptr, 0},  // "and" is a known word
      {"cats and zebra", 0, {}, nullptr, 0},
      {"cats zebra", 0, {"cats"}, nullptr, 0},
      {"cats or dogs", 0, {"cats", "dogs"}, nullptr, 0},
      {"cats or zebra", 0, {"cats"}, nullptr, 0},
      {"not cats dogs", 0, {"dogs"}, "cats", 0},
      {"NOT zebra dogs", 0, {}, "dogs", 0},
      {"\xE9" "clair cats", 0, {"cats"}, nullptr, 0},
      {"cats AND dogs", 1, {"cats", "dogs"}, nullptr, 2},
      {"cats dogs", 1, {"cats", "dogs"}, nullptr, 1},
      {"cats vantand zebra", 1, {}, nullptr, 1},
      {"'cats dogs'", 1, {pair_.c_str(), "cats", "dogs"}, nullptr, 3},
      {"'dogs cats'", 1, {}, nullptr, 1},  // the pair is unknown
      {"'cats' e", 1, {"e", "cats"}, nullptr, 2},
  };
  dl_tab *ids = init_dl_tab(10);
  dd_string *tokens = init_dd_string(10);
  for (const auto &c : cases) {
    uint32_t excluded = 0;
    int32_t must = 0;
    const uint32_t n = text_analysis_kx_index(tokens, ids, c.text, index_->alph, index_, 1,
                                              c.phrases, &must, &excluded, nullptr, engine_);
    std::vector<int32_t> got(ids->cells, ids->cells + n), expected;
    for (const char *w : c.terms) expected.push_back(id(w));
    // Equal frequencies come in no defined order: compare as sets there.
    std::vector<int32_t> gs = got, es = expected;
    std::sort(gs.begin(), gs.end());
    std::sort(es.begin(), es.end());
    EXPECT_EQ(gs, es) << c.text;
    for (uint32_t i = 0; i < n; ++i)
      EXPECT_EQ(id(get_at_dd_string(tokens, i)), got[i]) << c.text;
    for (uint32_t i = 1; i < n; ++i)
      EXPECT_LE(get_ft_kx_index(static_cast<uint32_t>(got[i - 1]), index_),
                get_ft_kx_index(static_cast<uint32_t>(got[i]), index_));
    EXPECT_EQ(excluded, c.excluded != nullptr ? static_cast<uint32_t>(id(c.excluded)) : 100000000u)
        << c.text;
    if (c.phrases != 0) {
      EXPECT_EQ(must, c.must) << c.text;
    }
  }
  rm_dd_string(tokens, 0);
  free_dl_tab(ids);
}

TEST_F(BoolText, ParsedQueryGetsPhrasesAndMissingWords) {
  fsearch_parsed_query *parsed = init_fsearch_parsed_query();
  dl_tab *ids = init_dl_tab(10);
  int32_t must = 0;
  uint32_t excluded = 0;
  text_analysis_kx_index(nullptr, ids, "'cats' zebra 'Cats dogs' yak", index_->alph, index_, 0, 1,
                         &must, &excluded, parsed, engine_);
  ASSERT_EQ(parsed->nb_phrases, 2);
  EXPECT_EQ(std::string(parsed->phrase_text->buffer + get_at_dl_tab(parsed->phrase_starts, 0)),
            "cats");
  EXPECT_EQ(std::string(parsed->phrase_text->buffer + get_at_dl_tab(parsed->phrase_starts, 1)),
            "Cats dogs");
  ASSERT_EQ(parsed->nb_missing, 3);
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, parsed->missing_words, 0)), "zebra");
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, parsed->missing_words, 1)), "Cats");
  EXPECT_EQ(std::string(get_at_d_strings(nullptr, parsed->missing_words, 2)), "yak");
  free_dl_tab(ids);
  rm_fsearch_parsed_query(parsed);
}

TEST_F(BoolText, ArbitraryBytesAreAnswered) {
  dl_tab *ids = init_dl_tab(10);
  std::string junk;
  for (int i = 1; i < 256; ++i) junk += static_cast<char>(i);
  junk += "'''vantand' vantnot '";
  int32_t must = 0;
  uint32_t excluded = 0;
  fsearch_parsed_query *parsed = init_fsearch_parsed_query();
  text_analysis_kx_index(nullptr, ids, junk.c_str(), index_->alph, index_, 0, 1, &must, &excluded,
                         parsed, engine_);
  internal_bool_query *q = init_internal_bool_query();
  preprocess_bool_query_kx_index(q, junk.c_str(), index_, nullptr, engine_);
  rm_internal_bool_query(q);
  rm_fsearch_parsed_query(parsed);
  free_dl_tab(ids);
}

class PhraseCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("classic_phrase_");
    parsed_ = init_fsearch_parsed_query();
  }
  void TearDown() override {
    rm_fsearch_parsed_query(parsed_);
    fs::remove_all(dir_);
  }
  void phrases(const std::vector<std::string> &list) {
    int32_t at = 0;
    parsed_->nb_phrases = 0;
    for (const auto &p : list) {
      memcpy_pos_d_string(parsed_->phrase_text, static_cast<uint64_t>(at), p.c_str(), p.size() + 1);
      set_at_dl_tab(parsed_->phrase_starts, static_cast<uint32_t>(parsed_->nb_phrases++), at);
      at += static_cast<int32_t>(p.size()) + 1;
    }
    parsed_->phrase_text_len = at;
  }
  std::string file(const std::string &name, const std::string &bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return "url=" + path;
  }
  fs::path dir_;
  fsearch_parsed_query *parsed_ = nullptr;
};

TEST_F(PhraseCheck, FindsEveryPhraseInTheFile) {
  const std::string url = file("doc.txt", "The Cat SAT on\nthe mat");
  struct Case {
    std::vector<std::string> phrases;
    std::string line;
    int answer;
  };
  const Case cases[] = {
      {{"cat sat"}, url, 1},
      {{"cat sat", "the mat"}, url + "\nmore", 1},
      {{"cat sat", "dog"}, url, 0},
      {{"Cat"}, url, 0},  // the file is lower-cased, the phrase is not
      {{}, url, 1},
      {{"dog"}, "title=x", 1},
      {{"dog"}, "url=" + (dir_ / "absent").string(), 1},
      {{"dog"}, "url=" + dir_.string(), 1},  // a directory is not read
  };
  for (const auto &c : cases) {
    phrases(c.phrases);
    EXPECT_EQ(check_compound_fsearch_parsed_query(c.line.c_str(), parsed_), c.answer) << c.line;
  }
}

TEST_F(PhraseCheck, PhraseAcrossTheReadingBlocks) {
  const size_t block = 1 << 20;
  std::string bytes(block - 3, 'x');
  bytes += " cat sat";  // straddles the first block's end
  const std::string url = file("big.txt", bytes);
  phrases({"cat sat"});
  EXPECT_EQ(check_compound_fsearch_parsed_query(url.c_str(), parsed_), 1);
  phrases({"sat cat"});
  EXPECT_EQ(check_compound_fsearch_parsed_query(url.c_str(), parsed_), 0);
}

TEST_F(PhraseCheck, FifoIsNotOpened) {
  const std::string path = (dir_ / "pipe").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  phrases({"dog"});
  // Opening a pipe with no writer would block: it is never opened.
  EXPECT_EQ(check_compound_fsearch_parsed_query(("url=" + path).c_str(), parsed_), 1);
}

}  // namespace
