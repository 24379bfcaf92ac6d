// Small helpers of the fact-extraction suites: little-endian words of
// expected bytes, and objects compiled from a tagging-rule text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "thesaurus/lei/lei_tagging.h"

namespace thesaurus_test {

inline std::string le(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

inline lei *lei_with_rules(const char *text) {
  FILE *f = fmemopen(const_cast<char *>(text), std::strlen(text), "r");
  lei *o = build_lei_from_gram_stream(f);
  fclose(f);
  return o;
}

}  // namespace thesaurus_test
