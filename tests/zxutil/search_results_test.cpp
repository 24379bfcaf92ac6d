// The SEARCH results data set written directly: its variables (RELEVANCE
// with its display format 4.3), snippets cut or padded to 10000
// characters, and the order of the results kept.
#include <gtest/gtest.h>

#include <string>

#include "matrix_fixture.h"
#include "zxutil/zx_search.h"

namespace {

class SearchResults : public MatrixHost {
 protected:
  struct Result {
    int64_t document;
    std::string snippet;
    double relevance;
  };
  void write(const std::vector<Result> &results) {
    quv_dataset *ds = nullptr;
    ASSERT_EQ(xoopen("work.r", 6, QUV_DS_OUTPUT, &ds), 0);
    searchResultsWriter w{};
    ASSERT_EQ(zxuInitWriteSearchResults(&w, ds), 0);
    for (const Result &r : results)
      ASSERT_EQ(zxuWriteSearchResult(&w, r.document, r.snippet.data(), static_cast<int64_t>(r.snippet.size()),
                                     r.relevance),
                0);
    xmpfree(xmglobal(), w.snippet);
    ASSERT_EQ(xoclose(ds, QUV_DS_CLOSE_KEEP), 0);
  }
  // Each row's snippet length (trailing blanks dropped) and numbers.
  std::vector<std::string> rows() {
    quv_dataset *ds = nullptr;
    std::vector<std::string> out;
    if (xoopen("work.r", 6, QUV_DS_INPUT, &ds) != 0) return out;
    quv_var_info info{};
    EXPECT_EQ(xvname(ds, 2, &info), 0);
    EXPECT_EQ(std::string(info.name), "SNIPPET");
    EXPECT_EQ(info.length, 10000);
    EXPECT_EQ(info.format_width, 0);
    EXPECT_EQ(xvname(ds, 3, &info), 0);
    EXPECT_EQ(std::string(info.name), "RELEVANCE");
    EXPECT_EQ(info.format_width, 4) << "relevances are shown in 4 columns";
    EXPECT_EQ(info.format_decimals, 3);
    std::string snippet(10000, '?');
    double doc = 0, relevance = 0;
    xvsele(ds, 1, &doc);
    xvsele(ds, 3, &relevance);
    while (xvread(ds) == 0) {
      xvget1c(ds, 2, snippet.data(), 10000);
      size_t n = snippet.find_last_not_of(' ');
      n = n == std::string::npos ? 0 : n + 1;
      out.push_back(std::to_string(static_cast<int64_t>(doc)) + " " + std::to_string(n) + " " +
                    snippet.substr(0, std::min<size_t>(n, 3)) + " " + std::to_string(relevance));
    }
    xoclose(ds, QUV_DS_CLOSE_KEEP);
    return out;
  }
};

TEST_F(SearchResults, SnippetsAreCutOrPaddedAndTheOrderIsKept) {
  write({{7, std::string(12000, 'x'), 0.5}, {2, "", 0.25}, {5, "abc", 1.0}});
  EXPECT_EQ(rows(), (std::vector<std::string>{"7 10000 xxx 0.500000", "2 0  0.250000", "5 3 abc 1.000000"}));
}

}  // namespace
