// STOP=, START=, INKEY= and NEWKEY= through whole LEXORINE steps.
#include "documents_fixture.h"

namespace {

class KeepFlagsAndInputKeys : public Documents {
 protected:
  void SetUp() override {
    Documents::SetUp();
    table("work.docs", "text char(40), id num", {{"the bank of the river", "1"}, {"a bank", "2"}});
  }
  std::map<std::string, std::string> keep() {
    std::map<std::string, std::string> out;
    for (auto &[term, row] : keyRows()) out[term] = row["Keep"];
    return out;
  }
};

TEST_F(KeepFlagsAndInputKeys, StopListedTermsAndTheirChildrenAreNotKept) {
  table("work.stop", "term char(10)", {{"The"}});
  // "a" is a synonym of "the": a child is looked up by its parent's text.
  table("work.syn", "term char(8), parent char(8), category char(8)", {{"a", "the", ""}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k stop=stop syn=syn; var text; run;"), 0);
  auto k = keep();
  EXPECT_EQ(k["the"], "N");
  EXPECT_EQ(k["a"], "N");
  EXPECT_EQ(k["bank"], "Y");
  EXPECT_EQ(k["river"], "Y");
}

TEST_F(KeepFlagsAndInputKeys, WithAStartListUnlistedTermsAreNotKept) {
  table("work.start", "term char(10)", {{"bank"}, {"river"}});
  ASSERT_EQ(run("proc lexorine data=docs out=o key=k start=start; var text; run;"), 0);
  auto k = keep();
  EXPECT_EQ(k["bank"], "Y");
  EXPECT_EQ(k["river"], "Y");
  EXPECT_EQ(k["the"], "N");
  EXPECT_EQ(k["of"], "N");
}

TEST_F(KeepFlagsAndInputKeys, AnInputKeyCarriesNumbersAndCountsAndNewKeyHoldsOnlyNewTerms) {
  table("work.inkey",
        "Term char(8), Role char(1), Attribute char(8), Freq num, numdocs num, Keep char(1), "
        "Key num, Parent num, Parent_id num, _ispar char(1)",
        {{"bank", "", "Alpha", "5", "3", "Y", "17", ".", "17", ""},
         {"river", "", "Alpha", "1", "1", "Y", "4", ".", "4", ""}});
  table("work.docs2", "text char(40), id num", {{"bank loan bank", "1"}});
  ASSERT_EQ(run("proc lexorine data=docs2 out=o key=k inkey=inkey newkey=nk; var text; run;"), 0);
  auto key = keyRows();
  EXPECT_EQ(key["bank"]["Key"], "17");
  EXPECT_EQ(key["bank"]["Freq"], "7");
  EXPECT_EQ(key["bank"]["numdocs"], "4");
  EXPECT_EQ(key["river"]["Key"], "4") << "terms of the input key stay";
  EXPECT_EQ(key["loan"]["Key"], "18") << "new terms are numbered above the highest Key";
  auto fresh = rows("work.nk");
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]["Term"], "loan");
  EXPECT_EQ(layout("work.nk"), layout("work.k"));
}

TEST_F(KeepFlagsAndInputKeys, AnInputKeyThatCannotBeLoadedEndsTheStep) {
  // Key is read by position: a character seventh variable cannot be read.
  table("work.inkey", "Term char(8), Role char(1), Attribute char(8), Freq num, numdocs num, "
                      "Keep char(1), Key char(4), Parent num, Parent_id num, _ispar char(1)",
        {{"bank", "", "Alpha", "5", "3", "Y", "x", ".", "17", ""}});
  table("work.k", "x num", {{"1"}});
  EXPECT_NE(run("proc lexorine data=docs out=o key=k inkey=inkey; var text; run;"), 0);
  EXPECT_TRUE(saw(842, 302));
  EXPECT_EQ(dump("work.k"), "x=1\n");
}

}  // namespace
