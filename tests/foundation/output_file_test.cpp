// Output files (kx_write_file, kx_write_file_named and their two halves):
// each kind of path an output may name, through both forms, and every way a
// write can fail, each leaving what was there byte for byte and nothing
// beside it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "foundation/system.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/recording_hook.h"
#include "support/test_devices.h"

namespace fs = std::filesystem;

namespace {

const std::string kNew = "the new content\n";
const std::string kOld = "the old content, longer than the new one\n";

int32_t write_new(FILE *stream, void *) {
  return fwrite(kNew.data(), 1, kNew.size(), stream) == kNew.size() ? 1 : 0;
}

int32_t save_new(const char *name, void *) {
  FILE *f = fopen(name, "wb");
  if (f == nullptr) return 0;
  const bool ok = fwrite(kNew.data(), 1, kNew.size(), f) == kNew.size();
  return fclose(f) == 0 && ok ? 1 : 0;
}

enum class form { stream, named };

int32_t write_with(form f, const std::string &path) {
  return f == form::stream ? kx_write_file(path.c_str(), write_new, nullptr)
                           : kx_write_file_named(path.c_str(), save_new, nullptr);
}

mode_t mode_of(const std::string &path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

mode_t process_umask() {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// The names in a folder, but for the fixture's folder of devices.
std::set<std::string> names_in(const fs::path &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.path().filename() != "dev") names.insert(e.path().filename().string());
  return names;
}

class OutputFile : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kxoutputXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "dev");
    devices_ = quv_test::make_test_devices(dir_ / "dev");
    ASSERT_FALSE(devices_.null_device.empty());
  }
  void TearDown() override {
    chmod(dir_.c_str(), 0755);
    fs::remove_all(dir_);
  }
  std::string at(const std::string &name) const { return (dir_ / name).string(); }
  void put(const std::string &name, const std::string &text, mode_t mode = 0644) const {
    std::ofstream(at(name), std::ios::binary) << text;
    chmod(at(name).c_str(), mode);
  }
  fs::path dir_;
  quv_test::test_devices devices_;  // under dir_/dev when the test runs as the super-user
};

// ---------------------------------------------------------------------------
// The kinds of path, through both forms

struct path_case {
  const char *name;
  // Lays out the folder; gives the path to write.
  std::function<std::string(OutputFile &)> setup;
  int32_t result;
  const char *message;  // the report's text (with "%s" for the path), or null for none
  // What must hold afterwards.
  std::function<void(OutputFile &, const std::string &)> check;
};

void expect_new_file(const std::string &path, mode_t mode) {
  EXPECT_TRUE(S_ISREG(mode_of(path))) << path;
  EXPECT_EQ(quv_test::bytes_of(path), kNew);
  EXPECT_EQ(mode_of(path) & 07777, mode) << path;
}

const path_case kPathCases[] = {
    {"MissingNameBecomesANewFile", [](OutputFile &t) { return t.at("out"); }, 1, nullptr,
     [](OutputFile &t, const std::string &) {
       expect_new_file(t.at("out"), 0666 & ~process_umask());
       EXPECT_EQ(names_in(t.dir_), (std::set<std::string>{"out"}));
     }},
    {"ExistingFileIsReplacedAndKeepsItsMode",
     [](OutputFile &t) {
       t.put("out", kOld, 0640);
       return t.at("out");
     },
     1, nullptr,
     [](OutputFile &t, const std::string &) {
       expect_new_file(t.at("out"), 0640);
       EXPECT_EQ(names_in(t.dir_), (std::set<std::string>{"out"}));
     }},
    {"LinkToAFileWritesTheFileAndStaysALink",
     [](OutputFile &t) {
       fs::create_directory(t.at("real"));
       t.put("real/file", kOld, 0600);
       fs::create_symlink("real/file", t.at("link"));
       return t.at("link");
     },
     1, nullptr,
     [](OutputFile &t, const std::string &) {
       EXPECT_TRUE(S_ISLNK(mode_of(t.at("link"))));
       expect_new_file(t.at("real/file"), 0600);
       EXPECT_EQ(names_in(t.dir_ / "real"), (std::set<std::string>{"file"}));
     }},
    {"ChainOfLinksToNothingMakesTheLastName",
     [](OutputFile &t) {
       fs::create_directory(t.at("real"));
       fs::create_symlink("real/second", t.at("first"));
       fs::create_symlink("made", t.at("real/second"));
       return t.at("first");
     },
     1, nullptr,
     [](OutputFile &t, const std::string &) {
       EXPECT_TRUE(S_ISLNK(mode_of(t.at("first"))));
       EXPECT_TRUE(S_ISLNK(mode_of(t.at("real/second"))));
       expect_new_file(t.at("real/made"), 0666 & ~process_umask());
     }},
    {"LoopOfLinksIsRefused",
     [](OutputFile &t) {
       fs::create_symlink("b", t.at("a"));
       fs::create_symlink("a", t.at("b"));
       return t.at("a");
     },
     0, "%s: cannot open file for writing (Too many levels of symbolic links)\n",
     [](OutputFile &t, const std::string &) {
       EXPECT_EQ(names_in(t.dir_), (std::set<std::string>{"a", "b"}));
     }},
    {"NullDeviceIsWrittenThrough", [](OutputFile &t) { return t.devices_.null_device; }, 1, nullptr,
     [](OutputFile &t, const std::string &) { EXPECT_TRUE(quv_test::is_character_device(t.devices_.null_device)); }},
    {"LinkToTheNullDeviceStaysALink",
     [](OutputFile &t) {
       fs::create_symlink(t.devices_.null_device, t.at("sink"));
       return t.at("sink");
     },
     1, nullptr,
     [](OutputFile &t, const std::string &) {
       EXPECT_TRUE(S_ISLNK(mode_of(t.at("sink"))));
       EXPECT_TRUE(quv_test::is_character_device(t.devices_.null_device));
       EXPECT_EQ(names_in(t.dir_), (std::set<std::string>{"sink"}));
     }},
    {"FullDeviceFailsAndStaysADevice", [](OutputFile &t) { return t.devices_.full_device; }, 0,
     "%s: cannot write file (No space left on device)\n",
     [](OutputFile &t, const std::string &) { EXPECT_TRUE(quv_test::is_character_device(t.devices_.full_device)); }},
    {"FolderIsRefused",
     [](OutputFile &t) {
       fs::create_directory(t.at("d"));
       return t.at("d");
     },
     0, "%s: cannot open file for writing (it is a folder)\n",
     [](OutputFile &t, const std::string &) {
       EXPECT_TRUE(fs::is_empty(t.at("d")));
       EXPECT_EQ(names_in(t.dir_), (std::set<std::string>{"d"}));
     }},
    {"LinkToAFolderIsRefused",
     [](OutputFile &t) {
       fs::create_directory(t.at("d"));
       fs::create_symlink("d", t.at("link"));
       return t.at("link");
     },
     0, "%s: cannot open file for writing (it is a folder)\n",
     [](OutputFile &t, const std::string &) {
       EXPECT_TRUE(fs::is_empty(t.at("d")));
       EXPECT_TRUE(S_ISLNK(mode_of(t.at("link"))));
     }},
    {"MissingFolderIsReported", [](OutputFile &t) { return t.at("no/such/out"); }, 0,
     "%s: cannot open file for writing (No such file or directory)\n",
     [](OutputFile &t, const std::string &) { EXPECT_TRUE(names_in(t.dir_).empty()); }},
    {"SocketIsRefused",
     [](OutputFile &t) {
       const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::snprintf(address.sun_path, sizeof address.sun_path, "%s", t.at("sock").c_str());
       EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
       close(fd);
       return t.at("sock");
     },
     0, "%s: cannot open file for writing (it is not a file, a character device or a FIFO)\n",
     [](OutputFile &t, const std::string &) { EXPECT_TRUE(S_ISSOCK(mode_of(t.at("sock")))); }},
};

void PrintTo(const path_case &c, std::ostream *os) { *os << c.name; }

class OutputPaths : public OutputFile,
                    public ::testing::WithParamInterface<std::tuple<path_case, form>> {};

TEST_P(OutputPaths, KindOfPathDecidesWhatIsWritten) {
  const path_case &c = std::get<0>(GetParam());
  const std::string path = c.setup(*this);
  RecordingHooks hooks;
  EXPECT_EQ(write_with(std::get<1>(GetParam()), path), c.result);
  const char *message = c.message;
  if (message == nullptr) {
    EXPECT_EQ(hooks.count(), 0u) << hooks.reports()[0].text;
  } else {
    char expected[1024];
    std::snprintf(expected, sizeof expected, message, path.c_str());
    ASSERT_EQ(hooks.count(), 1u);
    EXPECT_EQ(hooks.reports()[0].text, expected);
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
  }
  c.check(*this, path);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OutputPaths, ::testing::Combine(::testing::ValuesIn(kPathCases),
                                           ::testing::Values(form::stream, form::named)),
    [](const auto &info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == form::stream ? "_Stream" : "_Named");
    });

// A FIFO is written through: its reader gets the bytes and it stays a FIFO.
TEST_F(OutputFile, FifoIsWrittenThrough) {
  ASSERT_EQ(mkfifo(at("pipe").c_str(), 0600), 0);
  for (form f : {form::stream, form::named}) {
    std::string got;
    std::thread reader([&] { got = quv_test::bytes_of(at("pipe")); });
    RecordingHooks hooks;
    EXPECT_EQ(write_with(f, at("pipe")), 1);
    reader.join();
    EXPECT_EQ(got, kNew);
    EXPECT_EQ(hooks.count(), 0u);
    EXPECT_TRUE(S_ISFIFO(mode_of(at("pipe"))));
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"pipe"}));
  }
}

// ---------------------------------------------------------------------------
// Failures leave the earlier file byte for byte and nothing beside it

void expect_old_file_alone(OutputFile &t) {
  EXPECT_EQ(quv_test::bytes_of(t.at("out")), kOld);
  EXPECT_EQ(mode_of(t.at("out")) & 07777, 0640u);
  EXPECT_EQ(names_in(t.dir_), (std::set<std::string>{"out"}));
}

TEST_F(OutputFile, WriterThatGivesUpLeavesTheOldFile) {
  put("out", kOld, 0640);
  RecordingHooks hooks;
  auto half_then_refuse = [](FILE *stream, void *) -> int32_t {
    fputs("half", stream);
    return 0;
  };
  EXPECT_EQ(kx_write_file(at("out").c_str(), half_then_refuse, nullptr), 0);
  auto named_refuses = [](const char *name, void *) -> int32_t {
    std::ofstream(name) << "half";
    return 0;
  };
  // A stream writer reports its own reason: the routine adds none.
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(kx_write_file_named(at("out").c_str(), named_refuses, nullptr), 0);
  // A writer by name may have failed where only it could see.
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, at("out") + ": cannot write file\n");
  expect_old_file_alone(*this);
}

TEST_F(OutputFile, WriteThatFailsPartWayLeavesTheOldFile) {
  put("out", kOld, 0640);
  RecordingHooks hooks;
  {
    quv_test::file_size_limit limit(16);
    if (!limit.ok()) GTEST_SKIP() << "no file size limit";
    auto many = [](FILE *stream, void *) -> int32_t {
      for (int i = 0; i < 10000; ++i) fputs("0123456789", stream);
      return 1;
    };
    EXPECT_EQ(kx_write_file(at("out").c_str(), many, nullptr), 0);
  }
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text, at("out") + ": cannot write file (File too large)\n");
  expect_old_file_alone(*this);
}

// A report that unwinds through the writer (a module's catcher) passes on;
// the temporary file is gone.
TEST_F(OutputFile, ReportThatUnwindsLeavesTheOldFile) {
  put("out", kOld, 0640);
  auto throws = [](FILE *stream, void *) -> int32_t {
    fputs("half", stream);
    throw std::runtime_error("step ends");
  };
  EXPECT_THROW(kx_write_file(at("out").c_str(), throws, nullptr), std::runtime_error);
  auto named_throws = [](const char *name, void *) -> int32_t {
    std::ofstream(name) << "half";
    throw std::runtime_error("step ends");
  };
  EXPECT_THROW(kx_write_file_named(at("out").c_str(), named_throws, nullptr), std::runtime_error);
  expect_old_file_alone(*this);
}

// A hook that ends the process inside the writer (a command-line tool's)
// leaves no temporary file.
TEST_F(OutputFile, ProcessEndedInsideTheWriterLeavesTheOldFile) {
  put("out", kOld, 0640);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    auto ends = [](FILE *stream, void *) -> int32_t {
      fputs("half", stream);
      fflush(stream);
      exit(1);
    };
    kx_write_file((dir_ / "out").c_str(), ends, nullptr);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  expect_old_file_alone(*this);
}

// A folder the process may not write into: run as nobody when the test runs
// as the super-user, who may write anywhere.
TEST_F(OutputFile, UnwritableFolderLeavesTheOldFile) {
  put("out", kOld, 0640);
  chmod(dir_.c_str(), 0555);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(99);
    RecordingHooks hooks;
    const int32_t result = kx_write_file((dir_ / "out").c_str(), write_new, nullptr);
    const bool reported =
        hooks.saw((dir_ / "out").string() + ": cannot open file for writing (Permission denied)\n");
    _exit(result == 0 && reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod(dir_.c_str(), 0755);
  expect_old_file_alone(*this);
}

// The halves: a writer by name of its own (the host's files).
TEST_F(OutputFile, HalvesGiveTheNameAndPutItInPlace) {
  put("out", kOld, 0640);
  kx_output_file out;
  const char *reason = "unset";
  ASSERT_EQ(kx_begin_output_file(at("out").c_str(), &out, &reason), 1);
  EXPECT_EQ(reason, nullptr);
  ASSERT_NE(out.name, nullptr);
  EXPECT_NE(std::string(out.name), at("out"));
  EXPECT_EQ(std::string(out.name).rfind(at("out") + ".", 0), 0u);
  EXPECT_EQ(mode_of(out.name) & 07777, 0600u) << "private while it is written";
  std::ofstream(out.name, std::ios::binary) << kNew;
  EXPECT_EQ(quv_test::bytes_of(at("out")), kOld) << "not in place before the end";
  ASSERT_EQ(kx_end_output_file(&out, 1, &reason), 1);
  EXPECT_EQ(out.name, nullptr);
  expect_new_file(at("out"), 0640);
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"out"}));

  put("out", kOld, 0640);
  ASSERT_EQ(kx_begin_output_file(at("out").c_str(), &out, &reason), 1);
  std::ofstream(out.name, std::ios::binary) << "half";
  EXPECT_EQ(kx_end_output_file(&out, 0, &reason), 0);
  expect_old_file_alone(*this);

  EXPECT_EQ(kx_begin_output_file(dir_.c_str(), &out, &reason), 0);
  EXPECT_STREQ(reason, "it is a folder");
  EXPECT_EQ(out.name, nullptr);
  ASSERT_EQ(kx_begin_output_file(devices_.null_device.c_str(), &out, &reason), 1);
  EXPECT_EQ(std::string(out.name), devices_.null_device);
  EXPECT_EQ(out.target, nullptr);
  EXPECT_EQ(kx_end_output_file(&out, 1, &reason), 1);
}

}  // namespace
