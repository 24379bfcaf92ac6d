// The English peer tagger on the fortunes, for the real-data checks of
// the English taggers: the fortune texts, the peer's tags of each (through
// tests/morphology/peers/lingua_tags.pl), the written table from its tags to
// the engine's, the tags' roles, and the walk over the words both cut alike.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "real_text.h"

namespace fortunes_peer {

namespace fs = std::filesystem;

const std::string kResources = std::string(QUV_SOURCE_DIR) + "/resources/morphology";
const std::string kPeer = std::string(QUV_SOURCE_DIR) + "/tests/morphology/peers/lingua_tags.pl";

struct word_tag {
  std::string word, tag;
};

inline std::vector<std::string> fortune_files() {
  std::vector<std::string> out;
  const fs::path dir = "/usr/share/games/fortunes";
  if (!fs::exists(dir)) return out;
  for (const auto &e : fs::directory_iterator(dir)) {
    // The package's own files, not the other languages' folders or links.
    if (!real_text::own_fortune_file(e)) continue;
    out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::vector<std::string> fortunes_of(const std::vector<std::string> &files) {
  std::vector<std::string> out;
  for (const std::string &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, cur;
    while (std::getline(in, line)) {
      if (line == "%") {
        if (cur.find_first_not_of(" \t\n") != std::string::npos) out.push_back(cur);
        cur.clear();
      } else {
        cur += line + "\n";
      }
    }
    if (cur.find_first_not_of(" \t\n") != std::string::npos) out.push_back(cur);
  }
  return out;
}

// The written table: lexicon tag to engine tag, and its word-aware rows.
struct tag_table {
  std::map<std::string, std::string> plain;
  std::map<std::pair<std::string, std::string>, std::string> words;
  std::string engine(const std::string &word, const std::string &tag) const {
    std::string lower = word;
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    auto w = words.find({lower, tag});
    if (w != words.end()) return w->second;
    auto p = plain.find(tag);
    return p != plain.end() ? p->second : "N";
  }
};

// `overrides` replace rows of the plain table (lexicon tag -> engine tag).
inline tag_table read_table(const std::map<std::string, std::string> &overrides = {}) {
  tag_table t;
  std::ifstream in(kResources + "/en_tag_table.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string a, b, c, d;
    f >> a >> b >> c >> d;
    if (a == "=") t.words[{b, c}] = d;
    else t.plain[a] = b;
  }
  for (const auto &[lexicon_tag, engine_tag] : overrides) t.plain[lexicon_tag] = engine_tag;
  return t;
}

// The roles of the engine's English tags.
inline std::map<std::string, std::string> roles() {
  const std::vector<std::pair<const char *, const char *>> table = {
      {"Adj", "A Acomp Asup"}, {"Abbr", "ABBREV"}, {"Adv", "Adv Advcomp Advsup WAdv"},
      {"Aux", "BE3sg BE BEn't BEpp BEpt BEptn't DO3sg DO DOing DOn't DOpp DOpt DOptn't HAVE3sg "
              "HAVE3sgn't HAVE HAVEing HAVEn't HAVEpp HAVEpt HAVEptn't Md Mdn't"},
      {"Conj", "C"}, {"Det", "Det PossDet PreDet WDet"}, {"Noun", "F N Npl inc alpha file url"},
      {"Interj", "Int"}, {"Num", "Num time date digit"}, {"Prop", "PN"},
      {"Pron", "PossPro ProBE ProHAVE ProMD Pro ProV RelPro RPro WPossPro WPro"},
      {"Prep", "Prefix Prep Ptl"}, {"Verb", "V1sg V3sgn't V3sg Ving Vn't Vpp Vptn't Vpt V"},
      {"Punct", "sep"}, {"Newline", "newline"}};
  std::map<std::string, std::string> out;
  for (const auto &[role, tags] : table) {
    std::istringstream f(tags);
    std::string t;
    while (f >> t) out[t] = role;
  }
  return out;
}

// The peer's output of `command`: a line per text of its words and tags,
// all separated by TABs. Nothing when the command does not start.
inline std::vector<std::vector<word_tag>> peer_lines(const std::string &command) {
  std::vector<std::vector<word_tag>> out;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::string line;
  int c;
  while ((c = fgetc(p)) != EOF) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    std::vector<word_tag> pairs;
    size_t at = 0;
    while (at <= line.size()) {
      size_t tab = line.find('\t', at);
      if (tab == std::string::npos) break;
      size_t next = line.find('\t', tab + 1);
      if (next == std::string::npos) next = line.size();
      pairs.push_back({line.substr(at, tab - at), line.substr(tab + 1, next - tab - 1)});
      at = next + 1;
    }
    out.push_back(std::move(pairs));
    line.clear();
  }
  pclose(p);
  return out;
}

inline std::vector<std::vector<word_tag>> peer_tags(const std::vector<std::string> &files) {
  std::string command = "perl " + kPeer;
  for (const std::string &f : files) command += " '" + f + "'";
  return peer_lines(command);
}

// Words cut alike: walk both, re-synchronising on the next equal word
// within a short window when the cuts differ; visit(i, j) for each peer
// word i equal to our word j.
template <class WordAt, class Visit>
void walk_cut_alike(const std::vector<word_tag> &peer, size_t n, WordAt word_at, Visit visit) {
  size_t i = 0, j = 0;
  while (i < peer.size() && j < n) {
    const std::string ours = word_at(j);
    if (peer[i].word == ours) {
      visit(i, j);
      ++i, ++j;
      continue;
    }
    bool synced = false;
    for (size_t d = 1; d <= 6 && !synced; ++d) {
      if (j + d < n && peer[i].word == word_at(j + d)) {
        j += d;
        synced = true;
      } else if (i + d < peer.size() && peer[i + d].word == ours) {
        i += d;
        synced = true;
      }
    }
    if (!synced) ++i, ++j;
  }
}

}  // namespace fortunes_peer
