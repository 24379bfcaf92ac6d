// Outside bytes as the combiners' source lines: the first byte chooses the
// combiner (classifier, case-insensitive classifier as a pattern set,
// semantic dictionary or regular expressions), the rest is its source file.
// Every line form is also cut and rewritten on its own.
#include <cstdint>
#include <cstdio>
#include <string>

#include "concepts/tx/tx_combine.h"
#include "foundation/d_string.h"
#include "foundation/dd_string.h"
#include "foundation/hash_string.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "fuzz_scratch.h"
#include "quiet_reports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_reports::quiet();
  // Bounded, so that one input does not compile thousands of expressions.
  if (size < 1 || size > 4096) return 0;
  const int mode = data[0] % 4;
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  size_t at = 0;
  std::string out, rule;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    split_grouped_regex_line_tx(line.data(), line.size());
    split_source_regex_line_tx(line.data(), line.size());
    out.clear();
    rewrite_info_classifier_tx(out, rule, line.data(), line.size(), 3, 0);
    at = end + 1;
  }
  if (!fuzz_scratch::write(data + 1, size - 1)) return 0;
  const std::string &path = fuzz_scratch::path();
  const std::string rules = path + ".rules";
  dd_string *files = init_dd_string(1);
  set_at_dd_string(files, 0, path.c_str());
  hash_string *patterns = init_hash_string(4, 0);
  add_elt_hash_string(patterns, path.c_str(), 3);
  if (mode == 0 || mode == 1) {
    int32_t conditions = 0;
    void *made = combine_with_info_classifiers_from_files(&conditions, rules.c_str(), files, patterns,
                                                          nullptr, nullptr, 1, mode, mode);
    if (made && mode == 1) rm_fpat(static_cast<fpat *>(made), 0);
    if (made && mode == 0) rm_classifier(static_cast<classifier *>(made), 0);
    std::remove(rules.c_str());
  } else if (mode == 2) {
    if (classifier *cl = combine_classifiers_from_files(files, 1)) rm_classifier(cl, 0);
  } else {
    if (fpat *f = combine_with_info_regex_from_files(files, patterns, 1, 0)) rm_fpat(f, 0);
  }
  free_hash_string(patterns);
  rm_dd_string(files, 0);
  fuzz_scratch::remove();
  return 0;
}
