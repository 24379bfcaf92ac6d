// A scratch folder for the running test, made empty: the prefix, the
// process number and the test's name. A parameterised test's name holds a '/' ("Case/3"), which
// would make the folder a child of one that TearDown never removes, so the
// name is flattened to a single path component.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace quv_test {

inline std::filesystem::path scratch_dir(const std::string &prefix, bool with_suite = false) {
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info->name();
  if (with_suite) name = std::string(info->test_suite_name()) + "_" + name;
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace quv_test
