// Helpers of the real-data suites: a command's output, its lines, UTF-8 to
// UCS-2 units.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_ustring.h"

namespace real_data {

inline std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// The command's standard output, or "" when it cannot run or fails.
inline std::string run(const std::string &command) {
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  return pclose(p) == 0 ? out : "";
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline std::u16string units_of(const std::string &utf8) {
  d_ustring *u = init_d_ustring(static_cast<uint32_t>(utf8.size()) + 1);
  utf8_to_ucs2_d_ustring(u, utf8.c_str());
  std::u16string s(reinterpret_cast<const char16_t *>(u->units), u->length);
  free_d_ustring(u);
  return s;
}

inline bool is_ideograph(char16_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

inline const std::string &reference_script() {
  static const std::string path = std::string(QUV_SOURCE_DIR) + "/tests/segment/reference_words.py";
  return path;
}

// The translations of the catalogues (coreutils and dpkg) of a locale, one
// text a line, or none when a catalogue or msgunfmt is missing.
inline std::vector<std::string> catalogue_texts(const std::string &locale) {
  std::string mos;
  for (const char *domain : {"coreutils", "dpkg"}) {
    std::string mo = "/usr/share/locale/" + locale + "/LC_MESSAGES/" + domain + ".mo";
    if (!std::filesystem::exists(mo)) return {};
    mos += " " + mo;
  }
  return lines_of(run(python() + " " + reference_script() + " texts" + mos));
}

using spans = std::vector<std::pair<uint32_t, uint32_t>>;

// The reference cuts of each text (reference_words.py MODE), as UTF-16
// spans, ends inclusive; fewer rows than texts when the tool is missing.
inline std::vector<spans> reference_spans(const std::vector<std::string> &texts, const std::string &mode) {
  char path[] = "/tmp/seg_realXXXXXX";
  int fd = mkstemp(path);
  FILE *f = fdopen(fd, "w");
  for (const std::string &t : texts) std::fprintf(f, "%s\n", t.c_str());
  std::fclose(f);
  std::vector<std::string> out = lines_of(run(python() + " " + reference_script() + " " + mode + " < " + path));
  unlink(path);
  std::vector<spans> rows;
  for (const std::string &line : out) {
    rows.emplace_back();
    std::istringstream in(line);
    for (std::string pair; in >> pair;) {
      size_t colon = pair.find(':');
      rows.back().push_back({static_cast<uint32_t>(std::stoul(pair.substr(0, colon))),
                             static_cast<uint32_t>(std::stoul(pair.substr(colon + 1)))});
    }
  }
  return rows;
}

using word_span = std::tuple<size_t, uint32_t, uint32_t>;  // text, start, end

// The harmonic mean of precision and recall of our spans against theirs.
inline double f_measure(const std::set<word_span> &ours, const std::set<word_span> &theirs) {
  size_t common = 0;
  for (const word_span &s : ours) common += theirs.count(s);
  if (ours.empty() || theirs.empty()) return 0;
  double p = static_cast<double>(common) / ours.size(), r = static_cast<double>(common) / theirs.size();
  return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

}  // namespace real_data
