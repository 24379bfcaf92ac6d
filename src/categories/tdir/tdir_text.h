// Line helpers of the taxonomy readers: every element is found and taken
// inside one line, so nothing is read past its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tdir_text {

inline bool begins(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

inline bool holds(std::string_view line, std::string_view text) {
  return line.find(text) != std::string_view::npos;
}

// The text from `from` up to `close` or to the line's end.
inline std::string up_to(std::string_view line, size_t from, std::string_view close) {
  if (from >= line.size()) return {};
  const size_t end = line.find(close, from);
  return std::string(line.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

// The value of `attribute` (given with its '=') in double quotation marks:
// up to the next quotation mark or the line's end. False without it.
inline bool quoted_value(std::string_view line, std::string_view attribute, std::string *value) {
  const std::string key = std::string(attribute) + "\"";
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return false;
  *value = up_to(line, at + key.size(), "\"");
  return true;
}

// The text of an element that begins the line: after the opening tag up to
// the closing tag or the line's end. False when the line does not begin
// with the opening tag.
inline bool element(std::string_view line, std::string_view open, std::string_view close,
                    std::string *value) {
  if (!begins(line, open)) return false;
  *value = up_to(line, open.size(), close);
  return true;
}

// A line of a file, its end removed; false at the end.
bool read_line(FILE *file, std::string *line);

}  // namespace tdir_text
