// Every builder of tools/ against every kind of output path: a device is
// written through and stays a device, a link writes the file it names and
// stays a link, a folder is refused, a missing or unwritable folder fails,
// an existing file is replaced whole and keeps its mode; a failure leaves
// what was there byte for byte, nothing beside it, and no work file in the
// temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/test_devices.h"
#include "tools/builders.h"
#include "tools/tool_process.h"

namespace {

namespace fs = std::filesystem;
using tools_test::builder;

const std::string kOld = "an earlier file, which a failure must leave as it is\n";

mode_t mode_of(const fs::path &p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::set<std::string> names_in(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// One run's folders: `out` where the output goes (made to suit the case),
// `tmp` the program's TMPDIR.
struct run_dirs {
  fs::path root, out, tmp;
  quv_test::test_devices devices;
};

struct path_case {
  const char *name;
  // Lays out `out` for the builder's output name; gives the output path.
  std::string (*setup)(run_dirs &d, const std::string &name);
  bool succeeds;
  // What must hold afterwards, beyond an empty TMPDIR.
  void (*check)(const run_dirs &d, const std::string &name);
};

void expect_new_content(const fs::path &file) {
  EXPECT_TRUE(S_ISREG(mode_of(file))) << file;
  const std::string now = tools_test::text_of(file.string());
  EXPECT_FALSE(now.empty()) << file;
  EXPECT_NE(now, kOld) << file;
}

void put_old(const fs::path &file, mode_t mode) {
  std::ofstream(file, std::ios::binary) << kOld;
  chmod(file.c_str(), mode);
}

const path_case kCases[] = {
    {"NullDevice", [](run_dirs &d, const std::string &) { return d.devices.null_device; }, true,
     [](const run_dirs &d, const std::string &) {
       EXPECT_TRUE(quv_test::is_character_device(d.devices.null_device));
       EXPECT_TRUE(fs::is_empty(d.out));
     }},
    {"FullDevice", [](run_dirs &d, const std::string &) { return d.devices.full_device; }, false,
     [](const run_dirs &d, const std::string &) {
       EXPECT_TRUE(quv_test::is_character_device(d.devices.full_device));
       EXPECT_TRUE(fs::is_empty(d.out));
     }},
    {"LinkToAFile",
     [](run_dirs &d, const std::string &name) {
       fs::create_directory(d.out / "real");
       tools_test::open_to_all(d.out / "real");
       put_old(d.out / "real" / name, 0640);
       fs::create_symlink("real/" + name, d.out / name);
       return (d.out / name).string();
     },
     true,
     [](const run_dirs &d, const std::string &name) {
       EXPECT_TRUE(S_ISLNK(mode_of(d.out / name)));
       expect_new_content(d.out / "real" / name);
       EXPECT_EQ(mode_of(d.out / "real" / name) & 07777, 0640u);
       EXPECT_EQ(names_in(d.out / "real"), (std::set<std::string>{name}));
     }},
    {"LinkToADevice",
     [](run_dirs &d, const std::string &name) {
       fs::create_symlink(d.devices.null_device, d.out / name);
       return (d.out / name).string();
     },
     true,
     [](const run_dirs &d, const std::string &name) {
       EXPECT_TRUE(S_ISLNK(mode_of(d.out / name)));
       EXPECT_TRUE(quv_test::is_character_device(d.devices.null_device));
       EXPECT_EQ(names_in(d.out), (std::set<std::string>{name}));
     }},
    {"Folder",
     [](run_dirs &d, const std::string &name) {
       fs::create_directory(d.out / name);
       tools_test::open_to_all(d.out / name);
       return (d.out / name).string();
     },
     false,
     [](const run_dirs &d, const std::string &name) {
       EXPECT_TRUE(fs::is_directory(d.out / name));
       EXPECT_TRUE(fs::is_empty(d.out / name));
       EXPECT_EQ(names_in(d.out), (std::set<std::string>{name}));
     }},
    {"MissingFolder", [](run_dirs &d, const std::string &name) { return (d.out / "no" / "such" / name).string(); },
     false, [](const run_dirs &d, const std::string &) { EXPECT_TRUE(fs::is_empty(d.out)); }},
    {"UnwritableFolder",
     [](run_dirs &d, const std::string &name) {
       fs::create_directory(d.out / "locked");
       put_old(d.out / "locked" / name, 0666);
       chmod((d.out / "locked").c_str(), 0555);
       return (d.out / "locked" / name).string();
     },
     false,
     [](const run_dirs &d, const std::string &name) {
       EXPECT_EQ(tools_test::text_of((d.out / "locked" / name).string()), kOld);
       EXPECT_EQ(names_in(d.out / "locked"), (std::set<std::string>{name}));
     }},
    {"ExistingFile",
     [](run_dirs &d, const std::string &name) {
       put_old(d.out / name, 0664);
       return (d.out / name).string();
     },
     true,
     [](const run_dirs &d, const std::string &name) {
       expect_new_content(d.out / name);
       EXPECT_EQ(mode_of(d.out / name) & 07777, 0664u);
       EXPECT_EQ(names_in(d.out), (std::set<std::string>{name}));
     }},
};

void PrintTo(const path_case &c, std::ostream *os) { *os << c.name; }

class OutputPath : public ::testing::TestWithParam<std::tuple<builder, path_case>> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tools_test::inputs().empty());
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    d_.root = fs::temp_directory_path() /
              ("quv_tools_" + std::to_string(getpid()) + "_" + std::string(std::get<0>(GetParam()).name) +
               "_" + std::get<1>(GetParam()).name);
    fs::remove_all(d_.root);
    for (const fs::path &p : {d_.root, d_.out = d_.root / "out", d_.tmp = d_.root / "tmp"}) {
      fs::create_directories(p);
      tools_test::open_to_all(p);
    }
    fs::create_directory(d_.root / "dev");
    d_.devices = quv_test::make_test_devices(d_.root / "dev");
    ASSERT_FALSE(d_.devices.null_device.empty());
  }
  void TearDown() override {
    for (const auto &e : fs::recursive_directory_iterator(d_.root, fs::directory_options::skip_permission_denied))
      if (e.is_directory() && !e.is_symlink()) chmod(e.path().c_str(), 0777);
    chmod((d_.out / "locked").c_str(), 0777);
    fs::remove_all(d_.root);
  }
  run_dirs d_;
};

TEST_P(OutputPath, StatusAndWhatIsLeft) {
  const builder &b = std::get<0>(GetParam());
  const path_case &c = std::get<1>(GetParam());
  const std::string name = std::string("output") + b.ext;
  const std::string out = c.setup(d_, name);
  const tools_test::tool_result r =
      tools_test::run_tool(b.program, tools_test::arguments(b, tools_test::inputs(), out, d_.tmp.string()),
                           d_.tmp.string(), (d_.root / "err").string(), d_.root.string());
  if (c.succeeds) {
    EXPECT_EQ(r.status, 0) << r.err;
  } else {
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(out), std::string::npos) << "the message names the output: " << r.err;
  }
  c.check(d_, name);
  EXPECT_TRUE(fs::is_empty(d_.tmp)) << "work files left: " << testing::PrintToString(names_in(d_.tmp));
}

INSTANTIATE_TEST_SUITE_P(Builders, OutputPath,
                         ::testing::Combine(::testing::ValuesIn(tools_test::builders()), ::testing::ValuesIn(kCases)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
