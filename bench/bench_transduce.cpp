// Transduction of lines against OpenFst's library (Debian's libfst-dev,
// linked by this program only) composing each line with the same
// transducer.
//
// Input: 100,000 lines, the wamerican words (/usr/share/dict/american-
// english) in list order, repeated as needed. The transducer has one state,
// final, with a loop per printable byte (32 to 126) to its rot13 image (other
// bytes to themselves) and a second loop on 'q' to 'Q': a word gives one
// output per way of reading its q's, so the transduction is not sequential.
//   String_Ours       transduce_string_fso on the TR_L143's FSOBJECT view:
//                     the line as a linear object composed through the
//                     generic product, trimmed, every path written.
//   String_Layout     transduce_string_tr_l143 (the layout's own product of
//                     one band with a byte acceptor), engine kept (mode 1).
//   File_Ours         apply_trans_file_fso from a file of the lines to
//                     /dev/null (the TR_L143 route, outputs only).
//   Compose_OpenFst   per line a linear StdVectorFst composed with the
//                     transducer (input-sorted), projected on the output,
//                     every path written into a string.
// items_per_second is lines per second; outputs the number of output lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fst/fstlib.h>

#include "openfst_lines.h"

#include "foundation/d_string.h"
#include "fst/apply_trans_fso.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/layouts/tr_l143_inter.h"
#include "fst/transduce_fso.h"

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

TR_L143 *our_transducer() {
  TR_L143 *tr = init_tr_l143(10);
  add_state_tr_l143(tr);
  for (uint32_t c = 32; c < 127; ++c) add_tr_trl143_ordered(tr, 0, c, rot13(c), 0);
  for (uint32_t c = 128; c < 256; ++c) add_tr_trl143_ordered(tr, 0, c, c, 0);
  add_tr_trl143_ordered(tr, 0, 'q', 'Q', 0);
  tr->state[0].type = TR_L143_FINAL;
  return tr;
}

fst::StdVectorFst openfst_transducer() {
  fst::StdVectorFst t;
  t.AddState();
  t.SetStart(0);
  t.SetFinal(0, fst::TropicalWeight::One());
  for (int c = 32; c < 127; ++c) t.AddArc(0, fst::StdArc(c, static_cast<int>(rot13(c)), 0, 0));
  for (int c = 128; c < 256; ++c) t.AddArc(0, fst::StdArc(c, c, 0, 0));
  t.AddArc(0, fst::StdArc('q', 'Q', 0, 0));
  fst::ArcSort(&t, fst::StdILabelCompare());
  return t;
}

void report(benchmark::State &state, uint64_t outputs) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines().size()));
  state.counters["outputs"] = static_cast<double>(outputs);
}

void BM_String_Ours(benchmark::State &state) {
  TR_L143 *tr = our_transducer();
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  d_string *out = init_d_string(100);
  uint64_t outputs = 0;
  for (auto _ : state) {
    outputs = 0;
    for (const std::string &line : lines()) outputs += transduce_string_fso(out, view, 0, line.c_str(), ',');
  }
  report(state, outputs);
  free_spare_transduce_string_fso_engine();
  free_d_string(out);
  rm_fsobject(view);
}

void BM_String_Layout(benchmark::State &state) {
  TR_L143 *tr = our_transducer();
  d_string *out = init_d_string(100);
  uint64_t outputs = 0;
  for (auto _ : state) {
    outputs = 0;
    for (const std::string &line : lines()) outputs += transduce_string_tr_l143(out, tr, 0, line.c_str(), 1);
  }
  transduce_string_tr_l143(out, tr, 0, "", 2);
  report(state, outputs);
  free_d_string(out);
  free_tr_l143(tr);
}

void BM_File_Ours(benchmark::State &state) {
  TR_L143 *tr = our_transducer();
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  FILE *in = tmpfile();
  for (const std::string &line : lines()) std::fprintf(in, "%s\n", line.c_str());
  FILE *out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    std::rewind(in);
    apply_trans_file_fso(out, in, view, 0, ',', 0);
  }
  report(state, 0);
  std::fclose(in);
  std::fclose(out);
  rm_fsobject(view);
}

void BM_Compose_OpenFst(benchmark::State &state) {
  const fst::StdVectorFst t = openfst_transducer();
  uint64_t outputs = 0;
  std::string path, out;
  for (auto _ : state) {
    outputs = 0;
    for (const std::string &line : lines()) openfst_lines::compose_line(t, line, path, out, outputs);
  }
  report(state, outputs);
}

}  // namespace

BENCHMARK(BM_String_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_String_Layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_File_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compose_OpenFst)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
