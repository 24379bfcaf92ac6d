// Shared pieces of the CJK tests: the character map and tables the build
// made, glibc's iconv as the reference, and real text (the translations
// that Debian's packages ship, read with msgunfmt).
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "encodings/chmap.h"
#include "foundation/checksum.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"

namespace cjk_test {

using Units = std::vector<uint16_t>;

inline std::string zxine_dir() { return std::string(QUV_BUILD_ROOT) + "/misc/zxine/"; }
inline std::string cjk_dir() { return zxine_dir() + "cjk/"; }

// chmap.bin, loaded once for the whole test program.
inline const chmap *built_chmap() {
  static chmap *map = load_chmap((zxine_dir() + "chmap.bin").c_str());
  return map;
}

// iconv from one encoding to another; `ok` false when iconv refused the
// input. With `skip_invalid`, as iconv -c: a character that cannot be
// converted is left out (a UTF-8 sequence whole, else one byte).
inline std::string iconv_bytes(const std::string &bytes, const char *from, const char *to,
                               bool *ok = nullptr, bool skip_invalid = false) {
  iconv_t cd = iconv_open(to, from);
  if (ok) *ok = cd != reinterpret_cast<iconv_t>(-1);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  const bool utf8 = std::string(from) == "UTF-8";
  std::string out(bytes.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(bytes.data());
  size_t in_left = bytes.size();
  char *op = out.data();
  size_t out_left = out.size();
  bool good = true;
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &op, &out_left) != static_cast<size_t>(-1)) continue;
    if (!skip_invalid || (errno != EILSEQ && errno != EINVAL)) {
      good = false;
      break;
    }
    ++in, --in_left;
    while (utf8 && in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) ++in, --in_left;
  }
  if (good) iconv(cd, nullptr, nullptr, &op, &out_left);
  iconv_close(cd);
  if (ok) *ok = good;
  out.resize(out.size() - out_left);
  return out;
}

inline Units utf16le_units(const std::string &bytes) {
  Units u(bytes.size() / 2);
  for (size_t i = 0; i < u.size(); ++i)
    u[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return u;
}

inline std::string units_utf16le(const Units &units) {
  std::string s;
  for (uint16_t u : units) s.push_back(static_cast<char>(u & 0xFF)), s.push_back(static_cast<char>(u >> 8));
  return s;
}

// The units iconv decodes from the bytes (UTF-16LE); `ok` false when iconv
// refused them.
inline Units iconv_units(const std::string &bytes, const char *from, bool *ok = nullptr) {
  return utf16le_units(iconv_bytes(bytes, from, "UTF-16LE", ok));
}

inline std::string iconv_encode(const Units &units, const char *to, bool *ok = nullptr) {
  return iconv_bytes(units_utf16le(units), "UTF-16LE", to, ok);
}

// The msgstr texts of `msgunfmt FILE`, as bytes in the file's own charset,
// one after the other with a line feed between them (the header left out).
inline std::string translations(const std::string &mo_path) {
  static std::map<std::string, std::string> cache;
  auto found = cache.find(mo_path);
  if (found != cache.end()) return found->second;
  std::string command = "msgunfmt '" + mo_path + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  std::string po;
  if (pipe != nullptr) {
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) po.append(chunk, n);
    pclose(pipe);
  }
  // Collect the strings of msgstr entries (and msgstr[n]), unescaped.
  std::string text, current;
  bool in_msgstr = false, header = true;
  auto flush = [&] {
    if (in_msgstr && !header && !current.empty()) text += current + "\n";
    if (in_msgstr) header = false;
    current.clear();
  };
  size_t pos = 0;
  while (pos < po.size()) {
    size_t end = po.find('\n', pos);
    if (end == std::string::npos) end = po.size();
    std::string line = po.substr(pos, end - pos);
    pos = end + 1;
    size_t quote = line.find('"');
    if (line.rfind("msgstr", 0) == 0) {
      flush();
      in_msgstr = true;
    } else if (line.rfind("msgid", 0) == 0 || line.empty() || line[0] == '#') {
      flush();
      in_msgstr = false;
      if (line.rfind("msgid", 0) == 0) quote = std::string::npos;
    }
    if (!in_msgstr || quote == std::string::npos) continue;
    const size_t last = line.rfind('"');
    for (size_t i = quote + 1; i < last; ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < last) {
        const char e = line[++i];
        c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      }
      current.push_back(c);
    }
  }
  flush();
  cache[mo_path] = text;
  return text;
}

inline std::string mo_path(const std::string &language, const std::string &domain) {
  return "/usr/share/locale/" + language + "/LC_MESSAGES/" + domain + ".mo";
}

// Units of a d_ustring, and bytes of a d_string.
inline Units units_of(const d_ustring *u) { return Units(u->units, u->units + u->length); }
inline std::string bytes_of(const d_string *s) { return std::string(s->buffer, s->length); }

// Owned outputs of one conversion.
struct Outputs {
  d_ustring *units = init_d_ustring(16);
  d_string *bytes = init_d_string(16);
  ~Outputs() {
    free_d_ustring(units);
    free_d_string(bytes);
  }
};

inline std::string hex(const std::string &bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) snprintf(b, sizeof(b), "%02X ", c), s += b;
  return s;
}

}  // namespace cjk_test
