// Small dictionaries for the dictionary suites: a word automaton of the
// words given with their code numbers, and a code table compiled from text.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "fst/layouts/at_l13.h"
#include "morphology/mdic.h"

namespace mdic_test {

// A stream over a copy of the text, for the readers of text files.
inline FILE *text_stream(const std::string &text) {
  FILE *f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

inline std::string stream_text(FILE *f) {
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

// A plain dictionary: each word leads to the code of its number (from 1);
// `codes` is the code text after its two header lines.
inline mdic *make_mdic(const std::vector<std::pair<std::string, int>> &words,
                       const std::vector<std::string> &codes, bool with_prefixes = false,
                       bool with_accents = false) {
  AT_L13 *aut = init_at_l13(16);
  add_state_atl13(aut);
  for (const auto &[w, code] : words)
    add_path_tree_len_atl13(aut, 0, w.data(), static_cast<uint32_t>(w.size()), code);
  std::string text = std::to_string(codes.size()) + "\n10\n";
  for (const auto &c : codes) text += c + "\n";
  FILE *f = text_stream(text);
  mdic *md;
  if (with_prefixes || with_accents) {
    md = mk_mdic_from_atl13(aut, f, nullptr);
    rm_morpho_dic(md->morpho_dic, 0);
    std::rewind(f);
    md->morpho_dic = compile_cod_pref_accent(f, with_prefixes, with_accents);
    md->prefix_mode = with_prefixes;
    md->accent_mode = with_accents;
  } else {
    md = mk_mdic_from_atl13(aut, f, nullptr);
  }
  std::fclose(f);
  return md;
}

// The lookup's text and count.
inline std::pair<std::string, int> lookup(const mdic *md, const std::string &word, int bang = 0) {
  d_string *out = init_d_string(4);
  int n = lookup_word_nogermanic_mdic(out, word.c_str(), md, bang);
  std::string s = n > 0 ? std::string(out->buffer, out->length) : std::string();
  free_d_string(out);
  return {s, n};
}

// The analyses a kind's lookup gives, each "root<sep>information".
template <class Object, class Lookup>
std::vector<std::string> kind_analyses(Lookup lookup, const Object *o, const char *word,
                                       const char *sep) {
  d_strings *roots = init_d_strings(4), *infos = init_d_strings(4);
  const int32_t n = lookup(roots, infos, word, o);
  std::vector<std::string> out;
  for (int32_t i = 0; i < n; ++i)
    out.push_back(std::string(get_at_d_strings(nullptr, roots, static_cast<uint32_t>(i))) + sep +
                  get_at_d_strings(nullptr, infos, static_cast<uint32_t>(i)));
  rm_d_strings(roots, 0);
  rm_d_strings(infos, 0);
  return out;
}

}  // namespace mdic_test
