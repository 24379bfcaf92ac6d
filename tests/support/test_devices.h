// A null and a full character device for tests that write to devices. The
// super-user could replace /dev's own by mistake (a writer that renames over
// its output would leave /dev/null a plain file for the whole machine), so a
// test run by the super-user gets nodes of its own in the scratch folder;
// anyone else gets /dev's, which an ordinary user cannot replace.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace quv_test {

struct test_devices {
  std::string null_device;  // writes vanish
  std::string full_device;  // writes fail with ENOSPC
};

inline test_devices make_test_devices(const std::filesystem::path &dir) {
  if (geteuid() != 0) return {"/dev/null", "/dev/full"};
  const std::string null_device = (dir / "null").string(), full_device = (dir / "full").string();
  if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
      mknod(full_device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 ||
      chmod(null_device.c_str(), 0666) != 0 || chmod(full_device.c_str(), 0666) != 0)
    return {};
  return {null_device, full_device};
}

inline bool is_character_device(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace quv_test
