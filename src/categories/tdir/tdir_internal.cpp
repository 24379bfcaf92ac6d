#include "categories/tdir/tdir_internal.h"

#include <cerrno>
#include <cstdio>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/os_services.h"
#include "foundation/system.h"

namespace tdir_internal {

bool valid_level(std::string_view level) {
  return !level.empty() && level != "." && level != ".." && level.find('/') == std::string_view::npos &&
         level.find('\0') == std::string_view::npos;
}

bool valid_topic_id(std::string_view id) {
  bool ok = !id.empty();
  size_t from = 0;
  while (ok) {
    const size_t slash = id.find('/', from);
    ok = valid_level(id.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  if (!ok) {
    // The id is shown up to a NUL it may hold.
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Invalid topic id: %s\n", std::string(id).c_str()));
  }
  return ok;
}

scratch_folder::scratch_folder() {
  d_string *p = init_d_string(100);
  kx_tempdir(p);
  path_ = p->buffer;
  free_d_string(p);
  if (path_.empty()) pup_exeption(0, "Unable to create a temporary folder.\n");
}

scratch_folder::~scratch_folder() {
  if (!path_.empty()) kx_rmdir(path_.c_str(), 1);
}

bool move_file(const std::string &from, const std::string &to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    report_unopenable(to);
    return false;
  }
  if (!f_copy(from.c_str(), to.c_str())) return false;
  std::remove(from.c_str());
  return true;
}

bool copy_first_lines(const std::string &from, const std::string &to, int n) {
  FILE *in = std::fopen(from.c_str(), "rb");
  if (!in) {
    report_unopenable(from);
    return false;
  }
  FILE *out = std::fopen(to.c_str(), "wb");
  if (!out) {
    std::fclose(in);
    report_unopenable(to);
    return false;
  }
  int c, lines = 0;
  while (lines < n && (c = std::getc(in)) != EOF) {
    std::putc(c, out);
    if (c == '\n') ++lines;
  }
  std::fclose(in);
  std::fclose(out);
  return true;
}

void report_unopenable(const std::string &path) {
  PUP_THROW_EXCEPTION(1, init_sprintf_d_string("Unable to open %s.", path.c_str()));
}

}  // namespace tdir_internal
