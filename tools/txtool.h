// txtool: the concept pattern engine from the command line. Each command
// lives in a tools/txtool_<area>.cpp and has one line in txtool.cpp's table.
#pragma once

#include <functional>
#include <string>

// "ERROR: message" on the standard error stream; returns 1.
int txtool_fail(const std::string &message);
// True once the engine reported an error or a memory limit.
bool txtool_failed();

// Writes OUT through save (given a path beside OUT) and renames it into
// place only when save succeeded: a failure leaves an earlier OUT as it was.
bool txtool_write_in_place(const std::string &out, const std::function<bool(const char *)> &save);

// build CONFIG OUT: pattern data from a configuration text, saved.
int txtool_build(int argc, char **argv);
