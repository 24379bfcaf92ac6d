// LEXORINE with noun groups, entities, roles and stems over Debian's
// copyright files (/usr/share/doc/*/copyright, each cut to 1,000,000
// bytes, repeated to 200 MB) beside outside programs, in one run:
// - Lingua::EN::Tagger (liblingua-en-tagger-perl) tagging every text and
//   taking its noun phrases (`get_noun_phrases`), its words stemmed by
//   python3-stemmer's Snowball, as one pipeline per core over as many
//   slices of the texts (wall time of them all);
// - scikit-learn's CountVectorizer (python3-sklearn), timed around
//   fit_transform;
// - LEXORINE through quv (a child process, its whole wall time and its
//   peak resident memory) with TAGGING=YES STEMMING=YES NG=STD
//   ENTITIES=YES on every core (vs_lingua, vs_vectorizer);
// - the step with TAGGING=YES STEMMING=YES on every core over 25 MB and
//   200 MB of the same files: its peak memory at both sizes
//   (peak_vs_25mb at 200 MB);
// - one document of 1 MB and one of 50 MB of the files (NAMEDFILE) with
//   TAGGING=YES STEMMING=YES NG=STD ENTITIES=YES: time and peak memory
//   (vs_1mb at 50 MB).
// Peak memory is the child's maximum resident set as /usr/bin/time gives it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fortunes_collection.h"

namespace {

using namespace fortunes_bench;

constexpr size_t kTargetBytes = 200u * 1000u * 1000u;
constexpr size_t kSmallBytes = 25u * 1000u * 1000u;
// The host holds a character value of up to 1,048,576 bytes.
constexpr size_t kLongestText = 1000000;

double g_lingua = 0, g_vectorizer = 0, g_peak25 = 0, g_oneMb = 0;

// The copyright files in path order, each cut to kLongestText bytes at a
// character boundary.
std::vector<std::string> copyrightFiles() {
  std::vector<std::string> paths, out;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator("/usr/share/doc", ec)) {
    const fs::path p = e.path() / "copyright";
    if (fs::is_regular_file(p, ec)) paths.push_back(p.string());
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string &p : paths) {
    std::string t = slurp(p);
    if (t.size() > kLongestText) {
      size_t n = kLongestText;
      while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
      t.resize(n);
    }
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

Collection &copyrights(size_t target) { return collectionOf("copyright", copyrightFiles, target); }

// Lingua::EN::Tagger over NUL-separated texts: each text's tagged words on
// a line of the standard output, and the count of its noun phrases added
// up into the file named by the argument.
constexpr const char *kTagger = R"(use strict; use warnings; no warnings "utf8";
use Lingua::EN::Tagger;
binmode STDIN, ':raw'; binmode STDOUT, ':raw';
my $p = Lingua::EN::Tagger->new(stem => 0);
local $/ = "\0";
my $n = 0;
while (my $t = <STDIN>) {
  chomp $t; my $x = $p->add_tags($t);
  print((defined $x ? $x : ''), "\n");
  next unless defined $x;
  my %np = $p->get_noun_phrases($x); $n += $_ for values %np;
}
open(my $f, '>', $ARGV[0]) or die; print $f "$n\n"; close $f;
)";

bool ready(benchmark::State &state, const Collection &c) {
  if (!c.ok) state.SkipWithError("the collection could not be made (quv or the copyright files missing)");
  return c.ok;
}

void BM_LinguaTagsNounPhrasesSnowball(benchmark::State &state) {
  Collection &c = copyrights(kTargetBytes);
  if (!ready(state, c)) return;
  const fs::path tagger = c.dir / "tag.pl", stemmer = c.dir / "stem.py";
  std::ofstream(tagger) << kTagger;
  std::ofstream(stemmer) << kStemmer;
  const std::vector<fs::path> slices = slicesOf(c, cores());
  std::string script;
  for (const fs::path &s : slices)
    script += "perl " + quote(tagger.string()) + " " + quote(s.string() + ".np") + " < " +
              quote(s.string()) + " | /usr/bin/python3 " + quote(stemmer.string()) + " > " +
              quote(s.string() + ".words") + " & ";
  script += "wait";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (run("bash -c " + quote(script)) != 0) {
      state.SkipWithError("the tagger or the stemmer failed (liblingua-en-tagger-perl, python3-stemmer?)");
      return;
    }
    g_lingua = secondsSince(start);
    state.SetIterationTime(g_lingua);
  }
  double words = 0, phrases = 0;
  for (const fs::path &s : slices) {
    words += std::atof(slurp(s.string() + ".words").c_str());
    phrases += std::atof(slurp(s.string() + ".np").c_str());
  }
  if (words == 0 || phrases == 0) state.SkipWithError("the tagger gave no words or no phrases");
  state.counters["words"] = words;
  state.counters["noun_phrases"] = phrases;
  state.counters["processes"] = static_cast<double>(slices.size());
  report(state, c);
}
BENCHMARK(BM_LinguaTagsNounPhrasesSnowball)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_CountVectorizer(benchmark::State &state) {
  Collection &c = copyrights(kTargetBytes);
  if (!ready(state, c)) return;
  double seconds = 0, terms = 0, nnz = 0;
  if (!python_counts(state, c, kCountVectorizer, "CountVectorizer failed (python3-sklearn?)", &seconds,
                     &terms, &nnz))
    return;
  g_vectorizer = seconds;
  state.counters["terms"] = terms;
  state.counters["nonzeros"] = nnz;
  report(state, c);
}
BENCHMARK(BM_CountVectorizer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// A quv program in a work folder as a child process under /usr/bin/time:
// its wall seconds and peak resident megabytes, or false.
bool quvRun(const fs::path &work, const std::string &program, double *seconds, double *peakMb) {
  const fs::path peak = work.parent_path() / "peak.txt", log = work.parent_path() / "step.log";
  const std::string cmd = "/usr/bin/time -f %M -o " + quote(peak.string()) + " " +
                          quote(quvProgram()) + " --work " + quote(work.string()) + " -e " +
                          quote(program) + " 2> " + quote(log.string());
  const auto start = std::chrono::steady_clock::now();
  if (run(cmd) != 0) return false;
  *seconds = secondsSince(start);
  *peakMb = std::atof(slurp(peak).c_str()) / 1024.0;
  return true;
}

// The step over a collection on every core: its seconds and peak.
bool collectionStep(benchmark::State &state, Collection &c, const std::string &options,
                    double *seconds, double *peakMb) {
  const std::string program =
      "proc lexorine data=docs out=o key=k " + options + "; var text id; run;";
  for (auto _ : state) {
    if (!quvRun(c.dir / "work", program, seconds, peakMb)) {
      state.SkipWithError("the LEXORINE step failed");
      return false;
    }
    state.SetIterationTime(*seconds);
  }
  state.counters["seconds"] = *seconds;
  state.counters["peak_mb"] = *peakMb;
  state.counters["threads"] = cores();
  report(state, c);
  return true;
}

void BM_EngineStepGroupsStems(benchmark::State &state) {
  Collection &c = copyrights(kTargetBytes);
  if (!ready(state, c)) return;
  double seconds = 0, peak = 0;
  if (!collectionStep(state, c, "tagging=yes stemming=yes ng=std entities=yes", &seconds, &peak)) return;
  if (g_lingua > 0) state.counters["vs_lingua"] = seconds / g_lingua;
  if (g_vectorizer > 0) state.counters["vs_vectorizer"] = seconds / g_vectorizer;
}
BENCHMARK(BM_EngineStepGroupsStems)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// The threaded step's peak at two sizes of the collection.
void BM_EngineStepTaggingStemming(benchmark::State &state) {
  const auto megabytes = static_cast<size_t>(state.range(0));
  Collection &c = copyrights(megabytes == 25 ? kSmallBytes : kTargetBytes);
  if (!ready(state, c)) return;
  double seconds = 0, peak = 0;
  if (!collectionStep(state, c, "tagging=yes stemming=yes", &seconds, &peak)) return;
  if (megabytes == 25) g_peak25 = peak;
  else if (g_peak25 > 0) state.counters["peak_vs_25mb"] = peak / g_peak25;
}
BENCHMARK(BM_EngineStepTaggingStemming)
    ->ArgName("mb")
    ->Arg(25)
    ->Arg(200)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

// One document of range(0) MB of the files, read as a named file.
void BM_OneLongDocument(benchmark::State &state) {
  const auto megabytes = static_cast<size_t>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("quvlexbench" + std::to_string(::getpid()) + "_one" +
                                                    std::to_string(megabytes));
  fs::create_directories(dir / "work");
  {
    const std::vector<std::string> files = copyrightFiles();
    if (files.empty()) {
      state.SkipWithError("no copyright files");
      return;
    }
    std::ofstream out(dir / "doc.txt", std::ios::binary);
    for (size_t bytes = 0, i = 0; bytes < megabytes * 1000000; ++i) {
      const std::string &t = files[i % files.size()];
      out << t << "\n\n";
      bytes += t.size() + 2;
    }
    std::ofstream(dir / "path.csv") << "id,path\n1," << (dir / "doc.txt").string() << "\n";
  }
  const std::string program = "proc import datafile='" + (dir / "path.csv").string() +
                              "' out=p dbms=csv; run; proc lexorine data=p out=o key=k namedfile "
                              "tagging=yes stemming=yes ng=std entities=yes; var path id; run;";
  double seconds = 0, peak = 0;
  for (auto _ : state) {
    if (!quvRun(dir / "work", program, &seconds, &peak)) {
      state.SkipWithError("the LEXORINE step failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  state.counters["seconds"] = seconds;
  state.counters["peak_mb"] = peak;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabytes * 1000000));
  if (megabytes == 1) g_oneMb = seconds;
  else if (g_oneMb > 0) state.counters["vs_1mb"] = seconds / g_oneMb;
}
BENCHMARK(BM_OneLongDocument)
    ->ArgName("mb")
    ->Arg(1)
    ->Arg(50)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_collections();
  return 0;
}
