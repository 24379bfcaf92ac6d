// Pieces shared by the memory-image tests: 8-aligned blocks and a child
// process to relocate images in.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An 8-aligned block of bytes.
struct Block {
  explicit Block(uint64_t size) : words(size / 8 + 1, 0), size(size) {}
  unsigned char *data() { return reinterpret_cast<unsigned char *>(words.data()); }
  std::string bytes() const { return std::string(reinterpret_cast<const char *>(words.data()), size); }
  std::vector<uint64_t> words;
  uint64_t size;
};

// Runs f in a child process; its exit status (0 when f returned true).
template <class F>
int in_child(F f) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(f() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}
