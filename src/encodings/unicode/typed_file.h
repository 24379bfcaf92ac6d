// Opening the binary files of the Unicode layer: a stream checked for its
// 8-byte header's type code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>

// Opens path ("rb") and reads its header. The stream is left after the
// header (close it with p_fclose), or null after open_format or type_format,
// each formatted with the path, is reported at level 0 as from function.
FILE *open_typed_file(const char *path, int32_t type, const char *function,
                      const char *open_format, const char *type_format);
void close_typed_file(FILE *stream);

// The type code and version that start a body: the version when the type
// code is `type` and the version one of `versions`; else 0, after
// "Incorrect file type" or version_message is reported at level 0 as from
// function.
int32_t read_type_and_version(FILE *stream, int32_t type, std::initializer_list<int32_t> versions,
                              const char *function, const char *version_message);

// The object that read gives from such a file (closed afterwards), or null.
template <class T>
T *load_typed_file(const char *path, int32_t type, const char *function, const char *open_format,
                   const char *type_format, T *(*read)(FILE *)) {
  FILE *fp = open_typed_file(path, type, function, open_format, type_format);
  if (fp == nullptr) return nullptr;
  T *object = read(fp);
  close_typed_file(fp);
  return object;
}
