// txtool: the concept pattern engine from the command line (docs/txtool.md).
//
// Errors print "ERROR: " and their message on the standard error stream and
// end with status 1 (usage errors with 2); an output file is written only
// when the whole input was taken.
#include "txtool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks.h"

namespace {

struct command {
  const char *name;
  int (*run)(int argc, char **argv);
  const char *usage;
};

const command kCommands[] = {
    {"build", txtool_build, "build CONFIG OUT"},
};

bool engine_failed = false;

void report(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY) engine_failed = true;
  std::string message = text != nullptr ? text : "";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  const char *lead = level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY ? "ERROR: "
                     : level == KX_LEVEL_WARNING                        ? "WARNING: "
                                                                        : "";
  std::fprintf(stderr, "%s%s\n", lead, message.c_str());
}

int usage() {
  bool first = true;
  for (const command &c : kCommands) {
    std::fprintf(stderr, "%s txtool %s\n", first ? "usage:" : "      ", c.usage);
    first = false;
  }
  return 2;
}

}  // namespace

int txtool_fail(const std::string &message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

bool txtool_failed() { return engine_failed; }

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  set_pcatch(report);
  set_pmemcatch(report);
  for (const command &c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  return usage();
}
