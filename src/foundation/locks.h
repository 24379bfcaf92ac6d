// Locks for the multi-threaded servers: `kxnlock`, a mutex paired with one
// condition variable, and `kxrwlock`, a reader/writer lock on one kxnlock
// that prefers writers. Time-outs are unsigned counts of milliseconds.
//
// A thread must not take a kxrwlock twice without releasing it; the lock
// keeps no owner and does not detect it.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include <cstdint>

struct kxnlock {
  pthread_mutex_t mutex;
  pthread_cond_t condition;  // always used with `mutex`
};

kxnlock *init_kxnlock();
void free_kxnlock(kxnlock *l);
void lock_kxnlock(kxnlock *l);
void unlock_kxnlock(kxnlock *l);
// The caller holds the mutex. Returns when signalled (or woken spuriously).
void wait_kxnlock(kxnlock *l);
// Waits until now + ms on the wall clock. 1 when the wait ended by a wake-up,
// 0 on time-out or error. Callers re-test their condition either way.
int wait_with_timeout_kxnlock(kxnlock *l, uint32_t ms);
void notify_kxnlock(kxnlock *l);
void notify_all_kxnlock(kxnlock *l);
// The absolute deadline `ms` milliseconds after `now`.
struct timespec deadline_kxnlock(const struct timeval &now, uint32_t ms);

// Invariants under the inner mutex: writer is 0 or 1; writer = 1 implies
// readers = 0; readers are admitted only while writer = 0 and no writer
// waits.
struct kxrwlock {
  kxnlock *lock;             // owned; its condition is the one every waiter waits on
  uint32_t readers;
  uint32_t writer;
  uint32_t waiting_writers;  // waiting, or announced by a single writer
};

kxrwlock *init_kxrwlock();
void free_kxrwlock(kxrwlock *w);
void lock_reader_kxrwlock(kxrwlock *w);
// 1 when taken; 0 at once for ms = 0 while a writer holds or waits, or after
// a wait of ms that ended without the lock (each wake-up grants ms anew).
int lock_reader_with_timeout_kxrwlock(kxrwlock *w, uint32_t ms);
void unlock_reader_kxrwlock(kxrwlock *w);
void lock_writer_kxrwlock(kxrwlock *w);
int lock_writer_with_timeout_kxrwlock(kxrwlock *w, uint32_t ms);
// A writer that never queues behind another writer: 0 at once when a writer
// holds or waits, and 0 as soon as another writer starts waiting while it
// waits for the readers to drain.
int lock_single_writer_kxrwlock(kxrwlock *w);
int lock_single_writer_with_timeout_kxrwlock(kxrwlock *w, uint32_t ms);
void unlock_writer_kxrwlock(kxrwlock *w);
