// HTML documents into the simple XML the ingest document parses:
// ig_parse_simple_html_to_simple_xml over the English pages of Debian's
// reference manual (debian-reference-en, *.en.html) beside html2text
// (-utf8 -nobs) reading the same pages in one process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "kix/html_conversions.h"
#include "manual_pages.h"

namespace {

using manual_pages::pages;

// The English pages.
const pages &manual() {
  static const pages m = manual_pages::read_pages(".en.html");
  return m;
}

void BM_SimpleHtmlToSimpleXml(benchmark::State &state) {
  const pages &m = manual();
  if (m.paths.empty()) state.SkipWithError("no debian-reference-en");
  d_string *out = init_d_string(1 << 20);
  for (auto _ : state)
    for (const std::string &html : m.texts) {
      ig_parse_simple_html_to_simple_xml(out, html.c_str());
      benchmark::DoNotOptimize(out->buffer);
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
  state.counters["pages"] = static_cast<double>(m.paths.size());
  free_d_string(out);
}

// html2text over every page in one process, its output to /dev/null.
void BM_Html2text(benchmark::State &state) { manual_pages::html2text(state, manual()); }

// The machine is shared: the fastest repetition is the least disturbed.
double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

BENCHMARK(BM_SimpleHtmlToSimpleXml)->Unit(benchmark::kMillisecond)->MinTime(1)->ComputeStatistics("min", fastest);
BENCHMARK(BM_Html2text)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2)->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
