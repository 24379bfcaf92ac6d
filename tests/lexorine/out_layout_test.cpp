// The OUT and OUTOFFSET= data sets: variable layout under the options, one
// row per term per document or one per occurrence, and the text columns.
#include <algorithm>

#include "term_data_fixture.h"

namespace {

using lxtest::TermData;

class OutLayout : public TermData {
 protected:
  // "name@position:length" of every variable, in definition order.
  std::string layout(const std::string &name) {
    quv_dataset *ds = open(name, QUV_DS_INPUT);
    std::string out;
    int64_t n = 0;
    EXPECT_EQ(xoinfo(ds, QUV_DSI_NVARS, &n, nullptr, 0), 0);
    for (int32_t v = 1; v <= n; ++v) {
      quv_var_info vi;
      EXPECT_EQ(xvname(ds, v, &vi), 0);
      out += std::string(out.empty() ? "" : " ") + vi.name + "@" + std::to_string(vi.position) +
             ":" + std::to_string(vi.length);
    }
    xoclose(ds, QUV_DS_CLOSE_KEEP);
    return out;
  }
};

struct LayoutCase {
  const char *name;
  uint32_t flags;
  bool outoffset;
  const char *out;
  const char *offs;  // OUTOFFSET= layout, when given
};
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class OutLayouts : public OutLayout, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(OutLayouts, VariablesSitWhereTheOptionsPutThem) {
  const LayoutCase &c = GetParam();
  options_.flags |= c.flags;
  begin(c.outoffset);
  closeOut();
  EXPECT_EQ(layout("work.out"), c.out);
  if (c.outoffset) {
    EXPECT_EQ(layout("work.offs"), c.offs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, OutLayouts,
    ::testing::Values(
        LayoutCase{"Plain", 0, false, "_TERMNUM_@0:8 _DOCUMENT_@8:8 _COUNT_@16:8", ""},
        LayoutCase{"AddSentenceWithoutOutoffset", PO_SENTENCES | PO_OFFSETS, false,
                   "_TERMNUM_@0:8 _DOCUMENT_@8:8 _SENTENCE_@16:8 _COUNT_@24:8 _OFFSET_@32:8", ""},
        LayoutCase{"ParagraphAndSentence", PO_SENTENCES | PO_PARAGRAPHS | PO_OFFSETS, false,
                   "_TERMNUM_@0:8 _DOCUMENT_@8:8 _PARAGRAPH_@16:8 _SENTENCE_@24:8 _COUNT_@32:8 "
                   "_OFFSET_@40:8",
                   ""},
        LayoutCase{"TextColumns", PO_TERM_COLUMN | PO_PARENT_COLUMN | PO_TAG_COLUMN, false,
                   "_TERMNUM_@0:8 _DOCUMENT_@8:8 _COUNT_@16:8 _TERM_@24:48 _PARENT_@72:48 "
                   "_TAG_@120:48",
                   ""},
        LayoutCase{"OutoffsetTakesTheDetailAndLength", PO_OFFSETS | PO_TERM_COLUMN, true,
                   "_TERMNUM_@0:8 _DOCUMENT_@8:8 _COUNT_@16:8 _TERM_@24:48",
                   "_TERMNUM_@0:8 _DOCUMENT_@8:8 _COUNT_@16:8 _OFFSET_@24:8 _LENGTH_@32:8 "
                   "_TERM_@40:48"}),
    [](const ::testing::TestParamInfo<LayoutCase> &i) { return std::string(i.param.name); });

TEST_F(OutLayout, WithoutADataSetTheStepIsTold842_108) {
  EXPECT_EQ(openOut(nullptr, &options_, &sets_), QUV_RC_FAILURE);
  EXPECT_TRUE(s_->log.saw(842, 108));
}

TEST_F(OutLayout, OneRowPerTermAndDocumentWithItsCount) {
  begin();
  document({{"bank", "Noun", 0}, {"river", "Noun", 5}, {"bank", "Noun", 11}});
  document({{"bank", "Noun", 3}});
  document({});
  closeOut();
  EXPECT_EQ(dump("work.out"),
            "_TERMNUM_=1 _DOCUMENT_=1 _COUNT_=2\n"
            "_TERMNUM_=2 _DOCUMENT_=1 _COUNT_=1\n"
            "_TERMNUM_=1 _DOCUMENT_=2 _COUNT_=1\n");
}

TEST_F(OutLayout, AddSentenceGivesOneRowPerOccurrenceWithTheTermsCount) {
  options_.flags |= PO_SENTENCES | PO_OFFSETS;
  begin();
  document({{"bank", "Noun", 0, KX_ATTR_ALPHA, "", 1},
            {"river", "Noun", 5, KX_ATTR_ALPHA, "", 1},
            {"bank", "Noun", 30, KX_ATTR_ALPHA, "", 2},
            {"bank", "Noun", 50, KX_ATTR_ALPHA, "", 3}});
  closeOut();
  EXPECT_EQ(dump("work.out"),
            "_TERMNUM_=1 _DOCUMENT_=1 _SENTENCE_=1 _COUNT_=3 _OFFSET_=0\n"
            "_TERMNUM_=1 _DOCUMENT_=1 _SENTENCE_=2 _COUNT_=3 _OFFSET_=30\n"
            "_TERMNUM_=1 _DOCUMENT_=1 _SENTENCE_=3 _COUNT_=3 _OFFSET_=50\n"
            "_TERMNUM_=2 _DOCUMENT_=1 _SENTENCE_=1 _COUNT_=1 _OFFSET_=5\n");
}

TEST_F(OutLayout, ParagraphWithoutSentenceIsTheOccurrencesSecondValue) {
  options_.flags |= PO_PARAGRAPHS | PO_OFFSETS;
  begin();
  document({{"bank", "Noun", 0, KX_ATTR_ALPHA, "", 0, 1},
            {"bank", "Noun", 90, KX_ATTR_ALPHA, "", 0, 4}});
  closeOut();
  EXPECT_EQ(dump("work.out"),
            "_TERMNUM_=1 _DOCUMENT_=1 _PARAGRAPH_=1 _COUNT_=2 _OFFSET_=0\n"
            "_TERMNUM_=1 _DOCUMENT_=1 _PARAGRAPH_=4 _COUNT_=2 _OFFSET_=90\n");
}

TEST_F(OutLayout, OutoffsetCarriesTheLengthAndTheFirst48BytesOfLongTerms) {
  options_.flags |= PO_OFFSETS | PO_TERM_COLUMN;
  begin(true);
  std::string longTerm(60, 'a');
  longTerm[0] = 'A';
  document({{longTerm, "Noun", 7}, {"river", "Noun", 70}, {"River", "Noun", 80}});
  closeOut();
  EXPECT_EQ(dump("work.out"),
            "_TERMNUM_=1 _DOCUMENT_=1 _COUNT_=1 _TERM_=" + longTerm.substr(0, 48) + "\n" +
                "_TERMNUM_=2 _DOCUMENT_=1 _COUNT_=2 _TERM_=river\n");
  EXPECT_EQ(dump("work.offs"),
            "_TERMNUM_=1 _DOCUMENT_=1 _COUNT_=1 _OFFSET_=7 _LENGTH_=60 _TERM_=" +
                longTerm.substr(0, 48) + "\n" +
                "_TERMNUM_=2 _DOCUMENT_=1 _COUNT_=2 _OFFSET_=70 _LENGTH_=5 _TERM_=river\n"
                "_TERMNUM_=2 _DOCUMENT_=1 _COUNT_=2 _OFFSET_=80 _LENGTH_=5 _TERM_=river\n");
}

TEST_F(OutLayout, TagAndParentColumnsHoldTheRoleAndTheStem) {
  options_.flags |= PO_TAG_COLUMN | PO_PARENT_COLUMN;
  begin();
  document({{"banks", "Noun", 0, KX_ATTR_ALPHA, "bank"}});
  closeOut();
  EXPECT_EQ(dump("work.out"), "_TERMNUM_=1 _DOCUMENT_=1 _COUNT_=1 _PARENT_=bank _TAG_=Noun\n");
}

TEST_F(OutLayout, LongKeysInTheDetailFormStillSeparateTerms) {
  // Keys longer than any fixed buffer: two terms that share their first
  // 1,100 bytes must stay two groups of rows.
  options_.flags |= PO_OFFSETS;
  begin();
  std::string a(1100, 'k'), b = a;
  a += "a";
  b += "b";
  document({{a, "Noun", 0}, {b, "Noun", 2000}, {a, "Noun", 4000}, {b, "Noun", 6000}});
  closeOut();
  EXPECT_EQ(dump("work.out"),
            "_TERMNUM_=1 _DOCUMENT_=1 _COUNT_=2 _OFFSET_=0\n"
            "_TERMNUM_=1 _DOCUMENT_=1 _COUNT_=2 _OFFSET_=4000\n"
            "_TERMNUM_=2 _DOCUMENT_=1 _COUNT_=2 _OFFSET_=2000\n"
            "_TERMNUM_=2 _DOCUMENT_=1 _COUNT_=2 _OFFSET_=6000\n");
}

TEST_F(OutLayout, DocumentNumbersBeyond32BitsStayWhole) {
  begin();
  state_.documentNumber = (int64_t{1} << 53) - 2;
  document({{"bank", "Noun", 0}});
  document({{"bank", "Noun", 0}});
  closeOut();
  EXPECT_EQ(dump("work.out"),
            "_TERMNUM_=1 _DOCUMENT_=9007199254740991 _COUNT_=1\n"
            "_TERMNUM_=1 _DOCUMENT_=9007199254740992 _COUNT_=1\n");
  termRecord r;
  ASSERT_TRUE(record("bank Noun", &r));
  EXPECT_EQ(r.numDocs, 2) << "documents 2^32 apart are not the same document";
  EXPECT_EQ(r.lastDoc, int64_t{1} << 53);
}

TEST_F(OutLayout, FailingAddIsLoggedAndReturned) {
  begin();
  static int32_t (*realAdd)(quv_dataset *) = nullptr;
  realAdd = s_->table.datasets->add;
  s_->table.datasets->add = [](quv_dataset *) -> int32_t { return QUV_DS_STORAGE; };
  ++state_.documentNumber;
  termNode *l = lxtest::makeList({{"bank", "Noun", 0}});
  ASSERT_EQ(processList(l, &state_, &lists_, &options_, terms_, rows_, &sets_), 0);
  EXPECT_EQ(appendOut(rows_, sets_.out, &options_, &sets_), QUV_DS_STORAGE);
  s_->table.datasets->add = realAdd;
  KXfreeList(l);
}

}  // namespace
