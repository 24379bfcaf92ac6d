// Writing observations through the host's data-set routines (define, put,
// add, close), the path every procedure takes: rows of three numbers, and
// rows of a megabyte-wide character variable holding mostly short texts;
// reading them back (open, read_next, get_num or get_char_view, close); and
// a data set of many variables written and read whole.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "host/dataset_routines.h"
#include "quvhost/datasets.h"
#include "quvhost/session.h"

namespace {

void BM_WriteThreeNumbers(benchmark::State &state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("quvbench" + std::to_string(::getpid()));
  fs::create_directories(dir);
  quvhost::Session s;
  s.log.set_stderr(false);
  s.make_current();
  s.librefs["WORK"] = (dir / "work.db").string();
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  const int64_t n = state.range(0);
  for (auto _ : state) {
    quv_dataset *ds = nullptr;
    if (r->open("work.bench", -1, QUV_DS_OUTPUT, &ds) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    r->define(ds, "a", -1, QUV_VAR_NUMERIC, 8, -1, "");
    r->define(ds, "b", -1, QUV_VAR_NUMERIC, 8, -1, "");
    r->define(ds, "c", -1, QUV_VAR_NUMERIC, 8, -1, "");
    r->define_end(ds);
    for (int64_t i = 0; i < n; ++i) {
      double a = static_cast<double>(i), b = a * 0.5, c = 1.0;
      r->put(ds, 1, &a, 8);
      r->put(ds, 2, &b, 8);
      r->put(ds, 3, &c, 8);
      r->add(ds);
    }
    r->close(ds, QUV_DS_CLOSE_KEEP);
  }
  state.SetItemsProcessed(state.iterations() * n);
  fs::remove_all(dir);
}
BENCHMARK(BM_WriteThreeNumbers)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// 20,000 rows of a number and a 1,000,000-byte character variable holding
// short texts, one of them as wide as the variable: the time, and the peak
// resident memory of the process (`peak_mib`, the whole run's).
void BM_WriteWideVariable(benchmark::State &state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("quvbench_wide" + std::to_string(::getpid()));
  fs::create_directories(dir);
  quvhost::Session s;
  s.log.set_stderr(false);
  s.make_current();
  s.librefs["WORK"] = (dir / "work.db").string();
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  const int32_t width = 1000000;
  const std::string wide(static_cast<size_t>(width), 'w'), shortText = "rain train late station cold quiet";
  for (auto _ : state) {
    quv_dataset *ds = nullptr;
    if (r->open("work.wide", -1, QUV_DS_OUTPUT, &ds) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    r->define(ds, "id", -1, QUV_VAR_NUMERIC, 8, -1, "");
    r->define(ds, "text", -1, QUV_VAR_CHARACTER, width, -1, "");
    r->define_end(ds);
    for (int32_t i = 1; i <= 20000; ++i) {
      double id = i;
      const std::string &t = i == 10000 ? wide : shortText;
      r->put(ds, 1, &id, 8);
      r->put(ds, 2, t.data(), static_cast<int32_t>(t.size()));
      r->add(ds);
    }
    r->close(ds, QUV_DS_CLOSE_KEEP);
  }
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_mib"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.SetItemsProcessed(state.iterations() * 20000);
  fs::remove_all(dir);
}
BENCHMARK(BM_WriteWideVariable)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each iteration opens the data set for input and reads it through,
// `row` given the data set at every row.
template <class Row>
void readEachIteration(benchmark::State &state, const quv_dataset_routines *r, const char *name, Row row) {
  quv_dataset *ds = nullptr;
  for (auto _ : state) {
    if (r->open(name, -1, QUV_DS_INPUT, &ds) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    while (r->read_next(ds) == 0) row(ds);
    r->close(ds, QUV_DS_CLOSE_KEEP);
  }
}

// A library in a folder of its own for the reading benchmarks, made once.
struct BenchLibrary {
  std::filesystem::path dir;
  quvhost::Session s;
  explicit BenchLibrary(const std::string &name)
      : dir(std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    s.log.set_stderr(false);
    s.make_current();
    s.librefs["WORK"] = (dir / "work.db").string();
  }
  ~BenchLibrary() {
    s.datasets.reset();
    std::filesystem::remove_all(dir);
  }
};

// 2,000,000 rows of three numbers read back in order, each value fetched.
void BM_ReadThreeNumbers(benchmark::State &state) {
  BenchLibrary lib("quvbench_read");
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  const int64_t n = state.range(0);
  quv_dataset *ds = nullptr;
  if (r->open("work.bench", -1, QUV_DS_OUTPUT, &ds) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  for (const char *v : {"a", "b", "c"}) r->define(ds, v, -1, QUV_VAR_NUMERIC, 8, -1, "");
  r->define_end(ds);
  for (int64_t i = 0; i < n; ++i) {
    double a = static_cast<double>(i), b = a * 0.5, c = 1.0;
    r->put(ds, 1, &a, 8);
    r->put(ds, 2, &b, 8);
    r->put(ds, 3, &c, 8);
    r->add(ds);
  }
  r->close(ds, QUV_DS_CLOSE_KEEP);
  double sum = 0;
  readEachIteration(state, r, "work.bench", [&](quv_dataset *row) {
    double v;
    for (int32_t k = 1; k <= 3; ++k) {
      r->get_num(row, k, &v);
      sum += v;
    }
  });
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadThreeNumbers)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// 200,000 rows of a number and a 1,000-byte variable holding short texts.
void BM_ReadShortTexts(benchmark::State &state) {
  BenchLibrary lib("quvbench_texts");
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  const int32_t n = 200000;
  const std::string text = "rain train late station cold quiet";
  quv_dataset *ds = nullptr;
  if (r->open("work.texts", -1, QUV_DS_OUTPUT, &ds) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  r->define(ds, "id", -1, QUV_VAR_NUMERIC, 8, -1, "");
  r->define(ds, "text", -1, QUV_VAR_CHARACTER, 1000, -1, "");
  r->define_end(ds);
  for (int32_t i = 1; i <= n; ++i) {
    double id = i;
    r->put(ds, 1, &id, 8);
    r->put(ds, 2, text.data(), static_cast<int32_t>(text.size() - static_cast<size_t>(i % 7)));
    r->add(ds);
  }
  r->close(ds, QUV_DS_CLOSE_KEEP);
  int64_t bytes = 0;
  readEachIteration(state, r, "work.texts", [&](quv_dataset *row) {
    const char *t = nullptr;
    int32_t len = 0;
    r->get_char_view(row, 2, &t, &len);
    bytes += len;
  });
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadShortTexts)->Unit(benchmark::kMillisecond)->Iterations(5);

// A data set of 30,000 numeric variables (thirty tables) and 300 rows,
// mostly zeros as a documents data set of TOPIC ALLTERMS is: written, then
// read back with every value fetched (`write_ms`, `read_ms` of the last
// iteration).
void BM_ThirtyThousandVariables(benchmark::State &state) {
  BenchLibrary lib("quvbench_many");
  const quv_dataset_routines *r = quvhost::DatasetStore::routines();
  const int32_t vars = 30000, rows = 300;
  double sum = 0, write_ms = 0, read_ms = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    quv_dataset *ds = nullptr;
    if (r->open("work.many", -1, QUV_DS_OUTPUT, &ds) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    for (int32_t k = 1; k <= vars; ++k) {
      const std::string name = "_TOPICID" + std::to_string(k);
      r->define(ds, name.c_str(), -1, QUV_VAR_NUMERIC, 8, -1, "");
    }
    r->define_end(ds);
    for (int32_t i = 0; i < rows; ++i) {
      for (int32_t k = 1; k <= vars; ++k) {
        double v = (k + i) % 97 == 0 ? 1.5 : 0.0;
        r->put(ds, k, &v, 8);
      }
      r->add(ds);
    }
    r->close(ds, QUV_DS_CLOSE_KEEP);
    auto t1 = std::chrono::steady_clock::now();
    if (r->open("work.many", -1, QUV_DS_INPUT, &ds) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    while (r->read_next(ds) == 0)
      for (int32_t k = 1; k <= vars; ++k) {
        double v;
        r->get_num(ds, k, &v);
        sum += v;
      }
    r->close(ds, QUV_DS_CLOSE_KEEP);
    auto t2 = std::chrono::steady_clock::now();
    write_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    read_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sum);
  state.counters["write_ms"] = write_ms;
  state.counters["read_ms"] = read_ms;
  state.SetItemsProcessed(state.iterations() * int64_t{vars} * rows);
}
BENCHMARK(BM_ThirtyThousandVariables)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
