// Grammars, lexers and tables shared by the LR suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "grammar/ty/ty_lri_builder.h"

namespace lr_test {

// A grammar as rules: rule r (from 1) is rules[r - 1], head first; the head
// of the first rule is the root.
using grammar = std::vector<std::vector<std::string>>;

// The builder filled with the grammar (and the lexer's alphabet when given).
inline ty_lri_builder *builder_of(const grammar &g, tlex *lexer = nullptr) {
  ty_lri_builder *b = init_ty_lri_builder();
  if (lexer != nullptr) set_tlex_ty_lri_builder(b, lexer);
  set_root_ty_lri_builder(b, g.at(0).at(0).c_str());
  for (size_t r = 0; r < g.size(); ++r) {
    int32_t rule = static_cast<int32_t>(r) + 1;
    set_head_ty_lri_builder(b, rule, g[r][0].c_str());
    for (size_t p = 1; p < g[r].size(); ++p)
      set_rule_term_ty_lri_builder(b, rule, static_cast<int32_t>(p), g[r][p].c_str());
  }
  return b;
}

// The number of states bison makes of the grammar with canonical LR(1)
// tables; terminals are the names that head no rule. -1 when bison failed.
inline int bison_canonical_states(const grammar &g) {
  std::vector<std::string> heads, terminals;
  for (const auto &r : g) heads.push_back(r[0]);
  auto is_head = [&](const std::string &s) {
    for (const auto &h : heads)
      if (h == s) return true;
    return false;
  };
  std::string y = "%define lr.type canonical-lr\n%token";
  for (const auto &r : g)
    for (size_t p = 1; p < r.size(); ++p)
      if (!is_head(r[p]) && y.find(" " + r[p] + " ") == std::string::npos) y += " " + r[p] + " ";
  y += "\n%%\n";
  for (const auto &r : g) {
    y += r[0] + ":";
    for (size_t p = 1; p < r.size(); ++p) y += " " + r[p];
    y += ";\n";
  }
  char dir[] = "/tmp/lr_bisonXXXXXX";
  if (mkdtemp(dir) == nullptr) return -1;
  std::string base = dir;
  FILE *f = fopen((base + "/g.y").c_str(), "w");
  fputs(y.c_str(), f);
  fclose(f);
  std::string cmd = "cd " + base + " && bison -Wnone -r states -o g.c g.y >/dev/null 2>&1";
  int states = -1;
  if (system(cmd.c_str()) == 0) {
    FILE *out = fopen((base + "/g.output").c_str(), "r");
    char line[4096];
    states = 0;
    while (out != nullptr && fgets(line, sizeof line, out) != nullptr) {
      int n;
      char rest[8];
      if (sscanf(line, "State %d%7s", &n, rest) == 1) ++states;
    }
    if (out != nullptr) fclose(out);
  }
  system(("rm -rf " + base).c_str());
  return states;
}

// The first action of the state on the symbol: (code, target), or
// (100000000, 0) when there is none.
inline std::pair<uint32_t, uint32_t> first_action(ty_lri *t, uint32_t state, uint32_t symbol) {
  FSOBJECT *a = t->actions;
  void *cursor = a->getTransX(a);
  void *c = a->firstTransLetX(a, cursor, state, symbol, 0);
  std::pair<uint32_t, uint32_t> r{100000000u, 0u};
  if (c != nullptr) r = {a->labelX(a, c, 1), a->arrStateX(a, c)};
  a->freeTransX(a, cursor);
  return r;
}

// A stand-in regex compiler for lexer rules of the form "[set]" or
// "[set]+", where the set lists bytes, ranges a-z and \s (blanks).
inline AT_L13 *class_regex(const char *pattern, treg_engine *) {
  size_t n = strlen(pattern);
  bool plus = n > 0 && pattern[n - 1] == '+';
  if (n < 3 || pattern[0] != '[' || pattern[n - 1 - (plus ? 1 : 0)] != ']') return nullptr;
  std::vector<unsigned char> bytes;
  for (size_t k = 1; k < n - 1 - (plus ? 1 : 0); ++k) {
    if (pattern[k] == '\\' && pattern[k + 1] == 's') {
      for (unsigned char c : {' ', '\t', '\n', '\r'}) bytes.push_back(c);
      ++k;
    } else if (pattern[k + 1] == '-' && k + 2 < n - 1) {
      for (int c = pattern[k]; c <= pattern[k + 2]; ++c) bytes.push_back(static_cast<unsigned char>(c));
      k += 2;
    } else {
      bytes.push_back(static_cast<unsigned char>(pattern[k]));
    }
  }
  AT_L13 *aut = init_at_l13(4);
  add_state_atl13(aut);
  add_state_atl13(aut);
  for (unsigned char c : bytes) {
    add_tr_atl13_ordered(aut, 0, c, 1);
    if (plus) add_tr_atl13_ordered(aut, 1, c, 1);
  }
  aut->state[1].type = 5;
  return aut;
}

// A lexer rule: a regex ("[..]" or "[..]+") or, with text set, a fixed text.
struct lex_rule {
  const char *pattern;
  const char *type;
  bool text = false;
};

inline tlex *lexer_of(const std::vector<lex_rule> &rules) {
  tlex_regex_compiler before = get_regex_compiler_tlex_builder();
  set_regex_compiler_tlex_builder(class_regex);
  tlex_builder *b = init_tlex_builder();
  set_state_tlex_builder(b, 0, 0);
  for (const lex_rule &r : rules) {
    if (r.text)
      add_str_tlex_builder(b, 0, r.pattern, 0, r.type, nullptr);
    else
      add_regex_tlex_builder(b, 0, r.pattern, 0, r.type, nullptr, nullptr);
  }
  tlex *lexer = compile_tlex_tlex_builder(b);
  rm_tlex_builder(b, 0);
  set_regex_compiler_tlex_builder(before);
  return lexer;
}

// The lexer of the parse-run cases: blanks ignored, words of a-z _TERM.
inline tlex *words_lexer() { return lexer_of({{"[\\s]+", "__ignore"}, {"[a-z]+", "_TERM"}}); }

// A parser over the lexer (one more reference taken on it).
inline ty *parser_of(const grammar &g, tlex *lexer) {
  ty *p = init_ty();
  p->tables = build_from_num_rules_ty_lri(builder_of(g, lexer));
  return p;
}

// The text a stream received.
template <class F>
std::string printed(F &&print) {
  FILE *f = tmpfile();
  print(f);
  std::string s(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  if (!s.empty()) {
    EXPECT_EQ(fread(s.data(), 1, s.size(), f), s.size());
  }
  fclose(f);
  return s;
}

}  // namespace lr_test
