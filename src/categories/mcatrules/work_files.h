// The work files of a rule-set build: "%s.<suffix>" names beside a base
// path, reports through the error hook, and closing a written file with its
// write errors reported instead of leaving it silently cut.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Formats the message (one %s) and reports it at error level.
void mcat_report(const char *format, const char *text);
// Closes a file written by a build step: 1, or 0 after "Unable to write %s."
// when a write or the close failed.
int32_t close_work_file(FILE *stream, const char *path);
std::string work_name(const char *base, const char *suffix);
// The sorted copy of a work file (string order of whole lines, repeats
// kept): 1 on success.
int32_t sort_work_file(const char *in, const char *out, uint32_t run_bytes);
