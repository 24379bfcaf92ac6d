// txtool: the concept pattern engine from the command line. Each command
// lives in a tools/txtool_<area>.cpp and has one line in txtool.cpp's table.
#pragma once

#include <functional>
#include <string>

// "ERROR: message" on the standard error stream; returns 1.
int txtool_fail(const std::string &message);
// True once the engine reported an error or a memory limit.
bool txtool_failed();

// Writes OUT through save (given the name to write) and puts it in place
// whole by kx_write_file_named (foundation/system.h): a link is written
// through, a device or a FIFO written in place, a folder refused, and a
// failure leaves an earlier OUT as it was.
bool txtool_write_in_place(const std::string &out, const std::function<bool(const char *)> &save);

// build CONFIG OUT: pattern data from a configuration text, saved.
int txtool_build(int argc, char **argv);
