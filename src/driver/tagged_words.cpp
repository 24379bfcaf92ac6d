#include "driver/tagged_words.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_generation{1};
std::atomic<bool> g_wanted{false};

}  // namespace

kxTaggedText &kxThreadTagged() {
  thread_local kxTaggedText record;
  return record;
}

uint64_t kxTaggingGeneration() { return g_generation.load(std::memory_order_acquire); }

void kxNextTaggingGeneration() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

void kxWantTaggedWords(bool wanted) { g_wanted.store(wanted, std::memory_order_release); }

bool kxTaggedWordsWanted() { return g_wanted.load(std::memory_order_acquire); }
