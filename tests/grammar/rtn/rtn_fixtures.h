// Helpers of the network suites: networks from grammar texts, parses as
// sorted lists of lines, label texts.
#pragma once

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/npath_fso.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/rtn.h"

inline rtn *grammar(const std::string &text, const char *root) {
  FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
  rtn *net = build_from_gram_file_rtn(stream, root);
  fclose(stream);
  return net;
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

inline std::vector<std::string> parses(rtn *net, const std::string &text, bool l44 = false) {
  d_string *out = init_d_string(100);
  int32_t n = l44 ? parse_string_rtn_l44(out, text.c_str(), net) : parse_string_rtn(out, text.c_str(), net);
  std::string all = get_buff_d_string(out);
  free_d_string(out);
  auto lines = lines_of(all);
  if (static_cast<size_t>(n) != lines.size()) lines.push_back("count " + std::to_string(n));
  return lines;
}

inline std::string text_of_label(ALPH_O *alph, uint32_t label) {
  d_string *s = init_d_string(10);
  alph->getDString(alph, s, label);
  std::string t = get_buff_d_string(s);
  free_d_string(s);
  return t;
}

// Every word an acyclic automaton accepts, labels joined by blanks.
inline std::set<std::string> language(FSOBJECT *fso) {
  std::set<std::string> words;
  if (fso == nullptr || fso->nb_states == 0) return words;
  ALPH_O *alph = fso->getAlph(fso, 0);
  std::vector<std::pair<uint32_t, std::string>> todo = {{0, ""}};
  void *c = fso->getTransX(fso);
  while (!todo.empty()) {
    auto [s, w] = todo.back();
    todo.pop_back();
    if (fso->stateType(fso, s) != 0) words.insert(w);
    if (w.size() > 400) continue;
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c))
      moves.emplace_back(fso->labelX(fso, c, 0), fso->arrStateX(fso, c));
    for (auto [l, t] : moves) todo.emplace_back(t, w.empty() ? text_of_label(alph, l) : w + " " + text_of_label(alph, l));
  }
  fso->freeTransX(fso, c);
  return words;
}
