// The fortune cookies as a test corpus of the classic index (one file a
// fortune, ASCII lower-cased, words of [A-Za-z0-9\x80-\xFF]) and SQLite
// FTS5 over the same texts (tokenizer "ascii", which keeps bytes above 127
// in words) as the independent reference.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "classic_index/builder.h"
#include "classic_index/documents.h"
#include "classic_index/file_collection.h"
#include "classic_index/kx_index.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace classic_test {

inline const char *const kFortuneDir = "/usr/share/games/fortunes";

// Every fortune of the text files of the folder (files without a suffix),
// in file-name order, lower-cased in ASCII; a file's last fortune counts
// without its closing "%" line. Empty when the folder is missing.
inline std::vector<std::string> fortunes() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(kFortuneDir, ec))
    if (e.is_regular_file() && !e.is_symlink() && e.path().extension().empty()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto &f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line, current;
    while (std::getline(in, line)) {
      if (line == "%") {
        out.push_back(current);
        current.clear();
        continue;
      }
      current += line;
      current += '\n';
    }
    if (!current.empty()) out.push_back(current);
  }
  for (auto &t : out)
    for (char &c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An in-memory database with the FTS5 table f of the texts (rowid i is
// text i, its bytes as they stand) and its instance vocabulary vi; a step
// that fails fails the test. The caller closes it.
inline sqlite3 *fts5_of(const std::vector<std::string> &texts) {
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  char *err = nullptr;
  EXPECT_EQ(sqlite3_exec(db,
                         "CREATE VIRTUAL TABLE f USING fts5(body, tokenize='ascii');"
                         "CREATE VIRTUAL TABLE vi USING fts5vocab(f, 'instance');",
                         nullptr, nullptr, &err),
            SQLITE_OK)
      << (err ? err : "");
  sqlite3_free(err);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO f(rowid, body) VALUES (?, ?)", -1, &ins, nullptr);
  for (size_t i = 0; i < texts.size(); ++i) {
    sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i));
    sqlite3_bind_text(ins, 2, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(ins), SQLITE_DONE);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return db;
}

struct Vocabulary {
  // term -> document -> frequency (documents from 0)
  std::map<std::string, std::map<int32_t, int32_t>> postings;
  std::vector<std::vector<std::string>> stream;  // per document its tokens in order
};

// The vocabulary of a database made by fts5_of over n_docs texts.
inline Vocabulary vocabulary_of(sqlite3 *db, size_t n_docs) {
  Vocabulary v;
  v.stream.resize(n_docs);
  sqlite3_stmt *q = nullptr;
  sqlite3_prepare_v2(db, "SELECT term, doc, offset FROM vi ORDER BY doc, offset", -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) {
    const std::string term(reinterpret_cast<const char *>(sqlite3_column_blob(q, 0)),
                           static_cast<size_t>(sqlite3_column_bytes(q, 0)));
    const int32_t doc = sqlite3_column_int(q, 1);
    v.postings[term][doc]++;
    v.stream[static_cast<size_t>(doc)].push_back(term);
  }
  sqlite3_finalize(q);
  return v;
}

// The texts written to dir/f000000, dir/f000001, ... and built in memory
// into one index, a document a file in order; null when the build fails.
// The caller owns the index.
inline kx_index *build_fortune_index(const std::filesystem::path &dir, const std::vector<std::string> &texts) {
  std::vector<std::string> names;
  for (size_t i = 0; i < texts.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06zu", i);
    names.push_back((dir / name).string());
    std::ofstream(names.back(), std::ios::binary) << texts[i];
  }
  std::vector<const char *> paths;
  for (const auto &n : names) paths.push_back(n.c_str());
  paths.push_back(nullptr);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9\\x80-\\xFF]"));
  add_count_tokenizer_o(tk);
  collection_o *c = local_files_to_collection_o(paths.data(), tk);
  kx_index *built = mem_build_from_collection_o_kx_index(c, nullptr, 0);
  c->rmO(c, 0);
  rm_tokenizer_o(tk, 0);
  return built;
}

}  // namespace classic_test
