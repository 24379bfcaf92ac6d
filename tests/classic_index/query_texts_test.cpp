// Concordances and information strings of query answers: matching of the
// query words, line layout and marks, the concordance store read per
// entry, and information strings per entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/query_bool.h"
#include "classic_index/query_engine.h"
#include "classic_index/query_result.h"
#include "classic_index/query_texts.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/tables.h"

namespace {

struct Words {
  explicit Words(const std::vector<const char *> &list) : table(init_dd_string(10)), n(0) {
    for (const char *w : list) set_at_dd_string(table, n++, w);
  }
  ~Words() { rm_dd_string(table, 0); }
  dd_string *table;
  uint32_t n;
};

TEST(ConcordanceMatches, WordsInAnyCaseAtWordStarts) {
  Words words({"cat", "dog"});
  dl_tab *out = init_dl_tab(10);
  const uint32_t n = get_matching_pos(out, words.table, words.n, "The Cat and a DOG. cats cat.", 100);
  std::vector<int32_t> got(out->cells, out->cells + 2 * n);
  EXPECT_EQ(got, (std::vector<int32_t>{4, 7, 24, 27, 14, 17}));
  EXPECT_EQ(get_matching_pos(out, words.table, words.n, "cats", 100), 0u);
  EXPECT_EQ(get_matching_pos(out, words.table, words.n, "The Cat and a DOG", 1), 1u);
  free_dl_tab(out);
}

std::string concordance(const std::vector<const char *> &list, const std::string &text,
                        uint32_t width, uint32_t lines) {
  Words words(list);
  d_string *out = init_d_string(10);
  extract_concordance(out, words.table, words.n, text.c_str(), width, lines);
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

TEST(ConcordanceLines, LayoutAndMarks) {
  struct Case {
    std::vector<const char *> words;
    std::string text;
    uint32_t width, lines;
    std::string expected;
  };
  const std::string gap10 = "cat " + std::string(6, 'x') + " dog";
  const std::string gap60 = "cat " + std::string(56, 'x') + " dog";
  const Case cases[] = {
      {{"cat"}, "the cat sat", 40, 2, "...the @#cat #@sat...\n"},
      {{"cat"}, "the cat", 40, 2, "...the @#cat#@...\n"},  // a match ending the text
      {{"cat"}, "a\ncat\nb", 40, 2, "...a @#cat #@b...\n"},
      {{"cat"}, "no match here", 40, 2, ""},
      {{"cat", "dog"}, gap10, 40, 3, "...@#cat #@xxxxxx @#dog#@...\n"},
      {{"cat", "dog"}, gap60, 40, 3, ""},  // filled below: two lines
      {{"cat"}, "cat cat cat", 40, 0, ""},
  };
  for (const auto &c : cases) {
    const std::string got = concordance(c.words, c.text, c.width, c.lines);
    if (&c == &cases[5]) {
      ASSERT_EQ(std::count(got.begin(), got.end(), '\n'), 2) << got;
      EXPECT_NE(got.find("@#cat #@"), std::string::npos);
      EXPECT_NE(got.find("@#dog#@"), std::string::npos);
      EXPECT_LT(got.find("@#cat"), got.find('\n'));
      EXPECT_GT(got.find("@#dog"), got.find('\n'));
      continue;
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(ConcordanceLines, WindowMarginAroundALaterMatch) {
  // One match far from the start: the window is centred on it.
  const std::string text = std::string(50, 'y') + " cat " + std::string(50, 'z');
  const std::string got = concordance({"cat"}, text, 21, 1);
  // s = 51, e = 54: margin (21 + 51 - 54 - 7) / 2 = 5, window 46..59.
  EXPECT_EQ(got, "...yyyy @#cat #@zzzzz...\n");
}

TEST(AnswerTexts, InfosAndConcordancesPerEntry) {
  kx_index *index = init_kx_index();
  // A concordance store of two documents.
  const std::string store = "the cat sat|a dog ran";
  index->concordance_file = std::tmpfile();
  std::fwrite(store.data(), 1, store.size(), index->concordance_file);
  index->concpos = init_dl_tab(3);
  set_at_dl_tab(index->concpos, 0, 0);
  set_at_dl_tab(index->concpos, 1, 11);  // each text runs through the next start
  set_at_dl_tab(index->concpos, 2, 20);
  index->docs = init_kx_index_docs(4, nullptr);
  index->docs->n = 2;
  query_result *r = init_query_result();
  query_engine *e = init_query_engine();
  query_context *c = init_query_context();
  c->ccd_width = 40;
  c->ccd_lines = 2;
  // No entries: the infos stay as they are.
  EXPECT_EQ(extract_info_kx_index(r, index, nullptr, nullptr, c, e), 2);
  EXPECT_EQ(get_at_dd_string(r->infos, 0), nullptr);
  r->nb_entries = 3;
  set_at_dl_tab(r->internal_ids, 0, 1);
  set_at_dl_tab(r->internal_ids, 1, 0);
  set_at_dl_tab(r->internal_ids, 2, 7);  // beyond the main half, no other half
  internal_bool_query *q = init_internal_bool_query();
  set_text_internal_bool_query(q, "Cat, DOG!");
  EXPECT_EQ(extract_concordance_kx_index(r, q, index, nullptr, nullptr, c, e), 0);
  EXPECT_EQ(std::string(get_at_dd_string(r->concordances, 0)), "...|a @#dog #@ran...\n");
  EXPECT_EQ(std::string(get_at_dd_string(r->concordances, 1)), "...the @#cat #@sat|...\n");
  EXPECT_EQ(std::string(get_at_dd_string(r->concordances, 2)), "");
  EXPECT_EQ(extract_info_kx_index(r, index, nullptr, nullptr, c, e), 3);
  EXPECT_EQ(std::string(get_at_dd_string(r->infos, 2)), "");
  free_internal_bool_query(q);
  rm_query_context(c, 0);
  rm_query_engine(e, nullptr, 0);
  rm_query_result(r, 0);
  rm_kx_index(index, 0);
}

}  // namespace
