#include "kix/flatsite.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/d_string.h"

namespace {

int32_t preserve_flatsite_tags = 0;

constexpr std::string_view kTagPrefixes[] = {"DB_DOC_DATE=", "KX_CRAWLER_DATE=", "DB_DOC_LEN="};

// Reads lines of any length, NUL bytes included, into one buffer reused
// across the lines of a call.
struct line_reader {
  char *buffer = nullptr;
  size_t capacity = 0;
  ~line_reader() { free(buffer); }

  // The next line without its trailing CR and LF bytes; false at the end
  // of the stream.
  bool next(FILE *stream, std::string_view *line) {
    const ssize_t n = getline(&buffer, &capacity, stream);
    if (n < 0) return false;
    size_t length = static_cast<size_t>(n);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) --length;
    *line = std::string_view(buffer, length);
    return true;
  }
};

bool starts_with(std::string_view line, const char *prefix) {
  return prefix != nullptr && line.substr(0, strlen(prefix)) == prefix;
}

bool equals(std::string_view line, const char *marker) {
  return marker != nullptr && line == marker;
}

// The value after a prefix, cut before the first place from which the rest
// equals the suffix exactly.
std::string_view cut_at_suffix(std::string_view rest, const char *suffix) {
  if (suffix == nullptr || *suffix == 0) return rest;
  const std::string_view s(suffix);
  if (rest.size() >= s.size() && rest.substr(rest.size() - s.size()) == s)
    return rest.substr(0, rest.size() - s.size());
  return rest;
}

void append_line(d_string *text, std::string_view line) {
  memcat_d_string(text, line.data(), line.size());
  d_string_add_char(text, '\n');
}

}  // namespace

void set_preserve_flatsite_tags(int32_t n) { preserve_flatsite_tags = n; }

int32_t get_preserve_flatsite_tags() { return preserve_flatsite_tags; }

int32_t get_next_doc_flatsite(d_string *url, d_string *text, d_string *type, FILE *stream,
                              const char *start_marker, const char *end_marker,
                              const char *url_prefix, const char *url_suffix,
                              const char *type_prefix, const char *type_suffix,
                              const char *default_type) {
  if (text != nullptr) clear_d_string(text);
  if (type != nullptr) {
    strcpy_d_string(type, ".");
    if (default_type != nullptr) strcat_d_string(type, default_type);
  }
  if (stream == nullptr || text == nullptr) return 0;
  line_reader reader;
  std::string_view l;
  bool inside = false;
  while (reader.next(stream, &l)) {
    if (equals(l, start_marker)) {
      inside = true;
      continue;
    }
    if (equals(l, end_marker)) return 1;
    if (!inside) continue;
    const bool keep = preserve_flatsite_tags != 0;
    if (starts_with(l, url_prefix)) {
      const std::string_view v = cut_at_suffix(l.substr(strlen(url_prefix)), url_suffix);
      if (url != nullptr) memcpy_d_string(url, v.data(), v.size());
      if (keep) append_line(text, l);
      continue;
    }
    if (starts_with(l, type_prefix)) {
      const std::string_view v = cut_at_suffix(l.substr(strlen(type_prefix)), type_suffix);
      if (type != nullptr) {
        strcpy_d_string(type, ".");
        memcat_d_string(type, v.data(), v.size());
      }
      if (keep) append_line(text, l);
      continue;
    }
    bool tag = false;
    for (std::string_view p : kTagPrefixes) tag = tag || l.substr(0, p.size()) == p;
    if (tag) {
      if (keep) append_line(text, l);
      continue;
    }
    append_line(text, l);
  }
  return 0;
}
