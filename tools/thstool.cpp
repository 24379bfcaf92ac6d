// thstool: the lexical services' resources from the command line
// (docs/thstool.md). Each command lives in a tools/thstool_<area>.cpp and
// has one line in the table below.
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1 (usage errors with 2); an output file is written only
// when the whole input was taken.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks.h"
#include "thstool.h"
#include "thstool_lattice.h"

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

bool engine_failed = false;

// Engine reports: errors are printed and remembered, the rest printed.
void report(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR) engine_failed = true;
  std::fprintf(stderr, "%s%s\n", level == KX_LEVEL_ERROR ? "ERROR: " : "",
               text != nullptr ? text : "");
}

int usage() {
  bool first = true;
  for (const command &c : kCommands) {
    std::fprintf(stderr, "%s thstool %s\n", first ? "usage:" : "      ", c.usage);
    first = false;
  }
  for (const thstool_command *c = thstool_lattice_commands; c->name != nullptr; ++c)
    std::fprintf(stderr, "       thstool %s %s\n", c->name, c->usage);
  return 2;
}

}  // namespace

int thstool_fail(const std::string &message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

bool thstool_engine_failed() { return engine_failed; }

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  set_pcatch(report);
  for (const command &c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  // The light-concepts and normaliser commands take their own name as
  // argv[0] and report through their own hook.
  for (const thstool_command *c = thstool_lattice_commands; c->name != nullptr; ++c)
    if (std::strcmp(argv[1], c->name) == 0) {
      set_pcatch(thstool_report);
      const int status = c->run(argc - 1, argv + 1);
      return status == 2 ? usage() : status;
    }
  return usage();
}
