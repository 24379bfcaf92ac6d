// Outside bytes through the rule validator under a switch setting chosen by
// the first byte: an answer for every text, and the strict switches only
// ever narrow the verdict.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "categories/mcatrules/rule_validator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static mcat_rule_validator *plain = init_mcat_rule_validator();
  static mcat_rule_validator *chosen = init_mcat_rule_validator();
  static mcat_rule_validator_engine *engine = init_mcat_rule_validator_engine();
  if (size == 0 || plain == nullptr) return 0;
  set_strict_argument_counts_mcat_rule_validator(chosen, data[0] & 1);
  set_strict_nesting_mcat_rule_validator(chosen, (data[0] >> 1) & 1);
  set_strict_fields_mcat_rule_validator(chosen, (data[0] >> 2) & 1);
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const int32_t strict = rule_is_valid_mcat_rule_validator(chosen, engine, text.c_str());
  const int32_t loose = rule_is_valid_mcat_rule_validator(plain, engine, text.c_str());
  if ((strict != 0 && strict != 1) || (strict && !loose)) std::abort();
  return 0;
}
