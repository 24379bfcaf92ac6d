// Debian's fortune collections repeated to a size, as a data set of quv's
// (WORK.DOCS of a kept work folder, variables id and text) and as the same
// texts each followed by a NUL byte, for the benchmarks that run a
// LEXORINE step beside outside programs. The quv program is taken from
// $QUV, else from the build tree next to the benchmark (../root/bin/quv);
// the fortunes from $FORTUNES_DIR, else /usr/share/games/fortunes.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fortunes_bench {

namespace fs = std::filesystem;

inline std::string quvProgram() {
  if (const char *q = std::getenv("QUV")) return q;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / ".." / "root" / "bin" / "quv").lexically_normal().string();
}

// The fortunes of every plain-text collection, split at lines of "%".
inline std::vector<std::string> fortunes() {
  const char *env = std::getenv("FORTUNES_DIR");
  fs::path dir = env ? env : "/usr/share/games/fortunes";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec)) {
    const fs::path &p = e.path();
    if (e.is_symlink() || !e.is_regular_file() || p.extension() == ".dat" || p.extension() == ".u8")
      continue;
    files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const fs::path &p : files) {
    std::ifstream in(p, std::ios::binary);
    std::string line, current;
    while (std::getline(in, line)) {
      if (line == "%") {
        if (!current.empty()) out.push_back(current);
        current.clear();
      } else {
        current += line + "\n";
      }
    }
    if (!current.empty()) out.push_back(current);
  }
  return out;
}

struct Collection {
  fs::path dir;    // work folder of quv, with the data set
  fs::path texts;  // the same documents, each followed by a NUL byte
  size_t documents = 0;
  size_t bytes = 0;
  bool ok = false;
};

inline int run(const std::string &command) { return std::system(command.c_str()); }

inline std::string quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Items, bytes and a documents counter of the collection, per iteration.
inline void report(benchmark::State &state, const Collection &c) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.documents));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["documents"] = static_cast<double>(c.documents);
}

// The texts in n slices of whole texts (each cut after a NUL), written
// beside the collection as slice0, slice1, ... before timing.
inline std::vector<fs::path> slicesOf(const Collection &c, unsigned n) {
  const std::string all = slurp(c.texts);
  std::vector<fs::path> slices;
  size_t at = 0;
  for (unsigned i = 0; i < n; ++i) {
    size_t end = i + 1 == n ? all.size() : std::min(all.size(), all.size() / n * (i + 1));
    while (end < all.size() && all[end - 1] != '\0') ++end;
    slices.push_back(c.dir / ("slice" + std::to_string(i)));
    std::ofstream(slices.back(), std::ios::binary) << all.substr(at, end - at);
    at = end;
  }
  return slices;
}

// The words of tagged lines (<tag>word</tag>) stemmed by Snowball, read
// from standard input; prints how many.
constexpr const char *kStemmer = R"(import re, sys
import Stemmer
s = Stemmer.Stemmer('english')
word = re.compile(rb'<([a-z$]+)>([^<]*)</\1>')
n = 0
for line in sys.stdin.buffer:
    words = [w.decode('utf-8', 'replace').lower() for _, w in word.findall(line)]
    n += len(s.stemWords(words))
print(n)
)";

// CountVectorizer over the texts (its path the one argument), for
// python_counts: the seconds it timed, then rows, terms and non-zeros.
constexpr const char *kCountVectorizer = R"(import sys, time
from sklearn.feature_extraction.text import CountVectorizer
raw = open(sys.argv[1], 'rb').read().split(b'\0')[:-1]
texts = [t.decode('utf-8', 'surrogateescape') for t in raw]
start = time.perf_counter()
X = CountVectorizer().fit_transform(texts)
seconds = time.perf_counter() - start
print(seconds, X.shape[0], X.shape[1], X.nnz)
)";

// Writes documents repeated to a size as CSV and as NUL-separated texts,
// and imports the CSV into WORK.DOCS of a kept work folder; one folder per
// kind and size. `documents` is called only for a collection not made yet.
inline std::map<std::string, Collection> g_made;

template <class Documents>
inline Collection &collectionOf(const std::string &kind, Documents documents, size_t target) {
  const std::string name = kind + "_" + std::to_string(target >> 20);
  auto found = g_made.find(name);
  if (found != g_made.end()) return found->second;
  Collection &made = g_made[name];
  made = [&] {
    Collection c;
    c.dir = fs::temp_directory_path() / ("quvlexbench" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(c.dir / "work");
    std::vector<std::string> docs = documents();
    if (docs.empty()) return c;
    fs::path csv = c.dir / "docs.csv";
    c.texts = c.dir / "docs.bin";
    std::ofstream out(csv, std::ios::binary), txt(c.texts, std::ios::binary);
    out << "id,text\n";
    for (size_t i = 0; c.bytes < target; ++i) {
      const std::string &d = docs[i % docs.size()];
      std::string q;
      for (char ch : d) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out << (i + 1) << ",\"" << q << "\"\n";
      txt << d << '\0';
      c.bytes += d.size();
      ++c.documents;
    }
    out.close();
    txt.close();
    std::string cmd = quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) +
                      " -e " + quote("proc import datafile='" + csv.string() +
                                     "' out=docs dbms=csv; run;") +
                      " 2>/dev/null";
    c.ok = run(cmd) == 0;
    fs::remove(csv);
    return c;
  }();
  return made;
}

// Debian's fortunes repeated to a size.
inline Collection &collection(size_t target) { return collectionOf("fortunes", fortunes, target); }

// A Python program over the texts (its path the one argument) printing
// the seconds it timed, then the rows, terms and non-zeros it made; each
// iteration's time is its seconds. False, with `failure` as the
// benchmark's error, when it fails.
inline bool python_counts(benchmark::State &state, const Collection &c, const char *program,
                          const char *failure, double *seconds, double *terms, double *nnz) {
  fs::path script = c.dir / "counts.py", result = c.dir / "counts.out";
  std::ofstream(script) << program;
  for (auto _ : state) {
    if (run("/usr/bin/python3 " + quote(script.string()) + " " + quote(c.texts.string()) + " > " +
            quote(result.string())) != 0) {
      state.SkipWithError(failure);
      return false;
    }
    std::istringstream in(slurp(result));
    double rows = 0;
    in >> *seconds >> rows >> *terms >> *nnz;
    state.SetIterationTime(*seconds);
  }
  return true;
}

// Removes the work folders made.
inline void remove_collections() {
  std::error_code ec;
  for (auto &[bytes, c] : g_made) fs::remove_all(c.dir, ec);
}

}  // namespace fortunes_bench
