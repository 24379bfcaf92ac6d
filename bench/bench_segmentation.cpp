// Segmentation throughput of the dictionary parser with the dictionaries the
// build makes (build/root/misc/zxine). The text is generated: words drawn
// from the same word lists the dictionaries were built from
// (build/src/lexorine/segdict/dict_*.txt), with a comma or full stop after
// every few words. Bytes are counted in UTF-8.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "driver/term_node.h"
#include "host/host.h"
#include "lexorine/dict_parser.h"

namespace {

void *alloc(size_t size, int32_t flags) {
  return (flags & QUV_ALLOC_ZERO) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
}
void release(void *p, size_t) { std::free(p); }
int32_t quietMessage(int32_t, int32_t, va_list) { return 0; }
int32_t quietLine(const char *, va_list) { return 0; }

struct Host {
  quv_host_table table{};
  quv_anchor anchor{};
  Host() {
    table.size = sizeof table;
    table.version = QUV_HOST_TABLE_VERSION;
    table.step_alloc = alloc;
    table.step_free = release;
    table.vpmlog = quietMessage;
    table.vpslog = quietLine;
    anchor = {QUV_ANCHOR_MAGIC, 1, &table, nullptr, nullptr};
    quv_host_attach(&anchor, &anchor);
  }
};

std::string buildDir() {
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string p(exe, static_cast<size_t>(n));
  p = p.substr(0, p.rfind('/'));     // bench/
  return p.substr(0, p.rfind('/'));  // the build tree
}

std::string readFile(const std::string &path) {
  std::string out;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, k);
    std::fclose(f);
  }
  return out;
}

// Words of a UTF-16LE text list (mark first, one word a line).
std::vector<std::u16string> readWords(const std::string &path) {
  std::string bytes = readFile(path);
  std::vector<std::u16string> words;
  std::u16string w;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char16_t u = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (u == u'\n') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(u);
    }
  }
  return words;
}

size_t utf8Length(const std::u16string &u) {
  size_t n = 0;
  for (char16_t c : u) n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
  return n;
}

struct Fixture {
  DBTParseContext *ctx = new DBTParseContext{};
  std::u16string text;
  size_t utf8Bytes = 0;
  std::string error;

  Fixture(int32_t language, const char *name, const char16_t *comma, const char16_t *stop) {
    static Host host;
    SetLanguage(ctx, language);
    InitDictInfo(&ctx->dictionary);
    const char *root = std::getenv("QUVROOT");
    const std::string dictPath =
        (root ? std::string(root) : buildDir() + "/root") + "/misc/zxine/" + name;
    std::string bin = readFile(dictPath);
    if (LoadDictImage(ctx, reinterpret_cast<const unsigned char *>(bin.data()), bin.size()) != 0) {
      error = "cannot load " + dictPath;
      return;
    }
    std::vector<std::u16string> words =
        readWords(buildDir() + "/src/lexorine/segdict/" + name + ".txt");
    if (words.empty()) {
      error = "no word list beside the build";
      return;
    }
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    for (int i = 0; text.size() < 512 * 1024; ++i) {
      text += words[pick(rng)];
      if (i % 7 == 6) text += (i % 21 == 20) ? stop : comma;
    }
    utf8Bytes = utf8Length(text);
  }
};

void segment(benchmark::State &state, Fixture &f) {
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  std::u16string work;
  size_t terms = 0;
  for (auto _ : state) {
    work = f.text;  // the parser may move units of its input
    termNode *list = ParseParagraph(f.ctx, reinterpret_cast<uint16_t *>(work.data()),
                                    static_cast<int32_t>(work.size()));
    for (termNode *n = list; n; n = n->next) ++terms;
    KXfreeList(list);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.utf8Bytes));
  state.counters["terms"] = benchmark::Counter(static_cast<double>(terms), benchmark::Counter::kIsRate);
}

void BM_SegmentChinese(benchmark::State &state) {
  static Fixture f(DBT_LANG_SIMPLIFIED_CHINESE, "dict_zh", u"，", u"。");
  segment(state, f);
}
void BM_SegmentJapanese(benchmark::State &state) {
  static Fixture f(DBT_LANG_JAPANESE, "dict_jp", u"、", u"。");
  segment(state, f);
}

}  // namespace

BENCHMARK(BM_SegmentChinese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
