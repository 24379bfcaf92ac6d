// The fortune-cookie data set of the classic index benchmarks: the
// fortunes read and lower-cased, the files they are written to, and the
// index built from those files.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <xapian.h>

#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/kx_index.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace bench_classic {

// The words of every index of the benchmarks: ASCII letters and digits and
// every byte above 127.
inline const char *const kWordClass = "[A-Za-z0-9\\x80-\\xFF]";

// Every fortune closed by a "%" line in the text files (no suffix) of the
// system's fortune folder, in file-name order, ASCII lower-cased. A file's
// unclosed last fortune is left out.
inline std::vector<std::string> closed_fortunes() {
  namespace fs = std::filesystem;
  std::vector<std::string> fortunes;
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator("/usr/share/games/fortunes"))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension().empty()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, current;
    while (std::getline(in, line)) {
      if (line == "%") {
        fortunes.push_back(current);
        current.clear();
      } else {
        current += line + "\n";
      }
    }
  }
  for (auto &t : fortunes)
    for (char &c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return fortunes;
}

// The name of document i's file in the folder: f000000, f000001, ...
inline std::string fortune_file(const std::filesystem::path &dir, size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06zu", i);
  return (dir / name).string();
}

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The Xapian document of a text: each run of the word class a term, at
// positions 1, 2, ...; runs longer than 245 bytes, which Xapian refuses,
// are left out and take no position.
inline Xapian::Document xapian_document(const std::string &text) {
  auto word_byte = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
  };
  Xapian::Document doc;
  Xapian::termpos pos = 0;
  for (size_t i = 0; i < text.size();) {
    if (!word_byte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && word_byte(static_cast<unsigned char>(text[j]))) ++j;
    if (j - i <= 245) doc.add_posting(text.substr(i, j - i), ++pos);
    i = j;
  }
  return doc;
}

// The index of the files, one document each in order, built in memory with
// a counting tokenizer of the class. The caller owns the index.
inline kx_index *build_from_files(const std::vector<std::string> &files, const char *word_class = kWordClass) {
  std::vector<const char *> paths;
  for (const auto &p : files) paths.push_back(p.c_str());
  paths.push_back(nullptr);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(word_class));
  add_count_tokenizer_o(tk);
  collection_o *c = local_files_to_collection_o(paths.data(), tk);
  kx_index *index = mem_build_from_collection_o_kx_index(c, nullptr, 0);
  c->rmO(c, 0);
  rm_tokenizer_o(tk, 0);
  return index;
}

}  // namespace bench_classic
