// The matching context and the engine: the context's defaults and setters,
// the root set of concepts reported with roots, the engine's members made
// at once or on first use, owner and count on release, and the members
// that the table of services reaches (the taggers and the universal
// tokenizer reader) read from a real tagger file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "fst/alph_o.h"
#include "fst/hash_string_alph_o.h"
#include "morphology/htagger.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"
#include "oxle_support.h"

namespace {

constexpr uint32_t ABSENT = 100000000;
const std::string kTagger = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.utf8.std.htagger";

TEST(OxleContext, ANewContextCutsChunksOf32768BytesAndSetsNothingElse) {
  ox_context *c = init_ox_context();
  EXPECT_EQ(get_chunk_size_ox_context(c), 32768u);
  EXPECT_EQ(get_sort_result_type_ox_context(c), 0);
  EXPECT_EQ(get_match_root_ox_context(c), 0);
  EXPECT_EQ(c->match_type, 0);
  EXPECT_EQ(c->concepts_context, nullptr);
  EXPECT_EQ(c->concept_roots, nullptr);
  EXPECT_EQ(clear_ox_context(c), 1);
  // Setters store the value as it is.
  set_chunk_size_ox_context(c, 0);
  set_match_type_ox_context(c, -4);
  set_longest_match_type_ox_context(c, 1);
  set_sort_result_type_ox_context(c, 7);
  set_remove_duplicate_predicates_ox_context(c, 1);
  set_word_concordance_ox_context(c, static_cast<int32_t>(ABSENT));
  set_char_concordance_ox_context(c, 12);
  set_match_root_ox_context(c, 1);
  EXPECT_EQ(get_chunk_size_ox_context(c), 0u);
  EXPECT_EQ(c->match_type, -4);
  EXPECT_EQ(c->longest_match_type, 1);
  EXPECT_EQ(get_sort_result_type_ox_context(c), 7);
  EXPECT_EQ(c->remove_duplicate_predicates, 1);
  EXPECT_EQ(c->word_concordance, static_cast<int32_t>(ABSENT));
  EXPECT_EQ(c->char_concordance, 12);
  EXPECT_EQ(get_match_root_ox_context(c), 1);
  rm_ox_context(c, 0);
}

ox *rules_with_alphabet() {
  ox *rules = init_ox();
  hash_string *names = init_hash_string(10, 0);
  set_id_mapping_hash_string(names);
  rules->alph = hash_string_to_alph_o(names);
  rules->classifier = init_ox_classifier();
  return rules;
}

TEST(OxleContext, ConceptRootsNeedATaggerAndANameAndAddTheLabel) {
  ox *rules = rules_with_alphabet();
  ox_context *c = init_ox_context();
  EXPECT_EQ(add_concept_root_context(rules, c, "CITY"), 0);  // no tagger
  EXPECT_EQ(c->concept_roots, nullptr);
  int stand_in = 0;
  rules->classifier->u_htagger = &stand_in;
  EXPECT_EQ(add_concept_root_context(rules, c, nullptr), 0);
  EXPECT_EQ(add_concept_root_context(rules, c, "CITY"), 1);
  const uint32_t city = inString_alph_o(rules->alph, "CITY", nullptr);
  ASSERT_NE(city, ABSENT);
  EXPECT_EQ(get_info_hash_long(city, c->concept_roots), 1u);
  rules->classifier->u_htagger = nullptr;
  ox none = {};
  EXPECT_EQ(add_concept_root_context(&none, c, "CITY"), 0);
  rm_ox_context(c, 0);
  rm_ox(rules, 0);
}

TEST(OxleEngine, TheLazyMembersAreMadeOnlyByTheirFirstUse) {
  ox_engine *e = init_ox_engine();
  EXPECT_EQ(e->owner, 0);
  EXPECT_NE(e->ti, nullptr);
  EXPECT_NE(e->pools, nullptr);
  EXPECT_NE(e->htagger_engine, nullptr);
  EXPECT_NE(e->classifier_results, nullptr);
  EXPECT_NE(e->classifier_engine, nullptr);
  EXPECT_NE(e->match_result, nullptr);
  EXPECT_NE(e->dynamic_match_result, nullptr);
  EXPECT_EQ(e->u_htagger_engine, nullptr);
  EXPECT_EQ(e->concepts_result, nullptr);
  EXPECT_EQ(set_threadid_ox_engine(e, 1), 1);
  EXPECT_EQ(e->ti->owner, 1);
  add_elt_hash_long(e->export_refs, 3, 3);
  EXPECT_EQ(clear_ox_engine(e), 1);
  EXPECT_EQ(get_info_hash_long(3, e->export_refs), ABSENT);
  rm_ox_engine(e, nullptr, 1);
}

TEST(OxleEngine, ReleaseActsOnlyForTheOwnerAndLowersACount) {
  ox_engine *e = init_ox_engine();
  set_threadid_ox_engine(e, 1);
  rm_ox_engine(e, nullptr, 0);  // not the owner: nothing
  EXPECT_EQ(e->owner, 1);
  e->ref_count = 2;
  rm_ox_engine(e, nullptr, 1);
  EXPECT_EQ(e->ref_count, 1);
  rm_ox_engine(e, nullptr, 1);  // freed (the sanitizer build would see a leak)
}

// The rule-based tagger read through the member table, as a classifier
// reads it after its marker; its reference and its release go the same way.
TEST(OxleServices, TheTaggerMemberIsReadWrittenAndReleasedThroughTheTable) {
  FILE *f = std::fopen(kTagger.c_str(), "rb");
  ASSERT_NE(f, nullptr) << kTagger;
  set_binary_mode_file_cookies(f);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), OX_MEMBER_HTAGGER);
  void *tagger = read_ox_member(f, OX_MEMBER_HTAGGER, true);
  p_fclose(f);
  ASSERT_NE(tagger, nullptr);
  EXPECT_EQ(static_cast<htagger *>(tagger)->ref_count, 1);
  const oxle_test::Bytes written =
      oxle_test::bytes_of([&](FILE *out) { EXPECT_EQ(write_ox_member(out, OX_MEMBER_HTAGGER, tagger), 1); });
  EXPECT_EQ(oxle_test::le32(written, 0), OX_MEMBER_HTAGGER);
  void *again = oxle_test::read_from(written, +[](FILE *in) { return read_ox_member(in, OX_MEMBER_HTAGGER, false); });
  ASSERT_NE(again, nullptr);
  // Its results come through the table too.
  const ox_result_service &results = get_ox_services()->htagger_result;
  void *result = results.init(again);
  ASSERT_NE(result, nullptr);
  results.clear(result);
  results.release(result, 0);
  release_ox_member(OX_MEMBER_HTAGGER, again, 0);
  release_ox_member(OX_MEMBER_HTAGGER, tagger, 0);
}

}  // namespace
