#include "foundation/locks.h"

#include "foundation/hooks.h"

kxnlock *init_kxnlock() {
  auto *l = static_cast<kxnlock *>(kx_alloc(sizeof(kxnlock)));
  if (l == nullptr) return nullptr;
  pthread_mutex_init(&l->mutex, nullptr);
  pthread_cond_init(&l->condition, nullptr);
  return l;
}

void free_kxnlock(kxnlock *l) {
  if (l == nullptr) return;
  pthread_cond_destroy(&l->condition);
  pthread_mutex_destroy(&l->mutex);
  kx_free(l);
}

void lock_kxnlock(kxnlock *l) { pthread_mutex_lock(&l->mutex); }
void unlock_kxnlock(kxnlock *l) { pthread_mutex_unlock(&l->mutex); }
void wait_kxnlock(kxnlock *l) { pthread_cond_wait(&l->condition, &l->mutex); }

struct timespec deadline_kxnlock(const struct timeval &now, uint32_t ms) {
  uint64_t nanos = static_cast<uint64_t>(now.tv_usec) * 1000 +
                   static_cast<uint64_t>(ms % 1000) * 1000000;
  struct timespec deadline {};
  deadline.tv_sec = now.tv_sec + static_cast<time_t>(ms / 1000) +
                    static_cast<time_t>(nanos / 1000000000);
  deadline.tv_nsec = static_cast<long>(nanos % 1000000000);
  return deadline;
}

int wait_with_timeout_kxnlock(kxnlock *l, uint32_t ms) {
  struct timeval now {};
  gettimeofday(&now, nullptr);
  struct timespec deadline = deadline_kxnlock(now, ms);
  return pthread_cond_timedwait(&l->condition, &l->mutex, &deadline) == 0 ? 1 : 0;
}

void notify_kxnlock(kxnlock *l) { pthread_cond_signal(&l->condition); }
void notify_all_kxnlock(kxnlock *l) { pthread_cond_broadcast(&l->condition); }

// ---------------------------------------------------------------- kxrwlock

kxrwlock *init_kxrwlock() {
  auto *w = static_cast<kxrwlock *>(kx_alloc0(sizeof(kxrwlock)));
  if (w == nullptr) return nullptr;
  w->lock = init_kxnlock();
  if (w->lock == nullptr) {
    kx_free(w);
    return nullptr;
  }
  return w;
}

void free_kxrwlock(kxrwlock *w) {
  if (w == nullptr) return;
  free_kxnlock(w->lock);
  kx_free(w);
}

namespace {

inline bool reader_may_enter(const kxrwlock *w) { return w->writer == 0 && w->waiting_writers == 0; }
inline bool writer_may_enter(const kxrwlock *w) { return w->writer == 0 && w->readers == 0; }

// A writer that stops waiting may have been the only thing keeping readers
// out: wake everyone so they re-test, or they would sleep until the next
// unlock.
void withdraw_writer(kxrwlock *w) {
  w->waiting_writers--;
  notify_all_kxnlock(w->lock);
}

}  // namespace

void lock_reader_kxrwlock(kxrwlock *w) {
  lock_kxnlock(w->lock);
  while (!reader_may_enter(w)) wait_kxnlock(w->lock);
  w->readers++;
  unlock_kxnlock(w->lock);
}

int lock_reader_with_timeout_kxrwlock(kxrwlock *w, uint32_t ms) {
  lock_kxnlock(w->lock);
  int taken = 0;
  for (;;) {
    if (reader_may_enter(w)) {
      w->readers++;
      taken = 1;
      break;
    }
    if (ms == 0 || !wait_with_timeout_kxnlock(w->lock, ms)) {
      // The wait may have ended just as the way became free.
      if (ms != 0 && reader_may_enter(w)) continue;
      break;
    }
  }
  unlock_kxnlock(w->lock);
  return taken;
}

void unlock_reader_kxrwlock(kxrwlock *w) {
  lock_kxnlock(w->lock);
  if (w->readers > 0) w->readers--;
  notify_all_kxnlock(w->lock);
  unlock_kxnlock(w->lock);
}

void lock_writer_kxrwlock(kxrwlock *w) {
  lock_kxnlock(w->lock);
  w->waiting_writers++;
  while (!writer_may_enter(w)) wait_kxnlock(w->lock);
  w->waiting_writers--;
  w->writer = 1;
  unlock_kxnlock(w->lock);
}

int lock_writer_with_timeout_kxrwlock(kxrwlock *w, uint32_t ms) {
  lock_kxnlock(w->lock);
  w->waiting_writers++;
  int taken = 0;
  for (;;) {
    if (writer_may_enter(w)) {
      w->waiting_writers--;
      w->writer = 1;
      taken = 1;
      break;
    }
    if (ms == 0 || !wait_with_timeout_kxnlock(w->lock, ms)) {
      if (ms != 0 && writer_may_enter(w)) continue;
      withdraw_writer(w);
      break;
    }
  }
  unlock_kxnlock(w->lock);
  return taken;
}

namespace {

// The shared body of the two single-writer forms; `timed` selects waits of
// `ms` (ms = 0 then gives up instead of waiting).
int single_writer(kxrwlock *w, bool timed, uint32_t ms) {
  lock_kxnlock(w->lock);
  if (w->writer != 0 || w->waiting_writers != 0) {
    unlock_kxnlock(w->lock);
    return 0;
  }
  w->waiting_writers = 1;
  int taken = 0;
  for (;;) {
    if (w->writer != 0 || w->waiting_writers > 1) {
      withdraw_writer(w);
      break;
    }
    if (w->readers == 0) {
      w->waiting_writers--;
      w->writer++;
      taken = 1;
      break;
    }
    if (!timed) {
      wait_kxnlock(w->lock);
    } else if (ms == 0 || !wait_with_timeout_kxnlock(w->lock, ms)) {
      if (ms != 0 && w->writer == 0 && w->waiting_writers == 1 && w->readers == 0) continue;
      withdraw_writer(w);
      break;
    }
  }
  unlock_kxnlock(w->lock);
  return taken;
}

}  // namespace

int lock_single_writer_kxrwlock(kxrwlock *w) { return single_writer(w, false, 0); }

int lock_single_writer_with_timeout_kxrwlock(kxrwlock *w, uint32_t ms) {
  return single_writer(w, true, ms);
}

void unlock_writer_kxrwlock(kxrwlock *w) {
  lock_kxnlock(w->lock);
  if (w->writer > 0) w->writer--;
  notify_all_kxnlock(w->lock);
  unlock_kxnlock(w->lock);
}
