// The thesaurus store beside MyThes (libmythes-dev) over mythes-en-us: every
// one of its 145,866 headwords looked up in our store of its entries (in
// memory and kept on file) and in MyThes's own index and data files, in the
// same run. Our entries: the headword, a tab and every synonym of its
// meanings joined by ','. Also a position index of 1,000,000 lines built.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <mythes.hxx>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "fst/layouts/dicnum.h"
#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/thesaurus.h"

namespace {

const char kIdx[] = "/usr/share/mythes/th_en_US_v2.idx";
const char kDat[] = "/usr/share/mythes/th_en_US_v2.dat";

std::string temp_path() {
  d_string *path = init_d_string(256);
  std::string out;
  if (kx_tempfile(path, nullptr, nullptr) == 0) out = path->buffer;
  free_d_string(path);
  return out;
}

struct Data {
  std::vector<std::string> headwords;
  thesaurus *memory = nullptr, *on_file = nullptr;
  MyThes *peer = nullptr;
  std::string ths;
  Data() {
    set_no_dicnum_trace(1);
    std::ifstream dat(kDat);
    std::string line;
    std::getline(dat, line);  // the encoding
    const std::string list = temp_path();
    std::ofstream out(list, std::ios::binary);
    while (std::getline(dat, line)) {
      const size_t bar = line.rfind('|');
      const std::string word = line.substr(0, bar);
      const int meanings = std::stoi(line.substr(bar + 1));
      std::string synonyms;
      for (int m = 0; m < meanings && std::getline(dat, line); ++m) {
        size_t from = line.find('|');
        while (from != std::string::npos) {
          const size_t to = line.find('|', from + 1);
          synonyms += (synonyms.empty() ? "" : ",") +
                      line.substr(from + 1, to == std::string::npos ? to : to - from - 1);
          from = to;
        }
      }
      headwords.push_back(word);
      out << word << '\t' << synonyms << '\n';
    }
    out.close();
    thesaurus *built = thesaurus_from_list(list.c_str());
    unlink(list.c_str());
    ths = temp_path();
    save_thesaurus(ths.c_str(), built);
    rm_thesaurus(built);
    memory = load_thesaurus(ths.c_str());
    set_hf_text_onfile(1);
    on_file = load_thesaurus(ths.c_str());
    set_hf_text_onfile(0);
    peer = new MyThes(kIdx, kDat);
  }
  ~Data() {
    rm_thesaurus(memory);
    rm_thesaurus(on_file);
    delete peer;
    unlink(ths.c_str());
  }
};

Data &data() {
  static Data d;
  return d;
}

void lookups(benchmark::State &state, const thesaurus *t) {
  Data &d = data();
  d_string *out = init_d_string(256);
  int64_t alternatives = 0;
  for (auto _ : state)
    for (const std::string &w : d.headwords) alternatives += lookup_word_thesaurus(out, w.c_str(), t);
  free_d_string(out);
  state.counters["headwords"] = static_cast<double>(d.headwords.size());
  state.counters["alternatives"] =
      static_cast<double>(alternatives) / static_cast<double>(state.iterations());
}

void BM_thesaurus_store_in_memory(benchmark::State &state) { lookups(state, data().memory); }
void BM_thesaurus_store_on_file(benchmark::State &state) { lookups(state, data().on_file); }

void BM_thesaurus_mythes(benchmark::State &state) {
  Data &d = data();
  int64_t alternatives = 0;
  for (auto _ : state)
    for (const std::string &w : d.headwords) {
      mentry *meanings = nullptr;
      const int n = d.peer->Lookup(w.c_str(), static_cast<int>(w.size()), &meanings);
      for (int m = 0; m < n; ++m) alternatives += meanings[m].count;
      d.peer->CleanUpAfterLookup(&meanings, n);
    }
  state.counters["headwords"] = static_cast<double>(d.headwords.size());
  state.counters["alternatives"] =
      static_cast<double>(alternatives) / static_cast<double>(state.iterations());
}

// 1,000,000 lines of 200,000 keys with five positions each, in no order.
void BM_position_index_build_1M(benchmark::State &state) {
  const std::string list = temp_path();
  {
    std::ofstream out(list, std::ios::binary);
    for (int64_t i = 0; i < 1000000; ++i) {
      const int64_t key = (i * 7919) % 200000;
      out << "key" << key << ':' << (1000000 - i) * 3 << '\n';
    }
  }
  set_no_dicnum_trace(1);
  for (auto _ : state) {
    index_pf *index = file_multiple_to_index_pf(list.c_str(), ':');
    benchmark::DoNotOptimize(index);
    rm_index_pf(index);
  }
  unlink(list.c_str());
}

BENCHMARK(BM_thesaurus_store_in_memory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_thesaurus_store_on_file)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_thesaurus_mythes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_position_index_build_1M)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
