// Shared pieces of the index upkeep: list files read line by line, strict
// decimal numbers, warnings for passed-over lines and the address table of
// the documents.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"

struct kx_index;
struct kx_index_docs;
struct long_list_set;

// The term's string joins the document table's boolean-term strings at id
// t (the string count raised to t + 1, the buffer doubled when full).
void register_bool_string_kx_upkeep(kx_index_docs *d, uint32_t t, const std::string &s);

// Each nonempty line of the stream, read to its end, without its line end
// ("\n" or "\r\n"), with its number from 1.
inline void for_each_stream_line_kx_upkeep(FILE *in, const std::function<void(const std::string &, uint32_t)> &f) {
  std::string line;
  uint32_t number = 0;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    more = c != EOF;
    if (c == EOF && line.empty()) break;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) f(line, number);
  }
}

// for_each_stream_line_kx_upkeep over the file; false (nothing read) when
// it cannot be opened.
inline bool for_each_line_kx_upkeep(const char *path, const std::function<void(const std::string &, uint32_t)> &f) {
  FILE *in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  for_each_stream_line_kx_upkeep(in, f);
  std::fclose(in);
  return true;
}

// Decimal digits only, below 100000000.
inline bool parse_decimal_kx_upkeep(const std::string &text, uint32_t *out) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v >= 100000000u) return false;
  *out = v;
  return true;
}

inline void report_kx_upkeep_line(const char *path, uint32_t line, const char *what) {
  PUP_THROW_EXCEPTION(KX_LEVEL_WARNING, init_sprintf_d_string("%s:%u: %s\n", path, line, what));
}

inline void report_kx_upkeep_error(const char *format, const char *text) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string(format, text));
}

// The address of an information string ("url=" at its start, up to the
// first line end); empty when it has none.
std::string address_of_info_kx_upkeep(const std::string &info);

// Documents with an address hashed into 2 x N lists, each in document
// order.
class url_table_kx_upkeep {
 public:
  explicit url_table_kx_upkeep(const kx_index *index);
  ~url_table_kx_upkeep();
  url_table_kx_upkeep(const url_table_kx_upkeep &) = delete;
  url_table_kx_upkeep &operator=(const url_table_kx_upkeep &) = delete;
  // The first document of its hash list with exactly this address, or
  // 100000000.
  uint32_t find(const char *address) const;

 private:
  uint32_t n_ = 0, m_ = 0;
  long_list_set *lists_ = nullptr;
  std::vector<std::string> addresses_;
};
