// The data sets a later step reads: SYNDATA=, SELECT KEEPDATA= and
// DROPDATA=, WEIGHT IN_WEIGHT= and FILTER TERMDATA= and DOCDATA=. One table
// of damaged data sets per reader: a refused data set ends the step with
// its message and code and leaves the session and the earlier OUTPUT data
// sets as they were; a damaged row is noted and passed over (or used as
// the reader says) and the step goes on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "matrix_fixture.h"

namespace {

struct Damage {
  const char *name;
  const char *statements;  // the step's statements, reading WORK.D
  const char *columns;
  Rows rows;
  int32_t message;  // 0: none
  const char *says;  // a part of the message's text
  int32_t code;      // 0: the step goes on
  const char *after;  // the state after a step that goes on
};

void PrintTo(const Damage &d, std::ostream *os) { *os << d.name; }

std::string caseName(const ::testing::TestParamInfo<Damage> &info) { return info.param.name; }

const char kOutputs[] = " output key=work.k syn=work.syn stop=work.stop;";

class ListReaders : public MatrixHost, public ::testing::WithParamInterface<Damage> {
 protected:
  void SetUp() override {
    MatrixHost::SetUp();
    sixTermsOneFamily();
    ASSERT_EQ(create("key=work.key data=work.out"), 0);
  }
  // What the reader under test changes, rendered.
  virtual std::string state() = 0;
  virtual int32_t runStep(const std::string &statements) { return step(statements); }

  std::string outputs() {
    return quvhost::dump_dataset(*session_, "work.k") + "|" + quvhost::dump_dataset(*session_, "work.syn") +
           "|" + quvhost::dump_dataset(*session_, "work.stop");
  }
  std::string log() const {
    std::string text;
    for (const auto &r : session_->log.records()) text += r.text + "\n";
    return text;
  }
  void check() {
    const Damage &d = GetParam();
    table("work.d", d.columns, d.rows);
    ASSERT_EQ(step(kOutputs), 0);
    const std::string before = state(), written = outputs();
    clearLog();
    const int32_t rc = runStep(d.statements + std::string(kOutputs));
    if (d.message) {
      EXPECT_TRUE(said(d.message, d.says)) << d.message << " " << d.says << "\n" << log();
    }
    if (d.code) {
      EXPECT_EQ(rc, kRefused);
      expectCode(d.code);
      ASSERT_NE(zxu(), nullptr) << "the session survives the step";
      EXPECT_EQ(state(), before);
      EXPECT_EQ(outputs(), written) << "the earlier data sets stay";
    } else {
      EXPECT_EQ(rc, 0) << sys() << "\n" << log();
      EXPECT_EQ(state(), d.after);
    }
  }
};

// ---- SYNDATA= --------------------------------------------------------------

// The parent of each term ('-' none); term 6 starts as a child of 5.
class DamagedSyndata : public ListReaders {
 protected:
  std::string state() override {
    std::string v;
    for (int64_t k = 1; k <= 6; ++k) v += term(k).prev ? static_cast<char>('0' + term(k).prev->key) : '-';
    return v;
  }
};

TEST_P(DamagedSyndata, IsRefusedOrNoted) { check(); }

const char kSyn[] = "syn syndata=work.d;";
const char kUnset[] = "syn syndata=work.d unset;";
const char kPair[] = "_termnum_ num, parent_id num";
const char kPairAdd[] = "_termnum_ num, parent_id num, add char(1)";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedSyndata,
    ::testing::Values(
        Damage{"NoChildVariable", kSyn, "parent_id num", {{"1"}}, 850, "variable _TERMNUM_", 530, ""},
        Damage{"NoParentVariable", kSyn, "child_id num", {{"2"}}, 850, "variable PARENT", 530, ""},
        Damage{"CharacterChild", kSyn, "_termnum_ char(2), parent_id num", {{"2", "1"}}, 843, "numeric", 843, ""},
        Damage{"CharacterParent", kSyn, "child_id num, parent char(2)", {{"2", "1"}}, 843, "numeric", 843, ""},
        Damage{"NumericAdd", kSyn, "_termnum_ num, parent_id num, add num", {{"2", "1", "1"}}, 850, "variable add",
               530, ""},
        Damage{"UnsetCharacterChild", kUnset, "_termnum_ char(2), parent num", {{"6", "5"}}, 843, "numeric", 530,
               ""},
        Damage{"UnsetNoParentVariable", kUnset, "_termnum_ num", {{"6"}}, 850, "variable PARENT", 530, ""},
        Damage{"MissingChild", kSyn, kPair, {{".", "1"}, {"3", "1"}}, 863, "Observation 1 of the SYNDATA", 0,
               "--1--5"},
        Damage{"MissingParent", kSyn, kPair, {{"2", "."}}, 863, "Observation 1 of the SYNDATA", 0, "-----5"},
        Damage{"AddNeitherYNorN", kSyn, kPairAdd, {{"2", "1", "x"}, {"3", "1", "y"}}, 547,
               "ADD value of observation 1", 0, "--1--5"},
        Damage{"BlankAdd", kSyn, kPairAdd, {{"2", "1", " "}}, 547, "ADD value of observation 1", 0, "-----5"},
        Damage{"ChildBeyondTheTable", kSyn, kPair, {{"9", "1"}}, 811, "Term 9 cannot", 0, "-----5"},
        Damage{"ChildZero", kSyn, kPair, {{"0", "1"}}, 811, "Term 0 cannot", 0, "-----5"},
        Damage{"NegativeParent", kSyn, kPair, {{"2", "-1"}}, 811, "child of term -1", 0, "-----5"},
        Damage{"ChildAbove2To53", kSyn, kPair, {{"1e300", "1"}}, 811, "child of term 1", 0, "-----5"},
        Damage{"FractionalNumbersAreTruncated", kSyn, kPair, {{"2.5", "1.9"}}, 0, "", 0, "-1---5"},
        Damage{"UnsetWithAdd", kUnset, kPairAdd, {{"6", "5", "Y"}}, 549, "ADD variable is not used", 0, "------"},
        Damage{"UnsetOfATermWithoutFamily", kUnset, kPair, {{"3", "."}}, 849, "Term 3 is not a parent", 0,
               "-----5"}),
    caseName);

// ---- SELECT KEEPDATA= and DROPDATA= ---------------------------------------

// The keep flags of terms 1 to 6, all 'Y' at first.
class KeepFlags : public ListReaders {
 protected:
  std::string state() override {
    std::string v;
    for (int64_t k = 1; k <= 6; ++k) v += term(k).keepFlag;
    return v;
  }
};

class DamagedKeepdata : public KeepFlags {};
TEST_P(DamagedKeepdata, IsRefusedOrNoted) { check(); }

const char kKeep[] = "select keepdata=work.d;";
const char kNumKeep[] = "_termnum_ num, keep char(1)";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedKeepdata,
    ::testing::Values(
        Damage{"NoTermNumberVariable", kKeep, "term num, keep char(1)", {{"2", "N"}}, 548, "variable _TERMNUM_", 527,
               ""},
        Damage{"CharacterTermNumber", kKeep, "_termnum_ char(2)", {{"2"}}, 539, "_TERMNUM_ of the KEEP", 527, ""},
        Damage{"CharacterTermIdAfterNone", kKeep, "term_id char(2), keep char(1)", {{"2", "N"}}, 539,
               "_TERMNUM_ of the KEEP", 527, ""},
        Damage{"NumericKeep", kKeep, "_termnum_ num, keep num", {{"2", "0"}}, 548, "variable KEEP", 548, ""},
        Damage{"MissingTermNumber", kKeep, kNumKeep, {{".", "N"}, {"2", "N"}}, 818,
               "Observation 1 has a missing value in the KEEP", 0, "YNYYYY"},
        Damage{"FractionalTermNumber", kKeep, kNumKeep, {{"2.5", "N"}}, 857, "_TERMNUM_ in the KEEP data set", 0,
               "YYYYYY"},
        Damage{"NegativeTermNumber", kKeep, kNumKeep, {{"-2", "N"}}, 857, "(observation 1)", 0, "YYYYYY"},
        Damage{"TermNumberZero", kKeep, kNumKeep, {{"0", "N"}}, 857, "(observation 1)", 0, "YYYYYY"},
        Damage{"TermNumberBeyondTheTable", kKeep, kNumKeep, {{"9", "N"}}, 853, "Term 9 is out of range", 0, "YYYYYY"},
        Damage{"TermNumberAbove2To53", kKeep, kNumKeep, {{"1e300", "N"}}, 853, "out of range", 0, "YYYYYY"},
        Damage{"ChildTerm", kKeep, kNumKeep, {{"6", "N"}}, 853, "Term 6", 0, "YYYYYY"},
        Damage{"KeepNeitherYNorN", kKeep, kNumKeep, {{"2", "x"}, {"3", "n"}}, 547, "KEEP value of observation 1", 0,
               "YYNYYY"},
        Damage{"BlankKeep", kKeep, kNumKeep, {{"5", " "}}, 547, "KEEP value of observation 1", 0, "YYYYYY"}),
    caseName);

class DamagedDropdata : public KeepFlags {};
TEST_P(DamagedDropdata, IsRefusedOrNoted) { check(); }

const char kDrop[] = "select dropdata=work.d;";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedDropdata,
    ::testing::Values(
        Damage{"NoTermNumberVariable", kDrop, "term num", {{"2"}}, 825, "_TERMNUM_ is not in the DROP", 527, ""},
        Damage{"CharacterTermNumber", kDrop, "term_id char(2)", {{"2"}}, 539, "_TERMNUM_ of the DROP", 527, ""},
        Damage{"KeepIsNotUsed", kDrop, kNumKeep, {{"2", "Y"}}, 550, "KEEP variable", 0, "YNYYYY"},
        Damage{"MissingTermNumber", kDrop, "_termnum_ num", {{"."}, {"3"}}, 818,
               "Observation 1 has a missing value in the DROP", 0, "YYNYYY"},
        Damage{"FractionalTermNumberIsTruncated", kDrop, "_termnum_ num", {{"2.5"}}, 857,
               "_TERMNUM_ in the DROP data set", 0, "YNYYYY"},
        Damage{"NegativeTermNumber", kDrop, "_termnum_ num", {{"-2"}}, 857, "(observation 1)", 0, "YYYYYY"},
        Damage{"TermNumberZero", kDrop, "_termnum_ num", {{"0"}}, 857, "(observation 1)", 0, "YYYYYY"},
        Damage{"TermNumberBeyondTheTable", kDrop, "_termnum_ num", {{"9"}}, 853, "Term 9 is out of range", 0,
               "YYYYYY"},
        Damage{"TermNumberAbove2To53", kDrop, "term_id num", {{"1e300"}}, 853, "out of range", 0, "YYYYYY"},
        Damage{"ChildTerm", kDrop, "_termnum_ num", {{"6"}}, 853, "Term 6", 0, "YYYYYY"}),
    caseName);

// ---- WEIGHT IN_WEIGHT= -----------------------------------------------------

// IN_WEIGHT= is read only in a step that releases the session; the weights
// are seen in the KEY data set the step writes.
class DamagedInWeight : public ListReaders {
 protected:
  int32_t runStep(const std::string &statements) override {
    return run("proc zxutil; control memloc='zs' release; " + statements + " run;");
  }
  // The WEIGHT of the last KEY row of each term.
  std::string state() override {
    const std::string d = quvhost::dump_dataset(*session_, "work.k");
    std::string v;
    for (int k = 1; k <= 6; ++k) {
      const std::string want = "KEY=" + std::to_string(k) + " ";
      std::string weight = "?";
      for (size_t at = 0; (at = d.find(want, at)) != std::string::npos; ++at) {
        if (at > 0 && d[at - 1] != '\n') continue;
        const size_t w = d.find("WEIGHT=", at) + 7;
        weight = d.substr(w, d.find(' ', w) - w);
      }
      v += (k > 1 ? "," : "") + weight;
    }
    return v;
  }
};

TEST_P(DamagedInWeight, IsRefusedOrIgnored) {
  check();
  if (HasFatalFailure()) return;
  if (GetParam().code) {
    EXPECT_TRUE(saw(710, 830)) << "RELEASE is cancelled";
    for (int64_t k = 1; k <= 5; ++k) EXPECT_EQ(term(k).weight, 1.0) << k;
  } else {
    EXPECT_EQ(zxu(), nullptr) << "released";
  }
}

const char kWeight[] = "weight in_weight=work.d;";
const char kKeyWeight[] = "_termnum_ num, weight num";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedInWeight,
    ::testing::Values(
        Damage{"OneVariable", kWeight, "_termnum_ num", {{"2"}}, 531, "", 531, ""},
        Damage{"NoKeyVariable", kWeight, "term num, weight num", {{"2", "1"}}, 539,
               "_TERMNUM_, KEY, INDEX of the IN_WEIGHT", 527, ""},
        Damage{"NoWeightVariable", kWeight, "_termnum_ num, wgt num", {{"2", "1"}}, 539, "WEIGHT of the IN_WEIGHT",
               527, ""},
        Damage{"CharacterKey", kWeight, "key char(2), weight num", {{"2", "1"}}, 539,
               "_TERMNUM_, KEY, INDEX of the IN_WEIGHT", 527, ""},
        Damage{"CharacterWeight", kWeight, "index num, weight char(3)", {{"2", "1"}}, 539, "WEIGHT of the IN_WEIGHT",
               527, ""},
        Damage{"MissingKeyIgnored", kWeight, kKeyWeight, {{".", "7"}, {"4", "0.5"}}, 0, "", 0, "0,0,0,0.5,0,0"},
        Damage{"MissingWeightIgnored", kWeight, kKeyWeight, {{"2", "."}, {"4", "0.5"}}, 0, "", 0, "0,0,0,0.5,0,0"},
        Damage{"KeyZeroIgnored", kWeight, kKeyWeight, {{"0", "7"}, {"4", "0.5"}}, 0, "", 0, "0,0,0,0.5,0,0"},
        Damage{"NegativeKeyIgnored", kWeight, kKeyWeight, {{"-3", "7"}, {"4", "0.5"}}, 0, "", 0, "0,0,0,0.5,0,0"},
        Damage{"KeyBeyondTheTableIgnored", kWeight, kKeyWeight, {{"7", "7"}, {"4", "0.5"}}, 0, "", 0,
               "0,0,0,0.5,0,0"},
        Damage{"KeyAbove2To53Ignored", kWeight, kKeyWeight, {{"1e300", "7"}, {"4", "0.5"}}, 0, "", 0,
               "0,0,0,0.5,0,0"},
        Damage{"FractionalKeyIsTruncated", kWeight, kKeyWeight, {{"3.5", "0.25"}, {"4", "0.5"}}, 0, "", 0,
               "0,0,0.25,0.5,0,0"}),
    caseName);

// ---- FILTER TERMDATA= and DOCDATA= -----------------------------------------

// Term marks, document marks and the number of filter levels.
class FilterMarks : public ListReaders {
 protected:
  std::string state() override {
    std::string v;
    for (int64_t k = 1; k <= 6; ++k) v += std::to_string(term(k).excluded);
    v += "/";
    for (int64_t d = 0; d < m().numDocs; ++d) v += std::to_string(m().docs[d].filterStamp);
    return v + "/" + std::to_string(zxu()->filter.filterLevel);
  }
};

class DamagedTermdata : public FilterMarks {};
TEST_P(DamagedTermdata, IsRefusedOrNoted) { check(); }

const char kTermdata[] = "filter termdata=work.d;";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedTermdata,
    ::testing::Values(
        Damage{"NoNumberVariable", kTermdata, "term num", {{"3"}}, 539, "_TERMNUM_, KEY, or INDEX of the filter", 538,
               ""},
        Damage{"CharacterKey", kTermdata, "key char(2)", {{"3"}}, 539, "_TERMNUM_, KEY, or INDEX of the filter", 538,
               ""},
        Damage{"CharacterIndexBeforeTermnum", kTermdata, "index char(2), _termnum_ num", {{"3", "3"}}, 539,
               "_TERMNUM_, KEY, or INDEX of the filter", 538, ""},
        Damage{"MissingNumber", kTermdata, "key num", {{"."}, {"3"}}, 818,
               "Observation 1 has a missing value in the FILTER", 0, "110111/000000/1"},
        Damage{"FractionalNumberIsTruncated", kTermdata, "key num", {{"3.5"}}, 892,
               "_TERMNUM_, KEY, or INDEX in the FILTER", 0, "110111/000000/1"},
        Damage{"NegativeNumber", kTermdata, "key num", {{"-3"}, {"3"}}, 0, "", 0, "110111/000000/1"},
        Damage{"NumberBeyondTheTable", kTermdata, "key num", {{"9"}, {"3"}}, 0, "", 0, "110111/000000/1"},
        Damage{"ChildTerm", kTermdata, "key num", {{"6"}}, 0, "", 0, "111111/000000/1"},
        Damage{"NumberBeyondTheTableInDocs", "filter termdata=work.d indocs;", "key num", {{"9"}, {"2"}}, 833,
               "Term 9 is out of range", 0, "000000/001111/1"}),
    caseName);

class DamagedDocdata : public FilterMarks {};
TEST_P(DamagedDocdata, IsRefusedOrNoted) { check(); }

const char kDocsOut[] = "filter docdata=work.d complement;";
const char kDocsIn[] = "filter docdata=work.d;";

INSTANTIATE_TEST_SUITE_P(
    Zxutil, DamagedDocdata,
    ::testing::Values(
        Damage{"NoNumberVariable", kDocsOut, "doc num", {{"2"}}, 539, "_DOCUMENT_, KEY, or INDEX of the filter", 538,
               ""},
        Damage{"CharacterDocument", kDocsOut, "_document_ char(2)", {{"2"}}, 539,
               "_DOCUMENT_ , KEY or INDEX of the filter", 538, ""},
        Damage{"MissingDocument", kDocsOut, "_document_ num", {{"."}, {"2"}}, 818,
               "Observation 1 has a missing value in the FILTER", 0, "000000/010000/1"},
        Damage{"DocumentZero", kDocsOut, "_document_ num", {{"0"}}, 834, "Document 0", 0, "000000/000000/1"},
        Damage{"NegativeDocument", kDocsOut, "_document_ num", {{"-2"}}, 834, "Document -2", 0, "000000/000000/1"},
        Damage{"DocumentBeyondTheMatrix", kDocsOut, "_document_ num", {{"7"}}, 834, "Document 7", 0,
               "000000/000000/1"},
        Damage{"DocumentTwice", kDocsOut, "_document_ num", {{"2"}, {"2"}}, 834, "Document 2", 0, "000000/010000/1"},
        Damage{"FractionalDocumentIsTruncated", kDocsOut, "_document_ num", {{"2.5"}}, 0, "", 0, "000000/010000/1"},
        Damage{"KeepOnlyNoNumberVariable", kDocsIn, "doc num", {{"2"}}, 539, "_DOCUMENT_ , KEY or INDEX of the filter",
               538, ""},
        Damage{"KeepOnlyCharacterDocument", kDocsIn, "key char(2)", {{"2"}}, 539,
               "_DOCUMENT_ , KEY or INDEX of the filter", 538, ""},
        Damage{"KeepOnlyMissingDocument", kDocsIn, "_document_ num", {{"."}, {"2"}}, 818,
               "Observation 1 has a missing value in the FILTER", 0, "000000/101111/1"},
        Damage{"KeepOnlyDocumentBeyondTheMatrix", kDocsIn, "_document_ num", {{"7"}, {"2"}}, 0, "", 0,
               "000000/101111/1"}),
    caseName);

// ---- Steps that end in a reader -----------------------------------------------

class ReaderFailures : public FilterMarks {};

int32_t (*g_realInfo)(quv_dataset *, int32_t, int64_t *, char *, int32_t) = nullptr;
int32_t noObservationCount(quv_dataset *ds, int32_t item, int64_t *value, char *buf, int32_t size) {
  return item == QUV_DSI_NOBS ? QUV_DS_STORAGE : g_realInfo(ds, item, value, buf, size);
}

TEST_F(ReaderFailures, FilterDataWithoutAnObservationCountIsRefusedWith538) {
  table("work.d", "key num", {{"2"}});
  for (const char *statements : {kTermdata, kDocsIn}) {
    const std::string before = state();
    g_realInfo = session_->table.datasets->info;
    session_->table.datasets->info = noObservationCount;
    clearLog();
    const int32_t rc = step(statements);
    session_->table.datasets->info = g_realInfo;
    EXPECT_EQ(rc, kRefused) << statements;
    EXPECT_TRUE(saw(710, 15)) << statements;
    expectCode(538);
    EXPECT_EQ(state(), before) << statements;
  }
}

// An empty IN_WEIGHT= data set ends the step through the host's exit.
TEST_F(ReaderFailures, AnEmptyInWeightEndsTheStep) {
  table("work.d", "_termnum_ num, weight num", {});
  clearLog();
  EXPECT_EQ(run("proc zxutil; control memloc='zs' release; weight in_weight=work.d; run;"), 1008);
  EXPECT_TRUE(saw(710, 41));
  // The session is still there for the step to be run again.
  ASSERT_NE(zxu(), nullptr);
  for (int64_t k = 1; k <= 5; ++k) EXPECT_EQ(term(k).weight, 1.0) << k;
  table("work.d", "_termnum_ num, weight num", {{"2", "0.5"}});
  EXPECT_EQ(run("proc zxutil; control memloc='zs' release; weight in_weight=work.d; run;"), 0);
  EXPECT_EQ(zxu(), nullptr);
}

// A creating step that fails in one of these readers: the new session
// goes with it, and the data sets of an earlier step stay.
TEST_F(ReaderFailures, ACreatingStepFailingInAReaderLeavesEarlierDataSets) {
  ASSERT_EQ(step(kOutputs), 0);
  const std::string written = outputs();
  ASSERT_EQ(step("control release;"), 0);
  table("work.d", "_termnum_ char(2), parent_id num", {{"2", "1"}});
  clearLog();
  EXPECT_EQ(create("key=work.key data=work.out", std::string(kSyn) + " select drop=2;" + kOutputs), kRefused);
  EXPECT_TRUE(saw(710, 843));
  EXPECT_TRUE(saw(710, 855));
  expectCode(843);
  EXPECT_EQ(macro("ZS"), nullptr);
  EXPECT_EQ(outputs(), written);
}

}  // namespace
