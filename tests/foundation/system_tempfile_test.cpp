// Temporary files and directories: where they go (environment, superuser
// rule, fallback), which out arguments are filled, and failure results.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/system.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Runs `fn` in a forked child that has dropped its privileges to nobody and
// hands back the text it returns; nullopt when the child failed.
std::optional<std::string> run_as_nobody(const std::function<std::string()> &fn) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
    std::string text = fn();
    ssize_t written = write(fds[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 98);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Sets or unsets one environment key for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char *key, const char *value) : key_(key) {
    if (const char *old = getenv(key)) old_ = old;
    if (value != nullptr)
      setenv(key, value, 1);
    else
      unsetenv(key);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(key_, old_->c_str(), 1);
    else
      unsetenv(key_);
  }

 private:
  const char *key_;
  std::optional<std::string> old_;
};

struct TempCase {
  const char *name;
  const char *tmpdir;  // relative to the scratch directory; null = unset
  const char *tmp;
  const char *temp;
  const char *expected;  // directory part expected, relative to scratch
};

class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs to start as root to test both user rules";
    char pattern[] = "/tmp/kxtmptestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    // Open to nobody so the child can create its files in here.
    fs::permissions(scratch_, fs::perms::all);
    for (const char *sub : {"a", "b", "c"}) {
      fs::create_directory(scratch_ / sub);
      fs::permissions(scratch_ / sub, fs::perms::all);
    }
    path_ = init_d_string(16);
    ASSERT_NE(path_, nullptr);
  }
  void TearDown() override {
    free_d_string(path_);
    for (const std::string &p : made_) unlink(p.c_str());
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }

  std::string path_text() { return get_buff_d_string(path_); }

  fs::path scratch_;
  d_string *path_ = nullptr;
  std::vector<std::string> made_;  // files outside scratch to remove
  ScopedEnv tmpdir_{"TMPDIR", nullptr};
  ScopedEnv tmp_{"TMP", nullptr};
  ScopedEnv temp_{"TEMP", nullptr};
};

bool is_kx_name(const std::string &path, const std::string &dir) {
  if (path.size() != dir.size() + 8 || path.compare(0, dir.size(), dir) != 0) return false;
  // mkstemp may draw an X itself, but not all six.
  return path.compare(dir.size(), 2, "kx") == 0 && path.substr(dir.size() + 2) != "XXXXXX";
}

TEST_F(TempFileTest, OrdinaryUserFollowsTheFirstEnvironmentKeySet) {
  const TempCase cases[] = {
      {"TMPDIR without slash", "a", nullptr, nullptr, "a/"},
      {"TMPDIR with slash", "a/", nullptr, nullptr, "a/"},
      {"TMPDIR before TMP and TEMP", "a", "b", "c", "a/"},
      {"TMP before TEMP", nullptr, "b", "c", "b/"},
      {"TEMP last", nullptr, nullptr, "c", "c/"},
  };
  for (const TempCase &c : cases) {
    SCOPED_TRACE(c.name);
    // fs::path keeps a trailing slash, so "a/" stays a/ with its slash.
    auto value = [&](const char *rel) {
      return rel ? std::optional<std::string>((scratch_ / rel).string()) : std::nullopt;
    };
    auto tmpdir = value(c.tmpdir), tmp = value(c.tmp), temp = value(c.temp);
    ScopedEnv e1("TMPDIR", tmpdir ? tmpdir->c_str() : nullptr);
    ScopedEnv e2("TMP", tmp ? tmp->c_str() : nullptr);
    ScopedEnv e3("TEMP", temp ? temp->c_str() : nullptr);
    auto path = run_as_nobody([&] {
      return kx_tempfile(path_, nullptr, nullptr) == 0 ? path_text() : std::string("failed");
    });
    ASSERT_TRUE(path.has_value());
    std::string dir = (scratch_ / c.expected).string();
    EXPECT_TRUE(is_kx_name(*path, dir)) << *path;
    EXPECT_EQ(path->find("//"), std::string::npos) << *path;
    struct stat st;
    ASSERT_EQ(stat(path->c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST_F(TempFileTest, OverlongDirectoryFallsBackToVarTmp) {
  std::string longdir = scratch_.string() + "/" + std::string(960, 'd');
  ScopedEnv e("TMPDIR", longdir.c_str());
  auto path = run_as_nobody([&] {
    return kx_tempfile(path_, nullptr, nullptr) == 0 ? path_text() : std::string("failed");
  });
  ASSERT_TRUE(path.has_value());
  made_.push_back(*path);
  EXPECT_TRUE(is_kx_name(*path, "/var/tmp/")) << *path;
}

TEST_F(TempFileTest, OrdinaryUserGetsMinusOneWhenTheDirectoryIsMissing) {
  std::string missing = (scratch_ / "missing").string();
  ScopedEnv e("TMPDIR", missing.c_str());
  auto result = run_as_nobody([&] {
    FILE *stream = nullptr;
    int fd = -7;
    int r = kx_tempfile(path_, &stream, &fd);
    return std::to_string(r) + " " + (stream == nullptr ? "nostream" : "stream") + " " +
           std::to_string(fd);
  });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "-1 nostream -7");
}

TEST_F(TempFileTest, SuperuserIgnoresTheEnvironment) {
  std::string dir = (scratch_ / "a").string();
  ScopedEnv e1("TMPDIR", dir.c_str());
  ScopedEnv e2("TMP", dir.c_str());
  ASSERT_EQ(kx_tempfile(path_, nullptr, nullptr), 0);
  made_.push_back(path_text());
  EXPECT_TRUE(is_kx_name(path_text(), "/var/tmp/")) << path_text();
  EXPECT_TRUE(fs::is_empty(scratch_ / "a"));
}

TEST_F(TempFileTest, StreamAndDescriptorReferToTheNewFile) {
  FILE *stream = nullptr;
  int fd = -1;
  ASSERT_EQ(kx_tempfile(path_, &stream, &fd), 0);
  made_.push_back(path_text());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(fd, fileno(stream));
  fputs("hello", stream);
  fclose(stream);
  EXPECT_EQ(fs::file_size(path_text()), 5u);
}

TEST_F(TempFileTest, DescriptorOnlyStaysOpen) {
  int fd = -1;
  ASSERT_EQ(kx_tempfile(path_, nullptr, &fd), 0);
  made_.push_back(path_text());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  EXPECT_EQ(fs::file_size(path_text()), 3u);
}

TEST_F(TempFileTest, NamesOnlyLeavesAnEmptyFileAndNoDescriptor) {
  int before = open("/dev/null", O_RDONLY);
  close(before);
  ASSERT_EQ(kx_tempfile(path_, nullptr, nullptr), 0);
  made_.push_back(path_text());
  EXPECT_TRUE(fs::exists(path_text()));
  EXPECT_EQ(fs::file_size(path_text()), 0u);
  // The descriptor was closed: the lowest free number is the same as before.
  int after = open("/dev/null", O_RDONLY);
  close(after);
  EXPECT_EQ(before, after);
}

TEST_F(TempFileTest, SuccessiveNamesDiffer) {
  ASSERT_EQ(kx_tempfile(path_, nullptr, nullptr), 0);
  std::string first = path_text();
  made_.push_back(first);
  ASSERT_EQ(kx_tempfile(path_, nullptr, nullptr), 0);
  made_.push_back(path_text());
  EXPECT_NE(first, path_text());
}

TEST_F(TempFileTest, PrefixNamesGetSixUniqueCharacters) {
  std::string prefix = (scratch_ / "pre").string();
  std::string result = kx_tempfile_prefix(prefix.c_str(), path_);
  EXPECT_EQ(result, path_text());
  ASSERT_EQ(result.size(), prefix.size() + 6);
  EXPECT_EQ(result.compare(0, prefix.size(), prefix), 0);
  EXPECT_NE(result.substr(prefix.size()), "XXXXXX");
  EXPECT_TRUE(fs::is_regular_file(result));
  EXPECT_EQ(fs::file_size(result), 0u);
}

TEST_F(TempFileTest, PrefixFailureEmptiesThePath) {
  strcpy_d_string(path_, "old content");
  std::string prefix = (scratch_ / "missing" / "pre").string();
  EXPECT_STREQ(kx_tempfile_prefix(prefix.c_str(), path_), "");
  EXPECT_EQ(path_->length, 0u);
}

TEST_F(TempFileTest, TempDirFollowsTheEnvironmentEvenForTheSuperuser) {
  std::string dir = (scratch_ / "a").string();
  ScopedEnv e("TMPDIR", (dir + "/").c_str());
  std::string made = kx_tempdir(path_);
  EXPECT_EQ(made, dir + "/" + std::to_string(getpid()));
  struct stat st;
  ASSERT_EQ(stat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(TempFileTest, TempDirCountsUpPastNamesInUse) {
  std::string dir = (scratch_ / "b").string();
  ScopedEnv e("TMPDIR", dir.c_str());
  fs::create_directory(dir + "/" + std::to_string(getpid()));
  fs::create_directory(dir + "/" + std::to_string(getpid() + 1));
  EXPECT_EQ(std::string(kx_tempdir(path_)), dir + "/" + std::to_string(getpid() + 2));
}

TEST_F(TempFileTest, TempDirGivesUpWithAnEmptyPathWhenNothingCanBeCreated) {
  std::string missing = (scratch_ / "missing").string();
  ScopedEnv e("TMPDIR", missing.c_str());
  strcpy_d_string(path_, "old content");
  EXPECT_STREQ(kx_tempdir(path_), "");
  EXPECT_EQ(path_->length, 0u);
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
