// Huffman integer tables: the canonical code and its table file, the buffer
// coder and decoder, the word-stream and file coders, damaged tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "classic_index/hufftab.h"
#include "classic_index/test_support.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"

namespace {

using classic_test::Bytes;
using classic_test::ints_of;
using classic_test::le_ints;
using classic_test::MemoryFile;
using classic_test::ReportLog;

hufftab *table_of(const std::vector<int32_t> &values) {
  hufftab *t = init_hufftab(100);
  EXPECT_EQ(build_from_values_hufftab(values.data(), values.size(), t), 1);
  return t;
}

Bytes table_bytes(const hufftab *t) {
  MemoryFile f;
  EXPECT_EQ(write_hufftab(f.stream(), t), 1);
  return f.bytes();
}

std::vector<int32_t> decode(const hufftab *t, const Bytes &bytes) {
  dl_tab *out = init_dl_tab(4);
  uint64_t n = decompress_long_buff_hufftab(out, bytes.data(), bytes.size(), t);
  std::vector<int32_t> v(out->cells, out->cells + n);
  free_dl_tab(out);
  return v;
}

Bytes code(const hufftab *t, const std::vector<int32_t> &values, uint64_t *count = nullptr) {
  d_string *s = init_d_string(1);
  uint64_t n = compress_long_buff_hufftab(s, values.data(), values.size(), t);
  Bytes b(s->buffer, s->buffer + n);
  free_d_string(s);
  if (count) *count = n;
  return b;
}

// Bits of the optimal prefix code of the frequencies, by merging the two
// smallest weights: the sum of the merged weights.
uint64_t optimal_bits(const std::vector<uint64_t> &freq) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q(freq.begin(), freq.end());
  if (q.size() == 1) return q.top();  // one symbol, one bit each
  uint64_t bits = 0;
  while (q.size() > 1) {
    uint64_t a = q.top();
    q.pop();
    uint64_t b = q.top();
    q.pop();
    bits += a + b;
    q.push(a + b);
  }
  return bits;
}

TEST(HuffmanTable, TwoSymbolsGetOneBitCodesInFirstSeenOrder) {
  hufftab *t = table_of({7, 7, 7, 9});
  EXPECT_EQ(t->nb_values, 4);
  EXPECT_EQ(t->nb_symbols, 2);
  EXPECT_EQ(t->max_length, 1);
  EXPECT_EQ(t->first_code->cells[1], 0);
  EXPECT_EQ(t->codes->cells[0], 0);
  EXPECT_EQ(t->codes->cells[1], 1);
  EXPECT_EQ(le_ints(table_bytes(t)), (std::vector<int32_t>{4, 2, 7, 9, 1, 0, 0, 0, 2, 0, 1}));
  rm_hufftab(t);
}

TEST(HuffmanTable, ZeroFillBitsDecodeAsValuesUpToNbValues) {
  hufftab *t = table_of({7, 7, 7, 9});
  uint64_t n = 0;
  Bytes b = code(t, {7, 9}, &n);
  EXPECT_EQ(n, 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], 0x40);
  EXPECT_EQ(decode(t, b), (std::vector<int32_t>{7, 9, 7, 7}));
  rm_hufftab(t);
}

TEST(HuffmanTable, AListFillingOneByteCountsTheEmptyByteInProgress) {
  hufftab *t = table_of({7, 7, 7, 9});
  uint64_t n = 0;
  Bytes b = code(t, {9, 9, 9, 9, 7, 7, 7, 9}, &n);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(b[0], 0xF1);
  EXPECT_EQ(b[1], 0x00);
  d_string *s = init_d_string(1);
  const int32_t v[8] = {9, 9, 9, 9, 7, 7, 7, 9};
  EXPECT_EQ(compress_long_buff_hufftab_old(s, v, 8, t), 1u);
  free_d_string(s);
  rm_hufftab(t);
}

TEST(HuffmanTable, ACodeEndingOnTheLastBitIsNotDecoded) {
  hufftab *t = table_of({7, 9, 7, 9, 7, 9, 7, 9, 7, 9});
  // Eight one-bit codes and no fill: the eighth ends on the last bit.
  EXPECT_EQ(decode(t, Bytes{0xF1}), (std::vector<int32_t>{9, 9, 9, 9, 7, 7, 7}));
  rm_hufftab(t);
}

TEST(HuffmanTable, OneValueGetsTheOneBitCodeZeroAndNoValuesNoCode) {
  hufftab *one = table_of({5, 5, 5});
  EXPECT_EQ(one->max_length, 1);
  EXPECT_EQ(one->codes->cells[0], 0);
  EXPECT_EQ(one->lengths->cells[0], 1);
  EXPECT_EQ(decode(one, code(one, {5, 5, 5})), (std::vector<int32_t>{5, 5, 5}));
  // A one bit, which no code starts with, ends the decoding.
  EXPECT_EQ(decode(one, Bytes{0x80, 0x00}), std::vector<int32_t>{});
  rm_hufftab(one);
  hufftab *none = table_of({});
  EXPECT_EQ(none->max_length, 0);
  EXPECT_EQ(none->nb_symbols, 0);
  EXPECT_EQ(le_ints(table_bytes(none)), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(decode(none, Bytes{0x00, 0x00}), std::vector<int32_t>{});
  rm_hufftab(none);
}

TEST(HuffmanTable, CostsExactlyTheOptimalBits) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<int32_t> values;
    std::geometric_distribution<int32_t> g(0.05 + 0.04 * round);
    for (int i = 0; i < 5000; ++i) values.push_back(g(rng) * 13 + 100000);
    hufftab *t = table_of(values);
    std::vector<uint64_t> freq(t->nb_symbols, 0);
    for (int32_t v : values)
      for (int32_t s = 0; s < t->nb_symbols; ++s)
        if (t->values->cells[s] == v) {
          freq[s]++;
          break;
        }
    uint64_t bits = 0;
    for (int32_t s = 0; s < t->nb_symbols; ++s) bits += freq[s] * t->lengths->cells[s];
    EXPECT_EQ(bits, optimal_bits(freq)) << "round " << round;
    EXPECT_EQ(decode(t, code(t, values)), values);
    rm_hufftab(t);
  }
}

TEST(HuffmanTable, LongCodesAreLimitedTo32Bits) {
  // Fibonacci counts give a code of depth n - 1 over n symbols.
  std::vector<int32_t> values;
  uint64_t a = 1, b = 1;
  for (int32_t s = 0; s < 36; ++s) {
    for (uint64_t k = 0; k < a; ++k) values.push_back(s);
    uint64_t c = a + b;
    a = b;
    b = c;
  }
  hufftab *t = table_of(values);
  EXPECT_LE(t->max_length, 32);
  EXPECT_EQ(t->nb_symbols, 36);
  std::vector<int32_t> sample(values.begin(), values.begin() + 200);
  sample.push_back(35);
  EXPECT_EQ(decode(t, code(t, sample)).size(), std::min<size_t>(sample.size(), t->nb_values));
  rm_hufftab(t);
}

TEST(HuffmanTable, ReadThenWriteGivesTheSameBytes) {
  std::vector<int32_t> values;
  std::mt19937 rng(3);
  for (int i = 0; i < 3000; ++i) values.push_back(static_cast<int32_t>(rng() % 200) * (i % 3 + 1));
  hufftab *t = table_of(values);
  Bytes first = table_bytes(t);
  MemoryFile in(first);
  hufftab *back = init_hufftab(10);
  ASSERT_EQ(read_hufftab(in.stream(), back), 1);
  EXPECT_EQ(table_bytes(back), first);
  // The table read codes as the one built.
  EXPECT_EQ(code(back, values), code(t, values));
  rm_hufftab(back);
  rm_hufftab(t);
}

struct DamagedTable {
  const char *name;
  std::vector<int32_t> ints;
};

class DamagedTables : public ::testing::TestWithParam<DamagedTable> {};

TEST_P(DamagedTables, AreRefusedWithTheReadersMessage) {
  ReportLog log;
  MemoryFile in(ints_of(GetParam().ints));
  hufftab *t = init_hufftab(10);
  EXPECT_EQ(read_hufftab(in.stream(), t), 0);
  EXPECT_EQ(log.text(), "Bad Huffman table in file.\n");
  rm_hufftab(t);
}

INSTANTIATE_TEST_SUITE_P(
    Huffman, DamagedTables,
    ::testing::Values(
        DamagedTable{"short", {4, 2, 7}},
        DamagedTable{"symbols_beyond_file", {4, 1000000, 7}},
        DamagedTable{"negative_symbols", {4, -1}},
        DamagedTable{"max_length_33", {4, 2, 7, 9, 33}},
        DamagedTable{"counts_not_summing", {4, 2, 7, 9, 1, 0, 0, 0, 3, 0, 1, 1}},
        DamagedTable{"code_beyond_its_length", {4, 2, 7, 9, 1, 0, 1, 0, 2, 0, 1}},
        DamagedTable{"symbol_out_of_range", {4, 2, 7, 9, 1, 0, 0, 0, 2, 0, 2}},
        DamagedTable{"symbol_twice", {4, 2, 7, 9, 1, 0, 0, 0, 2, 1, 1}},
        DamagedTable{"symbols_missing", {4, 2, 7, 9, 1, 0, 0, 0, 2, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

Bytes int_stream(const std::vector<int32_t> &values) { return ints_of(values); }

TEST(HuffmanFiles, EveryCoderRoundTrips) {
  std::vector<int32_t> values;
  std::mt19937 rng(11);
  for (int i = 0; i < 250000; ++i) values.push_back(static_cast<int32_t>(rng() % 7));
  const Bytes input = int_stream(values);
  {
    MemoryFile in(input), coded, out;
    ASSERT_EQ(compress_long_file_hufftab(coded.stream(), in.stream()), 1);
    MemoryFile coded_in(coded.bytes());
    ASSERT_EQ(decompress_long_file_hufftab(out.stream(), coded_in.stream()), 1);
    EXPECT_EQ(out.bytes(), input) << "blocks of 100000 values";
  }
  {
    MemoryFile in(input), coded, out;
    ASSERT_EQ(compress_long_file_hufftab_old(coded.stream(), in.stream()), 1);
    MemoryFile coded_in(coded.bytes());
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(decompress_long_file_hufftab_old(out.stream(), coded_in.stream()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "preparing data...\ndecompressing data...\n");
    EXPECT_EQ(out.bytes(), input) << "one word stream";
  }
  hufftab *t = table_of(values);
  for (auto coder : {compress_hufftab, huffman_ulong_file_compress})
    for (auto decoder : {decompress_hufftab, huffman_ulong_file_decompress}) {
      MemoryFile in(input), coded, out;
      ASSERT_EQ(coder(coded.stream(), in.stream(), t), 1);
      MemoryFile coded_in(coded.bytes());
      ASSERT_EQ(decoder(out.stream(), coded_in.stream(), t), 1);
      EXPECT_EQ(out.bytes(), input);
    }
  rm_hufftab(t);
}

TEST(HuffmanFiles, TheLastPartialWordIsAlignedAtTheTop) {
  hufftab *t = table_of({7, 7, 7, 9});
  MemoryFile in(int_stream({9, 7, 9})), coded;
  ASSERT_EQ(huffman_ulong_file_compress(coded.stream(), in.stream(), t), 1);
  EXPECT_EQ(le_ints(coded.bytes()), (std::vector<int32_t>{static_cast<int32_t>(0xA0000000u)}));
  rm_hufftab(t);
}

TEST(HuffmanFiles, BuildingLeavesTheStreamReadableAgain) {
  MemoryFile in(int_stream({1, 2, 3}));
  hufftab *t = init_hufftab(10);
  ASSERT_EQ(build_hufftab(in.stream(), t), 1);
  EXPECT_FALSE(std::feof(in.stream()));
  std::rewind(in.stream());
  unsigned char b[4];
  EXPECT_EQ(std::fread(b, 1, 4, in.stream()), 4u);
  rm_hufftab(t);
}

}  // namespace
