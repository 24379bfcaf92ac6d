// The KEY data set: its variables and positions, term rows and summary
// rows, parents and children, Keep from the STOP= and START= lists, and the
// drop lists applied to parents.
#include "term_data_fixture.h"

namespace {

using lxtest::TermData;

class KeyLayout : public TermData {
 protected:
  std::string layout(const std::string &name, int64_t *reclen = nullptr) {
    quv_dataset *ds = open(name, QUV_DS_INPUT);
    std::string out;
    int64_t n = 0;
    EXPECT_EQ(xoinfo(ds, QUV_DSI_NVARS, &n, nullptr, 0), 0);
    if (reclen) {
      EXPECT_EQ(xoinfo(ds, QUV_DSI_RECLEN, reclen, nullptr, 0), 0);
    }
    for (int32_t v = 1; v <= n; ++v) {
      quv_var_info vi;
      EXPECT_EQ(xvname(ds, v, &vi), 0);
      out += std::string(out.empty() ? "" : " ") + vi.name + (vi.type == QUV_VAR_NUMERIC ? "#" : "$") +
             "@" + std::to_string(vi.position) + ":" + std::to_string(vi.length);
    }
    xoclose(ds, QUV_DS_CLOSE_KEEP);
    return out;
  }
  // The rows of KEY as "term/role freq numdocs keep key parent parent_id ispar".
  std::string rows() {
    std::string d = dump("work.key"), out;
    size_t pos = 0;
    while (pos < d.size()) {
      size_t end = d.find('\n', pos);
      std::string line = d.substr(pos, end - pos);
      pos = end + 1;
      auto field = [&line](const std::string &name) {
        size_t at = line.find(" " + name + "=");
        if (line.compare(0, name.size() + 1, name + "=") == 0) at = 0;
        else if (at != std::string::npos) ++at;
        if (at == std::string::npos) return std::string("?");
        at += name.size() + 1;
        size_t stop = line.find(' ', at);
        // Term values may hold blanks: a term runs up to " Role=".
        if (name == "Term") stop = line.find(" Role=", at);
        return line.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
      };
      std::string ispar = field("_ispar");
      out += field("Term") + "/" + field("Role") + " " + field("Freq") + " " + field("numdocs") +
             " " + field("Keep") + " " + field("Key") + " " + field("Parent") + " " +
             field("Parent_id") + " " + (ispar.empty() ? "_" : ispar) + "\n";
    }
    return out;
  }
};

TEST_F(KeyLayout, KeyFollowsKeepWithoutAlignment) {
  begin();
  document({{"riverbank", "Noun", 0}, {"run", "VerbAdj", 10}});
  ASSERT_EQ(finish(), 0);
  int64_t reclen = 0;
  // L = 9, R = 7: the record is L + R + 50 bytes.
  EXPECT_EQ(layout("work.key", &reclen),
            "Term$@0:9 Role$@9:7 Attribute$@16:8 Freq#@24:8 numdocs#@32:8 Keep$@40:1 Key#@41:8 "
            "Parent#@49:8 Parent_id#@57:8 _ispar$@65:1");
  EXPECT_EQ(reclen, 66);
}

TEST_F(KeyLayout, WithoutRolesRoleHasLengthOneAndHoldsABlank) {
  begin();
  document({{"bank", "", 0}, {"river", "", 5}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(layout("work.key"),
            "Term$@0:5 Role$@5:1 Attribute$@6:8 Freq#@14:8 numdocs#@22:8 Keep$@30:1 Key#@31:8 "
            "Parent#@39:8 Parent_id#@47:8 _ispar$@55:1");
  quv_dataset *ds = open("work.key", QUV_DS_INPUT);
  ASSERT_EQ(xvread(ds), 0);
  char role = 'x';
  ASSERT_EQ(xvget1c(ds, 2, &role, 1), 0);
  EXPECT_EQ(role, ' ');
  xoclose(ds, QUV_DS_CLOSE_KEEP);
  EXPECT_EQ(rows(), "bank/ 1 1 Y 1 . 1 _\nriver/ 1 1 Y 2 . 2 _\n");
}

TEST_F(KeyLayout, NoKeyDataSetIsTold842_107) {
  begin();
  document({{"bank", "Noun", 0}});
  EXPECT_EQ(makeKey(ext_, &sets_, terms_, nullptr, nullptr, state_.longestTerm, state_.longestRole,
                    nullptr, nullptr, &options_),
            QUV_RC_FAILURE);
  EXPECT_TRUE(s_->log.saw(842, 107));
}

TEST_F(KeyLayout, SynonymChainMakesBothChildrenOfTheLastParent) {
  synonym("a", "b");
  synonym("b", "c");
  begin();
  document({{"a", "", 0}, {"b", "", 2}, {"b", "", 4}, {"c", "", 6}});
  document({{"a", "", 0}});
  ASSERT_EQ(finish(), 0);
  // c: own row, then its summary row: 1 + (2 + 2) occurrences in 2 documents.
  EXPECT_EQ(rows(),
            "a/ 2 2 Y 1 3 3 .\n"
            "b/ 2 1 Y 2 3 3 .\n"
            "c/ 1 1 Y 3 3 3 .\n"
            "c/ 5 2 Y 3 . 3 +\n");
}

TEST_F(KeyLayout, ParentSeenOnlyInTheSynonymListGetsOnlyItsSummaryRow) {
  synonym("car", "automobile");
  synonym("auto", "automobile");
  begin();
  document({{"car", "", 0}, {"auto", "", 4}});
  document({{"car", "", 0}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(),
            "auto/ 1 1 Y 2 3 3 .\n"
            "automobile/ 3 2 Y 3 . 3 +\n"
            "car/ 2 2 Y 1 3 3 .\n");
}

TEST_F(KeyLayout, SelfSynonymDoesNotCountTwice) {
  synonym("bank", "bank");
  begin();
  document({{"bank", "", 0}, {"bank", "", 9}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(), "bank/ 2 1 Y 1 1 1 .\nbank/ 2 1 Y 1 . 1 +\n");
}

TEST_F(KeyLayout, SynonymCycleStopsAndEachTermIsItsOwnParent) {
  synonym("a", "b");
  synonym("b", "a");
  begin();
  document({{"a", "", 0}, {"b", "", 2}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(),
            "a/ 1 1 Y 1 1 1 .\n"
            "a/ 1 1 Y 1 . 1 +\n"
            "b/ 1 1 Y 2 2 2 .\n"
            "b/ 1 1 Y 2 . 2 +\n");
}

TEST_F(KeyLayout, SummaryCountsSharedDocumentsOnce) {
  synonym("cars", "car");
  synonym("autos", "car");
  begin();
  document({{"cars", "", 0}, {"autos", "", 5}, {"car", "", 9}});
  document({{"cars", "", 0}, {"autos", "", 5}});
  document({{"bike", "", 0}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(),
            "autos/ 2 2 Y 2 3 3 .\n"
            "bike/ 1 1 Y 4 . 4 _\n"
            "car/ 1 1 Y 3 3 3 .\n"
            "car/ 5 2 Y 3 . 3 +\n"
            "cars/ 2 2 Y 1 3 3 .\n");
}

TEST_F(KeyLayout, SummaryKeepsDocumentNumbersApartThatShareTheirLow32Bits) {
  synonym("cars", "car");
  begin();
  state_.documentNumber = 0;
  document({{"car", "", 0}});
  state_.documentNumber = int64_t{1} << 32;  // the next document is 2^32 + 1
  document({{"cars", "", 0}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(), "car/ 1 1 Y 1 1 1 .\ncar/ 2 2 Y 1 . 1 +\ncars/ 1 1 Y 2 1 1 .\n");
}

TEST_F(KeyLayout, StemsLinkPluralsToTheirSingularWithTheRole) {
  options_.flags |= PO_STEMMING | PO_TAGGING;
  lists_.parents = tree();
  begin();
  document({{"banks", "Noun", 0, KX_ATTR_ALPHA, "bank"},
            {"bank", "Noun", 6, KX_ATTR_ALPHA, "bank"},
            {"ran", "Verb", 11, KX_ATTR_ALPHA, "run"}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(),
            "bank/Noun 1 1 Y 2 2 2 .\n"
            "bank/Noun 2 1 Y 2 . 2 +\n"
            "banks/Noun 1 1 Y 1 2 2 .\n"
            "ran/Verb 1 1 Y 3 4 4 .\n"
            "run/Verb 1 1 Y 4 . 4 +\n");
}

TEST_F(KeyLayout, EntityChildMakesANewParentAnEntityButNounGroupParentsAreNot) {
  lists_.parents = tree();
  char rec[64];
  auto link = [&](const std::string &child, const char *parent, const char *role) {
    int32_t len = buildParentRecord(rec, sizeof rec, 1, parent, static_cast<int32_t>(std::strlen(parent)),
                                    role, static_cast<int32_t>(std::strlen(role)));
    ASSERT_EQ(tkb_insert(lists_.parents, child.c_str(), static_cast<int32_t>(child.size()), rec, len,
                         0, nullptr, nullptr),
              0);
  };
  link("ibm COMPANY", "ibm corp", "COMPANY");
  link("old bank NOUN_GROUP", "bank", "NOUN_GROUP");
  begin();
  document({}, {{"old bank", "NOUN_GROUP", 10}}, {{"IBM", "COMPANY", 0, KX_ATTR_ENTITY}});
  ASSERT_EQ(finish(), 0);
  termRecord r;
  ASSERT_TRUE(record("ibm corp COMPANY", &r));
  EXPECT_EQ(std::string(r.attribute, 8), "Entity  ");
  ASSERT_TRUE(record("bank NOUN_GROUP", &r));
  EXPECT_EQ(std::string(r.attribute, 8), "Alpha   ");
}

TEST_F(KeyLayout, StopListGivesNToTheTermAndItsChildren) {
  synonym("these", "the");
  begin();
  document({{"the", "", 0}, {"these", "", 4}, {"bank", "", 10}});
  ASSERT_EQ(finish(nullptr, listTree(8, {"the"})), 0);
  EXPECT_EQ(rows(),
            "bank/ 1 1 Y 3 . 3 _\n"
            "the/ 1 1 N 1 1 1 .\n"
            "the/ 2 1 N 1 . 1 +\n"
            "these/ 1 1 N 2 1 1 .\n");
}

TEST_F(KeyLayout, StartListGivesNToUnlistedTerms) {
  begin();
  document({{"the", "", 0}, {"bank", "", 10}});
  ASSERT_EQ(finish(listTree(8, {"bank"}), nullptr), 0);
  EXPECT_EQ(rows(), "bank/ 1 1 Y 2 . 2 _\nthe/ 1 1 N 1 . 1 _\n");
}

TEST_F(KeyLayout, RoleKeyedListLooksChildrenUpWithTheParentsRole) {
  options_.flags |= PO_STEMMING | PO_TAGGING | PO_LIST_ROLES;
  lists_.parents = tree();
  begin();
  document({{"banks", "Noun", 0, KX_ATTR_ALPHA, "bank"},
            {"banks", "Verb", 6, KX_ATTR_ALPHA, "bank"},
            {"river", "Noun", 12}});
  // The list holds "bank" only as a noun (term width 8, role width 12).
  ASSERT_EQ(finish(nullptr, listTree(21, {"bank noun"})), 0);
  EXPECT_EQ(rows(),
            "bank/Noun 1 1 N 4 . 4 +\n"
            "bank/Verb 1 1 Y 5 . 5 +\n"
            "banks/Noun 1 1 N 1 4 4 .\n"
            "banks/Verb 1 1 Y 2 5 5 .\n"
            "river/Noun 1 1 Y 3 . 3 _\n");
}

TEST_F(KeyLayout, ChildOfAParentInADropListIsLeftOut) {
  ASSERT_EQ(setSelectionList(&options_.posList, SEL_DROP, "Prop", 4), 0);
  lists_.parents = tree();
  char rec[64];
  int32_t len = buildParentRecord(rec, sizeof rec, 1, "ibm", 3, "Prop", 4);
  ASSERT_EQ(tkb_insert(lists_.parents, "big blue Noun", 13, rec, len, 0, nullptr, nullptr), 0);
  begin();
  document({{"big blue", "Noun", 0}, {"river", "Noun", 10}});
  ASSERT_EQ(finish(), 0);
  EXPECT_EQ(rows(), "river/Noun 1 1 Y 2 . 2 _\n");
}

// A summary row's numdocs counts distinct documents whatever order their
// numbers come in OUT: ascending, descending, or a number that comes back
// after another document's rows.
struct DocumentOrder {
  const char *name;
  std::vector<int64_t> numbers;  // one per document: "a", "c", "a", ...
  const char *summary;
};

class SummaryDocuments : public KeyLayout, public ::testing::WithParamInterface<DocumentOrder> {};

TEST_P(SummaryDocuments, CountsDistinctDocumentsInAnyOrder) {
  synonym("a", "c");
  begin();
  const std::vector<int64_t> &numbers = GetParam().numbers;
  for (size_t i = 0; i < numbers.size(); ++i) {
    state_.documentNumber = numbers[i] - 1;
    document({{i % 2 ? "c" : "a", "", 0}});
  }
  ASSERT_EQ(finish(), 0);
  const std::string all = rows();
  EXPECT_NE(all.find(std::string(GetParam().summary) + "\n"), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    KeyLayout, SummaryDocuments,
    ::testing::Values(DocumentOrder{"Ascending", {1, 2, 3}, "c/ 3 3 Y 2 . 2 +"},
                      DocumentOrder{"Descending", {9, 5, 2}, "c/ 3 3 Y 2 . 2 +"},
                      DocumentOrder{"ANumberComingBack", {1, 2, 1}, "c/ 3 2 Y 2 . 2 +"},
                      DocumentOrder{"OneNumberForAll", {4, 4, 4}, "c/ 3 1 Y 2 . 2 +"}),
    [](const ::testing::TestParamInfo<DocumentOrder> &i) { return std::string(i.param.name); });

// KEY= stays open for the step's end, which drops it after the failure.
TEST_F(KeyLayout, FailingKeyRowsEndWithTheHostCodeAndKeyIsLeftToTheStep) {
  begin();
  document({{"bank", "Noun", 0}});
  static int32_t (*realAdd)(quv_dataset *) = nullptr;
  realAdd = s_->table.datasets->add;
  s_->table.datasets->add = [](quv_dataset *) -> int32_t { return QUV_DS_STORAGE; };
  EXPECT_EQ(finish(), QUV_DS_STORAGE);
  s_->table.datasets->add = realAdd;
  ASSERT_NE(sets_.key, nullptr);
  EXPECT_EQ(closeStepOutputs(&sets_, false), 0);
  EXPECT_EQ(sets_.key, nullptr);
  EXPECT_EQ(xoexist("work.key", -1), 0);
}

}  // namespace
