// What the learnt and the compiled maps share around their rewriting of one
// word: reading lines whole, and rewriting a word into a d_string or every
// non-empty line of a stream.
#pragma once

#include <cstdio>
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

template <class Rewrite>
void rewrite_lines(FILE *out, FILE *in, Rewrite rewrite) {
  d_string *line = init_d_string(256);
  if (line == nullptr) return;
  std::string text, pending;
  while (d_string_fgets_strip(line, in, 1) != 0) {
    if (line->length == 0) continue;
    rewrite(text, line->buffer);
    pending += text;
    pending += '\n';
    if (pending.size() >= 65536) {
      fwrite(pending.data(), 1, pending.size(), out);
      pending.clear();
    }
  }
  fwrite(pending.data(), 1, pending.size(), out);
  free_d_string(line);
}

}  // namespace gene_map_lines
