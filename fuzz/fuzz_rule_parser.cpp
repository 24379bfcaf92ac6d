// Outside text into the rule language: each line of the input is parsed as
// a rule line with tables that persist across lines (as in one rule-set
// build), and classified as a term-file entry. Reports go to a hook that
// returns, so every rejection path runs to its end.
#include <cstdint>
#include <string>

#include "../tests/categories/mcatrules/parse_harness.h"
#include "categories/mcatrules/split_terms.h"
#include "foundation/hooks.h"

namespace {
void quiet(int32_t, const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_pcatch(quiet);
  set_pmemcatch(quiet);
  {
    ParseHarness h;
    d_string *entry = init_d_string(64);
    const std::string input(reinterpret_cast<const char *>(data), size);
    size_t from = 0;
    for (int line_no = 0; from <= input.size() && line_no < 64; ++line_no) {
      size_t to = input.find('\n', from);
      if (to == std::string::npos) to = input.size();
      const std::string line = input.substr(from, to - from).c_str();  // up to a NUL
      h.default_fields = line_no % 2 ? "body, text" : nullptr;
      h.parse(line);
      if (h.code_length < 0 || h.term_count < 0) __builtin_trap();
      split_entry_mcat_matcher(entry, line.c_str(), line_no % 2, line_no % 3 == 0,
                               line_no % 4 == 0 ? "%" : nullptr);
      from = to + 1;
    }
    free_d_string(entry);
  }
  unset_pcatch();
  unset_pmemcatch();
  return 0;
}
