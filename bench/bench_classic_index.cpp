// The classic inverted index beside Xapian and SQLite's FTS5, side by side
// in one run, over the fortune cookies (one file a fortune, ASCII
// lower-cased) repeated to 100,000 files:
//   - building from the files and saving, against Xapian's indexing (the
//     same words, with positions) and FTS5's insert (tokenizer "ascii");
//     the bytes of each result are reported as the counter "bytes";
//   - whole-list reads and cursor walks of every term of the saved and
//     loaded index, against Xapian's posting lists of every term;
//   - eight threads walking every term with cursors on the one shared
//     postings stream, against the same over one mapped copy of P".td".
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_classic_corpus.h"
#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/postings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFiles = 100000;

uint64_t bytes_under(const fs::path &p) {
  uint64_t n = 0;
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) return fs::file_size(p, ec);
  for (const auto &e : fs::recursive_directory_iterator(p, ec))
    if (e.is_regular_file()) n += e.file_size();
  return n;
}

using bench_classic::read_file;

// The data set, written once: the fortunes repeated to kFiles files.
struct Corpus {
  fs::path dir;
  std::vector<std::string> paths;
  std::vector<std::string> words;  // every term, for the list reads
  Corpus() {
    dir = fs::temp_directory_path() / ("bench_classic_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> fortunes = bench_classic::closed_fortunes();
    for (size_t i = 0; i < kFiles && !fortunes.empty(); ++i) {
      paths.push_back(bench_classic::fortune_file(dir, i));
      std::ofstream(paths.back(), std::ios::binary) << fortunes[i % fortunes.size()];
    }
  }
  ~Corpus() { fs::remove_all(dir); }
};

Corpus &corpus() {
  static Corpus c;
  return c;
}

std::string prefix() { return (corpus().dir / "ix").string(); }

kx_index *build_classic() {
  return bench_classic::build_from_files(corpus().paths);
}

void BM_ClassicBuildAndSave(benchmark::State &state) {
  corpus();  // written before the clock runs
  uint64_t bytes = 0;
  for (auto _ : state) {
    kx_index *index = build_classic();
    save_index_kx_index(prefix().c_str(), index);
    rm_kx_index(index, 0);
    bytes = 0;
    for (const char *s : {".idx", ".alph", ".td", ".tocc"}) bytes += bytes_under(prefix() + s);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_XapianIndex(benchmark::State &state) {
  const fs::path db = corpus().dir / "xapian";
  uint64_t bytes = 0;
  for (auto _ : state) {
    fs::remove_all(db);
    {
      Xapian::WritableDatabase w(db.string(), Xapian::DB_CREATE_OR_OVERWRITE);
      for (const auto &p : corpus().paths) {
        w.add_document(bench_classic::xapian_document(read_file(p)));
      }
      w.commit();
    }
    bytes = bytes_under(db);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Fts5Insert(benchmark::State &state) {
  const fs::path db = corpus().dir / "fts5.db";
  uint64_t bytes = 0;
  for (auto _ : state) {
    fs::remove(db);
    sqlite3 *h = nullptr;
    sqlite3_open(db.string().c_str(), &h);
    sqlite3_exec(h, "CREATE VIRTUAL TABLE f USING fts5(body, tokenize='ascii'); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO f(body) VALUES (?)", -1, &ins, nullptr);
    for (const auto &p : corpus().paths) {
      const std::string text = read_file(p);
      sqlite3_bind_text(ins, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    bytes = bytes_under(db);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The saved index, loaded once for the readers.
kx_index *loaded() {
  static kx_index *index = [] {
    if (!fs::exists(prefix() + ".idx")) {
      kx_index *built = build_classic();
      save_index_kx_index(prefix().c_str(), built);
      rm_kx_index(built, 0);
    }
    return load_kx_index(prefix().c_str());
  }();
  return index;
}

Xapian::Database &xapian_db() {
  // Made by BM_XapianIndex, which runs first.
  static Xapian::Database *db = new Xapian::Database((corpus().dir / "xapian").string());
  return *db;
}

void BM_ClassicWholeLists(benchmark::State &state) {
  kx_index *index = loaded();
  dl_tab *out = init_dl_tab(1024);
  uint64_t postings = 0;
  for (auto _ : state) {
    postings = 0;
    for (uint32_t t = 0; t <= index->highest_term_id; ++t) postings += get_td_kx_index(out, t, index);
    benchmark::DoNotOptimize(out->cells[0]);
  }
  state.counters["postings"] = static_cast<double>(postings);
  free_dl_tab(out);
}

uint64_t walk_all(kx_index *index, uint32_t from, uint32_t step) {
  td_list *c = init_td_list(20000, index->posting_width);
  uint64_t sum = 0;
  for (uint32_t t = from; t <= index->highest_term_id; t += step) {
    if (get_first_td_list_kx_index(c, t, index) == 0) continue;
    for (uint32_t k = 0; k < c->nb_postings; ++k) sum += get_doc_td_list(c, k) + get_freq_td_list(c, k);
  }
  rm_td_list(c);
  return sum;
}

void BM_ClassicCursorWalks(benchmark::State &state) {
  kx_index *index = loaded();
  for (auto _ : state) benchmark::DoNotOptimize(walk_all(index, 0, 1));
}

void BM_XapianPostingLists(benchmark::State &state) {
  Xapian::Database &db = xapian_db();
  uint64_t postings = 0;
  for (auto _ : state) {
    uint64_t sum = 0;
    postings = 0;
    for (auto term = db.allterms_begin(); term != db.allterms_end(); ++term)
      for (auto p = db.postlist_begin(*term); p != db.postlist_end(*term); ++p) {
        sum += *p + p.get_wdf();
        ++postings;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["postings"] = static_cast<double>(postings);
}

// Eight threads, each walking every term (in a different order of start),
// over the shared stream or over one mapped copy of the postings file.
void eight_threads(benchmark::State &state, bool mapped) {
  kx_index *index = loaded();
  void *map = nullptr;
  const uint64_t length = index->postings_file_size;
  if (mapped) {
    map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fileno(index->postings_file), 0);
    index->mapped_postings = static_cast<const unsigned char *>(map);
    index->mapped_postings_length = length;
  }
  for (auto _ : state) {
    std::vector<std::thread> threads;
    std::vector<uint64_t> sums(8);
    for (uint32_t k = 0; k < 8; ++k) threads.emplace_back([&, k] { sums[k] = walk_all(index, 0, 1) + k; });
    for (auto &t : threads) t.join();
    benchmark::DoNotOptimize(sums.data());
  }
  if (mapped) {
    index->mapped_postings = nullptr;
    index->mapped_postings_length = 0;
    munmap(map, length);
  }
}

void BM_ClassicEightThreadsSharedStream(benchmark::State &state) { eight_threads(state, false); }
void BM_ClassicEightThreadsMappedCopy(benchmark::State &state) { eight_threads(state, true); }

BENCHMARK(BM_ClassicBuildAndSave)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XapianIndex)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Fts5Insert)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ClassicWholeLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicCursorWalks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XapianPostingLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicEightThreadsSharedStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClassicEightThreadsMappedCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
