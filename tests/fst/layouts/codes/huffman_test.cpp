// The canonical byte Huffman code: worked codes, optimality on real files
// against an independent priority-queue oracle, the 32-bit length limit,
// file forms, images and the whole-file tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include <unistd.h>

#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "foundation/binio.h"
#include "foundation/images.h"
#include "support/recording_hook.h"

namespace {

std::string word(const hf_ascii *hf, int byte) {
  int32_t len = 0;
  const uint32_t c = encode_hf_ascii(&len, byte, hf);
  std::string s;
  for (int i = len - 1; i >= 0; --i) s += (c >> i) & 1 ? '1' : '0';
  return s;
}

hf_ascii *code_of(std::initializer_list<std::pair<int, int32_t>> counts) {
  int32_t freq[256] = {};
  for (auto [b, c] : counts) freq[b] = c;
  return make_hf_code_hf_ascii(freq);
}

std::string display_of(const hf_ascii *hf) {
  FILE *f = tmpfile();
  display_hf_ascii(f, hf);
  rewind(f);
  std::string s;
  for (int c; (c = getc(f)) != EOF;) s += static_cast<char>(c);
  fclose(f);
  return s;
}

TEST(HuffmanCodeWords, WorkedExample) {
  hf_ascii *hf = code_of({{'a', 5}, {'b', 2}, {'c', 1}, {'d', 1}});
  EXPECT_EQ(word(hf, 'a'), "1");
  EXPECT_EQ(word(hf, 'b'), "01");
  EXPECT_EQ(word(hf, 'c'), "000");
  EXPECT_EQ(word(hf, 'd'), "001");
  const std::string shown = display_of(hf);
  EXPECT_NE(shown.find("numl: 1 1 2\n"), std::string::npos);
  EXPECT_NE(shown.find("firstcode:  1 1 0\n"), std::string::npos);
  EXPECT_EQ(file_size_hf_ascii(hf), 1112u);
  FILE *f = tmpfile();
  write_hf_ascii(f, hf);
  EXPECT_EQ(ftell(f), 1112);
  fclose(f);
  free_hf_ascii(hf);
}

TEST(HuffmanCodeWords, TiesAndSkewedCounts) {
  hf_ascii *hf = code_of({{'a', 1}, {'b', 1}, {'c', 1}, {'d', 1}});
  EXPECT_EQ(word(hf, 'a') + word(hf, 'b') + word(hf, 'c') + word(hf, 'd'), "00011011");
  free_hf_ascii(hf);
  hf = code_of({{'a', 1}, {'b', 1}, {'c', 1}});
  EXPECT_EQ(word(hf, 'b'), "1");
  EXPECT_EQ(word(hf, 'a'), "00");
  EXPECT_EQ(word(hf, 'c'), "01");
  free_hf_ascii(hf);
  hf = code_of({{'a', 1}, {'b', 2}, {'c', 4}, {'d', 8}, {'e', 16}, {'f', 32}});
  EXPECT_EQ(word(hf, 'a'), "00000");
  EXPECT_EQ(word(hf, 'b'), "00001");
  EXPECT_EQ(word(hf, 'c'), "0001");
  EXPECT_EQ(word(hf, 'd'), "001");
  EXPECT_EQ(word(hf, 'e'), "01");
  EXPECT_EQ(word(hf, 'f'), "1");
  free_hf_ascii(hf);
}

TEST(HuffmanCodeWords, DegenerateAlphabets) {
  RecordingHooks hooks;
  hf_ascii *hf = code_of({});
  EXPECT_EQ(hf->n, 2u);
  EXPECT_EQ(word(hf, 0), "0");
  EXPECT_EQ(word(hf, 1), "1");
  free_hf_ascii(hf);
  hf = code_of({{'x', 7}});
  EXPECT_EQ(hf->index['x'], 0u);
  EXPECT_EQ(word(hf, 'x'), "0");
  EXPECT_EQ(word(hf, 0), "1");
  bit_vector *bv = init_bit_vector(8);
  EXPECT_EQ(encode_bv_hf_ascii(bv, 0, 'y', hf), 0);
  EXPECT_EQ(hooks.reports().size(), 1u);
  free_bit_vector(bv);
  free_hf_ascii(hf);
}

// Fibonacci-like counts over 40 symbols make a plain Huffman tree 39
// deep; the code must still fit 32-bit words and round-trip.
TEST(HuffmanLengthLimit, SkewedCountsStayWithin32Bits) {
  int32_t freq[256] = {};
  int64_t a = 1, b = 1, total = 0;
  for (int s = 0; s < 40; ++s) {
    freq[s] = static_cast<int32_t>(a);
    total += a;
    const int64_t c = a + b;
    a = b;
    b = c;
  }
  ASSERT_GT(total, 9000000);
  hf_ascii *hf = make_hf_code_hf_ascii(freq);
  EXPECT_LE(hf->L, 32u);
  EXPECT_EQ(hf->n, 40u);
  EXPECT_TRUE(hf_ascii_tables_valid(hf));
  bit_vector *bv = init_bit_vector(64);
  uint32_t p = 0;
  for (int s = 0; s < 40; ++s) p += static_cast<uint32_t>(encode_bv_hf_ascii(bv, p, s, hf));
  p = 0;
  for (int s = 0; s < 40; ++s) {
    int32_t len = 0;
    ASSERT_EQ(decode_bv_hf_ascii(hf, bv, p, &len), s);
    p += static_cast<uint32_t>(len);
  }
  // The run decoder takes its long codes past its table the long way.
  unsigned char run[40];
  EXPECT_EQ(decode_run_bv_hf_ascii(hf, bv, 0, 40, run), p);
  for (int s = 0; s < 40; ++s) EXPECT_EQ(run[s], s);
  free_bit_vector(bv);
  free_hf_ascii(hf);
}

// Optimal total cost by merging the two lightest weights: an oracle that
// shares nothing with the in-place construction.
uint64_t oracle_cost(const int32_t *freq) {
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> q;
  for (int b = 0; b < 256; ++b)
    if (freq[b] != 0) q.push(static_cast<uint64_t>(freq[b]));
  if (q.size() == 1) return q.top();  // one symbol: one bit each
  uint64_t cost = 0;
  while (q.size() > 1) {
    const uint64_t x = q.top();
    q.pop();
    const uint64_t y = q.top();
    q.pop();
    cost += x + y;
    q.push(x + y);
  }
  return cost;
}

std::vector<std::string> real_files() {
  std::vector<std::string> files;
  for (const char *dir : {"/usr/share/common-licenses", QUV_SOURCE_DIR "/src/fst/layouts/codes"})
    if (std::filesystem::is_directory(dir))
      for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path().string());
  return files;
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HuffmanRealFiles, TotalBitsAreOptimalAndRoundTrip) {
  const std::vector<std::string> files = real_files();
  ASSERT_GT(files.size(), 5u);
  for (const std::string &path : files) {
    const std::string text = slurp(path);
    int32_t freq[256] = {};
    for (unsigned char c : text) ++freq[c];
    int32_t count = 0;
    hf_ascii *hf = hf_ascii_of_file(path.c_str(), &count);
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(count, static_cast<int32_t>(text.size()));
    if (!text.empty()) {
      EXPECT_EQ(cost_encode_nb_hf_ascii(freq, hf), oracle_cost(freq)) << path;
    }
    bit_vector *bv = init_bit_vector(1024);
    uint32_t p = 0;
    for (unsigned char c : text) p += static_cast<uint32_t>(encode_bv_hf_ascii(bv, p, c, hf));
    EXPECT_EQ(p, cost_encode_nb_hf_ascii(freq, hf));
    std::string back;
    for (uint32_t q = 0; back.size() < text.size();) {
      int32_t len = 0;
      back += static_cast<char>(decode_bv_hf_ascii(hf, bv, q, &len));
      q += static_cast<uint32_t>(len);
    }
    EXPECT_EQ(back, text) << path;
    std::string run(text.size(), '\0');
    EXPECT_EQ(decode_run_bv_hf_ascii(hf, bv, 0, static_cast<uint32_t>(text.size()),
                                     reinterpret_cast<unsigned char *>(run.data())),
              p);
    EXPECT_EQ(run, text) << path;
    free_bit_vector(bv);
    free_hf_ascii(hf);
  }
}

struct WholeFiles : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("hf_test_" + std::to_string(::getpid()));
  WholeFiles() { std::filesystem::create_directories(dir); }
  ~WholeFiles() override { std::filesystem::remove_all(dir); }
};

TEST_F(WholeFiles, EncodeThenDecodeRestoresEachFile) {
  std::vector<std::string> files = real_files();
  files.resize(std::min<size_t>(files.size(), 12));
  files.push_back("");  // an empty file
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string text = files[i].empty() ? std::string() : slurp(files[i]);
    const std::string plain = (dir / ("f" + std::to_string(i))).string();
    std::ofstream(plain, std::ios::binary) << text;
    f_encode_hf_ascii(plain.c_str());
    std::filesystem::remove(plain);
    f_decode_hf_ascii((plain + ".hf").c_str());
    EXPECT_EQ(slurp(plain), text) << files[i];
  }
}

TEST_F(WholeFiles, DamagedCodedFilesAreRefused) {
  RecordingHooks hooks;
  const std::string plain = (dir / "g").string();
  std::ofstream(plain, std::ios::binary) << "abracadabra, abracadabra";
  f_encode_hf_ascii(plain.c_str());
  std::string coded = slurp(plain + ".hf");
  std::filesystem::remove(plain);
  // Cut bits, a byte count larger than the bits can hold, a broken table.
  const std::vector<std::string> bad = {
      coded.substr(0, coded.size() - 3),
      [&] { std::string s = coded; s[s.size() - 9] = 0x7F; return s; }(),
      [&] { std::string s = coded; s[12] = 9; return s; }(),
      coded.substr(0, 20)};
  for (const std::string &b : bad) {
    hooks.clear();
    std::ofstream(plain + ".hf", std::ios::binary) << b;
    f_decode_hf_ascii((plain + ".hf").c_str());
    EXPECT_FALSE(hooks.reports().empty());
    EXPECT_FALSE(std::filesystem::exists(plain));
  }
  hooks.clear();
  f_decode_hf_ascii(plain.c_str());
  EXPECT_TRUE(hooks.saw("The input file " + plain + " should be a .hf file.\n"));
}

TEST(HuffmanFiles, BothVersionsReadBackAndDamageIsRefused) {
  RecordingHooks hooks;
  hf_ascii *hf = code_of({{'a', 5}, {'b', 2}, {'c', 1}, {'d', 1}, {'z', 9}});
  for (int version : {1, 2}) {
    FILE *f = tmpfile();
    version == 1 ? write_hf_ascii(f, hf) : write_for_decode_hf_ascii(f, hf);
    rewind(f);
    hf_ascii *back = read_hf_ascii(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->codes != nullptr, version == 1);
    for (int c : {'a', 'b', 'c', 'd', 'z'}) {
      bit_vector *bv = init_bit_vector(8);
      const int32_t n = encode_bv_hf_ascii(bv, 0, c, hf);
      int32_t len = 0;
      EXPECT_EQ(decode_bv_hf_ascii(back, bv, 0, &len), c);
      EXPECT_EQ(len, n);
      free_bit_vector(bv);
    }
    free_hf_ascii(back);
    fclose(f);
  }
  std::vector<unsigned char> bytes(file_size_hf_ascii(hf));
  unsigned char *w = bytes.data();
  mem_write_hf_ascii(&w, hf);
  ASSERT_EQ(w, bytes.data() + bytes.size());
  // Every truncation, and single-byte damage in n, L, counts and lists.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    const unsigned char *r = bytes.data();
    EXPECT_EQ(mem_read_n_hf_ascii(&r, cut), nullptr) << cut;
  }
  const size_t n_at = 8, L_at = 12 + 1024 + 5, counts_at = L_at + 4 + 4 * 4;
  for (size_t at : {n_at, L_at, counts_at + 4, counts_at + 16 + 2, size_t{0}}) {
    std::vector<unsigned char> d = bytes;
    d[at] ^= 0x41;
    const unsigned char *r = d.data();
    EXPECT_EQ(mem_read_n_hf_ascii(&r, d.size()), nullptr) << at;
  }
  EXPECT_TRUE(hooks.saw("The input file is of incorrect type."));
  EXPECT_TRUE(hooks.saw("Bad HF_ASCII code in file."));
  free_hf_ascii(hf);
}

TEST(HuffmanImage, RelocatesFullAndDecodeOnlyCodes) {
  hf_ascii *full = code_of({{'a', 5}, {'b', 2}, {'c', 1}, {'d', 1}});
  hf_ascii *slim = cpy_for_decode_hf_ascii(full);
  for (hf_ascii *hf : {full, slim}) {
    const uint64_t size = mem_hf_ascii(hf);
    std::vector<uint64_t> a(size / 8), b(size / 8);
    ASSERT_EQ(serialize_hf_ascii(a.data(), hf), size);
    b = a;
    uint64_t delta = 0;
    int sign = 1;
    am_delta_sign(b.data(), am_bits(a.data()), &delta, &sign);
    am_relocation_window window(b.data(), size);
    hf_ascii *moved = offset_pointers_hf_ascii(b.data(), delta, sign);
    ASSERT_NE(moved, nullptr);
    bit_vector *bv = init_bit_vector(8);
    encode_bv_hf_ascii(bv, 0, 'c', full);
    int32_t len = 0;
    EXPECT_EQ(decode_bv_hf_ascii(moved, bv, 0, &len), 'c');
    EXPECT_EQ(len, 3);
    free_bit_vector(bv);
    free_hf_ascii(moved);
    // A longest length beyond 32 is refused before any table is read.
    reinterpret_cast<unsigned char *>(b.data())[24] = 40;
    EXPECT_EQ(offset_pointers_hf_ascii(b.data(), delta, sign), nullptr);
  }
  free_hf_ascii(slim);
  free_hf_ascii(full);
}

}  // namespace
