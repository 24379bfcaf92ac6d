// A small test face: a data set from a literal table, and a dump of one.
#pragma once

#include <string>
#include <vector>

#include "quvhost/session.h"

namespace quvhost {

// columns: "x num, name char(8)"; each row one text per column ("." or ""
// is the missing number). Returns 0 or the failing routine's code.
int32_t make_dataset(Session &s, const std::string &spec, const std::string &columns,
                     const std::vector<std::vector<std::string>> &rows);

// "name=value name=value\n" per observation, character values without
// trailing blanks, numbers as PRINT shows them.
std::string dump_dataset(Session &s, const std::string &spec);

}  // namespace quvhost
