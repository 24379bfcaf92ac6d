// Outside bytes as a fact-extraction configuration text. Reports go to a
// hook that records and returns. An accepted configuration holds only
// non-empty keys and paths without blanks at their ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "fuzz_scratch.h"
#include "quiet_reports.h"
#include "thesaurus/lei/lei.h"

namespace {

bool blank_end(const std::string &s) {
  return s.empty() || s.front() == ' ' || s.back() == ' ' || s.front() == '\t' || s.back() == '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  if (!fuzz_scratch::write(data, size)) return 0;
  lei_config *c = load_lei_config(fuzz_scratch::path().c_str());
  fuzz_scratch::remove();
  if (c == nullptr) return 0;
  d_string *name = init_d_string(16), *value = init_d_string(16);
  for (uint32_t i = 0; i < nb_attributes_at_val(c->keys); ++i) {
    get_at_at_val(name, value, c->keys, i);
    const std::string k(name->buffer == nullptr ? "" : name->buffer), v(value->buffer == nullptr ? "" : value->buffer);
    if (blank_end(k) || blank_end(v)) abort();
  }
  free_d_string(name);
  free_d_string(value);
  rm_lei_config(c);
  return 0;
}
