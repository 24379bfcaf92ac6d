#include "morphtool_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/system.h"

bool morphtool_write_whole(const std::string &out, const std::function<void(FILE *)> &write) {
  d_string *scratch = init_d_string(256);
  kx_tempfile_prefix((out + ".").c_str(), scratch);
  const std::string temporary = scratch->buffer;
  free_d_string(scratch);
  FILE *f = temporary.empty() ? nullptr : std::fopen(temporary.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    write(f);
    ok = std::ferror(f) == 0;
    ok = p_fclose(f) == 0 && ok;
    ok = ok && chmod(temporary.c_str(), 0644) == 0;
    ok = ok && std::rename(temporary.c_str(), out.c_str()) == 0;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: cannot open file for writing\n", out.c_str());
    if (!temporary.empty()) unlink(temporary.c_str());
  }
  return ok;
}
