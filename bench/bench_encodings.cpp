// Throughput of the character layer against the C library's iconv on the
// same text: 100 MB of mixed-script UTF-8 to UCS-2 and back, cp1252 to
// UTF-8 through a byte map, and lower-casing 10 million short terms.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encodings/byte_map.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"

namespace {

constexpr size_t kTextBytes = 100u << 20;

// Mixed scripts: ASCII words, accented Latin, Cyrillic, Greek, CJK and a
// sprinkling of characters beyond the BMP.
const std::string &mixed_utf8() {
  static const std::string text = [] {
    const char *pieces[] = {"the ",          "quick ",        "\xC3\xA9t\xC3\xA9 ",
                            "Stra\xC3\x9F" "e ", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 ",
                            "\xCE\xB1\xCE\xB2\xCE\xB3 ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ",
                            "\xED\x95\x9C\xEA\xB5\xAD ", "\xF0\x9F\x98\x80 ", "data, ",
                            "\xE2\x82\xAC" "42 ", "\xF0\xA0\x80\x8B\n"};
    std::mt19937 rng(2024);
    std::uniform_int_distribution<size_t> pick(0, sizeof(pieces) / sizeof(pieces[0]) - 1);
    std::string t;
    t.reserve(kTextBytes + 64);
    while (t.size() < kTextBytes) t += pieces[pick(rng)];
    return t;
  }();
  return text;
}

// cp1252 text of the same size: Western European words with the page's
// typographic characters.
const std::string &cp1252_text() {
  static const std::string text = [] {
    const char *pieces[] = {"the ", "caf\xE9 ", "na\xEFve ", "\x93quoted\x94 ", "\x80" "12 ",
                            "stra\xDF" "e ", "\x96 ", "r\xE9sum\xE9\n"};
    std::mt19937 rng(99);
    std::uniform_int_distribution<size_t> pick(0, sizeof(pieces) / sizeof(pieces[0]) - 1);
    std::string t;
    t.reserve(kTextBytes + 64);
    while (t.size() < kTextBytes) t += pieces[pick(rng)];
    return t;
  }();
  return text;
}

std::string resource_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // build/bench
  return path.substr(0, path.rfind('/')) + "/root/misc/zxine/";
}

byte_map *cp1252_map() {
  static byte_map *map = [] {
    FILE *fp = fopen((resource_dir() + "charmaps/cp1252.bytemap").c_str(), "rb");
    if (fp == nullptr) return static_cast<byte_map *>(nullptr);
    byte_map *m = read_byte_map(fp);
    fclose(fp);
    return m;
  }();
  return map;
}

size_t run_iconv(iconv_t cd, const std::string &in, std::vector<char> &out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *src = const_cast<char *>(in.data());
  size_t left = in.size();
  char *dst = out.data();
  size_t room = out.size();
  iconv(cd, &src, &left, &dst, &room);
  return out.size() - room;
}

void BM_Utf8ToUcs2(benchmark::State &state) {
  const std::string &text = mixed_utf8();
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(text.size() + 1));
  for (auto _ : state) {
    utf8_to_ucs2_d_ustring(units, text.c_str());
    benchmark::DoNotOptimize(units->units);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  free_d_ustring(units);
}

void BM_Utf8ToUcs2_Iconv(benchmark::State &state) {
  const std::string &text = mixed_utf8();
  std::vector<char> out(2 * text.size() + 16);
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  for (auto _ : state) benchmark::DoNotOptimize(run_iconv(cd, text, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Ucs2ToUtf8(benchmark::State &state) {
  const std::string &text = mixed_utf8();
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(text.size() + 1));
  utf8_to_ucs2_d_ustring(units, text.c_str());
  d_string *back = init_d_string(3 * static_cast<uint64_t>(units->length) + 1);
  for (auto _ : state) {
    ucs2_to_utf8_d_string_with_len(back, units->units, units->length);
    benchmark::DoNotOptimize(back->buffer);
  }
  if (back->length != text.size() || memcmp(back->buffer, text.data(), text.size()) != 0)
    state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  free_d_ustring(units);
  free_d_string(back);
}

void BM_Ucs2ToUtf8_Iconv(benchmark::State &state) {
  const std::string &text = mixed_utf8();
  std::vector<char> utf16(2 * text.size() + 16);
  iconv_t to16 = iconv_open("UTF-16LE", "UTF-8");
  utf16.resize(run_iconv(to16, text, utf16));
  iconv_close(to16);
  std::string in(utf16.begin(), utf16.end());
  std::vector<char> out(text.size() + 16);
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  for (auto _ : state) benchmark::DoNotOptimize(run_iconv(cd, in, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Cp1252ToUtf8_ByteMap(benchmark::State &state) {
  byte_map *map = cp1252_map();
  if (map == nullptr) {
    state.SkipWithError("cp1252.bytemap not found in the build tree");
    return;
  }
  const std::string &text = cp1252_text();
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(text.size() + 1));
  d_string *utf8 = init_d_string(3 * text.size() + 1);
  for (auto _ : state) {
    touni_d_ustring_byte_map_with_len(units, text.data(), text.size(), map);
    ucs2_to_utf8_d_string_with_len(utf8, units->units, units->length);
    benchmark::DoNotOptimize(utf8->buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  free_d_ustring(units);
  free_d_string(utf8);
}

void BM_Cp1252ToUtf8_Iconv(benchmark::State &state) {
  const std::string &text = cp1252_text();
  std::vector<char> out(3 * text.size() + 16);
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  for (auto _ : state) benchmark::DoNotOptimize(run_iconv(cd, text, out));
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LowerCase10MTerms(benchmark::State &state) {
  case_mapping *mapping = load_case_mapping((resource_dir() + "case_mapping.bin").c_str());
  if (mapping == nullptr) {
    state.SkipWithError("case_mapping.bin not found in the build tree");
    return;
  }
  const char *terms[] = {"Hello",   "WORLD",  "Stra\xC3\x9F" "e", "\xC3\x89" "COLE",
                         "\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "Text-Mining",
                         "\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91", "iPhone",
                         "\xE6\x97\xA5\xE6\x9C\xAC", "NATO"};
  constexpr int kTerms = 10'000'000;
  d_string *out = init_d_string(64);
  for (auto _ : state) {
    for (int i = 0; i < kTerms; ++i) {
      tolower_all_utf8_char_case_mapping(out, terms[i % 10], mapping);
      benchmark::DoNotOptimize(out->buffer);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTerms);
  free_d_string(out);
  rm_case_mapping(mapping, 0);
}

}  // namespace

BENCHMARK(BM_Utf8ToUcs2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Utf8ToUcs2_Iconv)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ucs2ToUtf8)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ucs2ToUtf8_Iconv)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Cp1252ToUtf8_ByteMap)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Cp1252ToUtf8_Iconv)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LowerCase10MTerms)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
