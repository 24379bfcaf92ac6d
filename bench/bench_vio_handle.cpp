// Writing 1 MiB through a vio_handle in small pieces: the memory back end and
// the stdio back end on a temporary file, beside plain std::vector appends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/vio_handle.h"

namespace {

constexpr size_t kTotal = size_t{1} << 20;

const unsigned char *piece_bytes() {
  static unsigned char bytes[64];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  return bytes;
}

// 1 MiB in pieces of `piece` bytes; typed int32 writes when piece is 0.
void write_megabyte(vio_handle *h, size_t piece) {
  if (piece == 0) {
    for (size_t i = 0; i < kTotal / 4; ++i) write_le_int32_vio_handle(h, static_cast<int32_t>(i));
    return;
  }
  const unsigned char *bytes = piece_bytes();
  for (size_t done = 0; done < kTotal; done += piece) write_vio_handle(h, bytes, piece);
}

void BM_MemoryHandle(benchmark::State &state) {
  size_t piece = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    vio_handle *h = init_empty_mem_vio_handle();
    write_megabyte(h, piece);
    size_t n = 0;
    benchmark::DoNotOptimize(get_bytes_mem_vio_handle(h, &n));
    close_vio_handle(h);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void BM_StdioHandle(benchmark::State &state) {
  size_t piece = static_cast<size_t>(state.range(0));
  d_string *path = init_d_string(256);
  FILE *stream = nullptr;
  if (kx_tempfile(path, &stream, nullptr) != 0) {
    state.SkipWithError("no temporary file");
    free_d_string(path);
    return;
  }
  vio_handle *h = impl_create_stdio_vio_handle(stream, 1);
  for (auto _ : state) {
    seek_vio_handle(h, 0, VIO_SEEK_START);
    write_megabyte(h, piece);
    flush_vio_handle(h);
  }
  close_vio_handle(h);
  remove(path->buffer);
  free_d_string(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void BM_VectorAppend(benchmark::State &state) {
  size_t piece = static_cast<size_t>(state.range(0));
  const unsigned char *bytes = piece_bytes();
  for (auto _ : state) {
    std::vector<unsigned char> v;
    if (piece == 0) {
      for (size_t i = 0; i < kTotal / 4; ++i) {
        uint32_t value = static_cast<uint32_t>(i);
        for (int b = 0; b < 4; ++b) v.push_back(static_cast<unsigned char>(value >> (8 * b)));
      }
    } else {
      for (size_t done = 0; done < kTotal; done += piece) v.insert(v.end(), bytes, bytes + piece);
    }
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Argument: piece size in bytes; 0 stands for typed int32 writes.
void pieces(benchmark::internal::Benchmark *b) {
  b->ArgName("piece")->Arg(1)->Arg(4)->Arg(64)->Arg(0);
}

}  // namespace

BENCHMARK(BM_MemoryHandle)->Apply(pieces);
BENCHMARK(BM_StdioHandle)->Apply(pieces);
BENCHMARK(BM_VectorAppend)->Apply(pieces);

BENCHMARK_MAIN();
