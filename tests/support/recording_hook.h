// A hook for tests that records what the engine reports and returns
// instead of ending the process. Install it with RecordingHooks in a scope.
#pragma once

#include <string>
#include <vector>

#include "foundation/hooks.h"

struct HookReport {
  int level;
  std::string text;
};

inline std::vector<HookReport> &hook_reports() {
  static std::vector<HookReport> reports;
  return reports;
}

inline void recording_hook(int32_t level, const char *text) {
  hook_reports().push_back({level, text ? text : ""});
}

// Installs the recording hook as error hook and memory hook for its lifetime.
struct RecordingHooks {
  RecordingHooks() {
    hook_reports().clear();
    set_pcatch(recording_hook);
    set_pmemcatch(recording_hook);
  }
  ~RecordingHooks() {
    unset_pcatch();
    unset_pmemcatch();
  }
  const std::vector<HookReport> &reports() const { return hook_reports(); }
  bool saw(const std::string &text) const {
    for (const auto &r : hook_reports())
      if (r.text == text) return true;
    return false;
  }
  size_t count() const { return hook_reports().size(); }
  void clear() { hook_reports().clear(); }
};
