// Objects from temporary files: memory images mapped as resources are (the
// pages are read-only, so a write into them faults), and layout files
// loaded through the generic loader.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/fso_image.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"

namespace fst_test {

// The object's image in a buffer of whole words.
inline std::vector<uint64_t> image_of(FSOBJECT *fso, uint64_t *size) {
  *size = fso->memFSO(fso);
  std::vector<uint64_t> buffer(*size / 8 + 1);
  if (fso->serializeFSO(fso, buffer.data()) != *size) buffer.clear();
  return buffer;
}

// get_mmap_fsobject over a temporary file holding the bytes (removed again).
inline FSOBJECT *mapped_bytes(const void *bytes, uint64_t size) {
  char path[] = "/tmp/fso_image_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return nullptr;
  bool written = write(fd, bytes, size) == static_cast<ssize_t>(size);
  close(fd);
  FSOBJECT *mapped = written ? get_mmap_fsobject(path) : nullptr;
  unlink(path);
  return mapped;
}

// The object's image mapped from a file.
inline FSOBJECT *mapped_image(FSOBJECT *fso) {
  uint64_t size = 0;
  std::vector<uint64_t> buffer = image_of(fso, &size);
  return buffer.empty() ? nullptr : mapped_bytes(buffer.data(), size);
}

// What load_fsobject makes of a temporary file filled by the writer
// (removed again).
template <class Write>
FSOBJECT *loaded_from_file(Write write) {
  char path[] = "/tmp/fso_file_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return nullptr;
  close(fd);
  FILE *f = fopen(path, "wb");
  if (f == nullptr) return nullptr;
  write(f);
  p_fclose(f);
  FSOBJECT *fso = load_fsobject(path);
  unlink(path);
  return fso;
}

}  // namespace fst_test
