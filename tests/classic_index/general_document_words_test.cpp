// Word retention of the HTML and PDF readers on installed documentation:
// the words (lower-cased runs of ASCII letters and digits, as multisets)
// of each page's body against those of the reference converters. Skipped
// where the pages or converters are not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "classic_index/general_document.h"
#include "foundation/d_string.h"
#include "readers/doc_xml.h"

namespace {

namespace fs = std::filesystem;
using word_counts = std::map<std::string, long>;

word_counts words(const std::string &text) {
  word_counts w;
  std::string cur;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && std::isalnum(u)) {
      cur += static_cast<char>(std::tolower(u));
    } else if (!cur.empty()) {
      ++w[cur];
      cur.clear();
    }
  }
  if (!cur.empty()) ++w[cur];
  return w;
}

std::string run(const std::vector<std::string> &args) {
  std::string command;
  for (const std::string &a : args) command += "'" + a + "' ";
  FILE *p = popen(command.c_str(), "r");
  std::string out;
  if (p == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The share of the reference's words the body keeps.
double kept(const word_counts &reference, const word_counts &body) {
  long total = 0, found = 0;
  for (const auto &[w, c] : reference) {
    total += c;
    const auto it = body.find(w);
    found += it == body.end() ? 0 : std::min(c, it->second);
  }
  return total == 0 ? 1.0 : static_cast<double>(found) / static_cast<double>(total);
}

std::vector<fs::path> files(const fs::path &dir, const std::string &suffix) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      v.push_back(e.path());
  }
  return v;
}

std::string body_of(general_document *d) {
  d_string *out = init_d_string(1000);
  get_element_data_doc_xml(out, d->xml, "body");
  std::string s(out->buffer, out->length);
  free_d_string(out);
  return s;
}

TEST(GeneralDocumentWords, HtmlPagesKeepTheWordsOfAPlainTextRendering) {
  const std::vector<fs::path> pages = files("/usr/share/debian-reference", ".en.html");
  if (pages.empty() || access("/usr/bin/html2text", X_OK) != 0) GTEST_SKIP() << "pages or html2text not installed";
  general_document *d = init_general_document(nullptr);
  ASSERT_NE(d, nullptr);
  for (const fs::path &page : pages) {
    SCOPED_TRACE(page.string());
    ASSERT_EQ(simple_html_clean_parser_general_document(d, page.c_str(), nullptr, nullptr), 1);
    EXPECT_GE(kept(words(run({"/usr/bin/html2text", "-utf8", "-nobs", page.string()})), words(body_of(d))), 0.97);
  }
  rm_general_document(d, 0);
}

TEST(GeneralDocumentWords, PdfManualsKeepTheWordsOfTheirText) {
  const std::vector<fs::path> manuals = files("/usr/share/R/doc/manual", ".pdf");
  if (manuals.empty() || access("/usr/bin/pdftotext", X_OK) != 0) GTEST_SKIP() << "manuals or pdftotext not installed";
  setenv("QUVROOT", QUV_BUILD_ROOT, 1);
  general_document *d = init_general_document(nullptr);
  ASSERT_NE(d, nullptr);
  for (const fs::path &manual : manuals) {
    SCOPED_TRACE(manual.string());
    ASSERT_EQ(simple_pdf_parser_general_document(d, manual.c_str(), nullptr, nullptr), 1);
    EXPECT_GE(kept(words(run({"/usr/bin/pdftotext", "-enc", "UTF-8", manual.string(), "-"})), words(body_of(d))), 0.99);
  }
  rm_general_document(d, 0);
}

}  // namespace
