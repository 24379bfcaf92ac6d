// The registry of live lexers (tlex_internal.h). Lexers are made and freed
// on any thread, so the set is guarded.
#include <mutex>
#include <unordered_set>

#include "grammar/tlex/tlex_internal.h"

namespace {

std::mutex &registry_lock() {
  static std::mutex lock;
  return lock;
}

std::unordered_set<const void *> &registry() {
  static auto *live = new std::unordered_set<const void *>();  // lives as long as the process
  return *live;
}

}  // namespace

void register_live_tlex(const tlex *lexer) {
  std::lock_guard<std::mutex> hold(registry_lock());
  registry().insert(lexer);
}

void forget_live_tlex(const tlex *lexer) {
  std::lock_guard<std::mutex> hold(registry_lock());
  registry().erase(lexer);
}

bool is_live_tlex(const void *object) {
  std::lock_guard<std::mutex> hold(registry_lock());
  return registry().count(object) != 0;
}
