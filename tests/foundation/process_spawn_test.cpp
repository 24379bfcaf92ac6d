// Starting outside programs: argument splitting, streams, environment,
// working directory, and failures that must leave nothing behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/process.h"
#include "support/recording_hook.h"

namespace {

int open_descriptors() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (struct dirent *e = readdir(d))
    if (e->d_name[0] != '.') ++n;
  closedir(d);
  return n - 1;  // the directory's own descriptor
}

// Zombie processes whose parent is this process.
int zombie_children() {
  int n = 0;
  DIR *d = opendir("/proc");
  if (d == nullptr) return -1;
  std::string self = std::to_string(getpid());
  while (struct dirent *e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(line.c_str() + close_paren + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid == getpid() && state == 'Z') ++n;
  }
  closedir(d);
  return n;
}

std::string read_all(FILE *stream) {
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0) out.append(buffer, n);
  return out;
}

std::vector<std::string> split(const char *line) {
  d_strings *args = init_d_strings(8);
  uint32_t n = kxpopen_split_command_line(args, line);
  std::vector<std::string> out;
  for (uint32_t i = 0; i < n; ++i) out.emplace_back(get_at_d_strings(nullptr, args, i));
  EXPECT_EQ(get_nb_strings_d_strings(args), n);
  rm_d_strings(args, args->owner);
  return out;
}

class ProgramDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kxspawnXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    set_kxpopen_program_directories(nullptr);
    for (const std::string &f : files) unlink(f.c_str());
    rmdir(dir.c_str());
  }
  std::string add_program(const std::string &name, const std::string &body, mode_t mode = 0755) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << body;
    chmod(path.c_str(), mode);
    files.push_back(path);
    return path;
  }
  std::string dir;
  std::vector<std::string> files;
};

// ---------------------------------------------------------------- splitting

struct SplitCase {
  const char *name;
  const char *line;
  std::vector<std::string> args;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, GivesTheArguments) {
  EXPECT_EQ(split(GetParam().line), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(
        SplitCase{"QuotedEscapedAndEmpty", "conv \"a b\" c\\ d \"\"", {"conv", "a b", "c d", ""}},
        SplitCase{"BlanksOfAllKinds", " \t a\r\nb\t", {"a", "b"}},
        SplitCase{"UnterminatedQuote", "x \"open arg", {"x", "open arg"}},
        SplitCase{"EscapeInsideQuotes", "\"say \\\"hi\\\"\"", {"say \"hi\""}},
        SplitCase{"QuoteInsideWord", "a\"b", {"a\"b"}},
        SplitCase{"TrailingBackslash", "a\\", {"a\\"}},
        SplitCase{"LeadingEscape", "\\\"x y", {"\"x", "y"}},
        SplitCase{"UnterminatedEmptyQuote", "a \"", {"a"}},
        SplitCase{"Nothing", "   ", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- starting

TEST_F(ProgramDirectory, CommandLineRunsAProgramFromANamedDirectory) {
  add_program("conv", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  set_kxpopen_program_directories(("/nonexistent:" + dir).c_str());
  FILE *out = nullptr;
  int32_t pid = kxpopen_cl(nullptr, &out, nullptr, "conv \"a b\" c\\ d \"\"");
  ASSERT_GT(pid, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(read_all(out), "[a b]\n[c d]\n[]\n");
  fclose(out);
}

TEST_F(ProgramDirectory, BareNamesAreNeverLookedUpAlongThePath) {
  // sh is on the search path, but no program directory names it.
  set_kxpopen_program_directories(dir.c_str());
  FILE *out = nullptr;
  EXPECT_EQ(kxpopen_cl(nullptr, &out, nullptr, "sh -c true"), 0);
  EXPECT_EQ(out, nullptr);
  // Relative paths are refused as well.
  EXPECT_EQ(kxpopen(nullptr, &out, nullptr, "./sh", "-c", "true", nullptr), 0);
  // A non-executable file in a program directory is not a program.
  add_program("plain", "#!/bin/sh\necho hi\n", 0644);
  EXPECT_EQ(kxpopen(nullptr, &out, nullptr, "plain", nullptr), 0);
}

TEST(ProcessSpawn, InputAndOutputStreamsReachTheProgram) {
  FILE *in = nullptr, *out = nullptr;
  int32_t pid = kxpopen(&in, &out, nullptr, "/bin/cat", nullptr);
  ASSERT_GT(pid, 0);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  fputs("hello\nworld\n", in);
  fclose(in);
  EXPECT_EQ(read_all(out), "hello\nworld\n");
  fclose(out);
}

TEST(ProcessSpawn, StandardErrorStream) {
  FILE *err = nullptr;
  char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                  const_cast<char *>("echo oops >&2"), nullptr};
  ASSERT_GT(kxpopen_a(nullptr, nullptr, &err, argv), 0);
  EXPECT_EQ(read_all(err), "oops\n");
  fclose(err);
}

TEST(ProcessSpawn, StreamsNotAskedForStartClosed) {
  FILE *out = nullptr;
  const char *script =
      "for n in 0 2; do if [ -e /proc/$$/fd/$n ]; then echo $n:open; else echo $n:closed; fi; "
      "done";
  ASSERT_GT(kxpopen(nullptr, &out, nullptr, "/bin/sh", "-c", script, nullptr), 0);
  EXPECT_EQ(read_all(out), "0:closed\n2:closed\n");
  fclose(out);
}

TEST(ProcessSpawn, EnvironmentAndWorkingDirectory) {
  char pattern[] = "/tmp/kxpwdXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                  const_cast<char *>("echo \"$GREETING\"; pwd"), nullptr};
  char *envp[] = {const_cast<char *>("GREETING=hi there"), nullptr};
  FILE *out = nullptr;
  ASSERT_GT(kxpopen_a_with_environment_and_pwd(nullptr, &out, nullptr, argv, envp, pattern), 0);
  char real[PATH_MAX];
  ASSERT_NE(realpath(pattern, real), nullptr);
  EXPECT_EQ(read_all(out), std::string("hi there\n") + real + "\n");
  fclose(out);

  out = nullptr;
  ASSERT_GT(kxpopen_cl_with_pwd(nullptr, &out, nullptr, "/bin/pwd", pattern), 0);
  EXPECT_EQ(read_all(out), std::string(real) + "\n");
  fclose(out);
  rmdir(pattern);
}

TEST(ProcessSpawn, ArgumentAndEnvironmentTables) {
  d_strings *args = init_d_strings(4);
  d_strings_add_str(args, "/bin/sh");
  d_strings_add_str(args, "-c");
  d_strings_add_str(args, "echo \"$A$B\" \"$0\"");
  d_strings_add_str(args, "zero");
  d_strings *env = init_d_strings(4);
  d_strings_add_str(env, "A=1");
  d_strings_add_str(env, "B=2");
  FILE *out = nullptr;
  ASSERT_GT(kxpopen_dss_with_environment_and_pwd(nullptr, &out, nullptr, args, env, nullptr), 0);
  EXPECT_EQ(read_all(out), "12 zero\n");
  fclose(out);
  out = nullptr;
  ASSERT_GT(kxpopen_dss(nullptr, &out, nullptr, args), 0);
  fclose(out);
  rm_d_strings(args, args->owner);
  rm_d_strings(env, env->owner);
}

struct FailedStart {
  const char *name;
  std::vector<const char *> argv;
  const char *dir;
};

class ProcessSpawnFailure : public ProgramDirectory,
                            public ::testing::WithParamInterface<FailedStart> {};

// A start that fails answers 0 and leaves no descriptor open and no
// unreaped process behind.
TEST_P(ProcessSpawnFailure, AnswersZeroAndLeavesNothingBehind) {
  std::string garbage = add_program("garbage", "this is not a program\n");
  set_kxpopen_program_directories(dir.c_str());
  std::vector<char *> argv;
  for (const char *a : GetParam().argv)
    argv.push_back(const_cast<char *>(std::string(a) == "GARBAGE" ? garbage.c_str() : a));
  argv.push_back(nullptr);
  int fds_before = open_descriptors();
  int zombies_before = zombie_children();
  FILE *in = nullptr, *out = nullptr, *err = nullptr;
  EXPECT_EQ(kxpopen_a_with_environment_and_pwd(&in, &out, &err, argv.data(), nullptr,
                                               GetParam().dir),
            0);
  EXPECT_EQ(in, nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(open_descriptors(), fds_before);
  EXPECT_EQ(zombie_children(), zombies_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessSpawnFailure,
    ::testing::Values(FailedStart{"MissingBareName", {"no-such-program-kx"}, nullptr},
                      FailedStart{"MissingAbsolutePath", {"/nonexistent/program"}, nullptr},
                      FailedStart{"NotAnExecutableFormat", {"GARBAGE"}, nullptr},
                      FailedStart{"MissingWorkingDirectory", {"/bin/true"}, "/nonexistent/dir"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProcessSpawn, SuccessfulStartLeavesOnlyTheCallersStreams) {
  int fds_before = open_descriptors();
  int zombies_before = zombie_children();
  FILE *in = nullptr, *out = nullptr, *err = nullptr;
  ASSERT_GT(kxpopen(&in, &out, &err, "/bin/cat", nullptr), 0);
  EXPECT_EQ(open_descriptors(), fds_before + 3);
  fclose(in);
  read_all(out);
  fclose(out);
  fclose(err);
  EXPECT_EQ(open_descriptors(), fds_before);
  EXPECT_EQ(zombie_children(), zombies_before);
}

TEST(ProcessSpawn, EmptyVectorsAreReportedNullTablesAreNot) {
  RecordingHooks hooks;
  char *empty[] = {nullptr};
  EXPECT_EQ(kxpopen_a(nullptr, nullptr, nullptr, empty), 0);
  EXPECT_EQ(kxpopen_a(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kxpopen(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kxpopen_cl(nullptr, nullptr, nullptr, "   "), 0);
  d_strings *none = init_d_strings(2);
  EXPECT_EQ(kxpopen_dss(nullptr, nullptr, nullptr, none), 0);
  rm_d_strings(none, none->owner);
  ASSERT_EQ(hooks.count(), 5u);
  for (const auto &r : hooks.reports()) {
    EXPECT_EQ(r.level, 0);
    EXPECT_EQ(r.text, "Didn't pass any filename to execute");
  }
  hooks.clear();
  EXPECT_EQ(kxpopen_dss(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kxpopen_cl(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(hooks.count(), 0u);
  kxpopen_close_pid();
}

}  // namespace
