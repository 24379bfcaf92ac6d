// Real data, the package descriptions of `apt-cache dumpavail`: a taxonomy
// of the archive areas and Sections over the descriptions written as XML
// documents gives each topic the document list that coreutils' sort and
// head give its categorisation lines; the line sorter orders them as
// `LC_ALL=C sort` does.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj_fixture.h"
#include "categories/mcatobj/real_packages.h"
#include "categories/tdir/tdir_browse.h"
#include "categories/tdir/tdir_files.h"
#include "categories/tdir/tdir_tree.h"
#include "private_tmpdir.h"

namespace {

using real_packages::packages;

// The output of a shell command.
std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

std::string xml_escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// The archive area of a Section ("contrib/games" is in contrib) and the
// Section's own name.
std::pair<std::string, std::string> area_and_section(const std::string &section) {
  const size_t slash = section.find('/');
  if (slash == std::string::npos) return {"main", section};
  return {section.substr(0, slash), section.substr(slash + 1)};
}

class RealTaxonomy : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    scratch = std::make_unique<PrivateTmpdir>(dir / "tmp");
  }
  void TearDown() override {
    scratch.reset();
    ObjectTest::TearDown();
  }
  std::unique_ptr<PrivateTmpdir> scratch;
};

constexpr size_t kDocuments = 4000;

TEST_F(RealTaxonomy, DocumentListsAreTheFirstTenOfCoreutilsSort) {
  if (packages().size() < kDocuments) GTEST_SKIP() << "no package descriptions";
  if (run("printf 'b\\na\\n' | LC_ALL=C sort -r -u | head -n 1") != "b\n") GTEST_SKIP() << "no coreutils";
  // Topics: Debian, its areas, their Sections; a Section's rule is an OR of
  // its descriptions' most frequent words, an area's an OR of its Sections'
  // first words.
  const auto words = real_packages::section_words(3);
  std::map<std::string, std::vector<std::string>> area_words, area_sections;
  for (const auto &[section, w] : words) {
    if (w.empty()) continue;
    const auto [area, name] = area_and_section(section);
    area_words[area].push_back(w.front());
    area_sections[area].push_back(name);
  }
  auto rule = [](const std::vector<std::string> &terms) {
    std::string r = "(OR";
    for (const std::string &t : std::set<std::string>(terms.begin(), terms.end())) r += ",\"" + t + "\"";
    return r + ")";
  };
  std::string taxonomy, structure = "<Topic r:id=\"Debian\">\n";
  std::vector<std::string> ids;
  for (const auto &[area, sections] : area_sections) structure += "<narrow r:resource=\"Debian/" + area + "\"/>\n";
  structure += "</Topic>\n";
  for (const auto &[area, sections] : area_sections) {
    const std::string id = "Debian/" + area;
    ids.push_back(id);
    taxonomy += "<Topic r:id=\"" + id + "\">\n<Rules>" + rule(area_words[area]) + "</Rules>\n</Topic>\n";
    structure += "<Topic r:id=\"" + id + "\">\n";
    for (const std::string &s : sections) structure += "<narrow r:resource=\"" + id + "/" + s + "\"/>\n";
    structure += "</Topic>\n";
    for (const std::string &s : sections) {
      const std::string sid = id + "/" + s;
      ids.push_back(sid);
      const std::string full = area == "main" ? s : area + "/" + s;
      taxonomy += "<Topic r:id=\"" + sid + "\">\n<Rules>" + rule(words.at(full)) + "</Rules>\n</Topic>\n";
      structure += "<Topic r:id=\"" + sid + "\">\n</Topic>\n";
    }
  }
  const std::string object = path("debian.mco");
  FILE *f = std::fopen(object.c_str(), "wb");
  testing::internal::CaptureStderr();
  make_rule_from_xml(f, file("debian.xml", taxonomy).c_str(), nullptr, nullptr, nullptr, tokenizer.c_str(),
                     semantic.c_str(), nullptr, nullptr, 10, 0, nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  std::fclose(f);
  const std::string root = path("root");
  ASSERT_EQ(extract_subcats(root.c_str(), file("debian.rdf", structure).c_str()), 1);
  // The descriptions as XML documents.
  fs::create_directory(dir / "docs");
  std::string list;
  for (size_t i = 0; i < kDocuments; ++i) {
    const std::string doc = path("docs/p" + std::to_string(i) + ".xml");
    spit(doc, "<doc><body>" + xml_escaped(packages()[i].description) + "</body></doc>\n");
    list += doc + "\n";
  }
  const std::string documents = file("docs.list", list);
  ASSERT_EQ(build_doc_list_files(root.c_str(), object.c_str(), documents.c_str(), 0), 1);
  // The categorisation lines, topic by topic, through coreutils.
  FILE *in = std::fopen(documents.c_str(), "rb");
  const std::string lines = written([&](FILE *out) { ASSERT_EQ(categorize_docs(out, object.c_str(), in), 1); });
  std::fclose(in);
  std::map<std::string, std::string> by_topic;
  for (size_t from = 0; from < lines.size();) {
    const size_t end = lines.find('\n', from);
    const std::string line = lines.substr(from, end - from);
    by_topic[line.substr(0, line.find("<FILENAME>"))] += line + "\n";
    from = end + 1;
  }
  size_t listed = 0;
  for (const std::string &id : ids) {
    const std::string docs = root + "/" + id + "/docs.txt";
    if (!by_topic.count(id)) {
      EXPECT_FALSE(fs::exists(docs)) << id;
      continue;
    }
    const std::string group = file("group", by_topic[id]);
    std::string expected;
    const std::string top = run("LC_ALL=C sort -r -u " + group + " | head -n 10");
    for (size_t from = 0; from < top.size();) {
      const size_t end = top.find('\n', from);
      const std::string line = top.substr(from, end - from);
      const size_t open = line.find("<FILENAME>") + 10;
      expected += line.substr(open, line.find("</FILENAME>") - open) + "\n";
      from = end + 1;
    }
    EXPECT_EQ(slurp(docs), expected) << id;
    ++listed;
  }
  EXPECT_GT(listed, 10u);
  EXPECT_TRUE(scratch->empty());
}

TEST_F(RealTaxonomy, SortFileOrdersAsCoreutilsSort) {
  if (packages().size() < 3000) GTEST_SKIP() << "no package descriptions";
  if (run("printf 'b\\na\\n' | LC_ALL=C sort | head -n 1") != "a\n") GTEST_SKIP() << "no coreutils";
  // Descriptions with repeats (every 7th again), and the same lines led by
  // their lengths.
  std::string text, numbered;
  for (size_t i = 0; i < 3000; ++i) {
    const std::string &d = packages()[i].description;
    if (d.empty()) continue;
    text += d + "\n";
    if (i % 7 == 0) text += d + "\n";
    numbered += std::to_string(d.size() * 37 % 1000) + " " + d + "\n";
  }
  const std::string in = file("lines", text), numbers = file("numbered", numbered);
  struct Case {
    int32_t descending, unique;
    const char *flags;
  };
  for (const Case &c : {Case{0, 0, ""}, Case{1, 0, "-r"}, Case{0, 1, "-u"}, Case{1, 1, "-r -u"}}) {
    ASSERT_EQ(sort_file(path("out").c_str(), in.c_str(), c.descending, c.unique, 0), 1);
    EXPECT_EQ(slurp(path("out")), run(std::string("LC_ALL=C sort ") + c.flags + " " + in)) << c.flags;
  }
  // By leading numbers: the same order of numbers as sort -n.
  auto leading = [](const std::string &lines) {
    std::vector<long> out;
    for (size_t from = 0; from < lines.size();) {
      out.push_back(std::strtol(lines.c_str() + from, nullptr, 10));
      from = lines.find('\n', from) + 1;
    }
    return out;
  };
  for (const Case &c : {Case{0, 0, "-n"}, Case{1, 0, "-n -r"}}) {
    ASSERT_EQ(sort_file(path("out").c_str(), numbers.c_str(), c.descending, 0, 1), 1);
    EXPECT_EQ(leading(slurp(path("out"))), leading(run(std::string("LC_ALL=C sort ") + c.flags + " " + numbers)))
        << c.flags;
  }
}

}  // namespace
