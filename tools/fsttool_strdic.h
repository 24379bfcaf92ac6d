// fsttool strdic LIST OUT and strdic-lookup [-r] DIC: string dictionaries
// from the command line.
#pragma once

#include <string>

// argv holds the command's arguments after the operation name; the process
// status.
int fsttool_strdic(const std::string &op, int argc, char **argv);
