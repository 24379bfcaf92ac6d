// The frozen string table as an alphabet: kind, slots, header and release.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "foundation/static_hash_alph.h"
#include "fst/alph_o.h"
#include "foundation/frozen_tables_support.h"

TEST(StaticHashAlphabet, FillsItsSevenSlots) {
  hash_string *source = init_hash_string(7, 0);
  set_id_mapping_hash_string(source);
  add_if_absent_hash_string_id("a", source);
  add_if_absent_hash_string_id("b", source);
  static_hash_string *table = hash_string_to_static_hash_string(source);
  ALPH_O *alph = static_hash_string_to_alph_o(table);
  ASSERT_NE(alph, nullptr);
  EXPECT_EQ(alph->kind, 2987832);
  EXPECT_EQ(alph->inner, table);
  EXPECT_EQ(table->ref_count, 1u);
  EXPECT_EQ(alph->inAddString, nullptr);
  EXPECT_EQ(alph->clearO, nullptr);
  EXPECT_EQ(alph->nbStrings(alph), 2u);
  EXPECT_EQ(alph->inString(alph, "b", nullptr), 1u);
  EXPECT_EQ(alph->inString(alph, "c", nullptr), 100000000u);
  d_string *out = init_d_string(4);
  EXPECT_EQ(alph->getDString(alph, out, 0), 0u);
  EXPECT_STREQ(out->buffer, "a");
  free_d_string(out);
  EXPECT_EQ(alph->memO(alph), mem_static_hash_string(table));

  FILE *f = frozen_test::scratch_stream();
  ASSERT_EQ(alph->writeO(alph, f), 1);
  rewind(f);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 2987832);
  EXPECT_EQ(family, 106);
  static_hash_string *back = read_static_hash_string(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_info_static_hash_string("a", back), 0u);
  rm_static_hash_string(back, 0);
  fclose(f);

  alph->rmO(alph, 0);  // frees the table and the alphabet (leak-checked under ASan)
  free_hash_string(source);
}
