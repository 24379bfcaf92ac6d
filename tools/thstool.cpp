// thstool: the lexical services' resources from the command line
// (docs/thstool.md). Each command lives in a tools/thstool_<area>.cpp and
// has one line in the table below.
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1 (usage errors with 2); an output file is written only
// when the whole input was taken.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/hooks.h"
#include "thstool.h"
#include "thstool_lattice.h"
#include "thstool_extract.h"
#include "thstool_lei.h"
#include "thstool_package.h"
#include "tool_report.h"

namespace {

struct command {
  const char *name;
  int (*run)(int argc, char **argv);
  const char *usage;
};

const command kCommands[] = {
    {"index", thstool_index, "index [--unique] SEP LIST OUT"},
    {"positions", thstool_positions, "positions INDEX"},
    {"thesaurus", thstool_thesaurus, "thesaurus [--classifier] LIST OUT"},
    {"lookup", thstool_lookup, "lookup [--onfile] THS [EXTENDED]"},
};

int usage() {
  bool first = true;
  for (const command &c : kCommands) {
    std::fprintf(stderr, "%s thstool %s\n", first ? "usage:" : "      ", c.usage);
    first = false;
  }
  for (const thstool_command *c = thstool_lattice_commands; c->name != nullptr; ++c)
    std::fprintf(stderr, "       thstool %s %s\n", c->name, c->usage);
  for (const thstool_command *c = thstool_package_commands; c->name != nullptr; ++c)
    std::fprintf(stderr, "       thstool %s %s\n", c->name, c->usage);
  for (const thstool_command *c = thstool_lei_commands; c->name != nullptr; ++c)
    std::fprintf(stderr, "       thstool %s %s\n", c->name, c->usage);
  for (const thstool_command *c = thstool_extract_commands; c->name != nullptr; ++c)
    std::fprintf(stderr, "       thstool %s %s\n", c->name, c->usage);
  return 2;
}

}  // namespace

int thstool_fail(const std::string &message) { return tool_report::fail(message); }

void thstool_report(int32_t level, const char *text) { tool_report::report(level, text); }

void thstool_install_report() { tool_report::install(); }

bool thstool_failed() { return tool_report::failed(); }

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  thstool_install_report();
  for (const command &c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  // The light-concepts, normaliser, package and fact-extraction commands take their own
  // name as argv[0].
  for (const thstool_command *table :
       {thstool_lattice_commands, thstool_package_commands, thstool_lei_commands, thstool_extract_commands})
    for (const thstool_command *c = table; c->name != nullptr; ++c)
      if (std::strcmp(argv[1], c->name) == 0) {
        const int status = c->run(argc - 1, argv + 1);
        if (status == 2) std::fprintf(stderr, "usage: thstool %s %s\n", c->name, c->usage);
        return status;
      }
  return usage();
}
