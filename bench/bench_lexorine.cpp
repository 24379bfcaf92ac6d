// A LEXORINE step over Debian's fortune collections repeated to 100 MB of
// text (and to 10 MB, for quicker comparisons), run by the host program quv
// as a child process, beside a plain word count of the 100 MB text
// (tr | sort | uniq -c) run the same way.
//
// The documents are written to a data set once, before timing; the timed
// step reads them, parses them and writes OUT= and KEY=. The quv program is
// taken from $QUV, else from the build tree next to this program
// (../root/bin/quv). The fortunes are read from $FORTUNES_DIR, else
// /usr/share/games/fortunes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kTargetBytes = 100u * 1024u * 1024u;

std::string quvProgram() {
  if (const char *q = std::getenv("QUV")) return q;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / ".." / "root" / "bin" / "quv").lexically_normal().string();
}

// The fortunes of every plain-text collection, split at lines of "%".
std::vector<std::string> fortunes() {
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
  fs::path dir;          // work folder of quv, with the data set
  fs::path text;         // the same documents as one text file
  size_t documents = 0;
  size_t bytes = 0;
  bool ok = false;
};

int run(const std::string &command) { return std::system(command.c_str()); }

std::string quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Writes the repeated collection as CSV and as plain text, and imports the
// CSV into WORK.DOCS of a kept work folder; one folder per size.
std::map<size_t, Collection> g_made;

Collection &collection(size_t target = kTargetBytes) {
  auto found = g_made.find(target);
  if (found != g_made.end()) return found->second;
  Collection &made = g_made[target];
  made = [target] {
    Collection c;
    c.dir = fs::temp_directory_path() /
            ("quvlexbench" + std::to_string(::getpid()) + "_" + std::to_string(target >> 20));
    fs::create_directories(c.dir / "work");
    std::vector<std::string> docs = fortunes();
    if (docs.empty()) return c;
    fs::path csv = c.dir / "docs.csv";
    c.text = c.dir / "docs.txt";
    std::ofstream out(csv, std::ios::binary), txt(c.text, std::ios::binary);
    out << "id,text\n";
    for (size_t i = 0; c.bytes < target; ++i) {
      const std::string &d = docs[i % docs.size()];
      std::string q;
      for (char ch : d) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out << (i + 1) << ",\"" << q << "\"\n";
      txt << d;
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

void report(benchmark::State &state, const Collection &c) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c.documents));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["documents"] = static_cast<double>(c.documents);
}

void lexorineStep(benchmark::State &state, Collection &c) {
  if (!c.ok) {
    state.SkipWithError("the collection could not be made (quv or the fortunes missing)");
    return;
  }
  std::string cmd = quote(quvProgram()) + " --work " + quote((c.dir / "work").string()) + " -e " +
                    quote("proc lexorine data=docs out=o key=k; var text id; run;") +
                    " 2>/dev/null";
  for (auto _ : state)
    if (run(cmd) != 0) {
      state.SkipWithError("the LEXORINE step failed");
      return;
    }
  report(state, c);
}

void BM_LexorineStep(benchmark::State &state) { lexorineStep(state, collection()); }
BENCHMARK(BM_LexorineStep)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same step on a tenth of the text: quick enough to repeat while
// looking for a change's effect.
void BM_LexorineStep10MB(benchmark::State &state) {
  lexorineStep(state, collection(kTargetBytes / 10));
}
BENCHMARK(BM_LexorineStep10MB)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_PlainWordCount(benchmark::State &state) {
  Collection &c = collection();
  if (!c.ok) {
    state.SkipWithError("the collection could not be made");
    return;
  }
  std::string cmd = "LC_ALL=C tr -cs A-Za-z '\\n' < " + quote(c.text.string()) +
                    " | LC_ALL=C sort | uniq -c > /dev/null";
  for (auto _ : state)
    if (run(cmd) != 0) {
      state.SkipWithError("the word count failed");
      return;
    }
  report(state, c);
}
BENCHMARK(BM_PlainWordCount)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  for (auto &[bytes, c] : g_made) fs::remove_all(c.dir, ec);
  return 0;
}
