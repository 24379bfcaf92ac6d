// Outside bytes through the quick syntax scan of category lines and the
// extended check: an answer and a known message for every line, and the
// extended check never passes a line the scan refuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "categories/mcatobj/rule_syntax_check.h"
#include "categories/mcatrules/rule_validator.h"
#include "foundation/d_string.h"

namespace {
bool known(const char *m) {
  static const char *const prefixes[] = {"Rule Id Missing",      "Unbalanced parenthesis.\n",
                                         "Unknown operator at",  "Syntax error at ",
                                         "Missing quote.\n",     "Missing numeric argument.\n",
                                         "Missing closing quote.\n", "Error at \n",
                                         "Syntax Error"};
  for (const char *p : prefixes)
    if (std::strncmp(m, p, std::strlen(p)) == 0) return true;
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static mcat_rule_validator *validator = init_strict_mcat_rule_validator();
  static mcat_rule_validator_engine *engine = init_mcat_rule_validator_engine();
  const std::string line(reinterpret_cast<const char *>(data), size);
  d_string *message = init_d_string(64);
  const int32_t scan = check_rule_syntax_mcatobj(message, line.c_str());
  if (!scan && !known(message->buffer)) std::abort();
  clear_d_string(message);
  const int32_t extended = extended_check_rule_syntax_mcatobj(message, line.c_str(), validator, engine);
  if (extended && !scan) std::abort();
  if (!extended && !known(message->buffer)) std::abort();
  free_d_string(message);
  return 0;
}
