// Fixtures shared by the thesaurus suites.
#pragma once

#include <cstdio>
#include <string>

#include "encodings/unicode/case_semantic.h"

namespace thesaurus_fixtures {

// A case semantic that lower-cases A to Z.
inline case_semantic *lower_casing() {
  std::string text = "CASE_STANDARD\n";
  for (char c = 'A'; c <= 'Z'; ++c) text += std::string(1, c) + static_cast<char>(c + 32) + "\n";
  text += "\n";
  FILE *f = fmemopen(text.data(), text.size(), "r");
  case_semantic *cs = read_from_txt_file_case_semantic(f);
  fclose(f);
  return cs;
}

}  // namespace thesaurus_fixtures
