// Helpers of the tokenizer suites: walking a text into (text, start, end)
// triples, temporary files.
#pragma once

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

// A matcher's results as (start, end, value): it is given fresh tables and
// answers the number of matches in them.
template <typename Matcher>
std::vector<std::tuple<int, int, int>> collected_matches(Matcher matcher) {
  dl_tab *positions = init_dl_tab(4);
  dl_tab *values = init_dl_tab(4);
  int n = matcher(positions, values);
  std::vector<std::tuple<int, int, int>> out;
  for (int k = 0; k < n; ++k)
    out.emplace_back(get_at_dl_tab(positions, 2 * k), get_at_dl_tab(positions, 2 * k + 1),
                     get_at_dl_tab(values, k));
  free_dl_tab(positions);
  free_dl_tab(values);
  return out;
}

struct Tok {
  std::string text;
  int start;
  int end;
  bool operator==(const Tok &o) const {
    return text == o.text && start == o.start && end == o.end;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Tok &t) {
  return os << '"' << t.text << "\" " << t.start << '-' << t.end;
}

inline std::vector<Tok> walk(tokenizer_o *tk, const char *text) {
  std::vector<Tok> out;
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text))
    out.push_back({t->word->buffer, t->start, t->end});
  tk->rmToken(tk, t, 0);
  return out;
}

inline std::vector<std::string> words(tokenizer_o *tk, const char *text) {
  std::vector<std::string> out;
  for (const Tok &t : walk(tk, text)) out.push_back(t.text);
  return out;
}

// A temporary file removed at the end of the scope.
struct TempFile {
  std::string path;
  TempFile() {
    d_string *p = init_d_string(100);
    kx_tempfile(p, nullptr, nullptr);
    path = p->buffer;
    free_d_string(p);
  }
  explicit TempFile(const std::string &content) : TempFile() {
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string read() const {
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }
};

// A file holding the abbreviations Mr. and e.g.
inline const std::string &abbreviation_file() {
  static TempFile file;
  static bool made = false;
  if (!made) {
    AT_L13 *aut = init_at_l13(10);
    add_state_atl13(aut);
    add_path_tree_atl13(aut, 0, "Mr.", 1);
    add_path_tree_atl13(aut, 0, "e.g.", 1);
    save_at_l13(file.path.c_str(), aut);
    rm_at_l13(aut, 0);
    made = true;
  }
  return file.path;
}

// The grammar text of the rule tests: letters, the punctuation of English,
// digits, the language and the abbreviations.
inline std::string rule_test_grammar(const std::string &language, bool abbreviations = true) {
  std::string text =
      "ALPHABETIC=[a-zA-Z]\nSEPERATOR=[-.,;:!?'\"()]\nDIGIT=[0-9]\nLANGUAGE=" + language + "\n";
  if (abbreviations) text += "ABREV=" + abbreviation_file() + "\n";
  return text;
}

inline tokenizer_o *gram_from_text(const std::string &text) {
  TempFile file(text);
  FILE *f = std::fopen(file.path.c_str(), "r");
  gram_tokenizer *g = read_ascii_gram_tokenizer(f);
  std::fclose(f);
  return gram_tokenizer_to_tokenizer_o(g);
}
