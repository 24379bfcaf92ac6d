// The bit-vector codes beside their references, in one run:
//
// - HF_ASCII, the canonical Huffman code, over 100 MB of real text (the
//   project's sources, Debian's licence texts, the fortunes and the word
//   list, concatenated and repeated) against zlib's deflate/inflate with
//   the Z_HUFFMAN_ONLY strategy. Encoding counts the bytes and builds the
//   code on the clock, as deflate builds its trees. Decoding runs the run
//   decoder (decode_run_bv_hf_ascii) and, apart, one decode_bv_hf_ascii a
//   symbol.
// - GAMMA and DELTA over 10 million offsets, the gaps between successive
//   occurrences of each word of that text (in words), against libsdsl's
//   coder::elias_gamma and coder::elias_delta, one value at a time into a
//   buffer made before the clock runs.
//
// Every decoder's output is checked against the input once, off the clock.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sdsl/coder_elias_delta.hpp>
#include <sdsl/coder_elias_gamma.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/elias_codes.h"
#include "fst/layouts/codes/hf_ascii.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kTextBytes = 100000000;
constexpr size_t kOffsets = 10000000;

void die(const char *what) {
  fprintf(stderr, "bench_codes: %s\n", what);
  std::exit(1);
}

void appendFile(std::string &out, const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Regular files under a folder, in name order; the fortunes' index files
// (.dat) are binary and stay out.
void appendTree(std::string &out, const fs::path &root, bool sourcesOnly) {
  std::error_code ec;
  if (!fs::exists(root, ec)) return;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    if (ext == ".dat") continue;
    if (sourcesOnly && ext != ".cpp" && ext != ".h") continue;
    files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path &f : files) appendFile(out, f);
}

struct Corpus {
  std::string text;          // kTextBytes of text
  size_t distinctBytes = 0;  // size of one copy before repetition
  std::vector<int32_t> offsets;

  Corpus() {
    std::string once;
    appendTree(once, fs::path(QUV_BENCH_SOURCE_DIR) / "src", true);
    appendTree(once, "/usr/share/common-licenses", false);
    appendTree(once, "/usr/share/games/fortunes", false);
    appendFile(once, "/usr/share/dict/words");
    if (once.empty()) die("no text found");
    distinctBytes = once.size();
    text.reserve(kTextBytes);
    while (text.size() < kTextBytes) text.append(once, 0, std::min(once.size(), kTextBytes - text.size()));
    makeOffsets();
  }

  // The gap, in words, from each word to its previous occurrence, in text
  // order; first occurrences give none.
  void makeOffsets() {
    std::unordered_map<std::string_view, uint32_t> last;
    offsets.reserve(kOffsets);
    uint32_t word = 0;
    const char *s = text.data();
    size_t i = 0;
    while (offsets.size() < kOffsets && i < text.size()) {
      while (i < text.size() && !isalnum(static_cast<unsigned char>(s[i]))) ++i;
      const size_t start = i;
      while (i < text.size() && isalnum(static_cast<unsigned char>(s[i]))) ++i;
      if (i == start) break;
      auto [it, fresh] = last.try_emplace(std::string_view(s + start, i - start), word);
      if (!fresh) {
        offsets.push_back(static_cast<int32_t>(word - it->second));
        it->second = word;
      }
      ++word;
    }
    if (offsets.size() < kOffsets) die("too few word offsets");
  }
};

const Corpus &corpus() {
  static const Corpus c;
  return c;
}

// ---- Huffman: HF_ASCII ------------------------------------------------------

hf_ascii *buildCode(const std::string &text) {
  int32_t freq[256] = {};
  for (unsigned char c : text) ++freq[c];
  return make_hf_code_hf_ascii(freq);
}

uint32_t encodeText(bit_vector *bv, const std::string &text, const hf_ascii *hf) {
  uint32_t p = 0;
  for (unsigned char c : text) p += static_cast<uint32_t>(encode_bv_hf_ascii(bv, p, c, hf));
  return p;
}

void decodeText(const bit_vector *bv, const hf_ascii *hf, char *out, size_t n) {
  decode_run_bv_hf_ascii(hf, bv, 0, static_cast<uint32_t>(n), reinterpret_cast<unsigned char *>(out));
}

void decodeTextPerSymbol(const bit_vector *bv, const hf_ascii *hf, char *out, size_t n) {
  uint32_t p = 0;
  for (size_t i = 0; i < n; ++i) {
    int32_t l = 0;
    out[i] = static_cast<char>(decode_bv_hf_ascii(hf, bv, p, &l));
    p += static_cast<uint32_t>(l);
  }
}

struct HuffmanData {
  hf_ascii *hf = nullptr;
  bit_vector *bv = nullptr;
  uint32_t bits = 0;
  HuffmanData() {
    const std::string &text = corpus().text;
    hf = buildCode(text);
    bv = init_bit_vector(8 * static_cast<uint32_t>(text.size()));
    bits = encodeText(bv, text, hf);
    std::string back(text.size(), '\0');
    decodeText(bv, hf, back.data(), back.size());
    if (back != text) die("HF_ASCII does not restore the text");
    decodeTextPerSymbol(bv, hf, back.data(), back.size());
    if (back != text) die("HF_ASCII does not restore the text symbol by symbol");
  }
};

const HuffmanData &huffman() {
  static const HuffmanData h;
  return h;
}

void reportText(benchmark::State &state, uint64_t codedBytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
  state.counters["ratio"] = static_cast<double>(codedBytes) / kTextBytes;
}

void BM_HuffmanEncode_HfAscii(benchmark::State &state) {
  const std::string &text = corpus().text;
  bit_vector *bv = init_bit_vector(8 * static_cast<uint32_t>(text.size()));
  uint32_t bits = 0;
  for (auto _ : state) {
    hf_ascii *hf = buildCode(text);
    benchmark::DoNotOptimize(bits = encodeText(bv, text, hf));
    free_hf_ascii(hf);
  }
  free_bit_vector(bv);
  reportText(state, (bits + 7) / 8);
}

void BM_HuffmanDecode_HfAscii(benchmark::State &state) {
  const HuffmanData &h = huffman();
  std::string out(kTextBytes, '\0');
  for (auto _ : state) {
    decodeText(h.bv, h.hf, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  reportText(state, (h.bits + 7) / 8);
}

void BM_HuffmanDecode_HfAsciiPerSymbol(benchmark::State &state) {
  const HuffmanData &h = huffman();
  std::string out(kTextBytes, '\0');
  for (auto _ : state) {
    decodeTextPerSymbol(h.bv, h.hf, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  reportText(state, (h.bits + 7) / 8);
}

size_t deflateHuffman(const std::string &text, std::vector<unsigned char> &out) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY) != Z_OK)
    die("deflateInit2");
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) die("deflate");
  const size_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

void inflateAll(const unsigned char *in, size_t n, std::string &out) {
  z_stream z{};
  if (inflateInit2(&z, 15) != Z_OK) die("inflateInit2");
  z.next_in = const_cast<Bytef *>(in);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (inflate(&z, Z_FINISH) != Z_STREAM_END) die("inflate");
  inflateEnd(&z);
}

struct ZlibData {
  std::vector<unsigned char> deflated;
  size_t size = 0;
  ZlibData() {
    const std::string &text = corpus().text;
    deflated.resize(deflateBound(nullptr, static_cast<uLong>(text.size())));
    size = deflateHuffman(text, deflated);
    std::string back(text.size(), '\0');
    inflateAll(deflated.data(), size, back);
    if (back != text) die("zlib does not restore the text");
  }
};

const ZlibData &zlibData() {
  static const ZlibData z;
  return z;
}

void BM_HuffmanEncode_ZlibHuffmanOnly(benchmark::State &state) {
  const std::string &text = corpus().text;
  std::vector<unsigned char> out(deflateBound(nullptr, static_cast<uLong>(text.size())));
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = deflateHuffman(text, out));
  reportText(state, n);
}

void BM_HuffmanDecode_ZlibHuffmanOnly(benchmark::State &state) {
  const ZlibData &z = zlibData();
  std::string out(kTextBytes, '\0');
  for (auto _ : state) {
    inflateAll(z.deflated.data(), z.size, out);
    benchmark::DoNotOptimize(out.data());
  }
  reportText(state, z.size);
}

// ---- GAMMA and DELTA ---------------------------------------------------------

void reportOffsets(benchmark::State &state, uint64_t bits) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kOffsets));
  state.counters["bits_per_value"] = static_cast<double>(bits) / kOffsets;
}

// Ours: a record fitted to the offsets, a vector sized from the code's cost.
template <class Code>
struct EliasOurs {
  Code *code;
  bit_vector *bv;
  uint32_t bits = 0;
};

template <class Code, Code *(*Build)(const int32_t *, uint32_t),
          uint64_t (*Cost)(const int32_t *, uint32_t),
          int32_t (*Encode)(bit_vector *, const Code *, uint32_t, int32_t),
          int32_t (*Decode)(const bit_vector *, const Code *, uint32_t, int32_t *)>
struct EliasKind {
  static uint32_t encode(bit_vector *bv, const Code *c, const std::vector<int32_t> &v) {
    uint32_t p = 0;
    for (int32_t x : v) p += static_cast<uint32_t>(Encode(bv, c, p, x));
    return p;
  }
  static uint64_t decode(const bit_vector *bv, const Code *c, int32_t *out, size_t n) {
    uint32_t p = 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
      int32_t l = 0;
      out[i] = Decode(bv, c, p, &l);
      sum += static_cast<uint32_t>(out[i]);
      p += static_cast<uint32_t>(l);
    }
    return sum;
  }
  static const EliasOurs<Code> &data() {
    static const EliasOurs<Code> d = [] {
      const std::vector<int32_t> &v = corpus().offsets;
      EliasOurs<Code> e{Build(v.data(), static_cast<uint32_t>(v.size())),
                        init_bit_vector(static_cast<uint32_t>(Cost(v.data(), static_cast<uint32_t>(v.size())))), 0};
      e.bits = encode(e.bv, e.code, v);
      std::vector<int32_t> back(v.size());
      decode(e.bv, e.code, back.data(), back.size());
      if (back != v) die("an Elias code of ours does not restore the offsets");
      return e;
    }();
    return d;
  }
  static void benchEncode(benchmark::State &state) {
    const EliasOurs<Code> &d = data();
    const std::vector<int32_t> &v = corpus().offsets;
    uint32_t bits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bits = encode(d.bv, d.code, v));
    reportOffsets(state, bits);
  }
  static void benchDecode(benchmark::State &state) {
    const EliasOurs<Code> &d = data();
    std::vector<int32_t> out(kOffsets);
    for (auto _ : state) benchmark::DoNotOptimize(decode(d.bv, d.code, out.data(), out.size()));
    reportOffsets(state, d.bits);
  }
};

using Gamma = EliasKind<gamma_code, build_gamma, bitcost_gamma, encode_long_bv_gamma,
                        decode_long_bv_gamma>;
using Delta = EliasKind<delta_code, build_delta, bitcost_delta, encode_long_bv_delta,
                        decode_long_bv_delta>;

// libsdsl: the coder's single-value encode into 64-bit words, its run
// decoder into an array.
template <class Coder>
struct EliasSdsl {
  std::vector<uint64_t> words;
  uint64_t bits = 0;
  static uint64_t encode(uint64_t *words, const std::vector<int32_t> &v) {
    uint64_t *z = words;
    uint8_t offset = 0;
    for (int32_t x : v) Coder::encode(static_cast<uint64_t>(x), z, offset);
    return static_cast<uint64_t>(z - words) * 64 + offset;
  }
  static uint64_t decode(const uint64_t *words, uint64_t *out, size_t n) {
    Coder::template decode<false, true>(words, 0, n, out);
    return out[n - 1];
  }
  static const EliasSdsl &data() {
    static const EliasSdsl d = [] {
      const std::vector<int32_t> &v = corpus().offsets;
      EliasSdsl e;
      uint64_t total = 0;
      for (int32_t x : v) total += Coder::encoding_length(static_cast<uint64_t>(x));
      e.words.assign(total / 64 + 2, 0);
      e.bits = encode(e.words.data(), v);
      std::vector<uint64_t> back(v.size());
      decode(e.words.data(), back.data(), back.size());
      for (size_t i = 0; i < v.size(); ++i)
        if (back[i] != static_cast<uint64_t>(v[i])) die("libsdsl does not restore the offsets");
      return e;
    }();
    return d;
  }
  static void benchEncode(benchmark::State &state) {
    const std::vector<int32_t> &v = corpus().offsets;
    std::vector<uint64_t> words(data().words.size(), 0);
    uint64_t bits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bits = encode(words.data(), v));
    reportOffsets(state, bits);
  }
  static void benchDecode(benchmark::State &state) {
    const EliasSdsl &d = data();
    std::vector<uint64_t> out(kOffsets);
    for (auto _ : state) benchmark::DoNotOptimize(decode(d.words.data(), out.data(), out.size()));
    reportOffsets(state, d.bits);
  }
};

using SdslGamma = EliasSdsl<sdsl::coder::elias_gamma>;
using SdslDelta = EliasSdsl<sdsl::coder::elias_delta>;

void BM_GammaEncode_Ours(benchmark::State &s) { Gamma::benchEncode(s); }
void BM_GammaEncode_Sdsl(benchmark::State &s) { SdslGamma::benchEncode(s); }
void BM_GammaDecode_Ours(benchmark::State &s) { Gamma::benchDecode(s); }
void BM_GammaDecode_Sdsl(benchmark::State &s) { SdslGamma::benchDecode(s); }
void BM_DeltaEncode_Ours(benchmark::State &s) { Delta::benchEncode(s); }
void BM_DeltaEncode_Sdsl(benchmark::State &s) { SdslDelta::benchEncode(s); }
void BM_DeltaDecode_Ours(benchmark::State &s) { Delta::benchDecode(s); }
void BM_DeltaDecode_Sdsl(benchmark::State &s) { SdslDelta::benchDecode(s); }

void BM_Corpus(benchmark::State &state) {
  const Corpus &c = corpus();
  for (auto _ : state) benchmark::DoNotOptimize(c.text.data());
  state.counters["distinct_bytes"] = static_cast<double>(c.distinctBytes);
  state.counters["offsets"] = static_cast<double>(c.offsets.size());
}

}  // namespace

BENCHMARK(BM_Corpus)->Iterations(1);
BENCHMARK(BM_HuffmanEncode_HfAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffmanEncode_ZlibHuffmanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffmanDecode_HfAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffmanDecode_HfAsciiPerSymbol)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffmanDecode_ZlibHuffmanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaEncode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaEncode_Sdsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaDecode_Sdsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaEncode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaEncode_Sdsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaDecode_Sdsl)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
