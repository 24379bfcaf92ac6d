// Output files of morphtool's builders: written under a temporary name and
// renamed, so that a file appears under its name only once written whole.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes through `write`; false (with "OUT: cannot open file for writing"
// printed and nothing left) when the file could not be made or written.
bool morphtool_write_whole(const std::string &out, const std::function<void(FILE *)> &write);
