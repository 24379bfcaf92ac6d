// File locks between processes, directory creation and removal, the error
// log, time and sleeping, and the two tokenizers.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/os_services.h"
#include "support/recording_hook.h"

namespace fs = std::filesystem;

namespace {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kxostestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string at(const std::string &rel) const { return (dir_ / rel).string(); }
  static int mode_of(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }
  static std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

// Sets the umask for the lifetime of the object.
struct ScopedUmask {
  explicit ScopedUmask(mode_t mask) : saved(umask(mask)) {}
  ~ScopedUmask() { umask(saved); }
  mode_t saved;
};

// Waits for the child and answers its exit status, -1 when it did not exit.
int wait_child(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// ---------------------------------------------------------------------------
// File locks (record locks exclude processes, so the contenders are children)

class FileLockTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    path_ = at("lock");
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    close(fd_);
    ScratchDir::TearDown();
  }
  // Result of kx_lock_fd(fresh descriptor, mode) in a child process.
  int lock_in_child(int32_t mode) {
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(path_.c_str(), O_RDWR);
      _exit(kx_lock_fd(fd, mode) == 0 ? 0 : 1);
    }
    return wait_child(pid);
  }

  std::string path_;
  int fd_ = -1;
};

TEST_F(FileLockTest, ConflictsWithoutWaiting) {
  const struct {
    const char *name;
    int32_t held, asked;
    int expected;  // child's exit: 0 locked, 1 refused
  } cases[] = {
      {"write blocks read", KX_LOCK_WRITE, KX_LOCK_READ | KX_LOCK_NOWAIT, 1},
      {"write blocks write", KX_LOCK_WRITE, KX_LOCK_WRITE | KX_LOCK_NOWAIT, 1},
      {"read blocks write", KX_LOCK_READ, KX_LOCK_WRITE | KX_LOCK_NOWAIT, 1},
      {"read shares with read", KX_LOCK_READ, KX_LOCK_READ | KX_LOCK_NOWAIT, 0},
      // Any low nibble other than 1 asks for a write lock.
      {"mode 0 is a write lock", KX_LOCK_READ, 0 | KX_LOCK_NOWAIT, 1},
      {"mode 3 is a write lock", KX_LOCK_READ, 3 | KX_LOCK_NOWAIT, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(kx_lock_fd(fd_, c.held), 0);
    EXPECT_EQ(lock_in_child(c.asked), c.expected);
    ASSERT_EQ(kx_unlock_fd(fd_), 0);
    EXPECT_EQ(lock_in_child(c.asked), 0) << "still locked after unlock";
  }
}

TEST_F(FileLockTest, BlockingLockWaitsForTheRelease) {
  ASSERT_EQ(kx_lock_fd(fd_, KX_LOCK_WRITE), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    int fd = open(path_.c_str(), O_RDWR);
    int r = kx_lock_fd(fd, KX_LOCK_READ);
    char c = r == 0 ? 'L' : 'F';
    _exit(write(ready[1], &c, 1) == 1 ? 0 : 1);
  }
  close(ready[1]);
  struct pollfd p = {ready[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 200), 0) << "the child got the lock while it was held";
  ASSERT_EQ(kx_unlock_fd(fd_), 0);
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  char c = 0;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'L');
  close(ready[0]);
  EXPECT_EQ(wait_child(pid), 0);
}

TEST_F(FileLockTest, StreamFormsLockTheStreamsFile) {
  FILE *stream = fdopen(dup(fd_), "r+");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(kx_lock_file(stream, KX_LOCK_WRITE), 0);
  EXPECT_EQ(lock_in_child(KX_LOCK_READ | KX_LOCK_NOWAIT), 1);
  EXPECT_EQ(kx_unlock_file(stream), 0);
  EXPECT_EQ(lock_in_child(KX_LOCK_READ | KX_LOCK_NOWAIT), 0);
  fclose(stream);
}

TEST_F(FileLockTest, BadDescriptorFailsQuietly) {
  RecordingHooks hooks;
  EXPECT_EQ(kx_lock_fd(-1, KX_LOCK_WRITE), -1);
  EXPECT_EQ(kx_unlock_fd(-1), -1);
  EXPECT_EQ(kx_lock_file(nullptr, KX_LOCK_WRITE), -1);
  EXPECT_EQ(kx_unlock_file(nullptr), -1);
  EXPECT_EQ(hooks.count(), 0u);
}

// ---------------------------------------------------------------------------
// Directory creation

using DirectoryTest = ScratchDir;

TEST_F(DirectoryTest, MkdirAppliesTheModeWhateverTheUmask) {
  ScopedUmask mask(077);
  for (int32_t mode : {0700, 0755, 0775}) {
    SCOPED_TRACE(mode);
    std::string base = at("m" + std::to_string(mode));
    std::string leaf = base + "/a/b/c";
    EXPECT_EQ(kx_mkdir(leaf.c_str(), mode, 1), 0);
    for (const std::string &p : {base, base + "/a", base + "/a/b", leaf})
      EXPECT_EQ(mode_of(p), mode) << p;
    // Again: nothing changes and the answer stays 0.
    EXPECT_EQ(kx_mkdir(leaf.c_str(), mode, 1), 0);
    EXPECT_EQ(mode_of(leaf), mode);
  }
  EXPECT_EQ(umask(077), 077u) << "umask not restored";
}

TEST_F(DirectoryTest, MkdirAlwaysAnswersZeroMkdir2AnswersTheLastMkdir) {
  std::string nested = at("x/y");
  EXPECT_EQ(kx_mkdir(nested.c_str(), 0755, 0), 0);
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_EQ(kx_mkdir2(nested.c_str(), 0755, 0), -1);
  EXPECT_EQ(kx_mkdir2(nested.c_str(), 0755, 1), 0);
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_EQ(kx_mkdir2(nested.c_str(), 0755, 1), -1);
  EXPECT_EQ(kx_mkdir2(nested.c_str(), 0755, 0), -1);
}

TEST_F(DirectoryTest, RecursionCopesWithRunsOfSlashes) {
  std::string path = at("p//q///r/");
  EXPECT_EQ(kx_mkdir2(path.c_str(), 0700, 1), 0);
  EXPECT_TRUE(fs::is_directory(at("p/q/r")));
}

TEST_F(DirectoryTest, Mkdir3LeavesTheUmaskInForce) {
  ScopedUmask mask(027);
  std::string path = at("u/v");
  EXPECT_EQ(kx_mkdir3(path.c_str(), 1), 0);
  EXPECT_EQ(mode_of(at("u")), 0750);
  EXPECT_EQ(mode_of(path), 0750);
  EXPECT_EQ(kx_mkdir3(path.c_str(), 0), -1);
}

TEST_F(DirectoryTest, MkdirForFileCreatesTheDirectoryPartOnly) {
  kx_mkdir_for_file(at("x/y/file.txt").c_str());
  EXPECT_TRUE(fs::is_directory(at("x/y")));
  EXPECT_FALSE(fs::exists(at("x/y/file.txt")));

  // Without a slash nothing is made, not even in the working directory.
  std::string cwd = fs::current_path();
  fs::current_path(dir_);
  kx_mkdir_for_file("file.txt");
  fs::current_path(cwd);
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"x"});
}

// ---------------------------------------------------------------------------
// Directory removal

class RemoveTreeTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // tree/ f, sub/ g, sub/deeper/ h, link-out -> outside/, dangling -> nowhere, fifo
    fs::create_directories(at("outside/keep"));
    std::ofstream(at("outside/keep/precious")) << "keep me";
    fs::create_directories(at("tree/sub/deeper"));
    std::ofstream(at("tree/f")) << "f";
    std::ofstream(at("tree/sub/g")) << "g";
    std::ofstream(at("tree/sub/deeper/h")) << "h";
    fs::create_directory_symlink(at("outside"), at("tree/link-out"));
    fs::create_directory_symlink(at("outside"), at("tree/sub/link-out"));
    fs::create_symlink(at("nowhere"), at("tree/dangling"));
    ASSERT_EQ(mkfifo(at("tree/sub/fifo").c_str(), 0600), 0);
  }
  void expect_outside_untouched() {
    EXPECT_EQ(slurp(at("outside/keep/precious")), "keep me");
  }
};

TEST_F(RemoveTreeTest, RemovesEverythingButFollowsNoLink) {
  EXPECT_EQ(kx_rmdir(at("tree").c_str(), 1), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("tree"))));
  expect_outside_untouched();
}

TEST_F(RemoveTreeTest, LinkNamedAsTheTreeGoesItselfNotItsTarget) {
  fs::create_directory_symlink(at("outside"), at("top-link"));
  EXPECT_EQ(kx_rmdir(at("top-link").c_str(), 1), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("top-link"))));
  expect_outside_untouched();
}

TEST_F(RemoveTreeTest, WithoutRecursionOnlyEmptyDirectoriesGo) {
  EXPECT_EQ(kx_rmdir(at("tree").c_str(), 0), -1);
  EXPECT_TRUE(fs::exists(at("tree/f")));
  fs::create_directory(at("empty"));
  EXPECT_EQ(kx_rmdir(at("empty").c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(at("empty")));
}

TEST_F(RemoveTreeTest, MissingOrNonDirectoryPathFails) {
  EXPECT_EQ(kx_rmdir(at("missing").c_str(), 1), -1);
  EXPECT_EQ(kx_rmdir(at("tree/f").c_str(), 1), -1);
  EXPECT_TRUE(fs::exists(at("tree/f")));
}

TEST_F(RemoveTreeTest, FirstFailureStopsAndIsAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
  // nobody may enter the tree but not delete from the root-owned sub.
  for (const char *p : {"", "tree"}) fs::permissions(at(p), fs::perms::all);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(kx_rmdir(at("tree").c_str(), 1) == -1 ? 0 : 1);
  }
  EXPECT_EQ(wait_child(pid), 0);
  EXPECT_TRUE(fs::exists(at("tree/sub/g")));
  expect_outside_untouched();
}

// ---------------------------------------------------------------------------
// Error log

class ErrorLogTest : public ScratchDir {
 protected:
  void TearDown() override {
    close_errlog();
    ScratchDir::TearDown();
  }
};

TEST_F(ErrorLogTest, WritesGoToTheOpenLogOnly) {
  write_errlog("lost");  // no log yet: nothing happens
  write_format_errlog("lost %d", 1);
  std::string path = at("errors.log");
  std::ofstream(path) << "earlier\n";
  ASSERT_EQ(open_errlog(path.c_str()), 1);
  write_errlog("first");
  // Flushed at once: readable before the log is closed.
  EXPECT_EQ(slurp(path), "earlier\nfirst\n");
  write_format_errlog("%s=%d;", "n", 5);
  EXPECT_EQ(slurp(path), "earlier\nfirst\nn=5;");
  close_errlog();
  write_errlog("after close");
  EXPECT_EQ(slurp(path), "earlier\nfirst\nn=5;");
}

TEST_F(ErrorLogTest, OpenLogIsKept) {
  std::string first = at("first.log"), second = at("second.log");
  ASSERT_EQ(open_errlog(first.c_str()), 1);
  EXPECT_EQ(open_errlog(second.c_str()), 1);
  write_errlog("x");
  EXPECT_EQ(slurp(first), "x\n");
  EXPECT_FALSE(fs::exists(second));
}

TEST_F(ErrorLogTest, UnopenableLogAnswersZero) {
  EXPECT_EQ(open_errlog(at("missing/dir/log").c_str()), 0);
  write_errlog("nowhere");
  std::string path = at("log");
  EXPECT_EQ(open_errlog(path.c_str()), 1);
}

// ---------------------------------------------------------------------------
// Time and sleeping

volatile sig_atomic_t g_alarms = 0;
void on_alarm(int) { g_alarms = g_alarms + 1; }

// Delivers SIGALRM once after `us` microseconds while alive.
struct ScopedAlarm {
  explicit ScopedAlarm(long us) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm;
    sigaction(SIGALRM, &sa, &saved);
    struct itimerval t = {{0, 0}, {us / 1000000, us % 1000000}};
    setitimer(ITIMER_REAL, &t, nullptr);
  }
  ~ScopedAlarm() {
    struct itimerval off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved, nullptr);
  }
  struct sigaction saved;
};

// Bracketed by the fine wall clock: time() reads the coarse clock, which
// can still show the old second just after the boundary.
TEST(TimeTest, CurrentTimeIsTheWallClockWithAFraction) {
  auto wall = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double before = wall();
  const double now = kx_get_current_time();
  const double after = wall();
  EXPECT_GE(now, before - 1e-6);
  EXPECT_LE(now, after + 1e-6);
}

TEST(TimeTest, SleepLastsAtLeastTheTimeAsked) {
  EXPECT_EQ(kx_usleep(0), 0);
  double start = kx_get_current_time();
  EXPECT_EQ(kx_usleep(30000), 0);
  EXPECT_GE(kx_get_current_time() - start, 0.029);
}

TEST(TimeTest, SignalEndsSleepAndPause) {
  g_alarms = 0;
  {
    ScopedAlarm alarm(20000);
    double start = kx_get_current_time();
    EXPECT_EQ(kx_usleep(30u * 1000000u), -1);
    EXPECT_LT(kx_get_current_time() - start, 20.0);
  }
  {
    ScopedAlarm alarm(20000);
    EXPECT_EQ(kx_pause(), -1);
  }
  EXPECT_EQ(g_alarms, 2);
}

// ---------------------------------------------------------------------------
// Tokenizers

std::vector<std::string> strsep_all(std::string text, const char *delimiters) {
  std::vector<std::string> tokens;
  char *cursor = text.data();
  while (char *token = kx_strsep(&cursor, delimiters)) tokens.push_back(token);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(kx_strsep(&cursor, delimiters), nullptr);
  return tokens;
}

TEST(Tokenizers, StrsepKeepsEmptyTokens) {
  using V = std::vector<std::string>;
  const struct {
    const char *text, *delimiters;
    V expected;
  } cases[] = {
      {"a,,b", ",", V{"a", "", "b"}},
      {",a,", ",", V{"", "a", ""}},
      {"", ",", V{""}},
      {"a,b", "", V{"a,b"}},
      {"a;b,c d", ",;", V{"a", "b", "c d"}},
  };
  for (const auto &c : cases) EXPECT_EQ(strsep_all(c.text, c.delimiters), c.expected) << c.text;
}

TEST(Tokenizers, StrsepStepByStep) {
  char text[] = "a,,b";
  char *cursor = text;
  EXPECT_STREQ(kx_strsep(&cursor, ","), "a");
  EXPECT_EQ(cursor, text + 2);
  EXPECT_STREQ(kx_strsep(&cursor, ","), "");
  EXPECT_STREQ(kx_strsep(&cursor, ","), "b");
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(kx_strsep(&cursor, ","), nullptr);
}

TEST(Tokenizers, StrtokSkipsEmptyTokens) {
  char text[] = ",a,,b,";
  char *state = nullptr;
  std::vector<std::string> tokens;
  for (char *t = kx_strtok_r(text, ",", &state); t != nullptr; t = kx_strtok_r(nullptr, ",", &state))
    tokens.push_back(t);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
