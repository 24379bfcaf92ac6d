// Context stream: entries and their levels, the merged view, surface
// forms, trace and display, and contexts read through an index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_engine.h"
#include "kix/kix_services.h"
#include "kix_fixture.h"
#include "support/recording_hook.h"

namespace {

std::vector<unsigned char> encoded(const kix_context *c) {
  d_string *out = init_d_string(8);
  uint64_t n = encode_kix_context(out, c, nullptr);
  const auto *p = reinterpret_cast<const unsigned char *>(out->buffer);
  std::vector<unsigned char> bytes(p, p + n);
  free_d_string(out);
  return bytes;
}

std::string merged_markers(const kix_context *c) {
  std::string s;
  for (uint32_t i = 0; i < c->nb_merged; ++i) s += c->merged_marker->buffer[i] == '1' ? 'S' : 't';
  return s;
}

struct KixContext : ::testing::Test {
  kix_fixture::made m;
  kix_context *c = nullptr;
  d_string *out = nullptr;
  void SetUp() override {
    m = kix_fixture::make({{"the", "paris", "show", "CITY", "PLACE"}});
    c = init_kix_context();
    out = init_d_string(16);
  }
  void TearDown() override {
    free_d_string(out);
    rm_kix_context(c, 0);
    rm_kix(m.index, 0);
  }
  int32_t id(const char *term) {
    std::string t = term;
    return static_cast<int32_t>(get_id_kix_alph(m.index->alph, t.data(), 0, 0, 0, nullptr));
  }
  // Encodes the record at its level and decodes it back into the record.
  void round_trip() {
    std::vector<unsigned char> bytes = encoded(c);
    ASSERT_EQ(decode_entry_kix_context(c, bytes.data(), bytes.size()), 1);
  }
};

TEST_F(KixContext, EmptyContextAtLevelThree) {
  c->level = 3;
  EXPECT_EQ(encoded(c), (std::vector<unsigned char>{0, 0, 0, 0, 0}));
  round_trip();
  EXPECT_EQ(c->nb_tokens, 0u);
  EXPECT_EQ(c->nb_merged, 0u);
  EXPECT_EQ(c->merged, 1);
}

TEST_F(KixContext, SkipsStandInFrontOfTheirTokenInStoredOrder) {
  c->level = 3;
  for (int32_t t = 0; t < 4; ++t) add_token_kix_context(c, id("the"), t, 0, 0);
  add_skip_kix_context(c, 2, 1, id("CITY"));
  add_skip_kix_context(c, 0, 2, id("PLACE"));
  add_skip_kix_context(c, 5, 1, id("CITY"));  // starts behind the last token
  round_trip();
  EXPECT_EQ(c->nb_skips, 3u);
  EXPECT_EQ(merged_markers(c), "ttSSSStt");
  EXPECT_EQ(get_at_dl_tab(c->merged_label, 2), id("CITY"));
  EXPECT_EQ(get_at_dl_tab(c->merged_label, 4), id("PLACE"));
  EXPECT_EQ(get_at_dl_tab(c->merged_span, 4), 2);
  to_trace_string_kix_context(out, c, m.index, nullptr);
  EXPECT_STREQ(out->buffer, "the the the the\n/the/the/SKIP1/CITY/SKIP2/PLACE/the/the");
}

TEST_F(KixContext, CaseCodesAndSurfaceStringsGiveTheWrittenText) {
  c->level = 4;
  add_token_kix_context(c, id("the"), 0, 0, 0);
  add_token_kix_context(c, id("paris"), 1, 0, 1);
  add_token_kix_context(c, id("show"), 2, 0, 2);
  add_surface_kix_context(c, "SHOW!");
  add_skip_kix_context(c, 1, 1, id("CITY"));
  round_trip();
  to_string_kix_context(out, c, m.index, nullptr);
  EXPECT_STREQ(out->buffer, "the Paris SHOW!");
  int32_t counter = 0;
  get_original_string_kix_context(out, c, 1, &counter, m.index, nullptr);
  EXPECT_STREQ(out->buffer, "Paris");
  to_trace_string_kix_context(out, c, m.index, nullptr);
  EXPECT_STREQ(out->buffer, "the Paris SHOW!\n/the/SKIP1/CITY/Paris/SHOW!");
  testing::internal::CaptureStdout();
  display_kix_context_std(c, m.index);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KIX_CONTEXT\nLEVEL 0: 3 terms\nthe|paris|show|\n"
            "LEVEL 1: nb_skips: 1 \n[level1_pos,level1_skip,symbol]\n[1,1,CITY] \n");
  // All case codes 0: no surface strings, the text from the alphabet.
  clear_kix_context(c);
  c->level = 4;
  add_token_kix_context(c, id("paris"), 0, 0, 0);
  add_token_kix_context(c, id("show"), 1, 0, 0);
  round_trip();
  EXPECT_EQ(c->nb_surface, 0);
  to_string_kix_context(out, c, m.index, nullptr);
  EXPECT_STREQ(out->buffer, "paris show");
}

TEST_F(KixContext, BrokenEntriesDecodeNothing) {
  c->level = 4;
  add_token_kix_context(c, id("the"), 0, 0, 2);
  add_skip_kix_context(c, 0, 1, id("CITY"));
  add_surface_kix_context(c, "The");
  std::vector<unsigned char> good = encoded(c);
  std::vector<unsigned char> more_skips = good;
  more_skips[5] = 3;  // three skips announced, one held
  std::vector<unsigned char> long_ids = good;
  long_ids[0] = 0x40;
  std::vector<unsigned char> no_zero(good.begin(), good.end() - 1);
  for (const auto &bad : {more_skips, long_ids, no_zero}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(decode_entry_kix_context(c, bad.data(), bad.size()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "context corrupted\n");
    EXPECT_EQ(c->nb_tokens, 0u);
    EXPECT_EQ(c->nb_skips, 0u);
  }
}

TEST(KixContextIndex, HitsReadTheirDocumentsContext) {
  kix_fixture::made m = kix_fixture::make({{"a", "b"}, {"c", "d", "e"}, {"f"}}, 4);
  kix_context *c = init_kix_context();
  d_string *out = init_d_string(16);
  kix_hit hit{0, 1, 0, 0, 0};
  m.index->ctx = m.ctx.data();
  m.index->size_ctx = m.ctx.size();
  ASSERT_EQ(extract_context_kix_context(c, &hit, m.index, nullptr), 1);
  to_string_kix_context(out, c, m.index, nullptr);
  EXPECT_STREQ(out->buffer, "c d e");
  hit.document = 2;  // the last context ends at the end of the file
  ASSERT_EQ(extract_context_kix_context(c, &hit, m.index, nullptr), 1);
  EXPECT_EQ(c->nb_tokens, 1u);
  // A context the document does not have, a document beyond the table.
  for (kix_hit bad : {kix_hit{0, 2, 0, 1, 0}, kix_hit{0, 7, 0, 0, 0}}) {
    RecordingHooks hooks;
    testing::internal::CaptureStderr();
    EXPECT_EQ(extract_context_kix_context(c, &bad, m.index, nullptr), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log == "corrupted index\n" || hooks.saw("corrupted index\n")) << log;
    EXPECT_EQ(c->nb_tokens, 0u);
  }
  // An index without skips in its contexts cannot answer.
  m.index->context_level = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(extract_context_kix_context(c, &hit, m.index, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "not enough context level\n");
  EXPECT_EQ(c->nb_tokens, 0u);
  m.index->ctx = nullptr;
  m.index->size_ctx = 0;
  free_d_string(out);
  rm_kix_context(c, 0);
  rm_kix(m.index, 0);
}

}  // namespace

namespace {

struct mention {
  uint32_t symbol;
  std::string name;
  std::vector<int32_t> ids;
};
std::vector<mention> g_mentions;
unsigned char g_mask[8] = {};
int32_t g_all = 0;

void question_concepts_stand_in(const void *, int32_t *all, const unsigned char **mask, uint32_t *length) {
  *all = g_all;
  *mask = g_mask;
  *length = sizeof g_mask;
}
void add_mention_stand_in(void *, uint32_t symbol, const char *name, const int32_t *ids, uint32_t, uint32_t,
                          void *) {
  mention m{symbol, name, {}};
  for (; *ids != static_cast<int32_t>(KIX_END_OF_LIST); ++ids) m.ids.push_back(*ids);
  g_mentions.push_back(m);
}

// Every skip pair is offered, nested ones included, with the tokens of its
// span; without a merged view nothing is.
TEST_F(KixContext, ConceptMentionsOfTheMergedView) {
  kix_services saved = *get_kix_services();
  get_kix_services()->question_concepts = question_concepts_stand_in;
  get_kix_services()->add_concept_match_qa_result_concepts = add_mention_stand_in;
  c->level = 3;
  add_token_kix_context(c, id("the"), 0, 0, 0);
  add_token_kix_context(c, id("paris"), 1, 0, 0);
  add_token_kix_context(c, id("show"), 2, 0, 0);
  add_skip_kix_context(c, 1, 3, id("PLACE"));  // spans CITY's pair and "paris"
  add_skip_kix_context(c, 0, 1, id("CITY"));
  round_trip();
  g_mentions.clear();
  g_all = 1;
  EXPECT_EQ(extract_concepts_kix_context(nullptr, c, 0, 0, nullptr, m.index, nullptr), 1);
  ASSERT_EQ(g_mentions.size(), 2u);
  EXPECT_EQ(g_mentions[0].name, "PLACE");
  EXPECT_EQ(g_mentions[0].ids, (std::vector<int32_t>{id("paris")}));
  EXPECT_EQ(g_mentions[1].name, "CITY");
  EXPECT_EQ(g_mentions[1].ids, (std::vector<int32_t>{id("paris")}));
  // Only the symbols the question's mask names.
  g_mentions.clear();
  g_all = 0;
  g_mask[id("CITY")] = 1;
  extract_concepts_kix_context(nullptr, c, 0, 0, nullptr, m.index, nullptr);
  ASSERT_EQ(g_mentions.size(), 1u);
  EXPECT_EQ(g_mentions[0].symbol, static_cast<uint32_t>(id("CITY")));
  g_mask[id("CITY")] = 0;
  // A record without a merged view.
  clear_kix_context(c);
  g_mentions.clear();
  {
    RecordingHooks hooks;
    EXPECT_EQ(extract_concepts_kix_context(nullptr, c, 0, 0, nullptr, m.index, nullptr), 0);
    EXPECT_TRUE(hooks.saw("Non formatted concept"));
  }
  EXPECT_TRUE(g_mentions.empty());
  *get_kix_services() = saved;
}

}  // namespace

namespace {

struct match {
  int32_t score;
  std::vector<int32_t> ids;
};
std::vector<match> g_matches;
int g_flushes = 0;
uint32_t g_started_at = 0;
int g_cont = 0;

cont_result *continuation_stand_in(tis_engine *) { return reinterpret_cast<cont_result *>(&g_cont); }
void start_stand_in(cont_result *, uint32_t document, uint32_t) { g_started_at = document; }
void add_match_stand_in(cont_result *, int32_t score, int32_t, const int32_t *ids) {
  match m{score, {}};
  for (; *ids != static_cast<int32_t>(KIX_END_OF_LIST); ++ids) m.ids.push_back(*ids);
  g_matches.push_back(m);
}
void flush_stand_in(void *, cont_result *, void *, const kix *) { ++g_flushes; }

// An answer pattern over tokens and skip symbols: (paris | CITY) show, the
// first part captured; each start position of the merged view is tried.
TEST_F(KixContext, AnswerPatternsMatchTokensAndSkips) {
  kix_services saved = *get_kix_services();
  kix_services *s = get_kix_services();
  s->continuation_result = continuation_stand_in;
  s->start_cont_result = start_stand_in;
  s->add_match_cont_result = add_match_stand_in;
  s->flush_cont_result_qa_result = flush_stand_in;
  c->level = 3;
  add_token_kix_context(c, id("the"), 0, 0, 0);
  add_token_kix_context(c, id("paris"), 1, 0, 0);
  add_token_kix_context(c, id("show"), 2, 0, 0);
  add_skip_kix_context(c, 1, 1, id("CITY"));
  round_trip();
  ALPH_O *none[3] = {nullptr, nullptr, nullptr};
  FSOBJECT *pattern = init_fso_from_model(3, none, 0);
  ASSERT_NE(pattern, nullptr);
  for (int i = 0; i < 3; ++i) pattern->addState(pattern);
  auto bits = [](float w) {
    uint32_t b;
    memcpy(&b, &w, sizeof b);
    return b;
  };
  uint32_t city[3] = {static_cast<uint32_t>(id("CITY")), bits(0.5f), 1};
  uint32_t paris[3] = {static_cast<uint32_t>(id("paris")), bits(1.0f), 1};
  uint32_t show[3] = {static_cast<uint32_t>(id("show")), 0, 0};
  pattern->addTrans(pattern, 0, city, 1);
  pattern->addTrans(pattern, 0, paris, 1);
  pattern->addTrans(pattern, 1, show, 2);
  pattern->setStateType(pattern, 2, 1);
  kix_engine engine{};
  engine.qa_engine = reinterpret_cast<tis_engine *>(&g_cont);
  g_matches.clear();
  g_flushes = 0;
  EXPECT_EQ(apply_pattern_kix_context(nullptr, c, 7, 0, pattern, nullptr, m.index, &engine), 0);
  EXPECT_EQ(g_started_at, 7u);
  EXPECT_EQ(g_flushes, 1);
  // From the skip pair (merged index 1): through CITY (weight 500) and
  // through paris (1000), each less the 4 entries walked; from paris itself
  // (index 3), 1000 less 2.
  ASSERT_EQ(g_matches.size(), 3u);
  EXPECT_EQ(g_matches[0].score, 496);
  EXPECT_EQ(g_matches[1].score, 996);
  EXPECT_EQ(g_matches[2].score, 998);
  for (const match &mt : g_matches) EXPECT_EQ(mt.ids, (std::vector<int32_t>{id("paris")}));
  // Without a merged view: the warning and no match.
  clear_kix_context(c);
  g_matches.clear();
  {
    RecordingHooks hooks;
    EXPECT_EQ(apply_pattern_kix_context(nullptr, c, 7, 0, pattern, nullptr, m.index, &engine), 0);
    EXPECT_TRUE(hooks.saw("Non formatted concept"));
  }
  EXPECT_TRUE(g_matches.empty());
  rm_fsobject(pattern);
  *get_kix_services() = saved;
}

}  // namespace
