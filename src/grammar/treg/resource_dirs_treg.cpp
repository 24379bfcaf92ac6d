// The folders named patterns may open automata from. A pattern's text is
// often not the caller's own (rules files, queries), so "(?$name)" is
// resolved here, links and ".." followed, and refused unless the file lies
// inside one of the folders the callers have added.
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "grammar/treg/treg.h"

namespace {

std::mutex dirs_mutex;
std::vector<std::string> &dirs() {
  static std::vector<std::string> list;
  return list;
}

bool real(const std::string &path, std::string *out) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return false;
  *out = buffer;
  return true;
}

bool inside(const std::string &path, const std::string &dir) {
  if (dir == "/") return true;
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

}  // namespace

int32_t add_resource_dir_treg(const char *dir) {
  std::string resolved;
  if (dir == nullptr || !real(dir, &resolved)) return 0;
  std::lock_guard<std::mutex> lock(dirs_mutex);
  dirs().push_back(resolved);
  return 1;
}

void clear_resource_dirs_treg() {
  std::lock_guard<std::mutex> lock(dirs_mutex);
  dirs().clear();
}

int32_t resolve_resource_treg(const char *name, d_string *out) {
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> lock(dirs_mutex);
    folders = dirs();
  }
  const std::string n = name != nullptr ? name : "";
  std::vector<std::string> candidates;
  if (!n.empty() && n[0] == '/') {
    candidates.push_back(n);
  } else {
    for (const std::string &dir : folders) candidates.push_back(dir + "/" + n);
  }
  bool exists = false;
  for (const std::string &candidate : candidates) {
    std::string resolved;
    if (!real(candidate, &resolved)) continue;
    exists = true;
    for (const std::string &dir : folders) {
      if (inside(resolved, dir)) {
        strcpy_d_string(out, resolved.c_str());
        return 1;
      }
    }
  }
  if (!exists && !folders.empty()) {
    // Nothing of that name anywhere: the loader reports the missing file.
    strcpy_d_string(out, candidates.front().c_str());
    return 1;
  }
  std::string text = n + ": named automaton outside the resource folders\n";
  pup_exeption(KX_LEVEL_ERROR, text.c_str());
  return 0;
}
