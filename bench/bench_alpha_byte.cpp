// The alpha-byte code against protobuf's varints, side by side: 10^8
// posting gaps (70% below 2^7, 25% below 2^14, 4% below 2^21, 1% below
// 2^28), encoded and decoded one value at a time and as tables.
//
// Protobuf's side uses its io utilities as a reader of postings would:
// CodedOutputStream::WriteVarint32ToArray / WriteVarint64ToArray to write,
// a CodedInputStream over the buffer with ReadVarint32 / ReadVarint64 to
// read.
#include <benchmark/benchmark.h>

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <vector>

#include "classic_index/alpha_byte.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

constexpr size_t kValues = 100000000;

struct Gaps {
  std::vector<uint32_t> values;
  std::vector<uint64_t> wide;
  std::vector<unsigned char> alpha32, alpha64, varint32, varint64;
  size_t alpha32Bytes = 0, alpha64Bytes = 0, varint32Bytes = 0, varint64Bytes = 0;

  Gaps() : values(kValues), wide(kValues) {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      return x;
    };
    for (size_t i = 0; i < kValues; ++i) {
      uint64_t r = next();
      uint32_t bucket = static_cast<uint32_t>(r % 100);
      uint32_t bits = bucket < 70 ? 7 : bucket < 95 ? 14 : bucket < 99 ? 21 : 28;
      uint32_t low = bits == 7 ? 1 : 1u << (bits - 7);
      uint32_t span = (1u << bits) - low;
      values[i] = low + static_cast<uint32_t>((r >> 8) % span);
      wide[i] = values[i];
    }
    alpha32.resize(kValues * 5);
    alpha64.resize(kValues * 9);
    varint32.resize(kValues * 5);
    varint64.resize(kValues * 10);
    alpha32Bytes = encodeAlpha32(alpha32.data());
    alpha64Bytes = encodeAlpha64(alpha64.data());
    varint32Bytes = encodeVarint32(varint32.data());
    varint64Bytes = encodeVarint64(varint64.data());
  }
  size_t encodeAlpha32(unsigned char *out) const {
    size_t at = 0;
    for (uint32_t v : values) at += compress_one_long_alpha_byte_32(out + at, v);
    return at;
  }
  size_t encodeAlpha64(unsigned char *out) const {
    size_t at = 0;
    for (uint64_t v : wide) at += compress_one_long_alpha_byte(out + at, v);
    return at;
  }
  size_t encodeVarint32(unsigned char *out) const {
    unsigned char *p = out;
    for (uint32_t v : values) p = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(v, p);
    return static_cast<size_t>(p - out);
  }
  size_t encodeVarint64(unsigned char *out) const {
    unsigned char *p = out;
    for (uint64_t v : wide) p = google::protobuf::io::CodedOutputStream::WriteVarint64ToArray(v, p);
    return static_cast<size_t>(p - out);
  }
};

const Gaps &gaps() {
  static const Gaps g;
  return g;
}

void report(benchmark::State &state, size_t bytes) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
  state.counters["bytes_per_value"] = static_cast<double>(bytes) / kValues;
}

// ---- One value at a time -----------------------------------------------------------

void BM_Encode_AlphaByte32(benchmark::State &state) {
  const Gaps &g = gaps();
  std::vector<unsigned char> out(kValues * 5);
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = g.encodeAlpha32(out.data()));
  report(state, n);
}

void BM_Encode_Varint32(benchmark::State &state) {
  const Gaps &g = gaps();
  std::vector<unsigned char> out(kValues * 5);
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = g.encodeVarint32(out.data()));
  report(state, n);
}

void BM_Encode_AlphaByte64(benchmark::State &state) {
  const Gaps &g = gaps();
  std::vector<unsigned char> out(kValues * 9);
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = g.encodeAlpha64(out.data()));
  report(state, n);
}

void BM_Encode_Varint64(benchmark::State &state) {
  const Gaps &g = gaps();
  std::vector<unsigned char> out(kValues * 10);
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = g.encodeVarint64(out.data()));
  report(state, n);
}

void BM_Decode_AlphaByte32(benchmark::State &state) {
  const Gaps &g = gaps();
  for (auto _ : state) {
    const unsigned char *p = g.alpha32.data();
    uint64_t sum = 0;
    for (size_t i = 0; i < kValues; ++i) {
      uint32_t v;
      p += decompress_one_long_alpha_byte_32(&v, p);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, g.alpha32Bytes);
}

void BM_Decode_Varint32(benchmark::State &state) {
  const Gaps &g = gaps();
  for (auto _ : state) {
    google::protobuf::io::CodedInputStream in(g.varint32.data(), static_cast<int>(g.varint32Bytes));
    uint64_t sum = 0;
    for (size_t i = 0; i < kValues; ++i) {
      uint32_t v;
      in.ReadVarint32(&v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, g.varint32Bytes);
}

void BM_Decode_AlphaByte64(benchmark::State &state) {
  const Gaps &g = gaps();
  for (auto _ : state) {
    const unsigned char *p = g.alpha64.data();
    uint64_t sum = 0;
    for (size_t i = 0; i < kValues; ++i) {
      uint64_t v;
      p += decompress_one_long_alpha_byte(&v, p);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, g.alpha64Bytes);
}

void BM_Decode_Varint64(benchmark::State &state) {
  const Gaps &g = gaps();
  for (auto _ : state) {
    google::protobuf::io::CodedInputStream in(g.varint64.data(), static_cast<int>(g.varint64Bytes));
    uint64_t sum = 0;
    for (size_t i = 0; i < kValues; ++i) {
      uint64_t v;
      in.ReadVarint64(&v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  report(state, g.varint64Bytes);
}

// ---- Tables ----------------------------------------------------------------------------

void BM_TableEncode_AlphaByte32(benchmark::State &state) {
  const Gaps &g = gaps();
  d_string *s = init_d_string(0);
  // The room is made and touched before the clock runs.
  compress_long_alpha_byte_32(s, g.values.data(), kValues);
  uint64_t n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(n = compress_long_alpha_byte_32(s, g.values.data(), kValues));
  free_d_string(s);
  report(state, n);
}

void BM_TableDecode_AlphaByte32(benchmark::State &state) {
  const Gaps &g = gaps();
  dl_tab *t = init_dl_tab(kValues);
  decompress_alpha_byte(t, kValues, g.alpha32.data());
  uint64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(n = decompress_alpha_byte(t, kValues, g.alpha32.data()));
    benchmark::ClobberMemory();
  }
  free_dl_tab(t);
  report(state, n);
}

// Protobuf has no table form; a loop into an array is what stands for it.
void BM_TableDecode_Varint32(benchmark::State &state) {
  const Gaps &g = gaps();
  std::vector<uint32_t> out(kValues);
  for (auto _ : state) {
    google::protobuf::io::CodedInputStream in(g.varint32.data(), static_cast<int>(g.varint32Bytes));
    for (size_t i = 0; i < kValues; ++i) in.ReadVarint32(&out[i]);
    benchmark::ClobberMemory();
  }
  report(state, g.varint32Bytes);
}

}  // namespace

BENCHMARK(BM_Encode_AlphaByte32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_Varint32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_AlphaByte64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode_Varint64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_AlphaByte32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Varint32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_AlphaByte64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Varint64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableEncode_AlphaByte32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableDecode_AlphaByte32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableDecode_Varint32)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
