// Named text-file reader `tvf`: a stream opened from a file name, kept with
// that name and its open mode, handing out the file's lines.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;

struct tvf {
  uint32_t ref_count;
  int32_t owner;
  int32_t opened;    // 1 once opened from a file name
  d_string *path;    // capacity 100
  d_string *mode;    // capacity 10
  FILE *stream;
};

// A reader that is not open (empty path and mode).
tvf *init_tvf();
// A new open reader; null when the file cannot be opened (no message).
tvf *open_from_filename_tvf(const char *path, const char *mode);
// The next line into out, line end dropped; the line reader's result, 0 when
// the reader is not open.
int d_string_tvf_gets(d_string *out, tvf *reader);
// Closes the stream (cookie-aware close) and answers its result. A reader
// without owner (tag 0) is released by the same call and must not be used
// again; one with an owner stays. A reader that is not open answers 0.
int fclose_tvf(tvf *reader);
// Nothing unless tag equals the owner tag; decrements while the count is 2
// or more, else closes any stream and frees the reader.
void rm_tvf(tvf *reader, int32_t tag);
