// A map learnt from accented wfrench words (Latin-1) and their unaccented
// forms as glibc's iconv transliterates them, tried on other words, and its
// compiled form beside it.
#include <gtest/gtest.h>

#include <clocale>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"

namespace {

bool convert(iconv_t cd, const std::string &in, std::string &out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> buffer(in.size() * 4 + 8);
  char *src = const_cast<char *>(in.data());
  size_t left = in.size();
  char *dst = buffer.data();
  size_t room = buffer.size();
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return false;
  out.assign(buffer.data(), static_cast<size_t>(dst - buffer.data()));
  return true;
}

// (Latin-1 word, transliteration) for the accented words whose
// transliteration keeps their length.
std::vector<std::pair<std::string, std::string>> accented_pairs(std::ifstream &in) {
  const std::string old_locale = setlocale(LC_CTYPE, nullptr);
  setlocale(LC_CTYPE, "C.UTF-8");  // glibc transliterates accents only outside the C locale
  iconv_t to_latin1 = iconv_open("ISO-8859-1", "UTF-8");
  iconv_t translit = iconv_open("ASCII//TRANSLIT", "ISO-8859-1");
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::string w; std::getline(in, w);) {
    if (std::all_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
      continue;
    std::string latin1, plain;
    if (!convert(to_latin1, w, latin1) || !convert(translit, latin1, plain)) continue;
    if (plain.size() != latin1.size() || plain.find('?') != std::string::npos) continue;
    if (latin1.find_first_of(" \t") != std::string::npos) continue;
    pairs.emplace_back(latin1, plain);
  }
  iconv_close(to_latin1);
  iconv_close(translit);
  setlocale(LC_CTYPE, old_locale.c_str());
  return pairs;
}

TEST(FrenchMaps, LearntMapRewritesOtherWordsAsIconvDoes) {
  std::ifstream in("/usr/share/dict/french", std::ios::binary);
  if (!in) GTEST_SKIP() << "wfrench is not installed";
  auto pairs = accented_pairs(in);
  ASSERT_GE(pairs.size(), 20000u);
  std::mt19937 random(51);
  std::shuffle(pairs.begin(), pairs.end(), random);
  std::string examples;
  for (size_t i = 0; i < 10000; ++i) examples += pairs[i].first + " " + pairs[i].second + "\n";
  FILE *f = tmpfile();
  fwrite(examples.data(), 1, examples.size(), f);
  rewind(f);
  gene_map *map = generalize_map_file(f, '0');
  fclose(f);
  gene_map_fso *compiled = gene_map_to_gene_map_fso(map);
  ASSERT_NE(compiled, nullptr);
  d_string *a = init_d_string(64);
  d_string *b = init_d_string(64);
  size_t right = 0, alike = 0;
  for (size_t i = 10000; i < 20000; ++i) {
    apply_to_string_gene_map(a, pairs[i].first.c_str(), map, 1, nullptr);
    apply_to_string_gene_map_fso(b, pairs[i].first.c_str(), compiled, 1, nullptr);
    const std::string learnt(a->buffer, a->length), packed(b->buffer, b->length);
    if (learnt == pairs[i].second) ++right;
    if (learnt == packed) ++alike;
  }
  EXPECT_GE(right, 9990u);  // 99.9 %
  EXPECT_EQ(alike, 10000u);
  free_d_string(a);
  free_d_string(b);
  rm_gene_map_fso(compiled, 0);
  rm_gene_map(map, 0);
}

}  // namespace
