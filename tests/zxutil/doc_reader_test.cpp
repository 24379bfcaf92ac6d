// The DOC= reader: the document array against the matrix's, the target
// levels, and damaged DOC= data sets.
#include <gtest/gtest.h>

#include "matrix_fixture.h"
#include "zxutil/zx_documents.h"

namespace {

class DocReader : public MatrixHost {
 protected:
  // Ten documents in DATA=.
  void tenDocuments() {
    Rows rows;
    for (int d = 1; d <= 10; ++d) rows.push_back({"1", std::to_string(d), "1"});
    out(rows);
  }
  void docs(int n) {
    Rows rows;
    for (int d = n; d >= 1; --d) rows.push_back({std::to_string(d)});
    table("work.docs", "_document_ num", rows);
  }
};

TEST_F(DocReader, TheSameDocumentsKeepTheArrayAndStampTheirRows) {
  tenDocuments();
  docs(10);
  ASSERT_EQ(create("data=work.out doc=work.docs"), 0);
  EXPECT_FALSE(saw(710, 541));
  EXPECT_EQ(m().numDocs, 10);
  EXPECT_EQ(m().docs[9].docId, 9);
  EXPECT_EQ(zxu()->matrix.activeDocs, 10);
}

TEST_F(DocReader, MoreDocumentsRebuildTheArrayFewerAreRefused) {
  tenDocuments();
  docs(12);
  ASSERT_EQ(create("data=work.out doc=work.docs"), 0);
  EXPECT_TRUE(saw(710, 541));
  EXPECT_EQ(m().numDocs, 12);
  tenDocuments();
  docs(8);
  EXPECT_EQ(run("proc zxutil data=work.out doc=work.docs; control init memloc='zt'; run;"), kRefused);
  EXPECT_TRUE(saw(710, 542));
  expectCode(542);
}

TEST_F(DocReader, NumericAndCharacterTargetsGiveTheirLevels) {
  out({{"1", "1", "1"}, {"1", "2", "1"}, {"1", "3", "1"}, {"1", "4", "1"}});
  table("work.docs", "_document_ num, t num, c char(3)",
        {{"1", "1", "yes"}, {"2", "1.7", "no"}, {"3", "2", "yes"}, {"4", ".", ""}});
  for (const char *target : {"t", "c"}) {
    clearLog();
    ASSERT_EQ(run(std::string("proc zxutil data=work.out doc=work.docs target=") + target +
                  "; control init memloc='zs'; run;"),
              0);
    const procedureBlock &p = zxu()->proc;
    EXPECT_EQ(p.targetLevelCount, 2) << target;
    EXPECT_EQ(p.missingTargetDocs, 1) << target;
    EXPECT_TRUE(saw(710, 860));
    auto *levels = static_cast<const zxuTargetLevel *>(p.targetLevels);
    EXPECT_EQ(levels[0].levelDocs, 2) << target;
    EXPECT_EQ(levels[1].levelDocs, 1) << target;
    const bool numeric = std::string(target) == "t";
    // 1 and 1.7 share level 0; "yes" comes back to level 0.
    EXPECT_EQ(m().docs[1].targetLevel, numeric ? 0 : 1) << target;
    EXPECT_EQ(m().docs[2].targetLevel, numeric ? 1 : 0) << target;
    EXPECT_EQ(m().docs[3].targetLevel, ZXU_NO_LEVEL);
    if (std::string(target) == "c") {
      EXPECT_EQ(std::string(levels[0].value, 3), "yes");
      EXPECT_EQ(std::string(levels[1].value, 3), "no ");
    }
    ASSERT_EQ(step("control release;"), 0);
  }
}

struct Damage {
  const char *name;
  const char *columns;
  Rows rows;
  int32_t message;
};

class DamagedDocs : public DocReader, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedDocs, IsRefusedWithItsMessage) {
  const Damage &d = GetParam();
  out({{"1", "1", "1"}});
  table("work.docs", d.columns, d.rows);
  EXPECT_EQ(create("data=work.out doc=work.docs"), kRefused);
  EXPECT_TRUE(saw(710, d.message)) << d.message;
  expectCode(531);
  EXPECT_EQ(macro("ZS"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedDocs,
    ::testing::Values(Damage{"NoObservations", "_document_ num", {}, 861},
                      Damage{"NoDocumentVariable", "id num", {{"1"}}, 827},
                      Damage{"CharacterDocument", "_document_ char(3)", {{"1"}}, 827},
                      Damage{"CharacterFilter", "_document_ num, filter char(2)", {{"1", "0"}}, 825},
                      Damage{"MissingDocument", "_document_ num", {{"."}}, 818},
                      Damage{"FractionalDocument", "_document_ num", {{"3.5"}}, 857},
                      Damage{"NegativeDocument", "_document_ num", {{"-1"}}, 857},
                      Damage{"DocumentAbove2To53", "key num", {{"1e300"}}, 820}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
