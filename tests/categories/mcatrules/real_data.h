// The real texts of the rule-set suites: the first lines of Debian's
// package descriptions, and the bytes that make words.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/byte_words.h"

#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "foundation/d_string.h"

// The first line of every description `apt-cache dumpavail` gives, in order.
inline const std::vector<std::string> &descriptions() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> out;
    FILE *p = popen("apt-cache dumpavail 2>/dev/null", "r");
    if (!p) return out;
    char buffer[8192];
    while (fgets(buffer, sizeof buffer, p)) {
      if (std::strncmp(buffer, "Description: ", 13) != 0) continue;
      std::string line = buffer + 13;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!line.empty()) out.push_back(line);
    }
    pclose(p);
    return out;
  }();
  return lines;
}

inline bool word_byte(unsigned char c) {
  return std::isalnum(c) || (c >= 0xC0 && c <= 0xFC);
}

// The tokens of a text: runs of letters, digits and the bytes C0 to FC.
inline std::vector<std::string> tokens_of(const std::string &text) {
  return byte_words(text, word_byte);
}

// The tokens the word tokenizer gives: both sides of a token-sequence
// comparison cut the texts alike.
inline std::vector<std::string> tokens_with(tokenizer_o *tk, const std::string &text) {
  std::vector<std::string> out;
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text.c_str()); r; r = tk->next_token(tk, t, text.c_str()))
    out.emplace_back(t->word->buffer);
  tk->rmToken(tk, t, 0);
  return out;
}
