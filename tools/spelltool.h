// spelltool's commands: each tools/spelltool*.cpp adds its own to the table
// with a static `spelltool_command_entry`, so that the program's main needs
// no list of them.
#pragma once

#include <string>
#include <vector>

// argc/argv after the command's name: argv[0] is the first argument.
using spelltool_command_fn = int (*)(int argc, char **argv);

struct spelltool_command {
  const char *name;
  const char *usage;  // the arguments, as the usage line shows them
  spelltool_command_fn run;
};

std::vector<spelltool_command> &spelltool_commands();

struct spelltool_command_entry {
  spelltool_command_entry(const char *name, const char *usage, spelltool_command_fn run) {
    spelltool_commands().push_back({name, usage, run});
  }
};

// "ERROR: " and the message on the standard error stream; 1.
int spelltool_fail(const std::string &message);
