// Ranked spellers held by key: look-ups by key, index and language, a key
// added again, and the default context copied into new contexts.
#include <gtest/gtest.h>

#include "encodings/lingp_language.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/rspeller/rspeller.h"

namespace {

TEST(RankedKeys, LookUpsByKeyIndexAndLanguage) {
  query_speller *qs = init_query_speller();
  rspeller *en = init_rspeller(), *fr = init_rspeller(), *en2 = init_rspeller();
  EXPECT_EQ(get_rspeller_from_key_query_speller(qs, "en"), nullptr);  // not keyed yet
  add_key_rspeller_query_speller(qs, "en", en);
  add_key_rspeller_query_speller(qs, "fr", fr);
  EXPECT_EQ(qs->has_rspellers, 1);
  EXPECT_EQ(qs->rspellers_keyed, 1);
  EXPECT_EQ(get_rspeller_from_key_query_speller(qs, "fr"), fr);
  EXPECT_EQ(get_rspeller_from_key_query_speller(qs, "de"), nullptr);
  EXPECT_EQ(get_rspeller_from_id_query_speller(qs, 1), fr);
  EXPECT_EQ(get_rspeller_from_id_query_speller(qs, 2), nullptr);  // the count itself
  EXPECT_EQ(get_rspeller_query_speller(qs, language_str_to_id("french")), fr);
  EXPECT_EQ(get_rspeller_query_speller(qs, language_str_to_id("german")), nullptr);
  // A key added again names the new speller; the first stays in the table.
  add_key_rspeller_query_speller(qs, "en", en2);
  EXPECT_EQ(get_rspeller_from_key_query_speller(qs, "en"), en2);
  EXPECT_EQ(qs->nb_rspellers, 3u);
  EXPECT_EQ(get_rspeller_from_id_query_speller(qs, 0), en);
  rm_query_speller(qs, 0);
}

TEST(RankedKeys, UnkeyedSpellersAreFoundByTheirLanguage) {
  query_speller *qs = init_query_speller();
  rspeller *de = init_rspeller();
  qs->has_rspellers = 1;
  qs->nb_rspellers = 1;
  qs->rspellers = static_cast<rspeller **>(kx_alloc0(sizeof(rspeller *)));
  qs->rspellers[0] = de;
  qs->rspeller_languages = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t)));
  qs->rspeller_languages[0] = language_str_to_id("german");
  EXPECT_EQ(get_rspeller_query_speller(qs, language_str_to_id("german")), de);
  EXPECT_EQ(get_rspeller_query_speller(qs, language_str_to_id("english")), nullptr);
  rm_query_speller(qs, 0);
}

TEST(RankedKeys, DefaultContextIsCopiedIntoNewOnes) {
  query_speller *qs = init_query_speller();
  query_speller_context *plain = create_default_context_query_speller(qs);
  EXPECT_EQ(plain->apply_special_dictionaries, 1);
  EXPECT_EQ(plain->block_urls, 1);
  qs->default_context = init_query_speller_context();
  set_spell_block_char_query_speller_context(qs->default_context, "@");
  set_min_char_spell_word_query_speller_context(qs->default_context, 3);
  query_speller_context *made = create_default_context_query_speller(qs);
  EXPECT_EQ(made->block_chars['@'], 1);
  EXPECT_EQ(made->rspeller_ctx->min_char_spell_word, 3);
  rm_query_speller_context(made, 0);
  rm_query_speller_context(plain, 0);
  rm_query_speller(qs, 0);
}

}  // namespace
