// The workspace with and without the query side's entries, the trace, the
// concordance entries and the snippets of an answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/trie.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_engine.h"
#include "kix/kix_services.h"
#include "kix_fixture.h"

namespace {

int made_members = 0, released_members = 0;
void *make_stand_in(void *) {
  ++made_members;
  return kx_alloc0(8);
}
void release_stand_in(void *object, int32_t) {
  ++released_members;
  kx_free(object);
}

TEST(KixEngine, MembersComeFromTheEntryTable) {
  kix_services saved = *get_kix_services();
  kix_engine *e = init_kix_engine();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->result, nullptr);
  EXPECT_EQ(e->parsed_request, nullptr);
  EXPECT_NE(e->context, nullptr);
  EXPECT_NE(e->ccd_text, nullptr);
  EXPECT_EQ(get_kix_result_set_kix_engine(e, 3)[0], nullptr);
  rm_kix_engine(e, nullptr, 0);

  for (kix_member_entry &m : get_kix_services()->members) m = {make_stand_in, release_stand_in, nullptr};
  made_members = released_members = 0;
  e = init_kix_engine();
  EXPECT_NE(e->result, nullptr);
  EXPECT_NE(e->qa_engine, nullptr);
  EXPECT_EQ(e->proximity, nullptr);  // made on first use
  EXPECT_NE(get_prox_info_kix_engine(e), nullptr);
  kix_result **sets = get_kix_result_set_kix_engine(e, 2);
  EXPECT_NE(sets[1], nullptr);
  EXPECT_EQ(get_kix_result_set_kix_engine(e, 1), sets);  // still holds enough
  rm_kix_engine(e, nullptr, 0);
  EXPECT_GT(made_members, 0);
  EXPECT_EQ(released_members, made_members);
  *get_kix_services() = saved;

  kix_trace *t = init_kix_trace();
  add_context_kix_trace(t, "first");
  add_context_kix_trace(t, "second");
  EXPECT_EQ(get_nb_contexts_kix_trace(t), 2);
  EXPECT_STREQ(get_context_kix_trace(t, 1), "second");
  EXPECT_EQ(get_context_kix_trace(t, 2), nullptr);
  clear_kix_trace(t);
  EXPECT_EQ(get_nb_contexts_kix_trace(t), 0);
  rm_kix_trace(t, 0);
}

TEST(KixConcordance, EntriesDecodeToTheirTexts) {
  const kix_fixture::documents docs = {{"the", "cat", "sat"}, {"a", "dog"}, {}};
  kix_fixture::made m = kix_fixture::make(docs, 0, true);
  kix_concordance *c = m.index->concordance;
  c->mapped = m.ccd.data();
  c->mapped_length = m.ccd.size();
  kix_engine *e = init_kix_engine();
  d_string *out = init_d_string(8);
  EXPECT_EQ(get_entry_kix_concordance(out, c, 0, e), 11);
  EXPECT_STREQ(out->buffer, "the cat sat");
  EXPECT_EQ(get_entry_kix_concordance(out, c, 1, e), 5);
  EXPECT_STREQ(out->buffer, "a dog");
  EXPECT_EQ(get_entry_kix_concordance(out, c, 2, e), 0);
  EXPECT_EQ(get_entry_kix_concordance(out, c, 3, e), -1);
  // The record's part of P.idx reads back; offsets that do not ascend do not.
  FILE *f = tmpfile();
  ASSERT_EQ(write_kix_concordance(f, c), 1);
  rewind(f);
  kix_concordance *back = read_kix_concordance(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_entries, 3u);
  EXPECT_EQ(back->total_length, m.ccd.size());
  rm_kix_concordance(back, 0);
  rewind(f);
  unsigned char bad = 0xFF;
  fseek(f, 4 + 8 + 7, SEEK_SET);  // the second offset's high byte
  fwrite(&bad, 1, 1, f);
  rewind(f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_kix_concordance(f), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "corrupted concordance\n");
  fclose(f);
  c->mapped = nullptr;
  c->mapped_length = 0;
  free_d_string(out);
  rm_kix_engine(e, nullptr, 0);
  rm_kix(m.index, 0);
}

kix_snippet_settings g_settings;
int32_t settings_stand_in(const kix_query *, kix_snippet_settings *out) {
  *out = g_settings;
  return 1;
}

struct KixSnippets : ::testing::Test {
  kix_fixture::made m;
  kix_services saved{};
  kix_engine *e = nullptr;
  trie *terms = nullptr;
  d_string *out = nullptr;
  const kix_query *query = reinterpret_cast<const kix_query *>(&g_settings);
  void SetUp() override {
    m = kix_fixture::make({{"one", "two", "three", "four", "five", "six", "seven"}}, 0, true);
    m.index->concordance->mapped = m.ccd.data();
    m.index->concordance->mapped_length = m.ccd.size();
    saved = *get_kix_services();
    get_kix_services()->snippet_settings = settings_stand_in;
    e = init_kix_engine();
    terms = init_trie(10);
    out = init_d_string(8);
    g_settings = {};
    g_settings.terms = terms;
    g_settings.nb_terms = 2;
  }
  void TearDown() override {
    free_d_string(out);
    rm_trie(terms, 0);
    rm_kix_engine(e, nullptr, 0);
    *get_kix_services() = saved;
    m.index->concordance->mapped = nullptr;
    m.index->concordance->mapped_length = 0;
    rm_kix(m.index, 0);
  }
  void mark(const char *term) {
    std::string t = term;
    uint32_t id = get_id_kix_alph(m.index->alph, t.data(), 0, 0, 0, nullptr);
    add_long_path_trie(terms, &id, 1);
  }
  std::string snippet(int32_t display) {
    g_settings.display = display;
    get_concordance_kix_concordance(out, 0, m.index, query, e);
    return std::string(out->buffer, out->length);
  }
};

size_t count_of(const std::string &s, const std::string &part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

TEST_F(KixSnippets, NearHitsShareOneSnippet) {
  mark("two");
  mark("six");
  g_settings.prev_words = 1;
  g_settings.next_words = 4;
  std::string s = snippet(1);
  EXPECT_EQ(count_of(s, "<b>"), 2u) << s;
  EXPECT_EQ(s, " ... one <b>two</b> three four five <b>six</b> ... ");
  // One word fewer after a hit: two snippets.
  g_settings.next_words = 3;
  s = snippet(1);
  EXPECT_EQ(count_of(s, "<b>"), 2u) << s;
  EXPECT_EQ(count_of(s, " ... "), 3u) << s;
}

TEST_F(KixSnippets, DisplayModesNoneAndUnknown) {
  mark("two");
  strcpy_d_string(out, "kept");
  EXPECT_EQ(snippet(0), "");
  strcpy_d_string(out, "kept");
  EXPECT_EQ(snippet(7), "kept");
  // Lines: the hit in its line of text.
  g_settings.line_width = 80;
  g_settings.max_lines_per_word = 5;
  std::string s = snippet(2);
  EXPECT_NE(s.find("ccdline="), std::string::npos) << s;
  EXPECT_NE(s.find("<b>two</b>"), std::string::npos) << s;
  // Without the query side's settings nothing is written.
  get_kix_services()->snippet_settings = nullptr;
  strcpy_d_string(out, "kept");
  EXPECT_EQ(snippet(1), "kept");
}

}  // namespace
