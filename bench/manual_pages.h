// The pages of Debian's reference manual (/usr/share/debian-reference)
// whose names end in a suffix, read whole in path order, for the HTML
// benchmarks; and html2text (-utf8 -nobs) reading them all in one process,
// the peer those benchmarks run beside.
#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace manual_pages {

struct pages {
  std::vector<std::string> paths;
  std::vector<std::string> texts;
  size_t bytes = 0;
};

// No pages when the manual is not installed.
inline pages read_pages(const char *suffix) {
  pages p;
  const char *dir = "/usr/share/debian-reference";
  const size_t n = strlen(suffix);
  if (DIR *d = opendir(dir)) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
        p.paths.push_back(std::string(dir) + "/" + name);
    }
    closedir(d);
  }
  std::sort(p.paths.begin(), p.paths.end());
  for (const std::string &path : p.paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    p.texts.push_back(s.str());
    p.bytes += p.texts.back().size();
  }
  return p;
}

// html2text over every page in one process, its output to /dev/null.
inline void html2text(benchmark::State &state, const pages &m) {
  if (m.paths.empty()) state.SkipWithError("no debian-reference-en");
  std::vector<std::string> args{"/usr/bin/html2text", "-utf8", "-nobs", "-o", "/dev/null"};
  args.insert(args.end(), m.paths.begin(), m.paths.end());
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || status != 0) {
      state.SkipWithError("html2text did not run");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * m.bytes));
}

}  // namespace manual_pages
