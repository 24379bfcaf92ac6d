// The alphabet record and the string hash table presented as an alphabet:
// the empty record, the slots the adapter fills, numbering, texts of
// numbers, the written form, and reference counting between wrapper and
// table.

#include "fst/alph_o.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "fst/hash_string_alph_o.h"
#include "fst/support/test_util.h"

namespace {

using fst_test::all_zero;

hash_string *numbered_table() {
  hash_string *t = init_hash_string(100, 0);
  set_id_mapping_hash_string(t);
  return t;
}

}  // namespace

TEST(AlphORecord, InitGivesEveryFieldZero) {
  ALPH_O *alph = init_alph_o();
  ASSERT_NE(alph, nullptr);
  EXPECT_TRUE(all_zero(alph, sizeof *alph));
  kx_free(alph);
}

TEST(AlphORecord, CountsKindAndInnerObjectComeBeforeTheSlots) {
  EXPECT_EQ(offsetof(ALPH_O, ref_count), 0u);
  EXPECT_EQ(offsetof(ALPH_O, owner_tag), 4u);
  EXPECT_EQ(offsetof(ALPH_O, kind), 8u);
  EXPECT_EQ(offsetof(ALPH_O, inner), 16u);
  EXPECT_EQ(offsetof(ALPH_O, nbStrings), 24u);
  // Twenty-four slots and the source alphabet, one pointer each.
  EXPECT_EQ(sizeof(ALPH_O), 24u + 25u * 8u);
  EXPECT_LT(offsetof(ALPH_O, clearO), offsetof(ALPH_O, source_alph));
  EXPECT_LT(offsetof(ALPH_O, source_alph), offsetof(ALPH_O, createExtendableCopy));
  EXPECT_EQ(offsetof(ALPH_O, serializeO), sizeof(ALPH_O) - 8);
}

TEST(HashStringAlphabet, AdapterFillsItsSlotsAndNoOthers) {
  hash_string *t = numbered_table();
  ALPH_O *alph = hash_string_to_alph_o(t);
  ASSERT_NE(alph, nullptr);
  EXPECT_EQ(alph->kind, 8389273);
  EXPECT_EQ(alph->inner, t);
  EXPECT_NE(alph->nbStrings, nullptr);
  EXPECT_NE(alph->inAddString, nullptr);
  EXPECT_NE(alph->inString, nullptr);
  EXPECT_NE(alph->getDString, nullptr);
  EXPECT_NE(alph->writeO, nullptr);
  EXPECT_NE(alph->rmO, nullptr);
  EXPECT_NE(alph->setO_threadid, nullptr);
  EXPECT_NE(alph->freeO, nullptr);
  EXPECT_NE(alph->clearO, nullptr);
  ALPH_O empty_slots;
  memcpy(&empty_slots, alph, sizeof empty_slots);  // padding included
  empty_slots.ref_count = empty_slots.owner_tag = empty_slots.kind = 0;
  empty_slots.inner = nullptr;
  empty_slots.nbStrings = nullptr;
  empty_slots.inAddString = nullptr;
  empty_slots.inString = nullptr;
  empty_slots.getDString = nullptr;
  empty_slots.writeO = nullptr;
  empty_slots.rmO = nullptr;
  empty_slots.setO_threadid = nullptr;
  empty_slots.freeO = nullptr;
  empty_slots.clearO = nullptr;
  EXPECT_TRUE(all_zero(&empty_slots, sizeof empty_slots));
  alph->rmO(alph, 0);
}

TEST(HashStringAlphabet, NumbersTextsInOrderOfFirstAddition) {
  ALPH_O *alph = hash_string_to_alph_o(numbered_table());
  EXPECT_EQ(alph->inAddString(alph, "the"), 0u);
  EXPECT_EQ(alph->inAddString(alph, "cat"), 1u);
  EXPECT_EQ(alph->inAddString(alph, "the"), 0u);
  EXPECT_EQ(alph->inAddString(alph, "sat"), 2u);
  EXPECT_EQ(alph->nbStrings(alph), 3u);
  EXPECT_EQ(alph->inString(alph, "cat", nullptr), 1u);
  EXPECT_EQ(alph->inString(alph, "dog", nullptr), 100000000u);
  d_string *out = init_d_string(10);
  EXPECT_EQ(alph->getDString(alph, out, 2), 1u);
  EXPECT_STREQ(out->buffer, "sat");
  EXPECT_EQ(alph->getDString(alph, out, 3), 100000000u);
  free_d_string(out);
  alph->clearO(alph);
  EXPECT_EQ(alph->nbStrings(alph), 0u);
  EXPECT_EQ(alph->inAddString(alph, "new"), 0u);
  alph->rmO(alph, 0);
}

TEST(HashStringAlphabet, WritesTheHeaderThenTheStreamForm) {
  hash_string *t = numbered_table();
  ALPH_O *alph = hash_string_to_alph_o(t);
  alph->inAddString(alph, "x");
  FILE *f = tmpfile();
  EXPECT_EQ(alph->writeO(alph, f), 1);
  EXPECT_EQ(static_cast<uint64_t>(ftell(f)), 8 + file_size_hash_string(t));
  rewind(f);
  int32_t family = 0;
  EXPECT_EQ(read_file_type(f, &family), 8389273);
  EXPECT_EQ(family, 106);
  hash_string *back = read_hash_string(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_info_hash_string("x", back), 0u);
  fclose(f);
  free_hash_string(back);
  alph->rmO(alph, 0);
}

TEST(HashStringAlphabet, WrapperOfAFreshTableOwnsItAndReleasesBoth) {
  hash_string *t = numbered_table();
  ALPH_O *alph = hash_string_to_alph_o(t);
  EXPECT_EQ(t->ref_count, 1u);
  alph->rmO(alph, 0);  // count below 2: table and wrapper go (the leak checker watches)
}

TEST(HashStringAlphabet, SharedWrapperDropsReferencesForItsOwnerOnly) {
  hash_string *t = numbered_table();
  t->owner_tag = 9;  // not fresh: no reference taken
  ALPH_O *alph = hash_string_to_alph_o(t);
  EXPECT_EQ(t->ref_count, 0u);
  EXPECT_EQ(alph->setO_threadid(alph, 4), 1);
  EXPECT_EQ(alph->owner_tag, 4);
  alph->ref_count = 3;
  alph->rmO(alph, 5);
  EXPECT_EQ(alph->ref_count, 3);
  alph->rmO(alph, 4);
  EXPECT_EQ(alph->ref_count, 2);
  alph->freeO(alph);  // table and wrapper, whatever the counts
}
