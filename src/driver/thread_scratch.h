// One thread's matching objects, made on its first call after a load and
// kept for the calls that follow; a release frees every thread's set at once
// (no worker runs then) and moves to a new generation, so that a thread's
// slot from before is never used again.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

template <typename Scratch>
class threadScratch {
 public:
  // The calling thread's set, or the one `make` gives (none stays none).
  template <typename Make>
  Scratch *get(Make make) {
    Slot &mine = slot();
    if (mine.generation == generation_ && mine.set) return mine.set;
    Scratch *s = make();
    if (!s) return nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      sets_.push_back(s);
    }
    mine = Slot{generation_, s};
    return s;
  }

  template <typename Release>
  void releaseAll(Release release) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Scratch *s : sets_) release(s);
    sets_.clear();
    ++generation_;
  }

  bool empty() {
    std::lock_guard<std::mutex> hold(lock_);
    return sets_.empty();
  }

 private:
  struct Slot {
    uint64_t generation = 0;
    Scratch *set = nullptr;
  };
  static Slot &slot() {
    thread_local Slot s;
    return s;
  }

  uint64_t generation_ = 1;
  std::mutex lock_;  // the registry of the threads' sets
  std::vector<Scratch *> sets_;
};
