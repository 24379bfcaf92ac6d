// The CJK conversions against the C library's iconv on the same text:
// 100 MB of the translations Debian ships (coreutils and dpkg, msgunfmt),
// made into Shift-JIS, EUC-JP, JIS, Big5, GB and EUC-KR by iconv -c, to
// UCS-2 and back through chmap.bin (iconv with UTF-16LE); Shift-JIS to
// EUC-JP directly; and a character map built from its configuration
// against one loaded from chmap.bin.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "encodings/chmap.h"
#include "encodings/chmap_conv.h"
#include "foundation/checksum.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"

namespace {

constexpr size_t kTextBytes = 100u << 20;

std::string build_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<size_t>(n));
  path = path.substr(0, path.rfind('/'));  // build/bench
  return path.substr(0, path.rfind('/'));
}

const chmap *the_map() {
  static chmap *map = load_chmap((build_dir() + "/root/misc/zxine/chmap.bin").c_str());
  return map;
}

std::string msgstr_text(const std::string &mo) {
  // The translated strings of `msgunfmt`, as they stand (UTF-8).
  FILE *pipe = popen(("msgunfmt '" + mo + "' 2>/dev/null").c_str(), "r");
  std::string po, text;
  if (pipe == nullptr) return text;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) po.append(chunk, n);
  pclose(pipe);
  bool in_msgstr = false;
  size_t pos = 0;
  while (pos < po.size()) {
    size_t end = po.find('\n', pos);
    if (end == std::string::npos) end = po.size();
    const std::string line = po.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("msgstr", 0) == 0) in_msgstr = true;
    else if (line.empty() || line[0] != '"') in_msgstr = false;
    const size_t first = line.find('"'), last = line.rfind('"');
    if (!in_msgstr || first == std::string::npos || last <= first) continue;
    for (size_t i = first + 1; i < last; ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < last) c = line[++i] == 'n' ? '\n' : line[i];
      text.push_back(c);
    }
  }
  return text;
}

// Converts all of `in`; -c semantics when `skip` (one input byte dropped
// at each refusal, and a UTF-8 sequence's continuation bytes with it).
size_t run_iconv(iconv_t cd, const std::string &in, std::vector<char> &out, bool skip = false) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *ip = const_cast<char *>(in.data()), *op = out.data();
  size_t il = in.size(), ol = out.size();
  while (il > 0) {
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) break;
    if (!skip || errno == E2BIG) break;
    ++ip, --il;
    while (il > 0 && (static_cast<unsigned char>(*ip) & 0xC0) == 0x80) ++ip, --il;
  }
  iconv(cd, nullptr, nullptr, &op, &ol);
  return out.size() - ol;
}

struct Encoding {
  const char *language;
  const char *iconv_name;
  kx_encoding id;
};
constexpr Encoding kEncodings[] = {{"ja", "SHIFT_JIS", 76}, {"ja", "EUC-JP", 75},
                                   {"ja", "ISO-2022-JP", 67}, {"zh_TW", "BIG5", 58},
                                   {"zh_CN", "EUC-CN", 59},  {"ko", "EUC-KR", 79}};

// 100 MB of one encoding's text, kept for the benchmarks of that encoding
// only (the next encoding replaces it).
const std::string &text_in(const Encoding &e) {
  static std::string name, text;
  if (name == e.iconv_name) return text;
  name = e.iconv_name;
  std::string utf8;
  for (const char *domain : {"coreutils", "dpkg"})
    utf8 += msgstr_text(std::string("/usr/share/locale/") + e.language + "/LC_MESSAGES/" + domain + ".mo");
  iconv_t cd = iconv_open(e.iconv_name, "UTF-8");
  std::vector<char> out(utf8.size() * 2 + 64);
  std::string once(out.data(), run_iconv(cd, utf8, out, true));
  iconv_close(cd);
  // Whole copies, so that JIS keeps its escape sequences in step.
  text.clear();
  text.reserve(kTextBytes + once.size());
  while (!once.empty() && text.size() < kTextBytes) text += once;
  return text;
}

void ToUcs2(benchmark::State &state, const Encoding &e, bool ours) {
  const std::string &text = text_in(e);
  if (the_map() == nullptr || text.empty()) return state.SkipWithError("no chmap.bin or no text");
  std::unique_ptr<d_ustring, void (*)(d_ustring *)> units(init_d_ustring(static_cast<uint32_t>(text.size() + 1)),
                                                           free_d_ustring);
  std::vector<char> out(2 * text.size() + 64);
  iconv_t cd = iconv_open("UTF-16LE", e.iconv_name);
  for (auto _ : state) {
    if (ours)
      touni_chmap(units.get(), text.data(), text.size(), e.id, the_map());
    else
      benchmark::DoNotOptimize(run_iconv(cd, text, out));
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void FromUcs2(benchmark::State &state, const Encoding &e, bool ours) {
  const std::string &text = text_in(e);
  if (the_map() == nullptr || text.empty()) return state.SkipWithError("no chmap.bin or no text");
  d_ustring *units = init_d_ustring(16);
  touni_chmap(units, text.data(), text.size(), e.id, the_map());
  const std::string utf16(reinterpret_cast<const char *>(units->units), 2 * units->length);
  d_string *bytes = init_d_string(2 * text.size());
  std::vector<char> out(2 * text.size() + 64);
  iconv_t cd = iconv_open(e.iconv_name, "UTF-16LE");
  for (auto _ : state) {
    if (ours)
      fromuni_map_chmap_with_len(bytes, nullptr, units->units, units->length, e.id, the_map());
    else
      benchmark::DoNotOptimize(run_iconv(cd, utf16, out));
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  free_d_string(bytes);
  free_d_ustring(units);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ShiftJisToEucJp(benchmark::State &state, bool ours) {
  const std::string &text = text_in(kEncodings[0]);
  if (the_map() == nullptr || text.empty()) return state.SkipWithError("no chmap.bin or no text");
  d_string *bytes = init_d_string(text.size() + 64);
  std::vector<char> out(2 * text.size() + 64);
  iconv_t cd = iconv_open("EUC-JP", "SHIFT_JIS");
  for (auto _ : state) {
    if (ours)
      map_chmap_with_len(bytes, text.data(), text.size(), 75, 76, the_map());
    else
      benchmark::DoNotOptimize(run_iconv(cd, text, out));
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  free_d_string(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BuildChmap(benchmark::State &state) {
  const std::string config = build_dir() + "/src/encodings/chmap.cfg";
  for (auto _ : state) {
    chmap *map = build_chmap(config.c_str());
    if (map == nullptr) return state.SkipWithError("no chmap.cfg");
    rm_chmap(map, 0);
  }
}

// With the checksum switch on (the default) the whole file is summed
// before it is read.
void LoadChmap(benchmark::State &state, bool checksum) {
  const std::string path = build_dir() + "/root/misc/zxine/chmap.bin";
  set_checksum(checksum ? 1 : 0);
  for (auto _ : state) {
    chmap *map = load_chmap(path.c_str());
    if (map == nullptr) return state.SkipWithError("no chmap.bin");
    rm_chmap(map, 0);
  }
  set_checksum(1);
}

// Side by side: for each encoding, ours then iconv in each direction.
const bool registered = [] {
  for (const Encoding &e : kEncodings) {
    const std::string n = e.iconv_name;
    benchmark::RegisterBenchmark(("ToUcs2/" + n + "/chmap").c_str(), ToUcs2, e, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ToUcs2/" + n + "/iconv").c_str(), ToUcs2, e, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FromUcs2/" + n + "/chmap").c_str(), FromUcs2, e, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FromUcs2/" + n + "/iconv").c_str(), FromUcs2, e, false)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("ShiftJisToEucJp/chmap", ShiftJisToEucJp, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ShiftJisToEucJp/iconv", ShiftJisToEucJp, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chmap/build_chmap", BuildChmap)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chmap/load_chmap", LoadChmap, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Chmap/load_chmap/no_checksum", LoadChmap, false)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
