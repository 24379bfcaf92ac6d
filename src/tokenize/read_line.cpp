#include "tokenize/read_line.h"

#include "foundation/d_string.h"

int tkz_read_line(d_string *line, FILE *stream) {
  clear_d_string(line);
  int c = std::getc(stream);
  if (c == EOF) return 0;
  while (c != EOF && c != '\n') {
    d_string_add_char(line, static_cast<char>(c));
    c = std::getc(stream);
  }
  if (line->length > 0 && line->buffer[line->length - 1] == '\r') {
    line->buffer[--line->length] = 0;
  }
  return 1;
}
