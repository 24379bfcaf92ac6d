#include "tokenize/owner_id.h"

#include <sys/syscall.h>
#include <unistd.h>

int32_t tkz_owner_id() {
  // Cached per thread: the id never changes during a thread's life.
  thread_local int32_t id = static_cast<int32_t>(syscall(SYS_gettid));
  return id;
}
