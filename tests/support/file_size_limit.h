// A write that fails part way, as on a full disk: for its lifetime the
// process may not make any file grow beyond `bytes` (RLIMIT_FSIZE), and a
// write past it fails with EFBIG instead of raising SIGXFSZ. Files already
// larger stay as they are. One thread at a time: the limit is the process's.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace quv_test {

class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  file_size_limit(const file_size_limit &) = delete;
  file_size_limit &operator=(const file_size_limit &) = delete;
  // False when the limit could not be set (the test should skip).
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace quv_test
