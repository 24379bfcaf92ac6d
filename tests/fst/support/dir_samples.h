// Word lists and small automata shared by the direct-access layout suites.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"

namespace fst_test {

constexpr const char *kWamerican = "/usr/share/dict/american-english";

// The non-empty lines of Debian's wamerican list in byte order without
// repeats (LC_ALL=C sort -u); empty when the list is not installed.
inline std::vector<std::string> wamerican_words() {
  std::vector<std::string> words;
  FILE *in = fopen(kWamerican, "rb");
  if (in == nullptr) return words;
  char line[512];
  while (fgets(line, sizeof line, in) != nullptr) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0] != 0) words.emplace_back(line);
  }
  fclose(in);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// An acceptor of the 256 one-byte words: no byte is left for the marks.
inline AT_L13 *every_byte_at_l13() {
  AT_L13 *aut = init_at_l13(300);
  add_state_atl13(aut);
  for (int c = 0; c < 256; ++c) {
    char w[1] = {static_cast<char>(c)};
    add_path_tree_len_atl13(aut, 0, w, 1, 5);
  }
  return aut;
}

// The minimal acceptor of the words (type 5).
inline AT_L13 *minimal_words_at_l13(const std::vector<std::string> &words) {
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (const std::string &w : words)
    add_path_tree_len_atl13(aut, 0, w.data(), static_cast<uint32_t>(w.size()), 5);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  return aut;
}

}  // namespace fst_test
