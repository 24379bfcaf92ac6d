// The work files of a rule-set build: "%s.<suffix>" names beside a base
// path, reports through the error hook, and closing a written file with its
// write errors reported instead of leaving it silently cut.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/binio.h"

// Formats the message (one %s) and reports it at error level.
void mcat_report(const char *format, const char *text);
// The same after a location line "[<source>,<line>,<function>] error 0.\n".
void mcat_report_at(const char *source, int line, const char *function, const char *format,
                    const char *text);
// Closes a file written by a build step: 1, or 0 after "Unable to write %s."
// when a write or the close failed.
int32_t close_work_file(FILE *stream, const char *path);
// A stand-alone file: the 8-byte file header of the type, then what the
// reader reads. None after "Unable to open %s.\n" or "Unknown file type in
// %s.\n" (reported with the location of source and function).
template <typename T>
T *load_stand_alone_file(const char *path, int32_t type, const char *source, int line,
                         const char *function, T *(*reader)(FILE *)) {
  FILE *f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    mcat_report_at(source, line, function, "Unable to open %s.\n", path ? path : "");
    return nullptr;
  }
  int32_t family = 0;
  if (read_file_type(f, &family) != type) {
    fclose(f);
    mcat_report_at(source, line, function, "Unknown file type in %s.\n", path);
    return nullptr;
  }
  T *object = reader(f);
  fclose(f);
  return object;
}
std::string work_name(const char *base, const char *suffix);
// The sorted copy of a work file (string order of whole lines, repeats
// kept): 1 on success.
int32_t sort_work_file(const char *in, const char *out, uint32_t run_bytes);
