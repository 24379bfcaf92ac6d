// The flat-site reader: documents between marker lines, url and type lines
// with their suffix rule, tag lines, the switch that keeps them in place,
// and dumps that end early or hold odd bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "kix/flatsite.h"

namespace {

struct Doc {
  std::string url, text, type;
  bool operator==(const Doc &) const = default;
};

struct Markers {
  const char *url_suffix = "";
  const char *type_suffix = "";
  const char *default_type = "txt";
};

// Every call's result on the dump until the first 0, with the documents
// the calls that answered 1 gave.
std::vector<Doc> read_all(const std::string &dump, const Markers &m = {}, int *last = nullptr) {
  FILE *stream = tmpfile();
  fwrite(dump.data(), 1, dump.size(), stream);
  rewind(stream);
  d_string *url = init_d_string(8), *text = init_d_string(8), *type = init_d_string(8);
  std::vector<Doc> docs;
  int r = 0;
  for (int guard = 0; guard < 100; ++guard) {
    clear_d_string(url);
    r = get_next_doc_flatsite(url, text, type, stream, "FLATSITE_START", "FLATSITE_END",
                              "DB_DOC_URL=", m.url_suffix, "DB_DOC_TYPE=", m.type_suffix,
                              m.default_type);
    if (r == 0) break;
    docs.push_back({std::string(url->buffer, url->length), std::string(text->buffer, text->length),
                    std::string(type->buffer, type->length)});
  }
  if (last != nullptr) *last = r;
  free_d_string(url);
  free_d_string(text);
  free_d_string(type);
  fclose(stream);
  return docs;
}

const char *kDump =
    "outside\n"
    "FLATSITE_START\n"
    "DB_DOC_URL=http://a/1\n"
    "first line\n"
    "DB_DOC_DATE=2001-01-01\n"
    "DB_DOC_TYPE=html\n"
    "KX_CRAWLER_DATE=x\n"
    "second line\r\n"
    "DB_DOC_LEN=12\n"
    "FLATSITE_END\n"
    "between\n"
    "FLATSITE_START\n"
    "no url here\n"
    "FLATSITE_END\n";

TEST(FlatSite, CutsDocumentsWithUrlTypeAndTextLines) {
  int last = -1;
  std::vector<Doc> docs = read_all(kDump, {}, &last);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0], (Doc{"http://a/1", "first line\nsecond line\n", ".html"}));
  EXPECT_EQ(docs[1], (Doc{"", "no url here\n", ".txt"}));
  EXPECT_EQ(last, 0);
}

TEST(FlatSite, TheSwitchKeepsUrlTypeAndTagLinesInPlace) {
  set_preserve_flatsite_tags(1);
  std::vector<Doc> docs = read_all(kDump);
  set_preserve_flatsite_tags(0);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].text,
            "DB_DOC_URL=http://a/1\nfirst line\nDB_DOC_DATE=2001-01-01\nDB_DOC_TYPE=html\n"
            "KX_CRAWLER_DATE=x\nsecond line\nDB_DOC_LEN=12\n");
  EXPECT_EQ(docs[0].url, "http://a/1");
}

struct SuffixCase {
  const char *line;
  const char *suffix;
  const char *url;
};

class FlatSiteUrlSuffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(FlatSiteUrlSuffix, CutsOnlyASuffixThatEndsTheLine) {
  const SuffixCase &c = GetParam();
  Markers m;
  m.url_suffix = c.suffix;
  std::vector<Doc> docs =
      read_all(std::string("FLATSITE_START\n") + c.line + "\nFLATSITE_END\n", m);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].url, c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FlatSiteUrlSuffix,
    ::testing::Values(SuffixCase{"DB_DOC_URL=http://x/a</u>", "</u>", "http://x/a"},
                      SuffixCase{"DB_DOC_URL=http://x/</u>a", "</u>", "http://x/</u>a"},
                      SuffixCase{"DB_DOC_URL=a</u></u>", "</u>", "a</u>"},
                      SuffixCase{"DB_DOC_URL=</u>", "</u>", ""},
                      SuffixCase{"DB_DOC_URL=</u", "</u>", "</u"},
                      SuffixCase{"DB_DOC_URL=http://x/a</u>", "", "http://x/a</u>"}));

TEST(FlatSite, TypeSuffixAndDefaultType) {
  Markers m;
  m.type_suffix = ";";
  m.default_type = nullptr;
  std::vector<Doc> docs = read_all(
      "FLATSITE_START\nDB_DOC_TYPE=sgml;\nFLATSITE_END\nFLATSITE_START\nFLATSITE_END\n", m);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].type, ".sgml");
  EXPECT_EQ(docs[1].type, ".");
}

TEST(FlatSite, ADocumentWithoutItsEndMarkerGivesZero) {
  int last = -1;
  std::vector<Doc> docs =
      read_all("FLATSITE_START\na\nFLATSITE_END\nFLATSITE_START\nunfinished\n", {}, &last);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(last, 0);
}

TEST(FlatSite, AnEndMarkerWithoutAStartCompletesAnEmptyDocument) {
  std::vector<Doc> docs = read_all("text outside\nFLATSITE_END\n");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, "");
}

TEST(FlatSite, ASecondStartKeepsTheTextGathered) {
  std::vector<Doc> docs = read_all("FLATSITE_START\na\nFLATSITE_START\nb\nFLATSITE_END\n");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, "a\nb\n");
}

TEST(FlatSite, InnerNulsAndLongLinesStayWhole) {
  std::string odd("x\0y", 3);
  std::string dump = "FLATSITE_START\n" + odd + "\n" + std::string(3 << 20, 'w') +
                     "\nDB_DOC_URL=" + std::string("u\0v", 3) + "\nFLATSITE_END";
  std::vector<Doc> docs = read_all(dump);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].text, odd + "\n" + std::string(3 << 20, 'w') + "\n");
  EXPECT_EQ(docs[0].url, std::string("u\0v", 3));
}

TEST(FlatSite, AnEmptyStreamAndNullMarkersReadNothing) {
  EXPECT_TRUE(read_all("").empty());
  FILE *stream = tmpfile();
  fputs("FLATSITE_START\na\nFLATSITE_END\n", stream);
  rewind(stream);
  d_string *text = init_d_string(8), *type = init_d_string(8);
  EXPECT_EQ(get_next_doc_flatsite(nullptr, text, type, stream, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
            0);
  EXPECT_STREQ(type->buffer, ".");
  free_d_string(text);
  free_d_string(type);
  fclose(stream);
}

}  // namespace
