#include "morphtool_output.h"

#include "foundation/system.h"

bool morphtool_write_whole(const std::string &out, const std::function<bool(FILE *)> &write) {
  return kx_write_file_with(out.c_str(), [&write](FILE *f) { return write(f); }) != 0;
}
