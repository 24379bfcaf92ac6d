// What every saver of an engine file keeps, whatever it writes: a save cut
// short by a full disk leaves the earlier file byte for byte and nothing
// beside it; a name beside the file that another writer may be using is
// not touched; a null device takes a save and a full one refuses it, both
// staying devices (support/test_devices.h).
// `save(path)` saves the suite's object to the path, 1 when it did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/recording_hook.h"
#include "support/test_devices.h"

namespace quv_test {

inline std::set<std::string> names_in_folder(const std::filesystem::path &dir) {
  std::set<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

inline void expect_saver_keeps_earlier_files(const std::filesystem::path &scratch,
                                             const std::function<int32_t(const char *)> &save) {
  namespace fs = std::filesystem;
  const fs::path dir = scratch / "saver_checks";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string out = (dir / "out").string();
  RecordingHooks hooks;

  // The whole save, to know its size.
  ASSERT_EQ(save(out.c_str()), 1);
  const std::string whole = bytes_of(out);
  ASSERT_GT(whole.size(), 64u) << "the check needs a save of more than 64 bytes";

  // Cut short after 64 bytes.
  const std::string old = "an earlier file, which must stay as it is\n";
  std::ofstream(out, std::ios::binary | std::ios::trunc) << old;
  {
    file_size_limit limit(64);
    if (!limit.ok()) GTEST_SKIP() << "no file size limit";
    EXPECT_EQ(save(out.c_str()), 0) << "a save cut short succeeded";
  }
  EXPECT_EQ(bytes_of(out), old) << "a failed save changed the earlier file";
  EXPECT_EQ(names_in_folder(dir), (std::set<std::string>{"out"})) << "a failed save left a file beside it";

  // Another writer's file beside the name, reached through a link: left
  // alone, as the file it leads to.
  const std::string victim = (dir / "victim").string();
  std::ofstream(victim, std::ios::binary) << old;
  fs::create_symlink("victim", dir / "out.partial");
  EXPECT_EQ(save(out.c_str()), 1);
  EXPECT_EQ(bytes_of(victim), old) << "the save wrote through a name beside the file";
  EXPECT_TRUE(fs::is_symlink(dir / "out.partial"));
  EXPECT_FALSE(fs::is_symlink(out)) << "the save renamed another name over the file";
  EXPECT_EQ(bytes_of(out), whole);
  EXPECT_EQ(names_in_folder(dir), (std::set<std::string>{"out", "out.partial", "victim"}));

  // The devices: written through, never replaced.
  const test_devices devices = make_test_devices(dir);
  ASSERT_FALSE(devices.null_device.empty()) << "no device nodes could be made";
  hooks.clear();
  EXPECT_EQ(save(devices.null_device.c_str()), 1);
  EXPECT_EQ(save(devices.full_device.c_str()), 0);
  EXPECT_TRUE(hooks.saw(devices.full_device + ": cannot write file (No space left on device)\n"));
  EXPECT_TRUE(is_character_device(devices.null_device));
  EXPECT_TRUE(is_character_device(devices.full_device));
  fs::remove_all(dir);
}

}  // namespace quv_test
