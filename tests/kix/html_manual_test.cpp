// The simple HTML conversion over real pages, Debian's reference manual in
// English (debian-reference-en): well-formed XML for libxml2's checker, and a
// body holding the words html2text prints.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "kix/html_conversions.h"

namespace {

std::vector<std::string> english_pages() {
  std::vector<std::string> pages;
  const char *dir = "/usr/share/debian-reference";
  if (!std::filesystem::is_directory(dir)) return pages;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".en.html") == 0)
      pages.push_back(e.path().string());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string output_of(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) out.append(chunk, n);
  pclose(p);
  return out;
}

// Lower-cased runs of ASCII letters and digits, as a multiset.
std::map<std::string, long> words_of(const std::string &text) {
  std::map<std::string, long> words;
  std::string word;
  for (const char c : text + " ") {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum) {
      word.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    } else if (!word.empty()) {
      ++words[word];
      word.clear();
    }
  }
  return words;
}

// The body's text: the three entities the conversion writes, decoded.
std::string body_text(const std::string &xml) {
  const size_t from = xml.find("<body>");
  const size_t to = xml.rfind("</body>");
  std::string text;
  if (from == std::string::npos || to == std::string::npos || to < from) return text;
  const std::string body = xml.substr(from + 6, to - from - 6);
  for (size_t i = 0; i < body.size(); ++i) {
    if (body.compare(i, 5, "&amp;") == 0) {
      text.push_back('&');
      i += 4;
    } else if (body.compare(i, 4, "&lt;") == 0) {
      text.push_back('<');
      i += 3;
    } else if (body.compare(i, 4, "&gt;") == 0) {
      text.push_back('>');
      i += 3;
    } else {
      text.push_back(body[i]);
    }
  }
  return text;
}

bool well_formed(const std::string &xml) {
  d_string *path = init_d_string(100);
  FILE *f = nullptr;
  bool ok = false;
  if (kx_tempfile(path, &f, nullptr) == 0) {
    fwrite(xml.data(), 1, xml.size(), f);
    fclose(f);
    const std::string command = "/usr/bin/xmllint --noout '" + std::string(path->buffer) + "' 2>&1";
    FILE *p = popen(command.c_str(), "r");
    if (p != nullptr) {
      char chunk[4096];
      std::string said;
      for (size_t n; (n = fread(chunk, 1, sizeof chunk, p)) > 0;) said.append(chunk, n);
      const int status = pclose(p);
      ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (!ok) ADD_FAILURE() << said.substr(0, 2000);
    }
    remove(path->buffer);
  }
  free_d_string(path);
  return ok;
}

class HtmlManualPages : public testing::Test {
 protected:
  void SetUp() override {
    pages_ = english_pages();
    if (pages_.empty() || access("/usr/bin/html2text", X_OK) != 0 ||
        access("/usr/bin/xmllint", X_OK) != 0)
      GTEST_SKIP() << "needs the Debian packages debian-reference-en, html2text, libxml2-utils";
  }
  static std::string converted(const std::string &page) {
    const std::string html = read_file(page);
    d_string *out = init_d_string(html.size() + 100);
    ig_parse_simple_html_to_simple_xml(out, html.c_str());
    std::string xml(out->buffer, out->length);
    free_d_string(out);
    return xml;
  }
  std::vector<std::string> pages_;
};

TEST_F(HtmlManualPages, GiveWellFormedXml) {
  EXPECT_EQ(pages_.size(), 15u);
  for (const std::string &page : pages_) {
    std::string xml = converted(page);
    ASSERT_EQ(xml.compare(0, 7, "<?xml?>"), 0) << page;
    xml.erase(0, 7);
    EXPECT_TRUE(well_formed(xml)) << page;
  }
}

TEST_F(HtmlManualPages, BodyHoldsTheWordsHtml2textPrints) {
  long found = 0, total = 0;
  double lowest = 1;
  for (const std::string &page : pages_) {
    const std::map<std::string, long> ours = words_of(body_text(converted(page)));
    const std::map<std::string, long> theirs =
        words_of(output_of("/usr/bin/html2text -utf8 -nobs '" + page + "'"));
    long page_found = 0, page_total = 0;
    for (const auto &[word, count] : theirs) {
      const auto it = ours.find(word);
      page_found += std::min(count, it == ours.end() ? 0L : it->second);
      page_total += count;
    }
    if (page_total == 0) continue;
    const double share = static_cast<double>(page_found) / static_cast<double>(page_total);
    EXPECT_GE(share, 0.80) << page;
    lowest = std::min(lowest, share);
    found += page_found;
    total += page_total;
  }
  ASSERT_GT(total, 0);
  const double share = static_cast<double>(found) / static_cast<double>(total);
  RecordProperty("share_of_html2text_words", std::to_string(share));
  RecordProperty("lowest_page_share", std::to_string(lowest));
  std::printf("share of html2text's words: %.4f overall, %.4f lowest page\n", share, lowest);
  EXPECT_GE(share, 0.97);
}

}  // namespace
