// TOPIC ALLTERMS with OUTPUT DOC= over a collection of more than 30,000
// terms: one variable a term, a documents data set of many tables, which
// PRINT, EXPORT, CONTENTS and a data step read whole. LEXORINE reads the
// collection's text from a wide data set as well.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "matrix_fixture.h"

namespace {

constexpr const char *kWords = "/usr/share/dict/american-english";

class WideDocuments : public MatrixHost {
 protected:
  // `count` lower-case words of the word list in a fixed shuffled order.
  static std::vector<std::string> words(size_t count) {
    std::ifstream in(kWords);
    std::vector<std::string> all;
    std::set<std::string> seen;
    for (std::string w; std::getline(in, w);) {
      bool plain = !w.empty();
      for (char c : w) plain = plain && c >= 'a' && c <= 'z';
      if (plain && seen.insert(w).second) all.push_back(w);
    }
    // A shuffle of our own (the standard one differs between libraries).
    uint64_t x = 88172645463325252ull;
    for (size_t i = all.size(); i > 1; --i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      std::swap(all[i - 1], all[x % i]);
    }
    if (all.size() > count) all.resize(count);
    return all;
  }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  std::string read(const std::string &name) const {
    std::ifstream in(path(name));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(WideDocuments, AllTermsOverThirtyThousandTermsGoesThroughEveryReader) {
  if (access(kWords, R_OK) != 0) GTEST_SKIP() << "wamerican is not installed";
  // 32,000 words over 320 documents: each word in one document, every
  // third in a second one too.
  const std::vector<std::string> vocabulary = words(32000);
  ASSERT_EQ(vocabulary.size(), 32000u);
  const size_t docs = 320;
  std::vector<std::set<std::string>> in(docs);
  for (size_t i = 0; i < vocabulary.size(); ++i) {
    in[i % docs].insert(vocabulary[i]);
    if (i % 3 == 0) in[(i * 7 + 3) % docs].insert(vocabulary[i]);
  }
  // The documents data set is wide too: 2,500 variables before the text,
  // which LEXORINE reads from the data set's third table.
  {
    std::ofstream csv(path("docs.csv"));
    csv << "_document_";
    for (int k = 1; k <= 2500; ++k) csv << ",p" << k;
    csv << ",text\n";
    for (size_t d = 0; d < docs; ++d) {
      csv << d + 1;
      for (int k = 1; k <= 2500; ++k) csv << "," << (k + d) % 10;
      csv << ",";
      for (const std::string &w : in[d]) csv << w << " ";
      csv << "\n";
    }
  }
  ASSERT_EQ(run("proc import datafile=\"" + path("docs.csv") + "\" out=work.docs dbms=csv; run;"
                "proc lexorine data=work.docs out=work.out key=work.key; var text _document_; run;"),
            0);
  ASSERT_EQ(create("data=work.out key=work.key", "topic allterms noscale; output doc=work.d;"), 0) << sys();

  // One variable a term after _DOCUMENT_, labelled with its text; each
  // document's terms (and only they) have a value.
  quv_dataset *ds = nullptr;
  ASSERT_EQ(xoopen("work.d", -1, QUV_DS_INPUT, &ds), 0);
  int64_t nvars = 0, nobs = 0;
  xoinfo(ds, QUV_DSI_NVARS, &nvars, nullptr, 0);
  xoinfo(ds, QUV_DSI_NOBS, &nobs, nullptr, 0);
  EXPECT_GT(nvars, 30000);
  EXPECT_EQ(nobs, static_cast<int64_t>(docs));
  std::vector<std::string> label(static_cast<size_t>(nvars) + 1);
  quv_var_info info{};
  for (int32_t v = 2; v <= nvars; ++v) {
    ASSERT_EQ(xvname(ds, v, &info), 0);
    label[static_cast<size_t>(v)] = info.label;
  }
  ASSERT_EQ(xvname(ds, static_cast<int32_t>(nvars), &info), 0);
  EXPECT_EQ(std::string(info.name), "_TOPICID" + std::to_string(nvars - 1));
  size_t rows = 0;
  while (xvread(ds) == 0) {
    double doc = 0;
    xvget1f(ds, 1, &doc);
    ASSERT_GE(doc, 1);
    ASSERT_LE(doc, static_cast<double>(docs));
    std::set<std::string> valued;
    for (int32_t v = 2; v <= nvars; ++v) {
      double x = 0;
      xvget1f(ds, v, &x);
      if (x > 0) valued.insert(label[static_cast<size_t>(v)]);
    }
    EXPECT_EQ(valued, in[static_cast<size_t>(doc) - 1]) << "document " << doc;
    ++rows;
  }
  EXPECT_EQ(rows, docs);
  xoclose(ds, QUV_DS_CLOSE_KEEP);

  // PRINT, EXPORT, CONTENTS and a data step take it whole.
  const std::string last = "_TOPICID" + std::to_string(nvars - 1);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(run("proc print data=work.d(obs=2); run;"
                "proc export data=work.d outfile=\"" + path("d.csv") + "\" dbms=csv; run;"
                "proc contents data=work.d; run;"
                "data work.d2; set work.d; run;"
                "proc export data=work.d2 outfile=\"" + path("d2.csv") + "\" dbms=csv; run;"),
            0);
  const std::string shown = ::testing::internal::GetCapturedStdout();
  std::istringstream lines(shown);
  std::string line, header, first;
  std::getline(lines, line);  // the blank line before the table
  std::getline(lines, header);
  std::getline(lines, first);
  EXPECT_EQ(header.substr(0, 15), "Obs  _DOCUMENT_");
  EXPECT_EQ(header.substr(header.size() - last.size()), last);
  std::istringstream cells(first);
  size_t n = 0;
  for (std::string c; cells >> c;) ++n;
  EXPECT_EQ(n, static_cast<size_t>(nvars) + 1) << "Obs and every variable";
  EXPECT_NE(shown.find("Variables     " + std::to_string(nvars) + "\n"), std::string::npos);
  EXPECT_NE(shown.find(std::to_string(nvars) + "  " + last + "  Num"), std::string::npos);
  const std::string exported = read("d.csv");
  const std::string names = exported.substr(0, exported.find('\n'));
  size_t commas = 0;
  for (char c : names) commas += c == ',';
  EXPECT_EQ(commas, static_cast<size_t>(nvars) - 1) << "a header of every variable";
  EXPECT_EQ(names.substr(names.size() - last.size() - 1), "," + last);
  size_t exportedRows = 0;
  for (char c : exported) exportedRows += c == '\n';
  EXPECT_EQ(exportedRows, docs + 1);
  EXPECT_EQ(read("d2.csv"), exported) << "the data step's copy";
}

}  // namespace
