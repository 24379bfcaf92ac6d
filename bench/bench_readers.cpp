// The document readers beside their peers, in one run:
// - XML: xkb-data's keyboard rules (/usr/share/X11/xkb/rules/*.xml, their
//   declarations and DOCTYPEs taken off) repeated inside one top element to
//   50 MB, parsed into nxml_doc and into doc_xml by the engine's parser, and
//   into libxml2's own tree by xmlReadMemory (the tree's freeing left out of
//   the time);
// - HTML: new_fast_html_to_text_ex over the pages of Debian's reference
//   manual (debian-reference-en) beside html2text reading the same pages in
//   one process.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "readers/doc_xml.h"
#include "readers/html_text.h"
#include "readers/nxml.h"
#include "manual_pages.h"

namespace {

std::string read_whole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> files_in(const char *dir, const char *suffix) {
  std::vector<std::string> files;
  if (DIR *d = opendir(dir)) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > strlen(suffix) && name.compare(name.size() - strlen(suffix), std::string::npos, suffix) == 0)
        files.push_back(std::string(dir) + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

const std::string &xml_corpus() {
  static const std::string text = [] {
    static const std::regex head("<\\?xml[^>]*\\?>|<!DOCTYPE[^>]*>");
    std::string bodies;
    for (const std::string &f : files_in("/usr/share/X11/xkb/rules", ".xml"))
      bodies += std::regex_replace(read_whole(f), head, "");
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>";
    while (!bodies.empty() && out.size() < (50u << 20)) out += bodies;
    out += "</all>\n";
    return out;
  }();
  return text;
}

void quiet(int32_t, const char *) {}

void BM_XmlIntoNxmlDoc(benchmark::State &state) {
  const std::string &text = xml_corpus();
  nxml_engine *engine = init_nxml_engine();
  nxml_doc *doc = init_nxml_doc();
  if (parse_doc_nxml(doc, text.c_str(), engine) == 0) state.SkipWithError("no corpus or no parse");
  for (auto _ : state) benchmark::DoNotOptimize(parse_doc_nxml(doc, text.c_str(), engine));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["nodes"] = doc->nb_nodes;
  rm_nxml_doc(doc, 0);
  rm_nxml_engine(engine, 0);
}

void BM_XmlIntoDocXml(benchmark::State &state) {
  const std::string &text = xml_corpus();
  doc_xml *doc = init_doc_xml();
  if (parse_xml(doc, text.c_str()) == 0) state.SkipWithError("no corpus or no parse");
  for (auto _ : state) benchmark::DoNotOptimize(parse_xml(doc, text.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  free_doc_xml(doc);
}

void BM_XmlLibxml2Tree(benchmark::State &state) {
  const std::string &text = xml_corpus();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
      state.SkipWithError("libxml2 refused the corpus");
      break;
    }
    state.PauseTiming();
    xmlFreeDoc(doc);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The libxml2 route of doc_xml: libxml2's parse and the copy into the tree
// (its allocations through the engine's wrappers from here on).
void BM_XmlIntoDocXmlByLibxml2(benchmark::State &state) {
  const std::string &text = xml_corpus();
  doc_xml *doc = init_doc_xml();
  for (auto _ : state) benchmark::DoNotOptimize(parse_with_options_xml_libxml(doc, text.c_str(), nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  free_doc_xml(doc);
}

using manual_pages::pages;

const pages &manual() {
  static const pages p = manual_pages::read_pages(".html");
  return p;
}

void BM_HtmlToText(benchmark::State &state) {
  const pages &m = manual();
  if (m.texts.empty()) state.SkipWithError("no debian-reference-en");
  d_string *out = init_d_string(1 << 20);
  for (auto _ : state)
    for (const std::string &page : m.texts) {
      new_fast_html_to_text_ex(out, page.c_str(), 0, nullptr, 0, nullptr, 0, 1, 0);
      benchmark::DoNotOptimize(out->length);
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
  free_d_string(out);
}

// html2text over every page in one process, its output to /dev/null.
void BM_Html2text(benchmark::State &state) { manual_pages::html2text(state, manual()); }

struct quiet_hooks {
  quiet_hooks() { set_pcatch(quiet); }
} const kQuiet;

}  // namespace

// The machine is shared: with repetitions, the fastest run is the one the
// others' load disturbed least.
double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_XmlIntoNxmlDoc)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_XmlIntoDocXml)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_XmlLibxml2Tree)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_XmlIntoDocXmlByLibxml2)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", fastest);
BENCHMARK(BM_HtmlToText)->Unit(benchmark::kMillisecond)->MinTime(1)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Html2text)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
