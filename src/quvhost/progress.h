// Progress of the running step. The data-set routines count the
// observations read and written; while a step runs, a watcher thread
// writes a note every interval with the counts and rates, so that a long
// step can be told from a hung one. A step shorter than the interval
// writes nothing.
//
// Counting costs a plain increment: only the step's own thread writes the
// counts, and the watcher only reads them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct quv_dataset_routines;

namespace quvhost {

class Log;

class StepProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultInterval{10000};

  explicit StepProgress(Log &log) : log_(log) {}
  ~StepProgress();
  StepProgress(const StepProgress &) = delete;
  StepProgress &operator=(const StepProgress &) = delete;

  // How often a running step is reported (tests shorten it).
  void set_interval(std::chrono::milliseconds interval);
  // A step starts: counts from zero, first note one interval from now.
  void begin(const std::string &proc);
  // The step ends: no note is written after this returns.
  void end();

  void count_read() { bump(reads_); }
  void count_write() { bump(writes_); }
  void count_writes(uint64_t n) {
    writes_.store(writes_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  uint64_t reads() const { return reads_.load(std::memory_order_relaxed); }
  uint64_t writes() const { return writes_.load(std::memory_order_relaxed); }

 private:
  static void bump(std::atomic<uint64_t> &c) {
    c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  void watch();
  void write_note(Clock::time_point now);

  Log &log_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::thread watcher_;  // started by the first step
  bool stop_ = false;
  bool running_ = false;
  uint64_t generation_ = 0;  // one per step, so a wait knows its step ended
  std::string proc_;
  Clock::time_point start_;
  std::chrono::milliseconds interval_ = kDefaultInterval;
  std::atomic<uint64_t> reads_{0}, writes_{0};
};

// Makes the routines that read, add and rewrite observations count them
// for the current session's step (once per process).
void count_dataset_routines(quv_dataset_routines &routines);

}  // namespace quvhost
