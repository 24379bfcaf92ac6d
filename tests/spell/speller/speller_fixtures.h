// Small dictionaries, maps and streams for the speller suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_l4.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "support/recording_hook.h"

namespace spell_test {

inline FILE *stream_of(const std::string &text) {
  FILE *f = tmpfile();
  fwrite(text.data(), 1, text.size(), f);
  rewind(f);
  return f;
}

inline std::string contents(FILE *f) {
  fflush(f);
  const long end = ftell(f);
  std::string out(static_cast<size_t>(end), '\0');
  rewind(f);
  EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
  return out;
}

// An empty two-band byte automaton (word byte, phonetic byte) in MUL_L4.
inline FSOBJECT *byte_automaton(uint32_t bands = 2) {
  MUL_L4 *mul = init_mul_l4(100, bands);
  for (uint32_t b = 0; b < bands; ++b) set_alph_mul_l4(mul, b, get_alp_ascii_alph_o('0'));
  return mul_l4_to_fsobject(mul);
}

// A trie of the words: band 0 the byte, band 1 the same byte (or the code
// the caller gives per byte); finals typed 5.
inline FSOBJECT *dictionary(const std::vector<std::string> &words,
                            const std::map<char, char> &codes = {}) {
  FSOBJECT *fso = byte_automaton();
  fso->addState(fso);
  std::map<std::pair<uint32_t, unsigned char>, uint32_t> next;
  for (const std::string &w : words) {
    uint32_t s = 0;
    for (char ch : w) {
      const auto key = std::make_pair(s, static_cast<unsigned char>(ch));
      auto it = next.find(key);
      if (it == next.end()) {
        const uint32_t t = fso->addState(fso) - 1;
        const auto c = codes.find(ch);
        const uint32_t labels[2] = {static_cast<unsigned char>(ch),
                                    static_cast<unsigned char>(c == codes.end() ? ch : c->second)};
        fso->addTrans(fso, s, labels, t);
        it = next.emplace(key, t).first;
      }
      s = it->second;
    }
    fso->setStateType(fso, s, 5);
  }
  return fso;
}

// A compiled map that rewrites every byte of the examples to itself.
inline gene_map_fso *identity_map(const std::string &letters = "abcdefghijklmnopqrstuvwxyz") {
  std::string lines;
  for (char c : letters) lines += std::string(1, c) + " " + std::string(1, c) + "\n";
  FILE *f = stream_of(lines);
  gene_map *learnt = generalize_map_file(f, '-');
  p_fclose(f);
  gene_map_fso *map = gene_map_to_gene_map_fso(learnt);
  rm_gene_map(learnt, 0);
  return map;
}

}  // namespace spell_test
