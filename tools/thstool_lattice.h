// thstool's commands of light concepts and normalisers (docs/thstool.md).
#pragma once

#include "thstool.h"

struct thstool_command {
  const char *name;
  int (*run)(int argc, char **argv);  // argv[0] is the command's name
  const char *usage;                  // the arguments, for the usage text
};

// lc, lc-match, normalizer, normalize; ended by a null name.
extern const thstool_command thstool_lattice_commands[];
