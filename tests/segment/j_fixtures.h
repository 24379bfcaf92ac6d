// Small Japanese dictionaries for the segmenter suites, built in memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "encodings/cjk/euc_table.h"
#include "foundation/file_cookies.h"
#include "segment/j_mdic.h"
#include "segment_fixtures.h"

namespace jp_test {

// A table of one row (U+3000 and its JIS code).
inline euc_table *small_euc_table() {
  FILE *text = tmpfile();
  fputs("0x2121\t0x2121\t0x3000\n", text);
  rewind(text);
  euc_table *table = build_euc_table(text);
  p_fclose(text);
  return table;
}

// Word i (from 0) has type i + 2 and information string infos[i].
inline j_mdic *dictionary(const std::vector<std::u16string> &words, std::vector<std::u16string> infos = {}) {
  std::vector<std::pair<std::u16string, int>> typed;
  for (size_t i = 0; i < words.size(); ++i) typed.push_back({words[i], static_cast<int>(i) + 2});
  infos.resize(words.size());
  std::vector<const uint16_t *> raw;
  for (const auto &s : infos) raw.push_back(reinterpret_cast<const uint16_t *>(s.c_str()));
  FSOBJECT *fso = seg_test::word_automaton(typed);
  euc_table *euc = small_euc_table();
  j_mdic *dic = build_j_mdic(fso, raw.data(), static_cast<uint32_t>(raw.size()), euc);
  rm_euc_table(euc);  // the record holds the table now (and the automaton)
  return dic;
}

inline std::string file_bytes(FILE *f) {
  long n = ftell(f);
  std::string bytes(static_cast<size_t>(n), '\0');
  rewind(f);
  if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  return bytes;
}

inline FILE *stream_of(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

}  // namespace jp_test
