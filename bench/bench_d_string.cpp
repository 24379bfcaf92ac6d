// d_string appends and formatted output, with std::string doing the same
// work in the same run for comparison. Each iteration builds one string of
// state.range(0) appends from a fresh (or cleared) string.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "foundation/d_string.h"

namespace {

const char kWord[] = "token";

void BM_DString_Strcat(benchmark::State &state) {
  d_string *s = init_d_string(10);
  for (auto _ : state) {
    clear_d_string(s);
    for (int64_t i = 0; i < state.range(0); i++) strcat_d_string(s, kWord);
    benchmark::DoNotOptimize(s->buffer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  free_d_string(s);
}

void BM_DString_FastStrcat(benchmark::State &state) {
  d_string *s = init_d_string(10);
  for (auto _ : state) {
    clear_d_string(s);
    for (int64_t i = 0; i < state.range(0); i++) fast_strcat_d_string(s, kWord);
    benchmark::DoNotOptimize(s->buffer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  free_d_string(s);
}

// Growth from a fresh string each time, to include the reallocation steps.
void BM_DString_FastStrcatFresh(benchmark::State &state) {
  for (auto _ : state) {
    d_string *s = init_d_string(10);
    for (int64_t i = 0; i < state.range(0); i++) fast_strcat_d_string(s, kWord);
    benchmark::DoNotOptimize(s->buffer);
    free_d_string(s);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdString_AppendFresh(benchmark::State &state) {
  for (auto _ : state) {
    std::string s;
    for (int64_t i = 0; i < state.range(0); i++) s += kWord;
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdString_Append(benchmark::State &state) {
  std::string s;
  for (auto _ : state) {
    s.clear();
    for (int64_t i = 0; i < state.range(0); i++) s += kWord;
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DString_AddChar(benchmark::State &state) {
  d_string *s = init_d_string(10);
  for (auto _ : state) {
    clear_d_string(s);
    for (int64_t i = 0; i < state.range(0); i++) d_string_add_char(s, static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s->buffer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  free_d_string(s);
}

void BM_StdString_PushBack(benchmark::State &state) {
  std::string s;
  for (auto _ : state) {
    s.clear();
    for (int64_t i = 0; i < state.range(0); i++) s.push_back(static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DString_AppendSprintf(benchmark::State &state) {
  d_string *s = init_d_string(10);
  for (auto _ : state) {
    clear_d_string(s);
    for (int64_t i = 0; i < state.range(0); i++)
      append_sprintf_d_string(s, "%s:%d;", kWord, static_cast<int>(i));
    benchmark::DoNotOptimize(s->buffer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  free_d_string(s);
}

// The usual std::string way: snprintf into a small buffer, then append.
void BM_StdString_SnprintfAppend(benchmark::State &state) {
  std::string s;
  char piece[64];
  for (auto _ : state) {
    s.clear();
    for (int64_t i = 0; i < state.range(0); i++) {
      int n = snprintf(piece, sizeof piece, "%s:%d;", kWord, static_cast<int>(i));
      s.append(piece, static_cast<size_t>(n));
    }
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One message built per iteration, as the error reports build theirs.
void BM_DString_InitSprintf(benchmark::State &state) {
  for (auto _ : state) {
    d_string *s = init_sprintf_d_string("Unable to open %s.", "/some/where/file.txt");
    benchmark::DoNotOptimize(s->buffer);
    free_d_string(s);
  }
}

}  // namespace

// strcat appends at the first NUL, so each call scans the string.
BENCHMARK(BM_DString_Strcat)->Arg(16)->Arg(1024)->Arg(8192);
BENCHMARK(BM_DString_FastStrcat)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_StdString_Append)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_DString_FastStrcatFresh)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_StdString_AppendFresh)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_DString_AddChar)->Arg(1024)->Arg(65536);
BENCHMARK(BM_StdString_PushBack)->Arg(1024)->Arg(65536);
BENCHMARK(BM_DString_AppendSprintf)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdString_SnprintfAppend)->Arg(16)->Arg(1024);
BENCHMARK(BM_DString_InitSprintf);

BENCHMARK_MAIN();
