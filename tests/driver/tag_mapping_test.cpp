// Tag mappers: every language's mapper turns engine tags into role names,
// copies tags without a role, and keeps raw tags under RAWTAGS.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "driver/tag_mapping.h"
#include "driver/term_arena.h"
#include "host/host.h"
#include "host/tkeaa_routines.h"
#include "quvhost/session.h"
#include "quvhost/tkeaa.h"
#include "support/test_names.h"

namespace {

class TagMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.log.set_stderr(false);
    session_.make_current();
    quv_host_attach(&session_.anchor1, &session_.anchor2);
  }
  void TearDown() override {
    kxFreeAssocArray();
    quv_host_attach(nullptr, nullptr);
  }
  // The tag a mapper leaves for `length` bytes of `tag` (which may run on
  // past them), the node released again.
  std::string map(kxTagMapperFn mapper, uint32_t flags, const char *tag, int32_t length) {
    termNode node{};
    node.tagLength = length;
    EXPECT_EQ(mapper(flags, &node, tag, length), 0);
    EXPECT_NE(node.tag, nullptr);
    if (!node.tag) return "<none>";
    EXPECT_EQ(static_cast<int32_t>(std::strlen(node.tag)), node.tagLength);
    std::string out(node.tag, static_cast<size_t>(node.tagLength));
    xmfree(node.tag, static_cast<size_t>(node.tagLength) + 1);
    return out;
  }
  std::string map(kxTagMapperFn mapper, uint32_t flags, const char *tag) {
    return map(mapper, flags, tag, static_cast<int32_t>(std::strlen(tag)));
  }
  quvhost::Session session_;
};

struct MapCase {
  const char *name;
  const char *language;  // selects the mapper as the engine loader does
  const char *tag;
  const char *role;      // what the node's tag becomes
};

class MapsTags : public TagMapping, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapsTags, ToTheLanguagesRole) {
  const MapCase &c = GetParam();
  bldAssocArray(c.language);
  EXPECT_EQ(map(kxMapperFor(c.language), 0, c.tag), c.role) << c.language << " " << c.tag;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MapsTags,
    ::testing::Values(
        // The associative array: English, Korean (and any other), Arabic.
        MapCase{"en_Vpt", "english", "Vpt", "Verb"}, MapCase{"en_unknown", "english", "foo", "foo"},
        MapCase{"en_case_differs", "english", "vpt", "vpt"},
        MapCase{"en_prefix_of_tag", "english", "Vp", "Vp"},
        MapCase{"en_tag_is_prefix", "english", "Vpts", "Vpts"},
        MapCase{"en_sep", "english-us", "sep", "Punct"},
        MapCase{"kr_NNP", "korean", "NNP", "Prop"}, MapCase{"kr_for_other", "klingon", "GAH.N", "Aux"},
        MapCase{"other_not_en", "klingon", "Vpt", "Vpt"},
        MapCase{"ar_DEFAULT", "arabic", "DEFAULT", "Noun"},
        // Spanish: table, then the two prefix rules.
        MapCase{"es_table", "spanish", "VZ3s+se+te", "Verb"},
        MapCase{"es_PRONxyz", "spanish", "PRONxyz", "Pron"},
        MapCase{"es_DETx", "spanish", "DETx", "Det"},
        MapCase{"es_PRON_short", "spanish", "PRON", "Pron"},
        MapCase{"es_PRO_not_prefix", "spanish", "PROx", "PROx"},
        MapCase{"es_DET_alone", "spanish", "DET", "Det"},
        MapCase{"es_DE_short", "spanish", "DEx", "DEx"},
        MapCase{"pt_table", "portuguese", "POSSPRO3sms", "Pron"},
        MapCase{"it_table", "italian", "PAA302mp", "Prep"},
        // German rules by the fourth character.
        MapCase{"de_PPER", "german", "PPER", "Pron"}, MapCase{"de_PPEP", "german", "PPEP", "Prep"},
        MapCase{"de_PXYD", "german", "PXYD", "Det"}, MapCase{"de_PXYF", "german", "PXYF", "Noun"},
        MapCase{"de_PXYZ", "german", "PXYZ", "PXYZ"}, MapCase{"de_PXO", "german", "PXO", "Pron"},
        MapCase{"de_A", "german", "A", "Adj"}, MapCase{"de_ADV", "german", "ADV", "Adv"},
        MapCase{"de_Num", "german", "Nu", "Num"}, MapCase{"de_unlisted", "german", "Q", "Q"},
        MapCase{"de_empty", "german", "", ""},
        // French, Dutch, Swedish, Polish.
        MapCase{"fr_PRO", "french", "PRO3s", "Pron"}, MapCase{"fr_PREP", "french", "PREP", "Prep"},
        MapCase{"fr_PN", "french", "PN", "Prop"}, MapCase{"fr_ADV", "french", "ADV", "Adv"},
        MapCase{"nl_ABBR", "dutch", "AB", "Abbr"}, MapCase{"nl_A_dot", "dutch", "A.x", "Adj"},
        MapCase{"nl_CX", "dutch", "CX", "Pref"}, MapCase{"nl_VB", "dutch", "VB", "Part"},
        MapCase{"nl_V", "dutch", "V", "Verb"},
        MapCase{"sv_INT", "swedish", "INT", "Interj"}, MapCase{"sv_IX", "swedish", "IX", "Adj"},
        MapCase{"sv_DN", "swedish", "DN", "Num"},
        MapCase{"pl_VA", "polish", "VA", "VerbAdj"}, MapCase{"pl_NU", "polish", "NU", "Num"},
        MapCase{"pl_PXE", "polish", "PXE", "Prep"}, MapCase{"pl_P", "polish", "P", "Prop"},
        // Chinese and Japanese.
        MapCase{"zh_N", "chinese", "N", "Noun"}, MapCase{"zh_NR", "simplified-chinese", "NR", "Prop"},
        MapCase{"zh_NG", "traditional-chinese", "NG", "Noun"},
        MapCase{"zh_VD", "chinese", "VD", "Adv"}, MapCase{"zh_VX", "chinese", "VX", "Noun"},
        MapCase{"zh_U_", "chinese", "U_x", "Part"}, MapCase{"zh_UX", "chinese", "UX", "Noun"},
        // The Unicode tagger's quotation marks are punctuation; other P
        // tags keep their role.
        MapCase{"zh_PUC", "chinese", "PUC", "Punct"}, MapCase{"zh_P", "chinese", "P", "Prep"},
        MapCase{"zh_PUCX", "chinese", "PUCX", "Prep"}, MapCase{"ja_PUC", "japanese", "PUC", "Punct"},
        MapCase{"ja_P", "japanese", "P", "Part"}, MapCase{"ja_PF", "japanese", "PF", "Part"},
        MapCase{"ja_SSN", "japanese", "SSN", "Noun"}, MapCase{"ja_SSX", "japanese", "SSX", "Part"},
        MapCase{"ja_SX", "japanese", "SX", "Punct"}, MapCase{"ja_AX", "japanese", "AX", "Aux"},
        MapCase{"ja_A", "japanese", "A", "A"}, MapCase{"ja_DM", "japanese", "DM", "Pron"}),
    quv_test::named_by<&MapCase::name>);

// Under RAWTAGS every mapper keeps the engine tag, except that Spanish
// still applies its prefix rules.
TEST_F(TagMapping, RawTagsAreKeptButSpanishPrefixRules) {
  const char *languages[] = {"english", "korean", "arabic", "german", "french", "portuguese",
                             "italian", "dutch", "swedish", "polish", "chinese", "japanese"};
  for (const char *language : languages) {
    bldAssocArray(language);
    for (const char *tag : {"N", "Vpt", "PRONxyz", "DETx", "NR"})
      EXPECT_EQ(map(kxMapperFor(language), KX_FLAG_RAWTAGS, tag), tag) << language;
  }
  for (kxTagMapperFn table : {DEfillTag, FRfillTag, ZHfillTag})
    EXPECT_EQ(map(table, KX_FLAG_RAWTAGS, "N"), "N");
  EXPECT_EQ(map(ESfillTag, KX_FLAG_RAWTAGS, "PRONxyz"), "Pron");
  EXPECT_EQ(map(ESfillTag, KX_FLAG_RAWTAGS, "DETx"), "Det");
  EXPECT_EQ(map(ESfillTag, KX_FLAG_RAWTAGS, "Nfp"), "Nfp");
}

// The table mappers no language selects.
TEST_F(TagMapping, TableAlternativesForGermanFrenchChinese) {
  EXPECT_EQ(map(DEfillTag, 0, "A.comp.mx.acc.fs"), "Adj");
  EXPECT_EQ(map(DEfillTag, 0, "PPER"), "PPER");
  EXPECT_EQ(map(FRfillTag, 0, "XI"), "Noun");
  EXPECT_EQ(map(ZHfillTag, 0, "TG"), "Num");
  EXPECT_EQ(map(ZHfillTag, 0, "inc"), "Punct");
}

// Rules never look past the tag's length, whatever bytes follow it.
TEST_F(TagMapping, RulesReadNoCharacterPastTheTag) {
  const char buffer[] = "PPOR";
  EXPECT_EQ(map(deFillTag, 0, buffer, 2), "PP");  // c3 and c4 are not there
  EXPECT_EQ(map(frFillTag, 0, buffer, 2), "Prop");
  EXPECT_EQ(map(jpFillTag, 0, "SSN", 2), "Part");
  EXPECT_EQ(map(zhFillTag, 0, "PUC", 2), "Prep");
  EXPECT_EQ(map(svFillTag, 0, "INT", 2), "Adj");
}

// Tags are any bytes: an inner NUL or a high byte is copied, not read past.
TEST_F(TagMapping, TagsOfAnyBytesAreCopied) {
  bldAssocArray("english");
  const char tag[] = {'V', 'p', 't', 0, 'x'};
  termNode node{};
  node.tagLength = 5;
  ASSERT_EQ(fillTag(0, &node, tag, 5), 0);
  EXPECT_EQ(std::string(node.tag, 4), "Verb");  // the key ends at the NUL
  xmfree(node.tag, 5);
  EXPECT_EQ(map(ESfillTag, 0, "\xff\xfe", 2), "\xff\xfe");
}

TEST_F(TagMapping, NoPoolMemoryLeavesAnEmptyTag) {
  bldAssocArray("english");
  for (kxTagMapperFn mapper : {fillTag, deFillTag, ESfillTag, DEfillTag, jpFillTag}) {
    termNode node{};
    node.tagLength = 3;
    session_.pools.fail_all(true);
    EXPECT_EQ(mapper(0, &node, "Vpt", 3), static_cast<int32_t>(0x80000803u));
    session_.pools.fail_all(false);
    EXPECT_EQ(node.tag, nullptr);
    EXPECT_EQ(node.tagLength, 0);
    KXfreeList(nullptr);
  }
}

TEST_F(TagMapping, OnAWorkerTheTagComesFromTheArena) {
  kxArena arena;
  kxWorkerContext context{&arena, nullptr, nullptr};
  const size_t before = session_.pools.live_blocks();
  kxSetWorker(&context);
  termNode node{};
  node.tagLength = 3;
  session_.pools.fail_all(true);  // any host allocation would fail
  int32_t rc = deFillTag(0, &node, "VVF", 3);
  session_.pools.fail_all(false);
  kxSetWorker(nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::string(node.tag), "Verb");
  EXPECT_EQ(session_.pools.live_blocks(), before);
}

TEST_F(TagMapping, AssocArrayFollowsTheLastBuiltLanguage) {
  bldAssocArray("english");
  EXPECT_EQ(map(fillTag, 0, "PN"), "Prop");
  bldAssocArray("korean");
  EXPECT_EQ(map(fillTag, 0, "PN"), "Pref");
  kxFreeAssocArray();
  EXPECT_EQ(map(fillTag, 0, "PN"), "PN");
}

// The host's array holds each distinct tag of the language's table once;
// a later build replaces it, and the release leaves nothing of the host's.
TEST_F(TagMapping, TheHostsArrayHoldsTheTablesTags) {
  struct Case {
    const char *language;
    int64_t tags;
  } cases[] = {{"english", 73}, {"arabic", 19}, {"korean", 24}, {"klingon", 24}};
  for (const Case &c : cases) {
    ASSERT_EQ(bldAssocArray(c.language), 0) << c.language;
    ASSERT_EQ(session_.tkeaa->live_arrays(), 1u) << c.language;
    EXPECT_EQ(session_.tkeaa->exts_.size(), 1u) << c.language;
    int64_t n = -1;
    ASSERT_EQ(tkeaa_count(*session_.tkeaa->arrays_.begin(), &n), 0);
    EXPECT_EQ(n, c.tags) << c.language;
  }
  kxFreeAssocArray();
  EXPECT_EQ(session_.tkeaa->live_arrays(), 0u);
  EXPECT_TRUE(session_.tkeaa->exts_.empty());
}

int32_t g_finds = 0;
quv_tkeaa_routines g_host_tkeaa{};
int32_t countingFind(quv_tkeaa *a, const char *key, int32_t len, const char **value,
                     int32_t *value_len) {
  ++g_finds;
  return g_host_tkeaa.find(a, key, len, value, value_len);
}

// The step's own thread asks the host; a worker never does.
TEST_F(TagMapping, TheStepsThreadAsksTheHostAndAWorkerReadsTheFrozenCopy) {
  g_host_tkeaa = *session_.table.tkeaa;
  quv_tkeaa_routines counting = g_host_tkeaa;
  counting.find = countingFind;
  session_.table.tkeaa = &counting;
  g_finds = 0;
  ASSERT_EQ(bldAssocArray("english"), 0);
  EXPECT_EQ(map(fillTag, 0, "Vpt"), "Verb");
  EXPECT_EQ(map(fillTag, 0, "foo"), "foo");
  EXPECT_EQ(g_finds, 2);
  kxArena arena;
  kxWorkerContext context{&arena, nullptr, nullptr};
  kxSetWorker(&context);
  for (const char *tag : {"Vpt", "PN", "foo"}) {
    termNode node{};
    node.tagLength = 3;
    ASSERT_EQ(fillTag(0, &node, tag, static_cast<int32_t>(std::strlen(tag))), 0);
    EXPECT_EQ(std::string(node.tag),
              std::string(tag) == "Vpt" ? "Verb" : std::string(tag) == "PN" ? "Prop" : "foo");
  }
  kxSetWorker(nullptr);
  EXPECT_EQ(g_finds, 2);
  kxFreeAssocArray();
  session_.table.tkeaa = &g_host_tkeaa;
}

// A host that gives no whole array: its code, nothing of it kept, and the
// frozen copy maps the same roles.
TEST_F(TagMapping, WithoutTheHostsArrayTheCopyMapsAlike) {
  quv_tkeaa_routines *served = session_.table.tkeaa;
  session_.table.tkeaa = nullptr;
  EXPECT_EQ(bldAssocArray("english"), QUV_RC_NOT_SERVED);
  session_.table.tkeaa = served;
  EXPECT_EQ(map(fillTag, 0, "Vpt"), "Verb");
  EXPECT_EQ(map(fillTag, 0, "foo"), "foo");
  session_.pools.fail_all(true);
  EXPECT_EQ(bldAssocArray("arabic"), static_cast<int32_t>(0x80000803u));
  session_.pools.fail_all(false);
  EXPECT_EQ(session_.tkeaa->live_arrays(), 0u);
  EXPECT_TRUE(session_.tkeaa->exts_.empty());
  EXPECT_EQ(map(fillTag, 0, "DEFAULT"), "Noun");
  EXPECT_EQ(map(fillTag, 0, "Vpt"), "Vpt");
}

// The nine tables: their sizes, role names only, and no tag with two roles.
TEST(TagTables, CountsRolesAndOneRolePerTag) {
  const std::set<std::string> roles = {"Noun", "Verb",   "Adj",  "Adv",  "Prop",    "Pron",
                                       "Prep", "Conj",   "Det",  "Num",  "Part",    "Interj",
                                       "Aux",  "Abbr",   "Pref", "VerbAdj", "Punct", "Newline"};
  struct Table {
    const char *name;
    const kxTagPair *pairs;
    int32_t count;
    int32_t expected;
    bool repeats;  // "sep" and "time" twice
  };
  const Table tables[] = {
      {"en", en_kx2quv, en_kx2quv_count, 75, true},  {"kr", kr_kx2quv, kr_kx2quv_count, 24, false},
      {"ar", ar_kx2quv, ar_kx2quv_count, 19, false}, {"es", es_kx2quv, es_kx2quv_count, 416, true},
      {"pt", pt_kx2quv, pt_kx2quv_count, 227, true}, {"it", it_kx2quv, it_kx2quv_count, 272, true},
      {"de", de_kx2quv, de_kx2quv_count, 443, true}, {"fr", fr_kx2quv, fr_kx2quv_count, 112, true},
      {"zh", zh_kx2quv, zh_kx2quv_count, 46, false},
  };
  for (const Table &t : tables) {
    EXPECT_EQ(t.count, t.expected) << t.name;
    std::map<std::string, std::string> seen;
    int32_t repeated = 0;
    for (int32_t i = 0; i < t.count; ++i) {
      EXPECT_TRUE(roles.count(t.pairs[i].role)) << t.name << " " << t.pairs[i].role;
      auto [it, fresh] = seen.emplace(t.pairs[i].tag, t.pairs[i].role);
      if (!fresh) {
        ++repeated;
        EXPECT_EQ(it->second, t.pairs[i].role) << t.name << " " << t.pairs[i].tag;
      }
    }
    EXPECT_EQ(repeated, t.repeats ? 2 : 0) << t.name;
  }
}

}  // namespace
