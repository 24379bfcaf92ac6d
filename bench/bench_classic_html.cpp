// The classic index's HTML reading: parse_simple_html_to_cleaned_simple_xml
// (and the " . "-separated form) over the English pages of Debian's
// reference manual (debian-reference-en, *.en.html) beside html2text
// (-utf8 -nobs) reading the same pages in one process; the cleaned form
// also with its XML parse.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classic_index/general_document.h"
#include "foundation/d_string.h"
#include "manual_pages.h"

namespace {

using manual_pages::pages;

const pages &manual() {
  static const pages m = manual_pages::read_pages(".en.html");
  return m;
}

void convert_all(benchmark::State &state, void (*convert)(d_string *, const char *)) {
  const pages &m = manual();
  if (m.paths.empty()) state.SkipWithError("no debian-reference-en");
  d_string *out = init_d_string(1 << 20);
  for (auto _ : state)
    for (const std::string &html : m.texts) {
      convert(out, html.c_str());
      benchmark::DoNotOptimize(out->buffer);
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
  state.counters["pages"] = static_cast<double>(m.paths.size());
  free_d_string(out);
}

void BM_CleanedSimpleXml(benchmark::State &state) { convert_all(state, parse_simple_html_to_cleaned_simple_xml); }
void BM_SimpleXml(benchmark::State &state) { convert_all(state, parse_simple_html_to_simple_xml); }

// The cleaned conversion and its XML parse: what a document read costs.
void BM_CleanedParse(benchmark::State &state) {
  const pages &m = manual();
  if (m.paths.empty()) state.SkipWithError("no debian-reference-en");
  general_document *d = init_general_document(nullptr);
  for (auto _ : state)
    for (const std::string &html : m.texts) benchmark::DoNotOptimize(simple_html_clean_parser_general_document(d, nullptr, html.c_str(), nullptr));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
  rm_general_document(d, 0);
}

// html2text over every page in one process, its output to /dev/null.
void BM_Html2text(benchmark::State &state) { manual_pages::html2text(state, manual()); }

// The machine is shared: the fastest repetition is the least disturbed.
double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_CleanedSimpleXml)->Unit(benchmark::kMillisecond)->MinTime(1)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SimpleXml)->Unit(benchmark::kMillisecond)->MinTime(1)->ComputeStatistics("min", fastest);
BENCHMARK(BM_CleanedParse)->Unit(benchmark::kMillisecond)->MinTime(1)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Html2text)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
