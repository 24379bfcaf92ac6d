// Shared by the tokenizer fuzz targets: the tokenizers and the pattern set
// that walk and match the inputs, made once per process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/tables.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst_fuzz_support.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace tokenize_fuzz {

inline tokenizer_o *charset_table() {
  static tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  return tk;
}

inline tokenizer_o *charset_utf8() {
  static tokenizer_o *tk = [] {
    FILE *f = tmpfile();
    std::fputs("20,0\n2C,1\n2E,1\nE2 80 94,0\nC2 A0,0\n", f);
    std::rewind(f);
    // The constructor takes a path: go through /proc for the open stream.
    std::string path = "/proc/self/fd/" + std::to_string(fileno(f));
    tokenizer_o *made = charset_tkize_to_tokenizer_o(init_from_file_charset_utf8_tkize(path.c_str()));
    std::fclose(f);
    return made;
  }();
  return tk;
}

inline tokenizer_o *gram() {
  static tokenizer_o *tk = [] {
    FILE *f = tmpfile();
    std::fputs("ALPHABETIC=[a-zA-Z]\nSEPERATOR=[-.,;:!?'\"()]\nDIGIT=[0-9]\nLANGUAGE=ENGLISH\n", f);
    std::rewind(f);
    gram_tokenizer *g = read_ascii_gram_tokenizer(f);
    std::fclose(f);
    set_glue_dashes_gram_tokenizer(g);
    return gram_tokenizer_to_tokenizer_o(g);
  }();
  return tk;
}

inline fpat *patterns() {
  static fpat *f = [] {
    AT_L13 *aut = init_at_l13(10);
    add_state_atl13(aut);
    for (const char *w : {"he", "she", "his", "hers", ". ", "a", "\xe2\x80\x94"})
      add_path_tree_atl13(aut, 0, w, 1 + static_cast<int32_t>(std::string(w).size()));
    return build_from_acyclic_at_l13_fpat(at_l13_to_fsobject(aut));
  }();
  return f;
}

// Walks a text with a tokenizer, plainly and with a limit.
inline void walk(tokenizer_o *tk, const char *text, int32_t limit) {
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text)) {
  }
  for (token *r = first_token_length_tokenizer_o(tk, t, text, limit); r;
       r = next_token_length_tokenizer_o(tk, t, text, limit)) {
  }
  tk->rmToken(tk, t, 0);
}

inline void match(fpat *f, const char *text) {
  dl_tab *positions = init_dl_tab(8);
  dl_tab *values = init_dl_tab(8);
  for (int type = 0; type < 4; ++type) match_string_fpat(positions, nullptr, values, text, f, type);
  int32_t value = 0;
  string_is_prefix_fpat(&value, text, f);
  string_has_prefix_fpat(&value, text, f);
  lookup_string_fpat(&value, nullptr, text, f);
  free_dl_tab(positions);
  free_dl_tab(values);
}

}  // namespace tokenize_fuzz
