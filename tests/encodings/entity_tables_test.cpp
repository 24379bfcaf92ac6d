#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encodings/entity_tables.h"
#include "test_files.h"

namespace {

ascii_dec *load_text(const std::string &text) {
  FILE *fp = stream_of(text);
  ascii_dec *table = load_ascii_dec(fp);
  fclose(fp);
  return table;
}

TEST(EntityTables, EntityNumbers) {
  EXPECT_EQ(entity_number_ascii_dec("cent"), 0);
  EXPECT_EQ(entity_number_ascii_dec("Agrave"), 3);
  EXPECT_EQ(entity_number_ascii_dec("szlig"), 33);
  EXPECT_EQ(entity_number_ascii_dec("agrave"), 34);
  EXPECT_EQ(entity_number_ascii_dec("yuml"), 64);
  EXPECT_EQ(entity_number_ascii_dec("Eacute"), 12);
  EXPECT_EQ(entity_number_ascii_dec("eacute"), 43);
  EXPECT_EQ(entity_number_ascii_dec("EACUTE"), 65);
  // A with tilde and a with circumflex go by their HTML names.
  EXPECT_EQ(entity_number_ascii_dec("Atilde"), 6);
  EXPECT_EQ(entity_number_ascii_dec("acirc"), 36);
  EXPECT_EQ(entity_number_ascii_dec("Atilede"), 65);
  EXPECT_EQ(entity_number_ascii_dec("aacirc"), 65);
}

TEST(EntityTables, LoadingLines) {
  ascii_dec *t = load_text(
      "# cp1252\n"
      "\n"
      "233 eacute\n"
      "195\tAtilde trailing words\n"
      "226 acirc\n"
      "162\n"
      "163 poundd\n"
      "agrave\n"
      "999 yuml\n"
      "1000000000000 yen\n"
      "200 eacute\n");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->entity_to_byte[43], 200);  // the later line wins
  EXPECT_EQ(t->byte_to_entity[233], 43);  // both bytes still point to it
  EXPECT_EQ(t->byte_to_entity[200], 43);
  EXPECT_EQ(t->entity_to_byte[6], 195);
  EXPECT_EQ(t->entity_to_byte[36], 226);
  EXPECT_EQ(t->entity_to_byte[65], 163);  // unrecognised names share number 65
  EXPECT_EQ(t->byte_to_entity[162], 65);
  EXPECT_EQ(t->entity_to_byte[34], 0);    // a line without a number has the value 0
  EXPECT_EQ(t->byte_to_entity[0], 34);
  // Values beyond one byte are ignored.
  EXPECT_EQ(t->entity_to_byte[64], 0);
  EXPECT_EQ(t->entity_to_byte[2], 0);
  EXPECT_EQ(t->byte_to_entity[1], 65);
  rm_ascii_dec(t);
  ascii_dec *empty = load_text("");
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(empty->entity_to_byte[i], 0);
    EXPECT_EQ(empty->byte_to_entity[i], 65);
  }
  rm_ascii_dec(empty);
}

TEST(EntityTables, TranslationBetweenTwoPages) {
  ascii_dec *latin1 = load_text("233 eacute\n195 Atilde\n226 acirc\n252 uuml\n");
  ascii_dec *dos = load_text("130 eacute\n199 Atilde\n131 acirc\n");
  unsigned char forth[256], back[256];
  build_tr_from_absolute_ascii(forth, latin1, dos);
  build_tr_from_absolute_ascii(back, dos, latin1);
  EXPECT_EQ(forth[233], 130);
  EXPECT_EQ(forth[195], 199);
  EXPECT_EQ(forth[226], 131);
  EXPECT_EQ(back[130], 233);
  EXPECT_EQ(forth[252], 0);  // given in one table only
  EXPECT_EQ(forth[0], 0);
  char word[] = "caf\xE9 \xC3\xE2";
  EXPECT_EQ(apply_tr_ascii(word, forth), 0);
  EXPECT_STREQ(word, "caf\x82 \xC7\x83");
  apply_tr_ascii(word, back);
  EXPECT_STREQ(word, "caf\xE9 \xC3\xE2");
  rm_ascii_dec(latin1);
  rm_ascii_dec(dos);
}

TEST(EntityTables, ApplyingStopsOrCounts) {
  unsigned char tr[256] = {};
  tr[0] = 'Z';
  tr['a'] = 'b';
  char text[] = {'a', 0, 'a', 0};
  apply_tr_ascii(text, tr);
  EXPECT_EQ(std::string(text, 3), std::string("b\0a", 3));
  char bytes[] = {'a', 0, 'a', 0};
  apply_n_tr_ascii(bytes, 3, tr);
  EXPECT_EQ(std::string(bytes, 4), std::string("bZb\0", 4));
}

}  // namespace
