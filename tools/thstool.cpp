// thstool: language packages, thesauri, light concepts and normalisers from
// the command line (docs/thstool.md). Each command is a row of a dispatch
// table; usage errors end with status 2, failures with status 1.
#include <cstdio>
#include <cstring>

#include "foundation/hooks.h"
#include "thstool_lattice.h"

namespace {

const thstool_command *const kTables[] = {thstool_lattice_commands};

int usage() {
  std::fprintf(stderr, "usage:");
  const char *lead = " thstool";
  for (const thstool_command *table : kTables)
    for (const thstool_command *c = table; c->name != nullptr; ++c) {
      std::fprintf(stderr, "%s %s %s\n", lead, c->name, c->usage);
      lead = "       thstool";
    }
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  set_pcatch(thstool_report);
  for (const thstool_command *table : kTables)
    for (const thstool_command *c = table; c->name != nullptr; ++c)
      if (std::strcmp(argv[1], c->name) == 0) {
        const int status = c->run(argc - 1, argv + 1);
        return status == 2 ? usage() : status;
      }
  return usage();
}
