// Outside bytes as the indexer's argument vector (arguments separated by NUL
// bytes) into an option map; the map is read back whole. The process-wide
// settings the parse may change are put back after each input.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "kix/flatsite.h"
#include "kix/ig_doc.h"
#include "kix/kix_args.h"
#include "quiet_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  std::vector<std::string> args{"kix"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  at_val *options = init_at_val();
  parse_kix_args(options, static_cast<int32_t>(args.size()), argv.data());
  d_string *name = init_d_string(16), *value = init_d_string(16);
  for (uint32_t i = 0; i < nb_attributes_at_val(options); ++i) get_at_at_val(name, value, options, i);
  free_d_string(name);
  free_d_string(value);
  rm_at_val(options, 0);
  set_boolean_term_separator_ig_doc(';');
  set_preserve_flatsite_tags(0);
  return 0;
}
