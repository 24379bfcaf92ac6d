// Upkeep of the classic index beside Xapian, side by side in one run, over
// the fortune cookies (one file a fortune, ASCII lower-cased) repeated to
// 100,000 files:
//   - opening the index from its memory image P".sidx" (load_mmap_kx_index,
//     and the image alone) against parsing it (load_kx_index) and Xapian's
//     database open;
//   - deleting every third document (disabled by id, then the deletion pass
//     into a new prefix) against rebuilding the kept documents with the
//     builder and saving, and Xapian's deletes and commit.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_classic_corpus.h"
#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_image.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/upkeep_documents.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFiles = 100000;

using bench_classic::build_from_files;
using bench_classic::read_file;

void xapian_index(const fs::path &db, const std::vector<std::string> &files) {
  Xapian::WritableDatabase w(db.string(), Xapian::DB_CREATE_OR_OVERWRITE);
  for (const auto &p : files) {
    w.add_document(bench_classic::xapian_document(read_file(p)));
  }
  w.commit();
}

// The data set and the indexes, made once before any clock runs.
struct Corpus {
  fs::path dir;
  std::vector<std::string> paths, kept;
  std::string prefix, ids;
  Corpus() {
    dir = fs::temp_directory_path() / ("bench_classic_upkeep_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::vector<std::string> fortunes = bench_classic::closed_fortunes();
    ids = (dir / "every_third").string();
    std::ofstream list(ids);
    for (size_t i = 0; i < kFiles && !fortunes.empty(); ++i) {
      paths.push_back(bench_classic::fortune_file(dir, i));
      std::ofstream(paths.back(), std::ios::binary) << fortunes[i % fortunes.size()];
      if (i % 3 == 0)
        list << i << "\n";
      else
        kept.push_back(paths.back());
    }
    list.close();
    prefix = (dir / "ix").string();
    kx_index *index = build_from_files(paths);
    save_index_kx_index(prefix.c_str(), index);
    rm_kx_index(index, 0);
    kx_index *loaded = load_kx_index(prefix.c_str());
    create_mmapfile_direct_kx_index(loaded, (prefix + ".sidx").c_str());
    rm_kx_index(loaded, 0);
    xapian_index(dir / "xapian", paths);
  }
  ~Corpus() { fs::remove_all(dir); }
};

Corpus &corpus() {
  static Corpus c;
  return c;
}

void BM_ClassicMappedOpen(benchmark::State &state) {
  const std::string p = corpus().prefix;
  for (auto _ : state) {
    kx_index *x = load_mmap_kx_index(p.c_str());
    benchmark::DoNotOptimize(x);
    free_mmap_kx_index(x);
  }
}

// The image alone: mapped and relocated, without the postings stream and
// the alphabet the mapped loader then reads from P".alph".
void BM_ClassicImageOnly(benchmark::State &state) {
  const std::string p = corpus().prefix + ".sidx";
  for (auto _ : state) {
    kx_index *x = get_mmap_kx_index(p.c_str());
    benchmark::DoNotOptimize(x);
    free_mmap_kx_index(x);
  }
}

void BM_ClassicParsedOpen(benchmark::State &state) {
  const std::string p = corpus().prefix;
  for (auto _ : state) {
    kx_index *x = load_kx_index(p.c_str());
    benchmark::DoNotOptimize(x);
    rm_kx_index(x, 0);
  }
}

void BM_XapianOpen(benchmark::State &state) {
  const std::string db = (corpus().dir / "xapian").string();
  for (auto _ : state) {
    Xapian::Database d(db);
    benchmark::DoNotOptimize(d.get_doccount());
  }
}

void BM_ClassicDeleteThird(benchmark::State &state) {
  Corpus &c = corpus();
  const std::string out = (c.dir / "deleted").string();
  for (auto _ : state) {
    state.PauseTiming();
    kx_index *x = load_kx_index(c.prefix.c_str());
    state.ResumeTiming();
    disable_document_with_id_kx_index(x, nullptr, c.ids.c_str(), nullptr);
    delete_disabled_documents_kx_index(x, out.c_str());
    save_index_kx_index(out.c_str(), x);
    state.PauseTiming();
    rm_kx_index(x, 0);
    state.ResumeTiming();
  }
}

void BM_ClassicRebuildKept(benchmark::State &state) {
  Corpus &c = corpus();
  const std::string out = (c.dir / "rebuilt").string();
  for (auto _ : state) {
    kx_index *x = build_from_files(c.kept);
    save_index_kx_index(out.c_str(), x);
    rm_kx_index(x, 0);
  }
}

void BM_XapianDeleteThird(benchmark::State &state) {
  Corpus &c = corpus();
  const fs::path copy = c.dir / "xapian_copy";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(copy);
    fs::copy(c.dir / "xapian", copy, fs::copy_options::recursive);
    state.ResumeTiming();
    Xapian::WritableDatabase w(copy.string(), Xapian::DB_OPEN);
    for (size_t i = 0; i < c.paths.size(); i += 3) w.delete_document(static_cast<Xapian::docid>(i + 1));
    w.commit();
  }
}

}  // namespace

BENCHMARK(BM_ClassicMappedOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicImageOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicParsedOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XapianOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassicDeleteThird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClassicRebuildKept)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XapianDeleteThird)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
