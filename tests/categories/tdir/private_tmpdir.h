// TMPDIR pointed at a folder of the test's own for its lifetime, so that a
// test sees every scratch folder the operations make, and that they are
// gone afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class PrivateTmpdir {
 public:
  explicit PrivateTmpdir(const std::filesystem::path &folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const char *old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    saved_ = old ? old : "";
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~PrivateTmpdir() {
    if (had_) setenv("TMPDIR", saved_.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  bool empty() const { return std::filesystem::is_empty(folder_); }
  std::string path() const { return folder_.string(); }

 private:
  std::filesystem::path folder_;
  std::string saved_;
  bool had_ = false;
};
