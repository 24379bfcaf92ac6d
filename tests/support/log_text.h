// A session log's lines as one text, for a failed expectation's message.
#pragma once

#include <string>

#include "quvhost/log.h"

namespace quv_test {

inline std::string log_text(const quvhost::Log &log) {
  std::string t;
  for (auto &r : log.records()) t += r.text + "\n";
  return t;
}

}  // namespace quv_test
