// Output files of the resource compilers: opened for writing, closed with
// a check that every byte reached the disk (a failed file is removed).
#pragma once

#include <cstdio>

#include "foundation/file_cookies.h"

inline FILE *open_target(const char *path) {
  FILE *fp = fopen(path, "wb");
  if (fp == nullptr) fprintf(stderr, "%s: cannot open for writing\n", path);
  return fp;
}

// 0 when the file was written whole, else 1 (the file is removed).
inline int finish(FILE *fp, const char *path) {
  const bool failed = ferror(fp) != 0;
  if (p_fclose(fp) != 0 || failed) {
    fprintf(stderr, "%s: write failed\n", path);
    remove(path);
    return 1;
  }
  return 0;
}
