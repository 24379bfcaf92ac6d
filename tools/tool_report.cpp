#include "tool_report.h"

#include <cstdio>

#include "foundation/hooks.h"

namespace tool_report {

namespace {
bool g_failed = false;
}

void report(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY) g_failed = true;
  std::string message = text != nullptr ? text : "";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  const char *lead = level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY ? "ERROR: "
                     : level == KX_LEVEL_WARNING                        ? "WARNING: "
                                                                        : "";
  std::fprintf(stderr, "%s%s\n", lead, message.c_str());
}

void install() {
  set_pcatch(report);
  set_pmemcatch(report);
}

bool failed() { return g_failed; }

int fail(const std::string &message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

}  // namespace tool_report
