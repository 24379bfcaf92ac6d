// What the learnt and the compiled maps share around their rewriting of one
// word: reading lines whole, and rewriting a word into a d_string or every
// non-empty line of a stream.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/d_string.h"

namespace gene_map_lines {

// One line, whole, without its line end; false at the end of the stream.
inline bool read_line(FILE *stream, std::string &line) {
  d_string *text = init_d_string(256);
  const bool read = text != nullptr && d_string_fgets_strip(text, stream, 1) != 0;
  if (read) line.assign(text->buffer, text->length);
  free_d_string(text);
  return read;
}

// `rewrite(text, word)` fills text with the word's rewriting.
template <class Rewrite>
void rewrite_into(d_string *out, const char *word, Rewrite rewrite) {
  std::string text;
  rewrite(text, word);
  memcpy_d_string(out, text.data(), text.size());
}

// Lines are read with the C library's getline into one buffer kept for
// the whole stream (the line end, LF and a CR before it, removed).
template <class Rewrite>
void rewrite_lines(FILE *out, FILE *in, Rewrite rewrite) {
  char *line = nullptr;
  size_t room = 0;
  std::string text, pending;
  for (ssize_t n; (n = getline(&line, &room, in)) > 0;) {
    size_t length = static_cast<size_t>(n);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    if (length == 0) continue;
    line[length] = 0;
    rewrite(text, line);
    pending += text;
    pending += '\n';
    if (pending.size() >= 65536) {
      fwrite(pending.data(), 1, pending.size(), out);
      pending.clear();
    }
  }
  fwrite(pending.data(), 1, pending.size(), out);
  free(line);  // getline's buffer comes from the C library
}

}  // namespace gene_map_lines
