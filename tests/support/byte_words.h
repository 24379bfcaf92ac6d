// The words of a text as a byte tokenizer cuts them: the runs of the bytes
// the class takes, lower-cased (ASCII). The real-data checks cut their
// reference texts with it so that both sides of a comparison agree.
#pragma once

#include <cctype>
#include <string>
#include <vector>

template <class WordByte>
std::vector<std::string> byte_words(const std::string &text, WordByte word_byte) {
  std::vector<std::string> out;
  std::string cur;
  for (unsigned char c : text) {
    if (word_byte(c)) {
      cur += static_cast<char>(std::tolower(c));
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
