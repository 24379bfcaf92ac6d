// hunspell as a peer in its pipe mode: each word's answer, in order.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morphology/real_text.h"

namespace {

namespace fs = std::filesystem;

// hunspell's answer per word: accepted, or its suggestions in order.
struct peer_answer {
  bool accepted = false;
  std::vector<std::string> suggestions;
};

// The peer runs in three processes side by side, each on a third of the
// words, its answers read back in order.
std::vector<peer_answer> ask_peer(const std::string &command, const std::vector<std::string> &words) {
  constexpr int kParts = 3;
  const fs::path base = fs::temp_directory_path() / ("quv_spell_peer_" + std::to_string(getpid()));
  const size_t per = (words.size() + kParts - 1) / kParts;
  std::string script;
  for (int p = 0; p < kParts; ++p) {
    std::ofstream f(base.string() + ".in" + std::to_string(p), std::ios::binary);
    for (size_t i = p * per; i < words.size() && i < (p + 1) * per; ++i) f << '^' << words[i] << '\n';
    script += command + " < " + base.string() + ".in" + std::to_string(p) + " > " + base.string() +
              ".out" + std::to_string(p) + " 2>/dev/null & ";
  }
  real_text::run(script + "wait");
  std::vector<peer_answer> answers;
  for (int p = 0; p < kParts; ++p) {
    std::ifstream out(base.string() + ".out" + std::to_string(p), std::ios::binary);
    std::string line;
    std::getline(out, line);  // the banner
    peer_answer cur;
    bool any = false;
    while (std::getline(out, line)) {
      if (line.empty()) {
        answers.push_back(any ? cur : peer_answer{true, {}});
        cur = peer_answer{};
        any = false;
        continue;
      }
      any = true;
      if (line[0] == '*' || line[0] == '+' || line[0] == '-') {
        cur.accepted = true;
      } else if (line[0] == '&') {
        const std::string rest = line.substr(line.find(": ") + 2);
        size_t at = 0;
        while (at <= rest.size()) {
          const size_t comma = rest.find(", ", at);
          cur.suggestions.push_back(rest.substr(at, comma - at));
          if (comma == std::string::npos) break;
          at = comma + 2;
        }
      }
    }
    fs::remove(base.string() + ".in" + std::to_string(p));
    fs::remove(base.string() + ".out" + std::to_string(p));
  }
  return answers;
}

}  // namespace
