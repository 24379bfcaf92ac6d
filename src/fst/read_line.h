// One whole line of a text stream, however long, for the line-by-line
// drivers of the finite-state code.
#pragma once
#include <cstdio>
#include <string>

// The next line into `line` without its line end (a CR before the LF, or
// any CR/LF at the end of the last line, dropped too); false at the end of
// the stream with nothing read.
inline bool read_whole_line_fso(std::string &line, FILE *in) {
  line.clear();
  int ch;
  bool any = false;
  // One lock for the line rather than one per byte.
  flockfile(in);
  while ((ch = getc_unlocked(in)) != EOF) {
    any = true;
    if (ch == '\n') break;
    line.push_back(static_cast<char>(ch));
  }
  funlockfile(in);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return any;
}
