// The composed form and its comparison, and lowercasing through an extended
// case semantic, side by side with ICU on the same text.
//
// Text: the vi, el and ja translations of coreutils (msgunfmt), one message
// line per string, in their composed (uconv any-nfc) and decomposed
// (any-nfd) forms, repeated until the composed form holds 100 MB of UCS-2.
// Every string is processed on its own, by us and by ICU alike:
//   normalize_C_unicode        against unorm2_normalize (NFC)
//   uni_strcmp (NFC vs NFD)    against unorm_compare
//   tolower_case_semantic_ext  against u_strToLower (UTF-8 in and out, as
//                              ours; and on UTF-16 alone) and
//                              ucasemap_utf8ToLower
// The case semantic is the Latin-1 alphabet derived from the Unicode
// database, paired with chmap.bin for the UTF-8 text.
#include <benchmark/benchmark.h>
#include <unicode/ucasemap.h>
#include <unicode/unorm.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/case_semantic_ext.h"
#include "encodings/chmap.h"
#include "encodings/unicode/alphabet_from_unicode.h"
#include "encodings/unicode/case_semantic.h"
#include "encodings/unicode/normalization.h"
#include "encodings/unicode/unicode_db.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"

namespace {

constexpr int32_t kLatin1 = 3, kUtf8 = 85;
constexpr size_t kTargetBytes = 100u << 20;  // of composed UCS-2

std::string build_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // build/bench
  return path.substr(0, path.rfind('/'));
}

std::string zxine_dir() { return build_dir() + "/root/misc/zxine/"; }

std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  pclose(p);
  return out;
}

// Strings packed one after another, each ended by a 0.
template <typename T>
struct Packed {
  std::vector<T> data;
  std::vector<size_t> starts;
  void add(const T *s, size_t n) {
    starts.push_back(data.size());
    data.insert(data.end(), s, s + n);
    data.push_back(0);
  }
  size_t count() const { return starts.size(); }
  const T *at(size_t i) const { return data.data() + starts[i]; }
  size_t length(size_t i) const {
    return (i + 1 < starts.size() ? starts[i + 1] : data.size()) - starts[i] - 1;
  }
};

struct Corpus {
  Packed<uint16_t> nfc, nfd;
  Packed<char> utf8;  // the composed form
  size_t nfc_bytes = 0;
  bool ok = false;
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

const Corpus &corpus() {
  static Corpus c = [] {
    Corpus c;
    std::vector<std::string> nfc_lines, nfd_lines;
    for (const char *language : {"vi", "el", "ja"}) {
      const std::string mo = std::string("/usr/share/locale/") + language + "/LC_MESSAGES/coreutils.mo";
      auto nfc = lines_of(run("msgunfmt " + mo + " | uconv -f utf-8 -t utf-8 -x any-nfc"));
      auto nfd = lines_of(run("msgunfmt " + mo + " | uconv -f utf-8 -t utf-8 -x any-nfd"));
      if (nfc.size() != nfd.size() || nfc.empty()) return c;
      nfc_lines.insert(nfc_lines.end(), nfc.begin(), nfc.end());
      nfd_lines.insert(nfd_lines.end(), nfd.begin(), nfd.end());
    }
    d_ustring *u = init_d_ustring(1024);
    std::vector<std::vector<uint16_t>> nfc_units, nfd_units;
    size_t round = 0;
    for (size_t i = 0; i < nfc_lines.size(); ++i) {
      utf8_to_ucs2_d_ustring(u, nfc_lines[i].c_str());
      nfc_units.emplace_back(u->units, u->units + u->length);
      round += 2ull * u->length;
      utf8_to_ucs2_d_ustring(u, nfd_lines[i].c_str());
      nfd_units.emplace_back(u->units, u->units + u->length);
    }
    free_d_ustring(u);
    const size_t rounds = (kTargetBytes + round - 1) / round;
    c.nfc.data.reserve(rounds * (round / 2 + nfc_units.size()));
    for (size_t r = 0; r < rounds; ++r)
      for (size_t i = 0; i < nfc_lines.size(); ++i) {
        c.nfc.add(nfc_units[i].data(), nfc_units[i].size());
        c.nfd.add(nfd_units[i].data(), nfd_units[i].size());
        c.utf8.add(nfc_lines[i].data(), nfc_lines[i].size());
        c.nfc_bytes += 2 * nfc_units[i].size();
      }
    c.ok = true;
    return c;
  }();
  return c;
}

const unicode_db *db() {
  static unicode_db *d = load_unicode_db((zxine_dir() + "unicode_db.bin").c_str());
  return d;
}

bool ready(benchmark::State &state) {
  if (!corpus().ok) {
    state.SkipWithError("no translations (msgunfmt, uconv, coreutils.mo)");
    return false;
  }
  if (db() == nullptr) {
    state.SkipWithError("unicode_db.bin does not load");
    return false;
  }
  return true;
}

// --- Composed form -----------------------------------------------------------

const Packed<uint16_t> &input(int form) { return form == 0 ? corpus().nfc : corpus().nfd; }

void BM_normalize_C_unicode(benchmark::State &state) {
  if (!ready(state)) return;
  const Packed<uint16_t> &in = input(static_cast<int>(state.range(0)));
  d_ustring *out = init_d_ustring(4096);
  for (auto _ : state)
    for (size_t i = 0; i < in.count(); ++i) {
      normalize_C_unicode(out, in.at(i), db());
      benchmark::DoNotOptimize(out->units);
    }
  free_d_ustring(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size() * 2));
}

void BM_icu_unorm2_normalize(benchmark::State &state) {
  if (!ready(state)) return;
  const Packed<uint16_t> &in = input(static_cast<int>(state.range(0)));
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2 *nfc = unorm2_getNFCInstance(&err);
  std::vector<UChar> out(4096);
  for (auto _ : state)
    for (size_t i = 0; i < in.count(); ++i) {
      err = U_ZERO_ERROR;
      const auto *src = reinterpret_cast<const UChar *>(in.at(i));
      int32_t n = unorm2_normalize(nfc, src, -1, out.data(), static_cast<int32_t>(out.size()), &err);
      if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(n) + 1);
        err = U_ZERO_ERROR;
        unorm2_normalize(nfc, src, -1, out.data(), static_cast<int32_t>(out.size()), &err);
      }
      benchmark::DoNotOptimize(out.data());
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size() * 2));
}

// Argument: 0 the composed text, 1 the decomposed text.
BENCHMARK(BM_normalize_C_unicode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_icu_unorm2_normalize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// --- Comparison of the two forms of each line (all equal) --------------------

void BM_uni_strcmp(benchmark::State &state) {
  if (!ready(state)) return;
  const Corpus &c = corpus();
  int64_t unequal = 0;
  for (auto _ : state) {
    unequal = 0;
    for (size_t i = 0; i < c.nfc.count(); ++i) unequal += uni_strcmp(c.nfc.at(i), c.nfd.at(i), db()) != 0;
  }
  state.counters["unequal"] = static_cast<double>(unequal);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (c.nfc.data.size() + c.nfd.data.size()) * 2));
}
BENCHMARK(BM_uni_strcmp)->Unit(benchmark::kMillisecond);

void BM_icu_unorm_compare(benchmark::State &state) {
  if (!ready(state)) return;
  const Corpus &c = corpus();
  int64_t unequal = 0;
  for (auto _ : state) {
    unequal = 0;
    for (size_t i = 0; i < c.nfc.count(); ++i) {
      UErrorCode err = U_ZERO_ERROR;
      unequal += unorm_compare(reinterpret_cast<const UChar *>(c.nfc.at(i)), -1,
                               reinterpret_cast<const UChar *>(c.nfd.at(i)), -1, 0, &err) != 0;
    }
  }
  state.counters["unequal"] = static_cast<double>(unequal);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (c.nfc.data.size() + c.nfd.data.size()) * 2));
}
BENCHMARK(BM_icu_unorm_compare)->Unit(benchmark::kMillisecond);

// --- Lowercasing ---------------------------------------------------------------

// The Latin-1 case semantic derived from the database, over chmap.bin.
case_semantic_ext *latin1_ext() {
  static case_semantic_ext *ext = [] () -> case_semantic_ext * {
    chmap *map = load_chmap((zxine_dir() + "chmap.bin").c_str());
    if (map == nullptr || db() == nullptr) return nullptr;
    uint16_t codes[256];
    for (int b = 0; b < 256; ++b) codes[b] = static_cast<uint16_t>(b);
    d_string *block = init_d_string(64);
    alphabet_block_unicode_db(block, codes, db());
    const std::string text = std::string("CASE_STANDARD\n") + block->buffer + "LOWER [LOWER]\n";
    free_d_string(block);
    FILE *fp = tmpfile();
    if (fp == nullptr) return nullptr;
    fwrite(text.data(), 1, text.size(), fp);
    rewind(fp);
    case_semantic *cs = read_from_txt_file_case_semantic(fp);
    fclose(fp);
    if (cs == nullptr) return nullptr;
    return build_case_semantic_ext(cs, map, kLatin1, kUtf8);
  }();
  return ext;
}

void BM_tolower_case_semantic_ext(benchmark::State &state) {
  if (!ready(state)) return;
  if (latin1_ext() == nullptr) {
    state.SkipWithError("no case semantic over chmap.bin");
    return;
  }
  const Packed<char> &in = corpus().utf8;
  d_string *out = init_d_string(4096), *scratch = init_d_string(4096);
  int64_t refused = 0;
  for (auto _ : state) {
    refused = 0;
    for (size_t i = 0; i < in.count(); ++i) {
      refused += tolower_case_semantic_ext(out, in.at(i), latin1_ext(), scratch) != 1;
      benchmark::DoNotOptimize(out->buffer);
    }
  }
  free_d_string(out);
  free_d_string(scratch);
  state.counters["refused"] = static_cast<double>(refused);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size()));
}
BENCHMARK(BM_tolower_case_semantic_ext)->Unit(benchmark::kMillisecond);

// UTF-8 to UTF-16, u_strToLower, back to UTF-8: the same work as ours.
void BM_icu_u_strToLower_utf8(benchmark::State &state) {
  if (!ready(state)) return;
  const Packed<char> &in = corpus().utf8;
  std::vector<UChar> wide(8192), lower(8192);
  std::vector<char> out(32768);
  for (auto _ : state)
    for (size_t i = 0; i < in.count(); ++i) {
      UErrorCode err = U_ZERO_ERROR;
      int32_t n = 0;
      u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &n, in.at(i),
                    static_cast<int32_t>(in.length(i)), &err);
      const int32_t m = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(), n, "", &err);
      u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, lower.data(), m, &err);
      benchmark::DoNotOptimize(out.data());
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size()));
}
BENCHMARK(BM_icu_u_strToLower_utf8)->Unit(benchmark::kMillisecond);

// u_strToLower alone on the UCS-2 form of the same text.
void BM_icu_u_strToLower_utf16(benchmark::State &state) {
  if (!ready(state)) return;
  const Packed<uint16_t> &in = corpus().nfc;
  std::vector<UChar> lower(8192);
  for (auto _ : state)
    for (size_t i = 0; i < in.count(); ++i) {
      UErrorCode err = U_ZERO_ERROR;
      u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), reinterpret_cast<const UChar *>(in.at(i)),
                   static_cast<int32_t>(in.length(i)), "", &err);
      benchmark::DoNotOptimize(lower.data());
    }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size() * 2));
}
BENCHMARK(BM_icu_u_strToLower_utf16)->Unit(benchmark::kMillisecond);

// ICU's lowercasing of UTF-8 in place of the round trip through UTF-16.
void BM_icu_ucasemap_utf8ToLower(benchmark::State &state) {
  if (!ready(state)) return;
  const Packed<char> &in = corpus().utf8;
  UErrorCode err = U_ZERO_ERROR;
  UCaseMap *cm = ucasemap_open("", 0, &err);
  std::vector<char> out(32768);
  for (auto _ : state)
    for (size_t i = 0; i < in.count(); ++i) {
      err = U_ZERO_ERROR;
      ucasemap_utf8ToLower(cm, out.data(), static_cast<int32_t>(out.size()), in.at(i),
                           static_cast<int32_t>(in.length(i)), &err);
      benchmark::DoNotOptimize(out.data());
    }
  ucasemap_close(cm);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.data.size()));
}
BENCHMARK(BM_icu_ucasemap_utf8ToLower)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
