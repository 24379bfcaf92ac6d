// fsttool's one reader of input automata.
#include "fsttool_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fst/fso_image.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"

FSOBJECT *fsttool_load(const char *argument) {
  const bool image = std::strncmp(argument, "image:", 6) == 0;
  FSOBJECT *fso = image ? get_mmap_fsobject(argument + 6) : load_fsobject(argument);
  if (fso == nullptr) {
    // The loaders' errors end the process; an empty image file is passed
    // over without one.
    if (image) fprintf(stderr, "ERROR: %s: an empty file holds no image\n", argument + 6);
    exit(1);
  }
  return fso;
}
