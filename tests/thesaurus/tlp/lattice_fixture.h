// A small English word dictionary with a character-set tokenizer, and word
// automata over STRING labels, for the lattice and grep suites.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/tables.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "thesaurus/classed_tokenizer.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"

namespace lattice_test {

// Words with one analysis, one with two ("bill").
inline const char *const kLines =
    "the\t0\tDET\t0\n"
    "Bush\t0\tPN\t0\n"
    "bill\t0\tN\t0\n"
    "bill\t0\tV\t0\n"
    "walks\t1\tV3s\t4\n";

inline tokenizer_o *word_tokenizer() { return thesaurus_test::classed_tokenizer(); }

// The dictionary with the tokenizer, and the simple-word labels in its
// alphabet (all of them unless told otherwise).
struct Dictionary {
  WDIC *dic = nullptr;
  tokenizer_o *tk = nullptr;
  explicit Dictionary(std::vector<const char *> simple = {"#w", "#cap", "#alpha"}) {
    FILE *f = std::tmpfile();
    std::fputs(kLines, f);
    std::rewind(f);
    const wdic_build_options options{"N", nullptr};
    dic = build_wdic(f, &options);
    std::fclose(f);
    tk = word_tokenizer();
    dic->tokenizer = tk;
    for (const char *s : simple) inAddString_alph_o(dic->codes->alph, s);
  }
  ~Dictionary() {
    dic->tokenizer = nullptr;
    rm_wdic(dic, 0);
    rm_tokenizer_o(tk, 0);
  }
  ALPH_O *alph() const { return dic->codes->alph; }
  uint32_t separator() const { return dic->codes->word_sep; }
};

using move = std::tuple<uint32_t, std::string, uint32_t>;

// A word automaton over a STRING alphabet (a new one unless given).
inline FSOBJECT *words_fso(uint32_t states, const std::vector<move> &moves,
                           const std::vector<uint32_t> &finals, ALPH_O *alph = nullptr) {
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, alph ? alph : init_default_alph_o(10));
  for (uint32_t i = 0; i < states; ++i) add_state_at_l44(aut);
  for (auto &[from, label, to] : moves)
    add_tr_at_l44_ordered(aut, from, aut->alph->inAddString(aut->alph, label.c_str()), to);
  for (uint32_t f : finals) aut->state[f].type = 5;
  return at_l44_to_fsobject(aut);
}

// A chain of labels: "a b c" reads a, then b, then c.
inline FSOBJECT *chain_fso(const std::vector<std::string> &labels, ALPH_O *alph = nullptr) {
  std::vector<move> moves;
  for (uint32_t i = 0; i < labels.size(); ++i) moves.emplace_back(i, labels[i], i + 1);
  return words_fso(static_cast<uint32_t>(labels.size()) + 1, moves,
                   {static_cast<uint32_t>(labels.size())}, alph);
}

inline std::vector<std::pair<int, int>> pairs_of(const dl_tab *t, uint32_t n) {
  std::vector<std::pair<int, int>> out;
  for (uint32_t i = 0; i < n; ++i) out.emplace_back(get_at_dl_tab(t, 2 * i), get_at_dl_tab(t, 2 * i + 1));
  return out;
}

}  // namespace lattice_test
