// thstool: the lexical services of subsystem 14 from the command line
// (docs/thstool.md). Each command is a row of the table below; a command's
// errors print "ERROR: " and their message on the standard error stream and
// end with status 1, bad usage with status 2.
#include <cstdio>
#include <cstring>

#include "thstool_package.h"

namespace {

struct command {
  const char *name;
  int (*run)(int argc, char **argv);  // argv[0] is the command's name
  const char *usage;
};

const command kCommands[] = {
    {"package", thstool_package, "package [--language NAME] WTAGGER GEN ANA OUT [NP PN]"},
    {"equivalents", thstool_equivalents, "equivalents PKG CONTEXT"},
};

int usage() {
  for (const command &c : kCommands) std::fprintf(stderr, "usage: thstool %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  for (const command &c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) {
      const int status = c.run(argc - 1, argv + 1);
      if (status == 2) std::fprintf(stderr, "usage: thstool %s\n", c.usage);
      return status;
    }
  return usage();
}
