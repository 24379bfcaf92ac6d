// The scoring functions on 100,000 fortunes, each beside its peer in one
// run (ZXSCORE also on 100,000 held-out documents, below): the data step
// with ZXSCORE (the code ZXUTIL writes for k = 100) against scikit-learn's
// CountVectorizer with the same vocabulary, weighting and projection onto
// the same U; the data step with QDSCORE against CountVectorizer's
// transform with LEXORINE's vocabulary, its rows (term, document, count)
// written into SQLite by executemany.
//
// Untimed set-up: the documents (tests/zxutil/fortunes_subset.py, repeated
// and cut to 100,000), LEXORINE with CONFIG=, ZXUTIL with FACTOR SPSVD
// K=100, SCORE DOCS NORMDOC and CODE FILE=, and the CSV files the peer
// reads, as the tests' road runs them. The timed data
// steps run in the host program quv as a child process (wall time, start
// and end included); the peer (bench/scoring_peer.py, Debian's
// python3-sklearn) is timed around transform and projection alone. Each
// data step is followed by the same step without the function's call, so
// that the data step's own per-observation cost (reading, the statements,
// binding and the write) and the calls' share are reported apart.
//
// The held-out documents (BM_ZxscoreHeldOut*): bench/copyright_data.py
// over Debian's copyright files, LEXORINE and ZXUTIL run on the
// paragraphs of every other file, ZXSCORE and its peer on 100,000
// documents of about 1 to 2 kB made from the paragraphs of the others,
// whose words the projection has in part only.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDocuments = 100000;
constexpr int kFactors = 100;

std::string quote(const std::string &s) { return "'" + s + "'"; }
int run(const std::string &command) { return std::system(command.c_str()); }
std::string slurp(const fs::path &p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string quvProgram() {
  if (const char *q = std::getenv("QUV")) return q;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / ".." / "root" / "bin" / "quv").lexically_normal().string();
}

struct Setup {
  fs::path dir;
  std::string code;
  bool ok = false;
  double zxscoreSeconds = 0, qdscoreSeconds = 0;
};

int quv(const Setup &s, const std::string &program) {
  std::ofstream(s.dir / "p.quv") << program;
  return run(quote(quvProgram()) + " --work " + quote((s.dir / "work").string()) + " " +
             quote((s.dir / "p.quv").string()) + " 2> " + quote((s.dir / "quv.log").string()));
}

// Removed at the end of the run.
std::vector<fs::path> setupDirs;

// The fortunes' set-up, or with `heldOut` the copyright files': the
// documents the step scores are work.docs and docs.csv either way.
Setup &setup(bool heldOut = false) {
  static Setup both[2];
  static bool done[2] = {false, false};
  Setup &s = both[heldOut ? 1 : 0];
  if (done[heldOut ? 1 : 0]) return s;
  done[heldOut ? 1 : 0] = true;
  s.dir = fs::temp_directory_path() /
          ("bench_scoring_" + std::string(heldOut ? "heldout_" : "") + std::to_string(::getpid()));
  setupDirs.push_back(s.dir);
  fs::create_directories(s.dir / "work");
  const std::string src = QUV_SOURCE_DIR_TEXT;
  const fs::path all = s.dir / "all.csv", docs = s.dir / "docs.csv", train = s.dir / "train.csv";
  if (heldOut) {
    if (run("/usr/bin/python3 " + src + "/bench/copyright_data.py train " + quote(train.string())) != 0 ||
        run("/usr/bin/python3 " + src + "/bench/copyright_data.py heldout " + quote(docs.string()) + " " +
            std::to_string(kDocuments)) != 0)
      return s;
  } else {
    if (run("/usr/bin/python3 " + src + "/tests/zxutil/fortunes_subset.py " + src + "/examples " +
            quote(all.string()) + " 1 8") != 0)
      return s;
    // Cut to the first kDocuments documents, quoted fields kept whole.
    if (run("/usr/bin/python3 -c \"import csv,sys; csv.field_size_limit(1<<30); r=csv.reader(open(sys.argv[1],newline=''));"
            " w=csv.writer(open(sys.argv[2],'w',newline='')); [w.writerow(x) for i,x in enumerate(r) if i<=" +
            std::to_string(kDocuments) + "]\" " + quote(all.string()) + " " + quote(docs.string())) != 0)
      return s;
  }
  const std::string code = (s.dir / "code.txt").string();
  // The factors come from the training documents: the held-out ones are
  // read into work.docs after.
  const fs::path &factored = heldOut ? train : docs;
  if (quv(s, "proc import datafile=\"" + factored.string() + "\" out=work.docs dbms=csv; run;"
             "proc lexorine data=work.docs out=work.out key=work.key config=work.cfg; var text _document_; run;"
             "proc zxutil key=work.key data=work.out config=work.cfg; control init memloc='zs';"
             " weight cellwgt=log termwgt=entropy; factor type=spsvd k=" + std::to_string(kFactors) + ";"
             " score docs normdoc; output key=work.terms; code file='" + code + "'; run;"
             "proc export data=work.terms outfile=\"" + (s.dir / "terms.csv").string() + "\"; run;"
             "proc export data=work.key outfile=\"" + (s.dir / "key.csv").string() + "\"; run;" +
             (heldOut ? "proc import datafile=\"" + docs.string() + "\" out=work.docs replace dbms=csv; run;"
                      : std::string())) != 0)
    return s;
  s.code = slurp(code);
  s.ok = !s.code.empty();
  return s;
}

// The peer's seconds (its first figure); `alone`, when given, gets its
// third (QDSCORE's transform without the rows written).
double peer(benchmark::State &state, const Setup &s, const std::string &args, double *alone = nullptr) {
  const fs::path out = s.dir / "peer.out";
  if (run("/usr/bin/python3 " + std::string(QUV_SOURCE_DIR_TEXT) + "/bench/scoring_peer.py " + args + " > " +
          quote(out.string())) != 0) {
    state.SkipWithError("the peer failed (is python3-sklearn installed?)");
    return 0;
  }
  std::istringstream in(slurp(out));
  double seconds = 0, count = 0;
  in >> seconds >> count;
  if (alone) in >> *alone;
  return seconds;
}

// Runs `program` and, right after, `alone`: the same data step with the
// function's call taken out (reading, the other statements, the write), so
// that the step's per-observation cost and the calls' own share
// (`function_s`, the difference) are measured apart.
void timed(benchmark::State &state, const std::string &program, const std::string &alone, double peerSeconds,
           bool heldOut = false) {
  Setup &s = setup(heldOut);
  auto seconds = [&](const std::string &p) {
    const auto start = std::chrono::steady_clock::now();
    if (quv(s, p) != 0) return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double step = 0, without = 0;
  for (auto _ : state) {
    step = seconds(program);
    without = seconds(alone);
    if (step < 0 || without < 0) return state.SkipWithError("the data step failed");
    state.SetIterationTime(step);
  }
  state.counters["documents"] = kDocuments;
  state.counters["alone_s"] = without;
  state.counters["per_obs_us"] = without / kDocuments * 1e6;
  state.counters["function_s"] = step - without;
  if (peerSeconds > 0) {
    state.counters["peer_s"] = peerSeconds;
    state.counters["function_vs_peer"] = (step - without) / peerSeconds;
  }
}

// The scoring code with its ZXSCORE call replaced by an assignment.
std::string withoutCall(const std::string &code) {
  const size_t at = code.find("zxscore(");
  const size_t end = code.find(';', at);
  if (at == std::string::npos || end == std::string::npos) return code;
  return code.substr(0, at) + "0" + code.substr(end);
}

void zxscorePeer(benchmark::State &state, bool heldOut) {
  Setup &s = setup(heldOut);
  if (!s.ok) return state.SkipWithError("the set-up failed (quv, the documents or ZXUTIL)");
  for (auto _ : state) {
    s.zxscoreSeconds = peer(state, s, "zxscore " + quote((s.dir / "docs.csv").string()) + " " +
                                          quote((s.dir / "terms.csv").string()) + " " + std::to_string(kFactors));
    state.SetIterationTime(s.zxscoreSeconds);
  }
}

void zxscoreDataStep(benchmark::State &state, bool heldOut) {
  Setup &s = setup(heldOut);
  if (!s.ok) return state.SkipWithError("the set-up failed (quv, the documents or ZXUTIL)");
  timed(state, "data work.scored; set work.docs;\n" + s.code + "run;",
        "data work.scored; set work.docs;\n" + withoutCall(s.code) + "run;", s.zxscoreSeconds, heldOut);
}

void BM_ZxscorePeer(benchmark::State &state) { zxscorePeer(state, false); }
BENCHMARK(BM_ZxscorePeer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ZxscoreDataStep(benchmark::State &state) { zxscoreDataStep(state, false); }
BENCHMARK(BM_ZxscoreDataStep)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ZxscoreHeldOutPeer(benchmark::State &state) { zxscorePeer(state, true); }
BENCHMARK(BM_ZxscoreHeldOutPeer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ZxscoreHeldOutDataStep(benchmark::State &state) { zxscoreDataStep(state, true); }
BENCHMARK(BM_ZxscoreHeldOutDataStep)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_QdscorePeer(benchmark::State &state) {
  Setup &s = setup();
  if (!s.ok) return state.SkipWithError("the set-up failed (quv, the fortunes or ZXUTIL)");
  for (auto _ : state) {
    fs::remove(s.dir / "peer_qout.db");
    double transform = 0;
    s.qdscoreSeconds = peer(state, s,
                            "qdscore " + quote((s.dir / "docs.csv").string()) + " " +
                                quote((s.dir / "key.csv").string()) + " " + quote((s.dir / "peer_qout.db").string()),
                            &transform);
    state.SetIterationTime(s.qdscoreSeconds);
    state.counters["transform_s"] = transform;
  }
}
BENCHMARK(BM_QdscorePeer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_QdscoreDataStep(benchmark::State &state) {
  Setup &s = setup();
  if (!s.ok) return state.SkipWithError("the set-up failed (quv, the fortunes or ZXUTIL)");
  timed(state,
        "data _null_; set work.docs; rc = qdscore(text, \"work.cfg\", \"work.key\", \"work.qout\"); run;",
        "data _null_; set work.docs; rc = 0; run;", s.qdscoreSeconds);
}
BENCHMARK(BM_QdscoreDataStep)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The set-ups' folders (about 400 MB each), those that were made.
  std::error_code ec;
  for (const fs::path &d : setupDirs) fs::remove_all(d, ec);
  return 0;
}
