// Output files of morphtool's builders, put in place whole by kx_write_file
// (foundation/system.h): written beside the name and renamed over it, a link
// written through to its file, a device or a FIFO written in place, a folder
// refused.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes through `write`, which gives true when it wrote everything; false
// (after the routine's report or the writer's, an earlier file left as it
// was) when the file could not be made or written.
bool morphtool_write_whole(const std::string &out, const std::function<bool(FILE *)> &write);
