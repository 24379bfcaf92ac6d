// Every option of the LEXORINE statements lands in its flag or slot.
#include <gtest/gtest.h>

#include <cstring>

#include "parse_fixture.h"
#include "support/test_names.h"

namespace {

struct FlagCase {
  const char *option;
  int flag;
};

class FlagOptions : public ParseFixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagOptions, SetsExactlyItsFlag) {
  const FlagCase &c = GetParam();
  ASSERT_EQ(parse(std::string("proc lexorine data=a out=b key=c ") + c.option + ";"), 0)
      << c.option;
  const quv_stmt *s = first();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(quv_stmt_is(s, "LEXORINE"));
  for (int f = 0; f < 32; ++f) EXPECT_EQ(quv_stmt_flag(s, f), f == c.flag) << c.option << " flag " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, FlagOptions,
    ::testing::Values(FlagCase{"namedfile", 1}, FlagCase{"stemming=yes", 2},
                      FlagCase{"stemming=no", 3}, FlagCase{"tagging=yes", 4},
                      FlagCase{"tagging=no", 5}, FlagCase{"entities=yes", 6},
                      FlagCase{"entities=no", 7}, FlagCase{"nopos", 8}, FlagCase{"rawtags", 9},
                      FlagCase{"KXTAGS", 9}, FlagCase{"addoffset", 10}, FlagCase{"addterm", 11},
                      FlagCase{"addtag", 12}, FlagCase{"addparent", 13}, FlagCase{"nomulti", 14},
                      FlagCase{"addsentence", 15}, FlagCase{"addparagraph", 16},
                      FlagCase{"verbose", 17}, FlagCase{"buildindex=yes", 18},
                      FlagCase{"buildindex=no", 19}, FlagCase{"forceindex", 20}),
    quv_test::named_by<&FlagCase::option>);

struct SlotCase {
  const char *option;
  int slot;
  uint8_t kind;
  const char *text;  // strings and file references
  double number;     // integers and choices
};

class SlotOptions : public ParseFixture, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotOptions, StoresTheValueInItsSlot) {
  const SlotCase &c = GetParam();
  ASSERT_EQ(parse(std::string("proc lexorine data=a out=b key=c ") + c.option + ";"), 0)
      << c.option;
  const quv_stmt *s = first();
  ASSERT_NE(s, nullptr);
  const quv_stmt_slot *slot = quv_stmt_get_slot(s, c.slot);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->given) << c.option;
  EXPECT_EQ(slot->kind, c.kind) << c.option;
  if (c.text) {
    ASSERT_NE(slot->text, nullptr);
    EXPECT_STREQ(slot->text, c.text);
    EXPECT_EQ(slot->value.count, static_cast<int64_t>(std::strlen(c.text)));
  } else {
    EXPECT_EQ(slot->value.number, c.number) << c.option;
  }
  // Nothing else besides the three data sets.
  for (int n = 1; n <= s->nslots; ++n)
    if (n != c.slot && n != 11 && n != 13 && n != 14) {
      EXPECT_FALSE(quv_stmt_given(s, n)) << c.option << " also set slot " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, SlotOptions,
    ::testing::Values(
        SlotCase{"ng=max", 6, QUV_SLOT_CHOICE, nullptr, 1}, SlotCase{"ng=sub", 6, QUV_SLOT_CHOICE, nullptr, 2},
        SlotCase{"noungroup=off", 6, QUV_SLOT_CHOICE, nullptr, 3},
        SlotCase{"noungroups=std", 6, QUV_SLOT_CHOICE, nullptr, 4},
        SlotCase{"ng=3", 6, QUV_SLOT_INTEGER, nullptr, 3},
        SlotCase{"multiterm=mt", 22, QUV_SLOT_FILEREF, "MT", 0},
        SlotCase{"compounds='/x/c.txt'", 23, QUV_SLOT_STRING, "/x/c.txt", 0},
        SlotCase{"encoding='utf-8'", 24, QUV_SLOT_STRING, "utf-8", 0},
        SlotCase{"encoding=latin1", 24, QUV_SLOT_STRING, "latin1", 0},
        SlotCase{"language=english", 25, QUV_SLOT_STRING, "english", 0},
        SlotCase{"lang='German'", 25, QUV_SLOT_STRING, "German", 0},
        SlotCase{"plugin=other", 26, QUV_SLOT_STRING, "other", 0},
        SlotCase{"plug='x'", 26, QUV_SLOT_STRING, "x", 0},
        SlotCase{"doc_id=42", 28, QUV_SLOT_INTEGER, nullptr, 42},
        SlotCase{"stkzo=sref", 30, QUV_SLOT_FILEREF, "SREF", 0},
        SlotCase{"stkzo='s.stkzo'", 31, QUV_SLOT_STRING, "s.stkzo", 0},
        SlotCase{"tagger=t", 32, QUV_SLOT_FILEREF, "T", 0},
        SlotCase{"tagger='t.tag'", 33, QUV_SLOT_STRING, "t.tag", 0},
        SlotCase{"dummyslot=d", 34, QUV_SLOT_FILEREF, "D", 0},
        SlotCase{"dummyslot='d'", 35, QUV_SLOT_STRING, "d", 0},
        SlotCase{"dic_name=dn", 36, QUV_SLOT_FILEREF, "DN", 0},
        SlotCase{"dic_name='dn.dic'", 37, QUV_SLOT_STRING, "dn.dic", 0},
        SlotCase{"concepts=cc", 38, QUV_SLOT_FILEREF, "CC", 0},
        SlotCase{"concepts='c.cc'", 39, QUV_SLOT_STRING, "c.cc", 0},
        SlotCase{"oxle=ox", 40, QUV_SLOT_FILEREF, "OX", 0},
        SlotCase{"oxle='o.ox'", 41, QUV_SLOT_STRING, "o.ox", 0},
        SlotCase{"indexpath=ip", 44, QUV_SLOT_FILEREF, "IP", 0},
        SlotCase{"indexpath='/idx'", 45, QUV_SLOT_STRING, "/idx", 0},
        SlotCase{"indexname=nm", 46, QUV_SLOT_FILEREF, "NM", 0},
        SlotCase{"indexname='name'", 47, QUV_SLOT_STRING, "name", 0},
        SlotCase{"indexcfg=cf", 48, QUV_SLOT_FILEREF, "CF", 0},
        SlotCase{"indexcfg='i.cfg'", 49, QUV_SLOT_STRING, "i.cfg", 0},
        SlotCase{"tokenizer=tk", 50, QUV_SLOT_FILEREF, "TK", 0},
        SlotCase{"tokenizer='t.tk'", 51, QUV_SLOT_STRING, "t.tk", 0}),
    quv_test::named_by<&SlotCase::option>);

struct DataSetCase {
  const char *option;
  int slot;
  int mode;
};

class DataSetOptions : public ParseFixture, public ::testing::WithParamInterface<DataSetCase> {};

TEST_P(DataSetOptions, StoresADescriptorWithItsMode) {
  const DataSetCase &c = GetParam();
  ASSERT_EQ(parse(std::string("proc lexorine ") + c.option + "=mylib.things(obs=10 keep=a b);"), 0);
  const quv_stmt_slot *slot = quv_stmt_get_slot(first(), c.slot);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->given) << c.option;
  EXPECT_EQ(slot->kind, QUV_SLOT_DATASET);
  const quv_dsref *ds = slot->value.dataset;
  ASSERT_NE(ds, nullptr);
  EXPECT_STREQ(ds->name, "mylib.things");
  EXPECT_STREQ(ds->libref, "MYLIB");
  EXPECT_STREQ(ds->member, "THINGS");
  EXPECT_EQ(ds->mode, c.mode);
  ASSERT_NE(ds->options, nullptr);
  EXPECT_STREQ(ds->options, "obs = 10 keep = a b");
}

INSTANTIATE_TEST_SUITE_P(
    Lexorine, DataSetOptions,
    ::testing::Values(DataSetCase{"data", 11, 1}, DataSetCase{"outoffset", 12, 2},
                      DataSetCase{"out", 13, 2}, DataSetCase{"key", 14, 2},
                      DataSetCase{"inkey", 15, 1}, DataSetCase{"newkey", 16, 2},
                      DataSetCase{"ignore", 17, 1}, DataSetCase{"syn", 18, 1},
                      DataSetCase{"stop", 19, 1}, DataSetCase{"config", 20, 5},
                      DataSetCase{"start", 21, 1}, DataSetCase{"retain", 27, 1}),
    quv_test::named_by<&DataSetCase::option>);

TEST_F(ParseFixture, OneLevelDataSetNamesGoToWork) {
  ASSERT_EQ(parse("proc lexorine data=docs out='/tmp/o.db';"), 0);
  const quv_dsref *ds = quv_stmt_get_slot(first(), 11)->value.dataset;
  EXPECT_STREQ(ds->libref, "WORK");
  EXPECT_STREQ(ds->member, "DOCS");
  EXPECT_EQ(ds->options, nullptr);
  const quv_dsref *out = quv_stmt_get_slot(first(), 13)->value.dataset;
  EXPECT_STREQ(out->name, "/tmp/o.db");
}

TEST_F(ParseFixture, DataDefaultsToTheLastDataSetOnlyWhenThereIsOne) {
  ASSERT_EQ(parse("proc lexorine out=o key=k;"), 0);
  EXPECT_FALSE(quv_stmt_given(first(), 11));
  session_.last_dataset = "work.recent";
  ASSERT_EQ(parse("proc lexorine out=o key=k;"), 0);
  ASSERT_TRUE(quv_stmt_given(first(), 11));
  EXPECT_STREQ(quv_stmt_get_slot(first(), 11)->value.dataset->member, "RECENT");
  ASSERT_EQ(parse("proc lexorine data=mine out=o key=k;"), 0);
  EXPECT_STREQ(quv_stmt_get_slot(first(), 11)->value.dataset->member, "MINE");
}

TEST_F(ParseFixture, OxleListKeepsStringsAndNamesApart) {
  ASSERT_EQ(parse("proc lexorine oxlelist=('a.ox' ref1 'b.ox' ref2);"), 0);
  const quv_stmt *s = first();
  quv_host_table t;
  quvhost::fill_host_table(t);
  ASSERT_EQ(t.list_count(s, 42), 2);
  ASSERT_EQ(t.list_count(s, 43), 2);
  const char *text;
  int32_t len;
  ASSERT_EQ(t.list_item(s, 42, 1, &text, &len), 0);
  EXPECT_STREQ(text, "b.ox");
  EXPECT_EQ(len, 4);
  ASSERT_EQ(t.list_item(s, 43, 0, &text, &len), 0);
  EXPECT_STREQ(text, "ref1");
  EXPECT_NE(t.list_item(s, 43, 2, &text, &len), 0) << "index beyond the list";
}

TEST_F(ParseFixture, VarIdAndSelectStatementsGetTheirOwnRecords) {
  ASSERT_EQ(parse("proc lexorine data=a out=b key=c;\n"
                  "var text docno;\n"
                  "id ident;\n"
                  "select 'PER SON' 'LOC' / group='entities' keep;\n"
                  "filter 'X' / drop;"),
            0);
  quv_host_table t;
  quvhost::fill_host_table(t);
  const quv_stmt *var = nth(1), *id = nth(2), *sel = nth(3), *fil = nth(4);
  ASSERT_NE(fil, nullptr);
  EXPECT_EQ(nth(5), nullptr);
  EXPECT_TRUE(quv_stmt_is(var, "VAR"));
  EXPECT_EQ(var->line, 2);
  ASSERT_EQ(t.list_count(var, 1), 2);
  EXPECT_STREQ(var->slots[1].items[1].text, "docno");
  EXPECT_TRUE(quv_stmt_is(id, "ID"));
  ASSERT_EQ(t.list_count(id, 2), 1);
  EXPECT_STREQ(id->slots[2].items[0].text, "ident");
  EXPECT_TRUE(quv_stmt_is(sel, "SELECT"));
  EXPECT_EQ(sel->nslots, 10);
  ASSERT_EQ(t.list_count(sel, 1), 2);
  EXPECT_STREQ(sel->slots[1].items[0].text, "PER SON");
  EXPECT_STREQ(quv_stmt_get_slot(sel, 2)->text, "entities");
  EXPECT_TRUE(quv_stmt_flag(sel, 1));
  EXPECT_FALSE(quv_stmt_flag(sel, 2));
  EXPECT_TRUE(quv_stmt_is(fil, "FILTER"));
  EXPECT_FALSE(quv_stmt_given(fil, 2));
  EXPECT_TRUE(quv_stmt_flag(fil, 2));
}

TEST_F(ParseFixture, VarWithoutVariablesIsRecordedEmpty) {
  ASSERT_EQ(parse("proc lexorine data=a out=b key=c; var;"), 0);
  const quv_stmt *var = nth(1);
  ASSERT_NE(var, nullptr);
  EXPECT_TRUE(quv_stmt_given(var, 1));
  EXPECT_EQ(var->slots[1].value.count, 0);
}

TEST_F(ParseFixture, KeywordsServeAsNamesWhereANameIsExpected) {
  // KEY, OUT and DATA are keywords, but here they name data sets and variables.
  ASSERT_EQ(parse("proc lexorine data=key out=out key=data language=yes; var key;"), 0);
  EXPECT_STREQ(quv_stmt_get_slot(first(), 11)->value.dataset->member, "KEY");
  EXPECT_STREQ(quv_stmt_get_slot(first(), 13)->value.dataset->member, "OUT");
  EXPECT_STREQ(quv_stmt_get_slot(first(), 25)->text, "yes");
  EXPECT_STREQ(nth(1)->slots[1].items[0].text, "key");
}

TEST_F(ParseFixture, LaterOptionReplacesEarlier) {
  ASSERT_EQ(parse("proc lexorine language=french language=german;"), 0);
  EXPECT_STREQ(quv_stmt_get_slot(first(), 25)->text, "german");
}

}  // namespace
