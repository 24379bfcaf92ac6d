// OUTPUT DOC=: the columns each option adds and their names, the rows of
// active and filtered documents, the scaling of topic and term values,
// and an earlier data set kept by a failed step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "matrix_fixture.h"
#include "zxutil/zx_documents.h"

namespace {

class DocumentsWriter : public MatrixHost {
 protected:
  // Terms 1 to 4 weighted 1, counts as cells: document 1 has t1 once and
  // t2 three times, document 2 t2 once, document 3 t3 twice and t4 once,
  // document 4 t1 once.
  void small() {
    flatKey({1, 2, 3, 4});
    out({{"1", "1", "1"}, {"2", "1", "3"}, {"2", "2", "1"}, {"3", "3", "2"}, {"4", "3", "1"},
         {"1", "4", "1"}});
    ASSERT_EQ(create("data=work.out key=work.key", "weight termwgt=none cellwgt=none;"), 0) << sys();
  }
  std::string dump(const std::string &name) { return quvhost::dump_dataset(*session_, name); }
  // The variables of a data set as "NAME[label]" words.
  std::string variables(const std::string &name) {
    quv_dataset *ds = nullptr;
    if (xoopen(name.c_str(), static_cast<int32_t>(name.size()), QUV_DS_INPUT, &ds) != 0) return "?";
    std::string out;
    quv_var_info info{};
    for (int32_t v = 1; xvname(ds, v, &info) == 0; ++v) {
      out += (out.empty() ? "" : " ") + std::string(info.name);
      if (info.label && *info.label) out += "[" + std::string(info.label) + "]";
    }
    xoclose(ds, QUV_DS_CLOSE_KEEP);
    return out;
  }
};

TEST(DocumentValues, PositiveValuesBecomeOnePlusTheirLogarithmUnlessNoScale) {
  struct Case {
    double value, scaled;
  };
  const Case cases[] = {{1.0, 1.0}, {2.718281828459045, 2.0}, {0.5, 0.3068528194400547}, {0.0, 0.0}};
  for (const Case &c : cases) {
    // Row 1 of three holds the value; the rows without a cell stay 0.
    const double cells[] = {1.0, c.value};
    double out[3] = {9, 9, 9};
    getTopicsForDoc(out, 3, cells, 1, 0);
    EXPECT_DOUBLE_EQ(out[1], c.scaled) << c.value;
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[2], 0.0);
    getTopicsForDoc(out, 3, cells, 1, 1);
    EXPECT_EQ(out[1], c.value) << "NOSCALE keeps " << c.value;
  }
}

TEST(DocumentValues, ATopicWhoseTermIsNotInTheDocumentGivesZero) {
  termEntry a{}, b{};
  a.row = 0;
  b.row = 5;
  topicEntry table[2]{};
  table[0].term = &a;
  table[1].term = &b;
  const double cells[] = {0.0, 2.718281828459045, 3.0, 4.0};
  double out[2] = {9, 9};
  for (int32_t noScale : {0, 1}) {
    getSomeTopicsForDoc(out, 2, table, cells, 2, noScale);
    EXPECT_DOUBLE_EQ(out[0], noScale ? 2.718281828459045 : 2.0);
    EXPECT_EQ(out[1], 0.0) << noScale;
  }
}

TEST_F(DocumentsWriter, WithoutOptionsOnlyTheActiveDocumentNumbersAreWritten) {
  small();
  ASSERT_EQ(step("filter doclist=2 complement;"), 0) << sys();
  ASSERT_EQ(step("output doc=work.d;"), 0) << sys();
  EXPECT_EQ(variables("work.d"), "_DOCUMENT_");
  EXPECT_EQ(dump("work.d"), "_DOCUMENT_=1\n_DOCUMENT_=3\n_DOCUMENT_=4\n");
}

TEST_F(DocumentsWriter, FilteredDocumentsAreWrittenWithTheirMark) {
  small();
  ASSERT_EQ(step("filter doclist=2 complement;"), 0) << sys();
  ASSERT_EQ(step("output doc=work.d writeterms;"), 0) << sys();
  EXPECT_EQ(variables("work.d"), "_DOCUMENT_ FILTER");
  EXPECT_EQ(dump("work.d"),
            "_DOCUMENT_=1 FILTER=0\n_DOCUMENT_=2 FILTER=1\n_DOCUMENT_=3 FILTER=0\n_DOCUMENT_=4 FILTER=0\n");
}

TEST_F(DocumentsWriter, ReindexNumbersByColumnAndADocumentWithoutOneGetsZero) {
  // Document 2 holds only the dropped term 5: it has no matrix column.
  table("work.key", "term char(8), key num, freq num, numdocs num, keep char(1)",
        {{"t1", "1", "1", "1", "Y"}, {"t5", "5", "1", "1", "N"}});
  out({{"1", "1", "1"}, {"5", "2", "1"}, {"1", "3", "1"}});
  ASSERT_EQ(run("proc zxutil data=work.out key=work.key; control init memloc='zs' release;"
                " output doc=work.d out=work.o key=work.k reindex; run;"),
            0)
      << sys();
  EXPECT_EQ(dump("work.d"),
            "_DOCUMENT_=1 _OLDDOCUMENT_=1\n_DOCUMENT_=0 _OLDDOCUMENT_=2\n_DOCUMENT_=2 _OLDDOCUMENT_=3\n");
}

TEST_F(DocumentsWriter, TopicColumnsAreNumberedFromStartNumAndNamedByTheirTerms) {
  small();
  // Scores (log-documents weighting) 2 x log2(3) for t1 and t2, log2(3)
  // for t3 and t4: t4 replaces t3 as the lowest kept score; the columns
  // follow the topics' heap order.
  ASSERT_EQ(step("topic topnterms=3 startnum=5; output doc=work.d topics=work.t;"), 0) << sys();
  EXPECT_EQ(variables("work.d"), "_DOCUMENT_ _TOPIC5[t4] _TOPIC6[t2] _TOPIC7[t1]");
  const std::string ln3 = "2.09861228866811";
  EXPECT_EQ(dump("work.d"), "_DOCUMENT_=1 _TOPIC5=0 _TOPIC6=" + ln3 +
                                " _TOPIC7=1\n_DOCUMENT_=2 _TOPIC5=0 _TOPIC6=1 _TOPIC7=0\n"
                                "_DOCUMENT_=3 _TOPIC5=1 _TOPIC6=0 _TOPIC7=0\n"
                                "_DOCUMENT_=4 _TOPIC5=0 _TOPIC6=0 _TOPIC7=1\n");
}

TEST_F(DocumentsWriter, AllTermsGivesOneColumnPerMatrixRowLabelledWithItsText) {
  small();
  ASSERT_EQ(step("topic allterms noscale; output doc=work.d;"), 0) << sys();
  EXPECT_EQ(variables("work.d"), "_DOCUMENT_ _TOPICID1[t1] _TOPICID2[t2] _TOPICID3[t3] _TOPICID4[t4]");
  const std::string d = dump("work.d");
  EXPECT_EQ(d.substr(0, d.find('\n')), "_DOCUMENT_=1 _TOPICID1=1 _TOPICID2=3 _TOPICID3=0 _TOPICID4=0");
}

TEST_F(DocumentsWriter, DocumentScoresAreTheNormalisedProjections) {
  small();
  ASSERT_EQ(step("factor type=zsvd k=2; score docs normdoc; output doc=work.d;"), 0) << sys();
  EXPECT_EQ(variables("work.d"), "_DOCUMENT_ _SVD_1 _SVD_2");
  const std::string d = dump("work.d");
  // Each row's two values make a unit vector.
  size_t at = 0;
  for (int row = 0; row < 4; ++row) {
    const size_t a = d.find("_SVD_1=", at) + 7, b = d.find("_SVD_2=", at) + 7;
    const double x = std::stod(d.substr(a)), y = std::stod(d.substr(b));
    EXPECT_NEAR(x * x + y * y, 1.0, 1e-9) << d;
    at = d.find('\n', at) + 1;
  }
}

TEST_F(DocumentsWriter, AFailedStepLeavesTheEarlierDataSet) {
  small();
  ASSERT_EQ(step("output doc=work.d;"), 0) << sys();
  const std::string before = dump("work.d");
  EXPECT_NE(stepFailingAdd(2, "topic allterms; output doc=work.d;"), 0);
  EXPECT_EQ(dump("work.d"), before);
}

}  // namespace
