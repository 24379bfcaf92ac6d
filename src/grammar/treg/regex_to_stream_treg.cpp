// The stored forms of a compiled pattern: header (106, 543) and the
// automaton, on a stream or into a file.
#include <cstdio>

#include "foundation/binio.h"
#include "fst/fsobject.h"
#include "grammar/treg/treg.h"

namespace {

using compiler = FSOBJECT *(*)(const char *, treg_rep *, const treg_context *, treg_engine *);

int32_t to_stream(const char *pattern, FILE *stream, compiler compile) {
  FSOBJECT *fso = compile(pattern, nullptr, nullptr, nullptr);
  if (fso == nullptr) return 0;
  int32_t done = 0;
  if (stream != nullptr) {
    kx_write_int32_t(stream, KX_FAMILY_ENGINE);
    kx_write_int32_t(stream, T_FSOBJECT);
    fso->write(fso, stream);
    done = 1;
  }
  fso->rmO(fso, 0);
  return done;
}

int32_t to_file(const char *pattern, const char *path, compiler compile) {
  FILE *stream = path != nullptr ? fopen(path, "wb") : nullptr;
  // The pattern is compiled even when the file cannot be opened.
  const int32_t done = to_stream(pattern, stream, compile);
  if (stream != nullptr) fclose(stream);
  return done;
}

}  // namespace

int32_t regex_to_stream_treg(const char *pattern, FILE *stream) {
  return to_stream(pattern, stream, regex_to_fso_treg);
}
int32_t regex_to_stream_treg_insensitive(const char *pattern, FILE *stream) {
  return to_stream(pattern, stream, regex_to_fso_treg_insensitive);
}
int32_t regex_to_file_treg(const char *pattern, const char *path) {
  return to_file(pattern, path, regex_to_fso_treg);
}
int32_t regex_to_file_treg_insensitive(const char *pattern, const char *path) {
  return to_file(pattern, path, regex_to_fso_treg_insensitive);
}
