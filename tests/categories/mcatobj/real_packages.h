// The package descriptions of `apt-cache dumpavail` with their Sections,
// the words the word tokenizer cuts them into, and the category file of one
// category per Section the real-data suite and the benchmark share.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/byte_words.h"

namespace real_packages {

struct Package {
  std::string section, description;
};

// Every package's Section and first line of Description, in order.
inline const std::vector<Package> &packages() {
  static const std::vector<Package> all = [] {
    std::vector<Package> out;
    FILE *p = popen("apt-cache dumpavail 2>/dev/null", "r");
    if (!p) return out;
    char buffer[16384];
    Package cur;
    auto flush = [&]() {
      if (!cur.section.empty() && !cur.description.empty()) out.push_back(cur);
      cur = Package{};
    };
    while (fgets(buffer, sizeof buffer, p)) {
      std::string line = buffer;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (line.empty()) flush();
      if (line.rfind("Section: ", 0) == 0) cur.section = line.substr(9);
      if (line.rfind("Description: ", 0) == 0) cur.description = line.substr(13);
    }
    flush();
    pclose(p);
    return out;
  }();
  return all;
}

// The word tokenizer's bytes: letters, digits and every byte from 80 on.
inline bool word_byte(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

// The words of a text as the word tokenizer cuts them, lower-cased.
inline std::vector<std::string> description_words(const std::string &text) {
  return byte_words(text, word_byte);
}

inline bool plain_word(const std::string &w, size_t min_length) {
  return w.size() >= min_length && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The most frequent plain words of each Section's descriptions, most
// frequent first (ties by the word).
inline std::map<std::string, std::vector<std::string>> section_words(size_t n, size_t min_length = 4) {
  std::map<std::string, std::map<std::string, int>> counts;
  for (const Package &p : packages())
    for (const std::string &w : description_words(p.description))
      if (plain_word(w, min_length)) ++counts[p.section][w];
  std::map<std::string, std::vector<std::string>> out;
  for (auto &[section, c] : counts) {
    std::vector<std::pair<int, std::string>> v;
    for (auto &[w, k] : c) v.emplace_back(-k, w);
    std::sort(v.begin(), v.end());
    for (size_t i = 0; i < v.size() && i < n; ++i) out[section].push_back(v[i].second);
  }
  return out;
}

inline std::vector<std::vector<int32_t>> read_answers(const std::string &path) {
  std::vector<std::vector<int32_t>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::vector<int32_t> v;
    int32_t x;
    while (s >> x) v.push_back(x);
    std::sort(v.begin(), v.end());
    out.push_back(v);
  }
  return out;
}

inline bool run_peer(const std::string &script, const std::string &dir) {
  const std::string command = "/usr/bin/python3 " + std::string(QUV_SOURCE_DIR) +
                              "/tests/categories/mcatobj/peers/" + script + " " + dir;
  return std::system(command.c_str()) == 0;
}

// One category per Section with at least eight plain words (w0 .. w7, most
// frequent first), numbered by the Section's place: every fifth a boolean
// line (AND,w0,(OR,w1,w2),(NOT,w3)) beside a term line it overrides; the
// others the term lines "w0","w1" and "w2", the line MIN_2,"w3","w4","w5" and
// a negative line of the next Section's first word; every seventh also a
// negative line of w6.
struct SectionCategory {
  int32_t number;
  bool boolean;
  std::vector<std::string> words;  // w0 .. w7
  std::vector<std::string> negatives;
};

struct SectionCategories {
  std::string file;
  int32_t last_number = 0;
  std::vector<SectionCategory> categories;
};

inline SectionCategories section_categories() {
  SectionCategories out;
  const auto words = section_words(8);
  int32_t k = 0;
  for (auto it = words.begin(); it != words.end(); ++it) {
    const std::vector<std::string> &w = it->second;
    ++k;
    if (w.size() < 8) continue;
    auto next = std::next(it) == words.end() ? words.begin() : std::next(it);
    const std::string n = std::to_string(k) + ":" + it->first + ":";
    auto q = [](const std::string &s) { return "\"" + s + "\""; };
    SectionCategory c{k, k % 5 == 0, w, {}};
    if (c.boolean) {
      out.file += n + "(AND," + q(w[0]) + ",(OR," + q(w[1]) + "," + q(w[2]) + "),(NOT," + q(w[3]) + "))\n";
      out.file += n + q(w[4]) + "\n";
    } else {
      out.file += n + q(w[0]) + "," + q(w[1]) + "\n";
      out.file += n + q(w[2]) + "\n";
      out.file += n + "MIN_2," + q(w[3]) + "," + q(w[4]) + "," + q(w[5]) + "\n";
      const std::string &neg = next->second.empty() ? w[7] : next->second[0];
      if (std::find(w.begin(), w.begin() + 6, neg) == w.begin() + 6) {
        out.file += n + "-" + q(neg) + "\n";
        c.negatives.push_back(neg);
      }
      if (k % 7 == 0) {
        out.file += n + "-\"" + w[6] + "\"\n";
        c.negatives.push_back(w[6]);
      }
    }
    out.categories.push_back(c);
  }
  out.last_number = k;
  return out;
}

// The weight file of 50 Sections x 200 words (thresholds 1.0 to 2.0, weights
// 0.25 to 1.0) and the same as "<category>,<threshold>" and
// "<category>,<word>,<weight>" lines for the peers; the number of Sections.
struct SectionWeights {
  std::string file, reference;
  int32_t categories = 0;
};

inline SectionWeights section_weights() {
  SectionWeights out;
  for (const auto &[section, w] : section_words(200, 2)) {
    if (out.categories == 50) break;
    if (w.size() < 200) continue;
    const int32_t k = out.categories++;
    const float threshold = 1.0f + 0.25f * static_cast<float>(k % 5);
    out.file += "__threshold," + section + ":" + std::to_string(threshold) + "\n";
    out.reference += std::to_string(k) + "," + std::to_string(threshold) + "\n";
    for (size_t i = 0; i < w.size(); ++i) {
      const float x = 0.25f * static_cast<float>(1 + (i * 7 + static_cast<size_t>(k)) % 4);
      out.file += w[i] + ",x:" + std::to_string(x) + "\n";
      out.reference += std::to_string(k) + "," + w[i] + "," + std::to_string(x) + "\n";
    }
  }
  return out;
}

}  // namespace real_packages
