// Two quv runs started together on one --work folder, round after round: a
// reader beside a writer replacing the data set it reads, two writers of
// different data sets, two writers of the same one. Each round's programs
// are short; the rounds are few and fixed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quvhost/datasets_literal.h"
#include "quvhost/session.h"
#include "support/scratch_dir.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

const std::string kQuv = std::string(QUV_BUILD_ROOT) + "/bin/quv";

// Generation g of the data set: 100 + 37 g rows "g,i,text of g and i", so
// that a copy of it tells which generation it is and whether it is whole.
int rows_of(int g) { return 100 + 37 * g; }
std::string text_of(int g, int i) { return "row " + std::to_string(i) + " of generation " + std::to_string(g); }

class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("quv2r");
    for (int g = 1; g <= 6; ++g) {
      std::ofstream f(gen(g));
      f << "gen,i,text\n";
      for (int i = 1; i <= rows_of(g); ++i) f << g << "," << i << "," << text_of(g, i) << "\n";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string gen(int g) const { return (dir_ / ("gen" + std::to_string(g) + ".csv")).string(); }
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  std::string import(int g, const std::string &out) const {
    return "proc import datafile='" + gen(g) + "' out=" + out + " dbms=csv; run;\n";
  }
  std::string export_to(const std::string &data, const std::string &file) const {
    return "proc export data=" + data + " outfile='" + path(file) + "' dbms=csv; run;\n";
  }

  // Starts quv on a program in the work folder `work`, its log in `log`.
  pid_t start(const std::string &work, const std::string &program, const std::string &log) {
    const std::string file = path(log + ".quv");
    std::ofstream(file) << program;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, path(log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args{kQuv, "--work", work, file};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, kQuv.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static int finish(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string read(const std::string &name) const {
    std::ifstream f(path(name));
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Runs two programs at once; both exit statuses, the logs kept for messages.
  std::pair<int, int> run_both(const std::string &work, const std::string &a, const std::string &b) {
    pid_t pa = start(work, a, "a.log"), pb = start(work, b, "b.log");
    const int sa = finish(pa), sb = finish(pb);
    return {sa, sb};
  }

  // The generation an exported copy holds, checked whole: its header, every
  // row of one generation in order, their count. 0 when it is not whole.
  int generation_of_copy(const std::string &csv, std::string &why) const {
    std::istringstream in(csv);
    std::string line;
    if (!std::getline(in, line) || line != "gen,i,text") {
      why = "no header: " + csv.substr(0, 80);
      return 0;
    }
    int g = 0, n = 0;
    while (std::getline(in, line)) {
      const size_t c1 = line.find(','), c2 = line.find(',', c1 + 1);
      if (c2 == std::string::npos) {
        why = "a bad row: " + line;
        return 0;
      }
      const int rg = std::stoi(line.substr(0, c1)), ri = std::stoi(line.substr(c1 + 1, c2 - c1 - 1));
      if (n == 0) g = rg;
      ++n;
      if (rg != g || ri != n || line.substr(c2 + 1) != text_of(g, n)) {
        why = "row " + std::to_string(n) + " is " + line;
        return 0;
      }
    }
    if (n != rows_of(g)) {
      why = std::to_string(n) + " rows of generation " + std::to_string(g);
      return 0;
    }
    return g;
  }
  // The generation WORK.<member> of a work folder holds, read in this process.
  int generation_in(const std::string &work, const std::string &member, std::string &why) {
    quvhost::Session s;
    s.log.set_stderr(false);
    s.make_current();
    s.librefs["WORK"] = work + "/work.db";
    std::ostringstream csv;
    csv << "gen,i,text\n";
    std::istringstream dump(quvhost::dump_dataset(s, member));
    std::string line;
    while (std::getline(dump, line)) {
      // "gen=g i=n text=..."
      const size_t i = line.find(" i="), t = line.find(" text=");
      if (line.rfind("gen=", 0) != 0 || i == std::string::npos || t == std::string::npos) {
        why = "a bad row: " + line;
        return 0;
      }
      csv << line.substr(4, i - 4) << "," << line.substr(i + 3, t - i - 3) << "," << line.substr(t + 6) << "\n";
    }
    return generation_of_copy(csv.str(), why);
  }

  fs::path dir_;
};

constexpr int kRounds = 6;

TEST_F(TwoRuns, AReaderSeesAWholeDataSetWhileTheOtherRunReplacesIt) {
  const std::string work = path("work");
  std::string writer, reader;
  for (int k = 0; k < 6; ++k) writer += import(2 + k % 5, "work.docs");
  // Each copy is made by a step of its own: a data step, then EXPORT.
  for (int k = 0; k < 6; ++k)
    reader += "data work.copy" + std::to_string(k) + "; set work.docs; run;\n" +
              export_to("work.copy" + std::to_string(k), "copy" + std::to_string(k) + ".csv") +
              export_to("work.docs", "direct" + std::to_string(k) + ".csv");
  for (int round = 0; round < kRounds; ++round) {
    fs::remove_all(work);
    ASSERT_EQ(run_both(work, import(1, "work.docs"), "%put ready;").first, 0) << read("a.log");
    auto [w, r] = run_both(work, writer, reader);
    EXPECT_EQ(w, 0) << "round " << round << ", the writer:\n" << read("a.log");
    ASSERT_EQ(r, 0) << "round " << round << ", the reader:\n" << read("b.log");
    for (int k = 0; k < 6; ++k)
      for (const std::string name : {"copy", "direct"}) {
        std::string why;
        const std::string file = name + std::to_string(k) + ".csv";
        EXPECT_NE(generation_of_copy(read(file), why), 0) << "round " << round << ", " << file << ": " << why;
      }
  }
}

TEST_F(TwoRuns, TwoWritersOfDifferentDataSetsBothSucceed) {
  const std::string work = path("work");
  // Both first read the same file, so that they open the library together.
  auto program = [&](const std::string &name, int first) {
    std::string p = import(1, "work." + name + "0");
    for (int k = 0; k < 4; ++k)
      p += import(first + k % 3, "work." + name) + "data work." + name + "2; set work." + name + "; run;\n";
    return p;
  };
  for (int round = 0; round < kRounds; ++round) {
    // Every other round on a new folder: both runs make the library at once.
    if (round % 2 == 0) fs::remove_all(work);
    auto [a, b] = run_both(work, program("a", 1), program("b", 4));
    EXPECT_EQ(a, 0) << "round " << round << ":\n" << read("a.log");
    EXPECT_EQ(b, 0) << "round " << round << ":\n" << read("b.log");
    std::string why;
    EXPECT_EQ(generation_in(work, "a", why), 1) << why;
    EXPECT_EQ(generation_in(work, "a2", why), 1) << why;
    EXPECT_EQ(generation_in(work, "b", why), 4) << why;
    EXPECT_EQ(generation_in(work, "b2", why), 4) << why;
  }
}

TEST_F(TwoRuns, TwoWritersOfTheSameDataSetEachLandWholeAndTheLastStands) {
  const std::string work = path("work");
  auto program = [&](const std::string &who, int first) {
    std::string p;
    for (int k = 0; k < 4; ++k)
      p += import(first + k % 2, "work.docs") + export_to("work.docs", who + std::to_string(k) + ".csv");
    return p;
  };
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) fs::remove_all(work);
    auto [a, b] = run_both(work, program("a", 1), program("b", 3));
    EXPECT_EQ(a, 0) << "round " << round << ":\n" << read("a.log");
    EXPECT_EQ(b, 0) << "round " << round << ":\n" << read("b.log");
    for (int k = 0; k < 4; ++k)
      for (const std::string who : {"a", "b"}) {
        std::string why;
        const std::string file = who + std::to_string(k) + ".csv";
        EXPECT_NE(generation_of_copy(read(file), why), 0) << "round " << round << ", " << file << ": " << why;
      }
    // Each program's last write is generation 2 (a) or 4 (b): one of them stands.
    std::string why;
    const int last = generation_in(work, "docs", why);
    EXPECT_TRUE(last == 2 || last == 4) << "round " << round << ": generation " << last << " " << why;
  }
}

}  // namespace
