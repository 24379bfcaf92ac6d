#include "quvhost/filerefs.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "quvhost/session.h"

namespace quvhost {

namespace {

std::string ref_name(const char *name, int32_t len) {
  if (!name) return {};
  size_t n = len < 0 ? std::strlen(name) : strnlen(name, static_cast<size_t>(len));
  std::string s(name, n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  s.erase(0, a);
  for (auto &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Temporary names are "#T" and six digits, never a name a program can write.
std::string temporary_name(Session &s) {
  static unsigned counter = 0;
  for (;;) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#T%06u", ++counter % 1000000u);
    if (!s.filerefs.count(buf)) return buf;
  }
}

int32_t r_assign(const char *name, int32_t name_len, const char *path, int32_t path_len,
                 char *name_out) {
  if (name_out) name_out[0] = 0;
  if (!path) return QUV_FR_BAD_PATH;
  std::string p(path, path_len < 0 ? std::strlen(path) : static_cast<size_t>(path_len));
  while (!p.empty() && p.back() == ' ') p.pop_back();
  std::string used;
  int32_t rc = fileref_assign(current_session(), ref_name(name, name_len), p, &used);
  if (rc == 0 && name_out) {
    std::memcpy(name_out, used.c_str(), used.size() + 1);
  }
  return rc;
}

int32_t r_path(const char *name, int32_t name_len, char *buf, int32_t size, int32_t *length) {
  if (buf && size > 0) buf[0] = 0;
  if (length) *length = 0;
  const std::string *p = fileref_path(current_session(), ref_name(name, name_len));
  if (!p) return QUV_FR_NOT_ASSIGNED;
  if (buf && size > 0) {
    size_t n = std::min(p->size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, p->data(), n);
    buf[n] = 0;
  }
  if (length) *length = static_cast<int32_t>(p->size());
  return 0;
}

// One test of a file reference's path: *answer is 1 when it holds, 0 when
// not or when the path cannot be examined.
template <typename Test>
int32_t test_path(const char *name, int32_t name_len, int32_t *answer, Test test) {
  if (answer) *answer = 0;
  const std::string *p = fileref_path(current_session(), ref_name(name, name_len));
  if (!p) return QUV_FR_NOT_ASSIGNED;
  std::error_code ec;
  bool e = test(*p, ec);
  if (answer) *answer = e && !ec ? 1 : 0;
  return 0;
}

int32_t r_exists(const char *name, int32_t name_len, int32_t *exists) {
  return test_path(name, name_len, exists, [](const std::string &p, std::error_code &ec) {
    return std::filesystem::exists(p, ec);
  });
}

int32_t r_is_directory(const char *name, int32_t name_len, int32_t *directory) {
  return test_path(name, name_len, directory, [](const std::string &p, std::error_code &ec) {
    return std::filesystem::is_directory(p, ec);
  });
}

int32_t r_release(const char *name, int32_t name_len) {
  return fileref_release(current_session(), ref_name(name, name_len));
}

}  // namespace

bool valid_fileref_name(const std::string &n) {
  if (n.empty() || n.size() > QUV_FILEREF_NAME_LENGTH) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(n[0])) return false;
  for (char c : n)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

int32_t fileref_assign(Session &s, const std::string &name, const std::string &path,
                       std::string *assigned) {
  std::string n = name;
  for (auto &c : n)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (n.empty()) {
    n = temporary_name(s);
  } else if (!valid_fileref_name(n) && !s.filerefs.count(n)) {
    // A temporary name handed out earlier may be assigned again.
    return QUV_FR_BAD_NAME;
  }
  if (path.empty() || path.find('\0') != std::string::npos) return QUV_FR_BAD_PATH;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  s.filerefs[n] = ec ? path : abs.lexically_normal().string();
  if (assigned) *assigned = n;
  return 0;
}

const std::string *fileref_path(Session &s, const std::string &name) {
  auto it = s.filerefs.find(name);
  return it == s.filerefs.end() ? nullptr : &it->second;
}

int32_t fileref_release(Session &s, const std::string &name) {
  return s.filerefs.erase(name) ? 0 : QUV_FR_NOT_ASSIGNED;
}

quv_fileref_routines *fileref_routines() {
  static quv_fileref_routines r = [] {
    quv_fileref_routines x{};
    x.size = sizeof x;
    x.assign = r_assign;
    x.path = r_path;
    x.exists = r_exists;
    x.release = r_release;
    x.is_directory = r_is_directory;
    return x;
  }();
  return &r;
}

}  // namespace quvhost
