#include "quvhost/progress.h"

#include <system_error>

#include "host/dataset_routines.h"
#include "quvhost/log.h"
#include "quvhost/session.h"

namespace quvhost {

StepProgress::~StepProgress() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void StepProgress::set_interval(std::chrono::milliseconds interval) {
  std::lock_guard<std::mutex> lock(mu_);
  interval_ = interval.count() > 0 ? interval : kDefaultInterval;
}

void StepProgress::begin(const std::string &proc) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    reads_.store(0, std::memory_order_relaxed);
    writes_.store(0, std::memory_order_relaxed);
    proc_ = proc;
    start_ = Clock::now();
    running_ = true;
    ++generation_;
    if (!watcher_.joinable()) {
      try {
        watcher_ = std::thread([this] { watch(); });
      } catch (const std::system_error &) {
        // No thread to be had: the step runs all the same, without notes.
      }
    }
  }
  cv_.notify_all();
}

void StepProgress::end() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    running_ = false;
    ++generation_;
  }
  cv_.notify_all();
}

void StepProgress::watch() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    if (!running_) {
      cv_.wait(lock, [this] { return stop_ || running_; });
      continue;
    }
    const uint64_t step = generation_;
    Clock::time_point due = start_ + interval_;
    while (!cv_.wait_until(lock, due, [&] { return stop_ || generation_ != step; })) {
      // Written under the lock, so end() cannot return while a note of
      // its step is still being written.
      Clock::time_point now = Clock::now();
      write_note(now);
      due += interval_;
      if (due <= now) due = now + interval_;
    }
  }
}

void StepProgress::write_note(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const uint64_t r = reads(), w = writes();
  auto rate = [&](uint64_t n) {
    return static_cast<long long>(seconds > 0 ? static_cast<double>(n) / seconds : 0.0);
  };
  log_.message(175, 60, proc_.c_str(), static_cast<long long>(seconds + 0.5),
               static_cast<long long>(r), rate(r), static_cast<long long>(w), rate(w));
}

namespace {

// The routines being counted, as they were before.
quv_dataset_routines g_plain{};

StepProgress *progress() {
  Session *s = current_session_or_null();
  return s ? s->progress.get() : nullptr;
}

int32_t counted_read(int32_t rc) {
  if (rc == 0)
    if (StepProgress *p = progress()) p->count_read();
  return rc;
}

int32_t counted_write(int32_t rc) {
  if (rc == 0)
    if (StepProgress *p = progress()) p->count_write();
  return rc;
}

int32_t read_next(quv_dataset *ds) { return counted_read(g_plain.read_next(ds)); }
int32_t read_obs(quv_dataset *ds, int64_t obs) { return counted_read(g_plain.read_obs(ds, obs)); }
int32_t index_next(quv_dataset *ds) { return counted_read(g_plain.index_next(ds)); }
int32_t add(quv_dataset *ds) { return counted_write(g_plain.add(ds)); }
int32_t update(quv_dataset *ds) { return counted_write(g_plain.update(ds)); }
int32_t add_many(quv_dataset *ds, const void *records, int32_t count) {
  int32_t rc = g_plain.add_many(ds, records, count);
  if (rc == 0 && count > 0)
    if (StepProgress *p = progress()) p->count_writes(static_cast<uint64_t>(count));
  return rc;
}

}  // namespace

void count_dataset_routines(quv_dataset_routines &routines) {
  static std::once_flag once;
  std::call_once(once, [&routines] {
    g_plain = routines;
    routines.read_next = read_next;
    routines.read_obs = read_obs;
    routines.index_next = index_next;
    routines.add = add;
    routines.update = update;
    routines.add_many = add_many;
  });
}

}  // namespace quvhost
