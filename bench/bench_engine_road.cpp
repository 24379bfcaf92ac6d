// The linguistic engine on LEXORINE's road, beside outside programs, in one
// run over Debian's fortunes repeated to 50 MB of text:
// - Lingua::EN::Tagger (liblingua-en-tagger-perl) tagging every text, its
//   words stemmed by python3-stemmer's Snowball, as one pipeline per core
//   over as many slices of the texts (wall time of them all);
// - scikit-learn's CountVectorizer (python3-sklearn) with the Snowball
//   stemmer over its own analyzer's words, timed around fit_transform;
// - the simple parser's step (LANGUAGE=dutch, whose tagger file is not
//   installed), on every core;
// - LEXORINE with TAGGING=YES STEMMING=YES on 1, 4 and 16 threads, its
//   time as a ratio of each of the three above (vs_lingua, vs_vectorizer,
//   vs_simple);
// - Lingua::EN::Tagger's noun phrases (`get_noun_phrases` over every text,
//   one pipeline per core), beside LEXORINE with NG=STD ENTITIES=YES
//   TAGGING=YES on 1 and 16 threads (vs_lingua_np), and that step beside
//   the same step without groups and entities (vs_without_groups);
// - in this process, the English callback over 5 MB of the texts as on a
//   worker: the share of its time spent in the driver rather than in the
//   engine's sentence splitting and tagging (driver_share), and the
//   documents that asked the host for memory (host_allocations: every host
//   allocation is made to fail, and a document that then gives fewer terms
//   needed one).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/byte_callbacks.h"
#include "driver/engine_load.h"
#include "driver/engine_state.h"
#include "driver/term_arena.h"
#include "fortunes_collection.h"
#include "host/host.h"
#include "lexorine/parse_options.h"
#include "quvhost/session.h"

namespace {

using namespace fortunes_bench;

constexpr size_t kTargetBytes = 50u * 1024u * 1024u;

double g_lingua = 0, g_vectorizer = 0, g_simple = 0, g_lingua_np = 0;
// TAGGING=YES alone, by thread count.
double g_tagging[17] = {};

// Words tagged by Lingua::EN::Tagger, NUL-separated texts on the standard
// input, one line of tagged words per text.
constexpr const char *kTagger = R"(use strict; use warnings; no warnings "utf8";
use Lingua::EN::Tagger;
binmode STDIN, ':raw'; binmode STDOUT, ':raw';
my $p = Lingua::EN::Tagger->new(stem => 0);
local $/ = "\0";
while (my $t = <STDIN>) { chomp $t; my $x = $p->add_tags($t); print((defined $x ? $x : ''), "\n"); }
)";

// Lingua::EN::Tagger's noun phrases of every text; prints how many.
constexpr const char *kNounPhrases = R"(use strict; use warnings; no warnings "utf8";
use Lingua::EN::Tagger;
binmode STDIN, ':raw';
my $p = Lingua::EN::Tagger->new(stem => 0);
local $/ = "\0";
my $n = 0;
while (my $t = <STDIN>) {
  chomp $t; my $x = $p->add_tags($t); next unless defined $x;
  my %np = $p->get_noun_phrases($x); $n += $_ for values %np;
}
print "$n\n";
)";

constexpr const char *kVectorizer = R"(import sys, time
import Stemmer
from sklearn.feature_extraction.text import CountVectorizer
raw = open(sys.argv[1], 'rb').read().split(b'\0')[:-1]
texts = [t.decode('utf-8', 'surrogateescape') for t in raw]
words = CountVectorizer().build_analyzer()
s = Stemmer.Stemmer('english')
start = time.perf_counter()
X = CountVectorizer(analyzer=lambda d: s.stemWords(words(d))).fit_transform(texts)
seconds = time.perf_counter() - start
print(seconds, X.shape[0], X.shape[1], X.nnz)
)";

bool ready(benchmark::State &state, const Collection &c) {
  if (!c.ok) state.SkipWithError("the collection could not be made (quv or the fortunes missing)");
  return c.ok;
}

// One pipeline per slice of the texts, all side by side: `command` reads
// the slice and writes `suffix` beside it. The wall seconds of them all
// (0 when one failed, with `failure` reported), and the sum of the numbers
// the pipelines printed.
double pipelines(benchmark::State &state, const Collection &c, const std::string &command,
                 const std::string &suffix, const char *failure, double *seconds) {
  const std::vector<fs::path> slices = slicesOf(c, cores());
  std::string script;
  for (const fs::path &slice : slices)
    script += command + " < " + quote(slice.string()) + " > " + quote(slice.string() + suffix) + " & ";
  script += "wait";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run("bash -c " + quote(script)) != 0) {
      state.SkipWithError(failure);
      *seconds = 0;
      return 0;
    }
    *seconds = secondsSince(start);
    state.SetIterationTime(*seconds);
  }
  double sum = 0;
  for (const fs::path &s : slices) sum += std::atof(slurp(s.string() + suffix).c_str());
  state.counters["processes"] = static_cast<double>(slices.size());
  return sum;
}

void BM_LinguaTaggerSnowball(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  if (!ready(state, c)) return;
  fs::path tagger = c.dir / "tag.pl", stemmer = c.dir / "stem.py";
  std::ofstream(tagger) << kTagger;
  std::ofstream(stemmer) << kStemmer;
  const double words =
      pipelines(state, c, "perl " + quote(tagger.string()) + " | /usr/bin/python3 " + quote(stemmer.string()),
                ".out", "the tagger or the stemmer failed (liblingua-en-tagger-perl, python3-stemmer?)",
                &g_lingua);
  if (g_lingua == 0) return;
  if (words == 0) state.SkipWithError("the tagger gave no words");
  state.counters["words"] = words;
  report(state, c);
}
BENCHMARK(BM_LinguaTaggerSnowball)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_CountVectorizerSnowball(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  if (!ready(state, c)) return;
  double seconds = 0, terms = 0, nnz = 0;
  if (!python_counts(state, c, kVectorizer,
                     "CountVectorizer failed (python3-sklearn, python3-stemmer?)", &seconds, &terms,
                     &nnz))
    return;
  g_vectorizer = seconds;
  state.counters["terms"] = terms;
  report(state, c);
}
BENCHMARK(BM_CountVectorizerSnowball)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// A LEXORINE step by quv as a child process; its wall seconds, or -1.
double step(benchmark::State &state, Collection &c, const std::string &options, int threads) {
  std::string program = "proc lexorine data=docs out=o key=k " + options + "; var text id; run;";
  if (threads > 0) program = "options threads=" + std::to_string(threads) + "; " + program;
  const std::string cmd = quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) +
                          " -e " + quote(program) + " 2> " + quote((c.dir / "step.log").string());
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run(cmd) != 0) {
      state.SkipWithError("the LEXORINE step failed");
      return -1;
    }
    seconds = secondsSince(start);
  }
  report(state, c);
  return seconds;
}

void BM_SimpleParserStep(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  if (!ready(state, c)) return;
  g_simple = step(state, c, "language=dutch", 0);
}
BENCHMARK(BM_SimpleParserStep)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The engine's step on range(0) threads, its time beside the others'.
void engineStep(benchmark::State &state, const char *options) {
  Collection &c = collection(kTargetBytes);
  if (!ready(state, c)) return;
  const double seconds = step(state, c, options, static_cast<int>(state.range(0)));
  if (seconds <= 0) return;
  state.counters["seconds"] = seconds;
  if (g_lingua > 0) state.counters["vs_lingua"] = seconds / g_lingua;
  if (g_vectorizer > 0) state.counters["vs_vectorizer"] = seconds / g_vectorizer;
  if (g_simple > 0) state.counters["vs_simple"] = seconds / g_simple;
}

void BM_EngineStep(benchmark::State &state) { engineStep(state, "tagging=yes stemming=yes"); }
BENCHMARK(BM_EngineStep)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// Without stemming the documents are parsed on the step's threads at once:
// the same step with TAGGING=YES alone.
void BM_EngineStepTagging(benchmark::State &state) {
  engineStep(state, "tagging=yes");
  const auto threads = static_cast<size_t>(state.range(0));
  if (threads < 17 && state.counters.count("seconds")) g_tagging[threads] = state.counters["seconds"];
}
BENCHMARK(BM_EngineStepTagging)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// Noun groups and entities: Lingua's noun phrases on every core, then the
// step with NG=STD ENTITIES=YES TAGGING=YES beside them and beside the
// step without groups.
void BM_LinguaNounPhrases(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  if (!ready(state, c)) return;
  const fs::path phrases = c.dir / "np.pl";
  std::ofstream(phrases) << kNounPhrases;
  const double found = pipelines(state, c, "perl " + quote(phrases.string()), ".np",
                                 "the noun-phrase extraction failed (liblingua-en-tagger-perl?)", &g_lingua_np);
  if (g_lingua_np == 0) return;
  if (found == 0) state.SkipWithError("no noun phrases");
  state.counters["noun_phrases"] = found;
  report(state, c);
}
BENCHMARK(BM_LinguaNounPhrases)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_EngineStepGroups(benchmark::State &state) {
  engineStep(state, "ng=std entities=yes tagging=yes");
  if (!state.counters.count("seconds")) return;
  const double seconds = state.counters["seconds"];
  const auto threads = static_cast<size_t>(state.range(0));
  if (g_lingua_np > 0) state.counters["vs_lingua_np"] = seconds / g_lingua_np;
  if (threads < 17 && g_tagging[threads] > 0) state.counters["vs_without_groups"] = seconds / g_tagging[threads];
}
BENCHMARK(BM_EngineStepGroups)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// ---- The callback in this process.

std::atomic<int64_t> g_engineNanos{0};

template <typename F>
auto timed(F f) {
  const auto start = std::chrono::steady_clock::now();
  auto r = f();
  g_engineNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  return r;
}

bool timedSentences(void *tokenizer, void *cursor, void *ltk, const char *text, int32_t length,
                    std::vector<kxSentenceSpan> *out) {
  return timed([&] {
    return kxDefaultEngineOps().sentences(tokenizer, cursor, ltk, text, length, out);
  });
}

bool timedTag(void *tagger, void *engine, void *result, void *sentences, void *cursor,
              const char *text, std::vector<kxTaggedWord> *out) {
  return timed([&] {
    return kxDefaultEngineOps().tag(tagger, engine, result, sentences, cursor, text, out);
  });
}

void BM_EnglishCallbackOnAWorker(benchmark::State &state) {
  Collection &c = collection(kTargetBytes);
  if (!ready(state, c)) return;
  const std::string misc =
      (fs::path(quvProgram()).parent_path() / ".." / "misc" / "zxine").lexically_normal().string();
  std::string tagger = misc + "/en.utf8.std.htagger", dic = misc + "/en.utf8.AnaInfTagFas.mdic",
              cases = misc + "/case_mapping.bin", stkzo = misc + "/en.utf8.stkzo";
  // 5 MB of the texts.
  std::vector<std::string> texts;
  {
    const std::string all = slurp(c.texts);
    size_t bytes = 0;
    for (size_t at = 0; at < all.size() && bytes < (5u << 20);) {
      const size_t end = all.find('\0', at);
      if (end == std::string::npos) break;
      texts.push_back(all.substr(at, end - at));
      bytes += end - at;
      at = end + 1;
    }
  }
  quvhost::Session session;
  session.log.set_stderr(false);
  session.make_current();
  quv_host_attach(&session.anchor1, &session.anchor2);
  kxEngineOps ops = kxDefaultEngineOps();
  ops.sentences = timedSentences;
  ops.tag = timedTag;
  kxSetEngineOps(&ops);
  parseOptions options{};
  std::memset(options.language, ' ', sizeof options.language);
  std::memcpy(options.language, "english", 7);
  options.flags = PO_TAGGING | PO_STEMMING;
  engineProvider provider{};
  provider.options = &options;
  provider.taggerPath = tagger.data();
  provider.dictionaryPath = dic.data();
  provider.caseMappingPath = cases.data();
  provider.sentenceTokenizerPath = stkzo.data();
  if (KXload(&provider, &options) != 0 || !provider.stemTagSentence) {
    state.SkipWithError("the English files did not load");
    kxSetEngineOps(nullptr);
    quv_host_attach(nullptr, nullptr);
    return;
  }
  kxArena arena;
  kxWorkerContext worker{&arena, nullptr, nullptr};
  // Terms per document: on the first pass as they come, on the second
  // with every host allocation refused.
  auto pass = [&](std::vector<size_t> *terms) {
    kxSetWorker(&worker);
    for (const std::string &t : texts) {
      size_t n = 0;
      for (termNode *node = provider.stemTagSentence(t.data(), static_cast<int32_t>(t.size()),
                                                     "english", "UTF-8", options.flags);
           node; node = node->next)
        ++n;
      terms->push_back(n);
      arena.reset();
    }
    kxSetWorker(nullptr);
  };
  double total = 0, engine = 0;
  std::vector<size_t> plain, refused;
  for (auto _ : state) {
    plain.clear();
    g_engineNanos = 0;
    const auto start = std::chrono::steady_clock::now();
    pass(&plain);
    total = secondsSince(start);
    engine = static_cast<double>(g_engineNanos) / 1e9;
  }
  session.pools.fail_all(true);
  pass(&refused);
  session.pools.fail_all(false);
  size_t needed = 0;
  for (size_t i = 0; i < plain.size(); ++i) needed += refused[i] != plain[i];
  state.counters["driver_share"] = total > 0 ? 1.0 - engine / total : 0;
  state.counters["host_allocations"] = static_cast<double>(needed);
  state.counters["documents"] = static_cast<double>(texts.size());
  KXrelease(0);
  kxSetEngineOps(nullptr);
  quv_host_attach(nullptr, nullptr);
}
BENCHMARK(BM_EnglishCallbackOnAWorker)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_collections();
  return 0;
}
