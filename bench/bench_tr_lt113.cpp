// TR_LT113's breadth-first application against OpenFst's library (Debian's
// libfst-dev, linked by this program only) composing each line with the same
// transducer.
//
// Input: 100,000 lines, the wamerican words (/usr/share/dict/american-
// english) in list order, repeated as needed. Two transducers of one final
// state with a loop per byte:
//   Upcase   bytes 1 to 253 but "\n" and "\r" to themselves, a to z upper-
//            cased: one output per line (251 loops on the state);
//   Rot13Q   printable bytes (32 to 126) to their rot13 image, bytes 128 to
//            253 to themselves, and a second loop on 'q' to 'Q' (bytes 254
//            and 255 cannot start a transition in TR_LT113): one output per
//            way of reading a line's q's.
//   Apply_TrLt113     apply_tr_lt113_buff per line (mode 1, 100 paths of
//                     100 bytes, work record reused), outputs counted.
//   File_TrLt113      apply_tr_lt113_to_file from a file of the lines to
//                     /dev/null.
//   Compose_OpenFst   per line a linear StdVectorFst composed with the
//                     transducer (input-sorted), projected on the output,
//                     connected, every path written into a string.
// items_per_second is lines per second; outputs the number of outputs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "openfst_lines.h"

#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_lt113.h"

namespace {

constexpr size_t kLines = 100000;

const std::vector<std::string> &lines() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> words, out;
    std::ifstream in("/usr/share/dict/american-english");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) words.push_back(line);
    for (size_t i = 0; !words.empty() && out.size() < kLines; ++i) out.push_back(words[i % words.size()]);
    return out;
  }();
  return all;
}

uint32_t rot13(uint32_t c) {
  if (c >= 'a' && c <= 'z') return 'a' + (c - 'a' + 13) % 26;
  if (c >= 'A' && c <= 'Z') return 'A' + (c - 'A' + 13) % 26;
  return c;
}

// The (input, output) loops of a transducer.
std::vector<std::pair<uint32_t, uint32_t>> loops(bool upcase) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  if (upcase) {
    for (uint32_t c = 1; c < 254; ++c)
      if (c != '\n' && c != '\r') out.emplace_back(c, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  } else {
    for (uint32_t c = 32; c < 127; ++c) out.emplace_back(c, rot13(c));
    for (uint32_t c = 128; c < 254; ++c) out.emplace_back(c, c);
    out.emplace_back('q', 'Q');
  }
  return out;
}

TR_LT113 *our_transducer(bool upcase) {
  TR_L143 *tr = init_tr_l143(1);
  add_state_tr_l143(tr);
  for (auto [in, out] : loops(upcase)) add_tr_trl143_ordered(tr, 0, in, out, 0);
  tr->state[0].type = TR_L143_FINAL;
  TR_LT113 *packed = tr_l143_2_tr_lt113(tr);
  free_tr_l143(tr);
  return packed;
}

fst::StdVectorFst openfst_transducer(bool upcase) {
  fst::StdVectorFst t;
  t.AddState();
  t.SetStart(0);
  t.SetFinal(0, fst::TropicalWeight::One());
  for (auto [in, out] : loops(upcase))
    t.AddArc(0, fst::StdArc(static_cast<int>(in), static_cast<int>(out), 0, 0));
  fst::ArcSort(&t, fst::StdILabelCompare());
  return t;
}

void report(benchmark::State &state, uint64_t outputs) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines().size()));
  state.counters["outputs"] = static_cast<double>(outputs);
}

void BM_Apply_TrLt113(benchmark::State &state) {
  TR_LT113 *tr = our_transducer(state.range(0) == 1);
  apply_tr_lt113_work *work = alloc_apply_tr_lt113(100, 100);
  char *outputs[100];
  uint64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (const std::string &line : lines()) n += apply_tr_lt113_buff(outputs, line.c_str(), tr, work, 1);
  }
  report(state, n);
  free_apply_tr_lt113(work);
  rm_tr_lt113(tr, 0);
}

void BM_File_TrLt113(benchmark::State &state) {
  TR_LT113 *tr = our_transducer(state.range(0) == 1);
  FILE *in = tmpfile();
  for (const std::string &line : lines()) std::fprintf(in, "%s\n", line.c_str());
  FILE *out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    std::rewind(in);
    apply_tr_lt113_to_file(out, in, tr, 1, 0);
  }
  report(state, 0);
  std::fclose(in);
  std::fclose(out);
  rm_tr_lt113(tr, 0);
}

void BM_Compose_OpenFst(benchmark::State &state) {
  const fst::StdVectorFst t = openfst_transducer(state.range(0) == 1);
  uint64_t outputs = 0;
  std::string path, out;
  for (auto _ : state) {
    outputs = 0;
    for (const std::string &line : lines()) openfst_lines::compose_line(t, line, path, out, outputs);
  }
  report(state, outputs);
}

}  // namespace

// Argument 1: Upcase; 0: Rot13Q.
BENCHMARK(BM_Apply_TrLt113)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_TrLt113)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_OpenFst)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
