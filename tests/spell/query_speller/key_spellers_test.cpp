// Key spellers are kept by the multi-language speller the query speller
// holds: a speller added under a key is found and named through it, and
// the multi-language speller goes with the query speller.
#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "spell/query_speller/query_speller.h"
#include "spell/speller/multi_speller.h"

namespace {

TEST(KeySpellers, AddedKeysAreFoundAndNamedInTheMultiLanguageSpeller) {
  query_speller *qs = init_query_speller();
  EXPECT_EQ(add_key_speller_query_speller(qs, "en", nullptr), 0);  // no multi-language speller yet
  qs->multi = init_multi_speller();
  EXPECT_EQ(find_key_speller_query_speller(qs, "en"), 100000000u);
  ASSERT_EQ(add_key_speller_query_speller(qs, "en", nullptr), 1);
  ASSERT_EQ(add_key_speller_query_speller(qs, "de", nullptr), 1);
  EXPECT_EQ(qs->has_key_spellers, 1);
  const uint32_t en = find_key_speller_query_speller(qs, "en");
  const uint32_t de = find_key_speller_query_speller(qs, "de");
  EXPECT_NE(en, de);
  EXPECT_EQ(find_key_speller_query_speller(qs, "fr"), 100000000u);
  d_string *name = init_d_string(8);
  ASSERT_EQ(name_key_speller_query_speller(qs, de, name), 1);
  EXPECT_STREQ(get_buff_d_string(name), "de");
  ASSERT_EQ(name_key_speller_query_speller(qs, en, name), 1);
  EXPECT_STREQ(get_buff_d_string(name), "en");
  EXPECT_EQ(name_key_speller_query_speller(qs, 7, name), 0);
  free_d_string(name);
  rm_query_speller(qs, 0);  // the multi-language speller with it (a leak shows under ASan)
}

}  // namespace
