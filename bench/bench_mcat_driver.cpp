// Whole-document matching beside its peers, in one run:
// - every package description (first lines of `apt-cache dumpavail`)
//   matched against 2,000 rules made from the descriptions' own words
//   (words, phrases, AND, AND with NOT, DIST_3, ORD), beside Xapian
//   (libxapian) indexing the same descriptions and answering the same rules
//   as queries, index time counted;
// - term matching of 10 MB of descriptions with 50,000 two-word phrases,
//   beside `grep -F -o -w -f` over the same bytes;
// - `cleanup_html_mcatrules` on 1 MB of debian-reference HTML, beside
//   python3-lxml's text extraction (timed inside the peer);
// - allocations per evaluated rule once the engine is warm.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/matcher_build.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "categories/mcatrules/term_match.h"
#include "categories/mcatrules/text_prep.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"
// The descriptions and their words, as the rule-set suites read them.
#include "../tests/categories/mcatrules/real_data.h"

namespace fs = std::filesystem;

// Every allocation of the process while counting is on: the engine's
// (through the allocation hooks) and the standard library's.
static bool g_counting = false;
static uint64_t g_allocations = 0;

// One allocation while counting (a place to stop at in a debugger).
__attribute__((noinline)) static void note_allocation() { ++g_allocations; }
__attribute__((noinline)) static void *counted(size_t n) {
  if (g_counting) note_allocation();
  return std::malloc(n ? n : 1);
}
__attribute__((noinline)) static void released(void *p) { std::free(p); }

void *operator new(size_t n) {
  if (void *p = counted(n)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t n) {
  if (void *p = counted(n)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { released(p); }
void operator delete[](void *p) noexcept { released(p); }
void operator delete(void *p, size_t) noexcept { released(p); }
void operator delete[](void *p, size_t) noexcept { released(p); }

namespace {

void *counting_alloc(size_t n) {
  if (g_counting) note_allocation();
  return std::malloc(n);
}
void *counting_realloc(void *p, size_t n) {
  if (g_counting) note_allocation();
  return std::realloc(p, n);
}

bool plain_word(const std::string &w) {
  return w.size() >= 3 && std::all_of(w.begin(), w.end(), [](unsigned char c) {
           return c >= 'a' && c <= 'z';
         });
}

// Words and adjacent word pairs of the descriptions by decreasing count.
struct vocabulary {
  std::vector<std::string> words;
  std::vector<std::pair<std::string, std::string>> pairs;
};

const vocabulary &vocab() {
  static const vocabulary v = [] {
    std::map<std::string, size_t> w;
    std::map<std::pair<std::string, std::string>, size_t> p;
    for (const std::string &d : descriptions()) {
      const auto t = tokens_of(d);
      for (size_t i = 0; i < t.size(); ++i) {
        if (!plain_word(t[i])) continue;
        ++w[t[i]];
        if (i + 1 < t.size() && plain_word(t[i + 1])) ++p[{t[i], t[i + 1]}];
      }
    }
    vocabulary out;
    std::vector<std::pair<size_t, std::string>> ws;
    for (auto &[k, n] : w) ws.push_back({n, k});
    std::sort(ws.rbegin(), ws.rend());
    for (auto &e : ws) out.words.push_back(e.second);
    std::vector<std::pair<size_t, std::pair<std::string, std::string>>> ps;
    for (auto &[k, n] : p) ps.push_back({n, k});
    std::sort(ps.rbegin(), ps.rend());
    for (auto &e : ps) out.pairs.push_back(e.second);
    return out;
  }();
  return v;
}

// A scratch folder holding the word tokenizer the rule sets are built with.
struct scratch {
  fs::path dir;
  scratch() {
    dir = fs::temp_directory_path() / ("bench_mcat_driver_" + std::to_string(getpid()));
    fs::create_directories(dir);
    set_no_dicnum_trace(1);
    set_trace_build_classifier(0);
    tokenizer_o *tk =
        charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9\xC0-\xFC]"));
    save_tokenizer_o((dir / "words.tkz").c_str(), tk);
    tk->rm(tk, 0);
  }
  ~scratch() { fs::remove_all(dir); }
};

scratch &folder() {
  static scratch s;
  return s;
}

// The 2,000 rules, as rule lines and as Xapian queries.
struct rule_list {
  std::string text;
  std::vector<Xapian::Query> queries;
};

const rule_list &rules_2000() {
  static const rule_list r = [] {
    rule_list out;
    const auto &v = vocab();
    auto q = [](const std::string &w) { return "\"" + w + "\""; };
    for (int k = 0; k < 2000; ++k) {
      const std::string &a = v.words[10 + static_cast<size_t>(k) % 400];
      const std::string &b = v.words[10 + (static_cast<size_t>(k) * 7 + 3) % 400];
      const auto &p = v.pairs[static_cast<size_t>(k) % 300];
      std::string rule;
      Xapian::Query query;
      switch (k % 6) {
        case 0:
          rule = "(OR," + q(a) + "," + q(b) + ")";
          query = Xapian::Query(Xapian::Query::OP_OR, Xapian::Query(a), Xapian::Query(b));
          break;
        case 1: {
          rule = "(OR," + q(p.first + " " + p.second) + ")";
          std::vector<Xapian::Query> two{Xapian::Query(p.first), Xapian::Query(p.second)};
          query = Xapian::Query(Xapian::Query::OP_PHRASE, two.begin(), two.end(), 2);
          break;
        }
        case 2:
          rule = "(AND," + q(a) + "," + q(b) + ")";
          query = Xapian::Query(Xapian::Query::OP_AND, Xapian::Query(a), Xapian::Query(b));
          break;
        case 3:
          rule = "(AND," + q(a) + ",(NOT," + q(b) + "))";
          query = Xapian::Query(Xapian::Query::OP_AND_NOT, Xapian::Query(a), Xapian::Query(b));
          break;
        case 4: {
          rule = "(DIST_3," + q(a) + "," + q(b) + ")";
          std::vector<Xapian::Query> two{Xapian::Query(a), Xapian::Query(b)};
          query = Xapian::Query(Xapian::Query::OP_NEAR, two.begin(), two.end(), 4);
          break;
        }
        default: {
          rule = "(ORD," + q(a) + "," + q(b) + ")";
          std::vector<Xapian::Query> two{Xapian::Query(a), Xapian::Query(b)};
          query = Xapian::Query(Xapian::Query::OP_PHRASE, two.begin(), two.end(), 1000);
          break;
        }
      }
      out.text += std::to_string(k) + ":" + rule + "\n";
      out.queries.push_back(query);
    }
    return out;
  }();
  return r;
}

mcatrules *build_rules(const std::string &text) {
  scratch &s = folder();
  const fs::path old = fs::current_path();
  fs::current_path(s.dir);
  std::ofstream(s.dir / "rules") << text;
  mcatrules *r = build_from_config_mcatrules("rules", "words.tkz", nullptr, 0, nullptr, nullptr, 0,
                                             0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
  fs::current_path(old);
  return r;
}

struct matching {
  mcatrules *rules = nullptr;
  mcat_engine *engine = nullptr;
  mcatrules_context *context = nullptr;
  mcat_result *result = nullptr;
  mcat_input *input = nullptr;
  matching() {
    init_mcat();
    rules = build_rules(rules_2000().text);
    engine = init_mcat_engine();
    context = init_mcatrules_context();
    result = init_mcat_result();
    input = init_mcat_input();
    set_type_mcat_input(input, "txt");
  }
  // Matched (rule, description) pairs and the rules evaluated.
  void pass(uint64_t *matched, uint64_t *evaluated) {
    for (const std::string &d : descriptions()) {
      set_string_mcat_input(input, d.c_str());
      *matched += match_mcatrules_2(result, input, rules, context, engine, nullptr, 0, nullptr,
                                    nullptr);
      *evaluated += static_cast<uint64_t>(engine->actions->rule_count);
    }
  }
};

matching &matcher_2000() {
  static matching m;
  return m;
}

void BM_DescriptionsAgainst2000Rules(benchmark::State &state) {
  matching &m = matcher_2000();
  if (!m.rules || descriptions().empty()) {
    state.SkipWithError("no rule set or no descriptions");
    return;
  }
  uint64_t matched = 0, evaluated = 0;
  for (auto _ : state) m.pass(&matched, &evaluated);
  state.counters["matches"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
  state.counters["documents"] = static_cast<double>(descriptions().size());
}

void BM_XapianIndexAndQueries2000(benchmark::State &state) {
  const auto &queries = rules_2000().queries;
  uint64_t matched = 0;
  for (auto _ : state) {
    Xapian::WritableDatabase db(std::string(), Xapian::DB_BACKEND_INMEMORY);
    for (const std::string &d : descriptions()) {
      Xapian::Document doc;
      Xapian::termpos pos = 0;
      for (const std::string &w : tokens_of(d))
        if (w.size() < 200) doc.add_posting(w, ++pos);
        else ++pos;
      db.add_document(doc);
    }
    Xapian::Enquire enquire(db);
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    for (const Xapian::Query &q : queries) {
      enquire.set_query(q);
      matched += enquire.get_mset(0, db.get_doccount()).size();
    }
  }
  state.counters["matches"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
}

void BM_AllocationsPerEvaluatedRule(benchmark::State &state) {
  matching &m = matcher_2000();
  if (!m.rules) {
    state.SkipWithError("no rule set");
    return;
  }
  uint64_t matched = 0, evaluated = 0;
  m.pass(&matched, &evaluated);  // warm-up
  set_extern_malloc(counting_alloc, counting_realloc, std::free);
  g_allocations = 0;
  evaluated = 0;
  for (auto _ : state) {
    g_counting = true;
    m.pass(&matched, &evaluated);
    g_counting = false;
  }
  reset_extern_malloc();
  state.counters["allocs_per_rule"] =
      static_cast<double>(g_allocations) / static_cast<double>(evaluated ? evaluated : 1);
  state.counters["allocs_per_document"] =
      static_cast<double>(g_allocations) /
      static_cast<double>(descriptions().size() * static_cast<uint64_t>(state.iterations()));
}

// ------------------------------------------------------------ term matching

struct phrase_text {
  std::string text;            // 10 MB of descriptions, one a line
  std::vector<size_t> lines;   // where each line starts
  mcat_matcher *matcher = nullptr;
  fs::path phrases, bytes;
  phrase_text() {
    const auto &pairs = vocab().pairs;
    scratch &s = folder();
    phrases = s.dir / "phrases";
    std::ofstream terms(s.dir / "terms"), list(phrases);
    for (size_t k = 0; k < 50000 && k < pairs.size(); ++k) {
      terms << pairs[k].first << ' ' << pairs[k].second << ',' << k << '\n';
      list << pairs[k].first << ' ' << pairs[k].second << '\n';
    }
    terms.close();
    list.close();
    while (text.size() < 10u * 1000 * 1000)
      for (const std::string &d : descriptions()) {
        lines.push_back(text.size());
        text += d;
        text += '\n';
        if (text.size() >= 10u * 1000 * 1000) break;
      }
    bytes = s.dir / "text";
    std::ofstream(bytes, std::ios::binary) << text;
    for (char &c : text)
      if (c == '\n') c = '\0';
    tokenizer_o *tk =
        charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-zA-Z0-9\xC0-\xFC]"));
    uint32_t count = 0, pool_size = 0;
    int32_t exist = 0, absent = 0, concept_entries = 0;
    dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
    const fs::path old = fs::current_path();
    fs::current_path(s.dir);
    matcher = build_mcat_matcher((s.dir / "terms").c_str(), &count, starts, &pool_size, pool,
                                 &exist, &absent, &concept_entries, nullptr, 0, tk, nullptr,
                                 nullptr, 0, nullptr, nullptr, 0);
    fs::current_path(old);
    free_dl_tab(starts);
    free_dl_tab(pool);
  }
};

phrase_text &phrase_data() {
  static phrase_text p;
  return p;
}

void BM_TermMatching10MB50000Phrases(benchmark::State &state) {
  phrase_text &p = phrase_data();
  if (!p.matcher) {
    state.SkipWithError("no matcher");
    return;
  }
  mcat_engine *engine = matcher_2000().engine;
  dl_tab *words = init_dl_tab(64), *offsets = init_dl_tab(64);
  d_string *strings = init_d_string(256);
  uint64_t found = 0;
  for (auto _ : state) {
    for (size_t start : p.lines) {
      uint32_t last = 0;
      int32_t counted = 0;
      found += static_cast<uint64_t>(match_string_mcat_matcher(
          words, offsets, strings, &last, p.text.data() + start, nullptr, 1, 1, 0, p.matcher,
          engine, nullptr, 0, nullptr, nullptr, &counted, nullptr, 0));
    }
  }
  free_dl_tab(words);
  free_dl_tab(offsets);
  free_d_string(strings);
  state.counters["matches"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(p.text.size()) * state.iterations());
}

void BM_GrepFixedWords10MB50000Phrases(benchmark::State &state) {
  phrase_text &p = phrase_data();
  const std::string command = "LC_ALL=C grep -F -o -w -i -f " + p.phrases.string() + " " +
                              p.bytes.string();
  uint64_t found = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    FILE *f = popen(command.c_str(), "r");
    if (!f) {
      state.SkipWithError("grep did not run");
      return;
    }
    char line[4096];
    while (fgets(line, sizeof line, f)) ++found;
    pclose(f);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["matches"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(p.text.size()) * state.iterations());
}

// ------------------------------------------------------------ HTML

const std::string &html_1mb() {
  static const std::string h = [] {
    std::string out;
    std::vector<fs::path> pages;
    if (fs::exists("/usr/share/debian-reference"))
      for (const auto &e : fs::directory_iterator("/usr/share/debian-reference"))
        if (e.path().string().find(".en.html") != std::string::npos) pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    while (!pages.empty() && out.size() < 1000000)
      for (const fs::path &page : pages) {
        std::ifstream in(page, std::ios::binary);
        out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (out.size() >= 1000000) break;
      }
    out.resize(std::min<size_t>(out.size(), 1000000));
    return out;
  }();
  return h;
}

void BM_CleanupHtml1MB(benchmark::State &state) {
  const std::string &html = html_1mb();
  if (html.empty()) {
    state.SkipWithError("no debian-reference-en manuals");
    return;
  }
  std::string work;
  for (auto _ : state) {
    work = html;
    cleanup_html_mcatrules(work.data(), 1);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(html.size()) * state.iterations());
}

void BM_LxmlTextContent1MB(benchmark::State &state) {
  const std::string &html = html_1mb();
  const fs::path file = folder().dir / "page.html", script = folder().dir / "lxml_peer.py";
  std::ofstream(file, std::ios::binary) << html;
  // The peer times its own parse and extraction, without its start-up.
  std::ofstream(script) << "import sys, time, lxml.html\n"
                           "data = open(sys.argv[1], 'rb').read()\n"
                           "t = time.perf_counter()\n"
                           "n = len(lxml.html.fromstring(data).text_content())\n"
                           "print(time.perf_counter() - t, n)\n";
  const std::string command = "/usr/bin/python3 " + script.string() + " " + file.string();
  for (auto _ : state) {
    FILE *f = popen(command.c_str(), "r");
    double seconds = 0;
    long chars = 0;
    if (!f || std::fscanf(f, "%lf %ld", &seconds, &chars) != 2) {
      if (f) pclose(f);
      state.SkipWithError("python3-lxml did not run");
      return;
    }
    pclose(f);
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(html.size()) * state.iterations());
}

void quiet(int32_t, const char *) {}
const bool g_quiet = [] {
  set_pcatch(quiet);
  return true;
}();

}  // namespace

BENCHMARK(BM_DescriptionsAgainst2000Rules)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_XapianIndexAndQueries2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AllocationsPerEvaluatedRule)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TermMatching10MB50000Phrases)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GrepFixedWords10MB50000Phrases)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CleanupHtml1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LxmlTextContent1MB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_MAIN();
