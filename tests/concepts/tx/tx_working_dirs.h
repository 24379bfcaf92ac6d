// A test's own working directory and temporary directory (TMPDIR), both
// checked empty at the end: a builder or combiner that leaves a file behind,
// fixed name or temporary, fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

namespace tx_test {

namespace fs = std::filesystem;

inline std::string read_all(const fs::path &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WorkingDirs : public testing::Test {
 protected:
  void SetUp() override {
    dir = quv_test::scratch_dir("tx_", true);
    work = dir / "work";
    temp = dir / "temp";
    sources = dir / "sources";
    for (const auto &d : {work, temp, sources}) fs::create_directories(d);
    old_cwd = fs::current_path();
    fs::current_path(work);
    const char *t = getenv("TMPDIR");
    had_tmpdir = t != nullptr;
    if (t) old_tmpdir = t;
    setenv("TMPDIR", temp.c_str(), 1);
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(work)) << "a file was left in the working directory: " << (fs::is_empty(work) ? "" : fs::directory_iterator(work)->path().string());
    EXPECT_TRUE(fs::is_empty(temp)) << "a temporary file was left: " << (fs::is_empty(temp) ? "" : fs::directory_iterator(temp)->path().string());
    fs::current_path(old_cwd);
    if (had_tmpdir)
      setenv("TMPDIR", old_tmpdir.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(dir);
  }
  // Writes a file under sources/ and gives its path.
  std::string write(const std::string &name, const std::string &text) {
    const std::string path = (sources / name).string();
    std::ofstream(path) << text;
    return path;
  }

  fs::path dir, work, temp, sources, old_cwd;
  std::string old_tmpdir;
  bool had_tmpdir = false;
};

}  // namespace tx_test
