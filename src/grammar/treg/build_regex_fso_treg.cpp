// build_regex_fso_treg: the union of the patterns of a text file, one per
// non-empty line, compacted (minimised and pruned) every 101 lines so that
// the product stays small.
#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/union_fso.h"
#include "grammar/treg/treg.h"

FSOBJECT *build_regex_fso_treg(const char *path) {
  FILE *stream = path != nullptr ? fopen(path, "r") : nullptr;
  if (stream == nullptr) return nullptr;
  d_string *line = init_d_string(256);
  FSOBJECT *result = nullptr;
  int32_t since = 0;
  bool failed = line == nullptr;
  while (!failed && d_string_fgets(line, stream) != 0) {
    if (line->length == 0) continue;
    FSOBJECT *fso = regex_to_fso_treg(line->buffer, nullptr, nullptr, nullptr);
    if (fso == nullptr) {
      fprintf(stderr, "regex error: %s", line->buffer);
      const std::string text = std::string("regex error: ") + line->buffer;
      kx_end_process(text.c_str());
      failed = true;
      break;
    }
    if (since >= 100 && result != nullptr) {
      FSOBJECT *pruned = gmnm_standard_fsobject(result);
      if (pruned != nullptr) {
        result->rmO(result, 0);
        result = pruned;
      }
      since = 0;
    } else {
      ++since;
    }
    if (result == nullptr) {
      result = fso;
      continue;
    }
    FSOBJECT *both = union_fso(result, fso);
    result->rmO(result, 0);
    fso->rmO(fso, 0);
    result = both;
    if (result == nullptr) failed = true;
  }
  if (line != nullptr) free_d_string(line);
  fclose(stream);
  if (failed && result != nullptr) {
    result->rmO(result, 0);
    result = nullptr;
  }
  return result;
}
