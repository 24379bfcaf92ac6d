// Code tables for the code-dictionary suites, written in any stream version
// from a readable description: a label "@0", "@1"... is a placeholder of
// that canonical form, "@W" one of the word.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/d_string.h"
#include "fst/alph_kind_rows.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/layouts/at_lt44.h"
#include "fst/layouts/codes/bit_vector.h"
#include "mdic_fixture.h"

namespace mrph_test {

struct Tr {
  std::string label;
  int to;
  std::optional<int> weight;
};

struct Code {
  std::vector<std::vector<Tr>> states;
  std::vector<std::string> recipes;  // canonical form k is placeholder "@k"
};

struct Table {
  std::vector<Code> codes;
  uint32_t default_code = 0;
  uint32_t pn_code = 100000000;
  std::string separator = "##";
  bool weighted = false;
};

inline void put(FILE *f, int64_t v) { kx_write_int32_t(f, static_cast<int32_t>(v)); }
inline void put_all(FILE *f, const std::vector<int32_t> &v) {
  for (int32_t x : v) put(f, x);
}

// The stream of a table in a version (1, 2, 3 or 103), rewound.
inline FILE *table_stream(const Table &t, int version, int type = 1123) {
  ALPH_O *alph = create_string_alph();
  std::vector<int32_t> nb_states, trans, trans_off, state_off, types, first_str, str_off;
  std::vector<int32_t> first_pos, pos_off, pos_lists, word_off, word_lists, first_weight, weights;
  std::string strings;
  std::vector<unsigned char> nb_can;
  bit_vector *bits = init_bit_vector(64);
  const uint32_t sep = inAddString_alph_o(alph, t.separator.c_str());
  for (const Code &c : t.codes) {
    nb_states.push_back(static_cast<int32_t>(c.states.size()));
    trans_off.push_back(static_cast<int32_t>(trans.size()));
    state_off.push_back(static_cast<int32_t>(types.size()));
    first_weight.push_back(static_cast<int32_t>(weights.size()));
    std::vector<std::vector<int32_t>> forms(c.recipes.size());
    std::vector<int32_t> words;
    const size_t base = trans.size();
    for (size_t s = 0; s < c.states.size(); ++s) {
      types.push_back(s + 1 == c.states.size() ? 1 : 0);
      for (const Tr &tr : c.states[s]) {
        const int32_t rel = static_cast<int32_t>(trans.size() - base);
        if (tr.label == "@W") words.push_back(rel);
        else if (tr.label.size() > 1 && tr.label[0] == '@')
          forms[std::stoi(tr.label.substr(1))].push_back(rel);
        if (tr.weight) {
          set_bit_at_bv(bits, static_cast<uint32_t>(trans.size()), 1);
          weights.push_back(*tr.weight);
        }
        trans.push_back(static_cast<int32_t>(inAddString_alph_o(alph, tr.label.c_str())));
        trans.push_back(tr.to);
      }
      trans.push_back(100000001);
    }
    nb_can.push_back(static_cast<unsigned char>(c.recipes.size()));
    first_str.push_back(static_cast<int32_t>(str_off.size()));
    first_pos.push_back(static_cast<int32_t>(pos_off.size()));
    for (size_t k = 0; k < c.recipes.size(); ++k) {
      str_off.push_back(static_cast<int32_t>(strings.size()));
      strings += c.recipes[k];
      strings.push_back('\0');
      pos_off.push_back(static_cast<int32_t>(pos_lists.size()));
      pos_lists.insert(pos_lists.end(), forms[k].begin(), forms[k].end());
      pos_lists.push_back(100000001);
    }
    word_off.push_back(static_cast<int32_t>(word_lists.size()));
    word_lists.insert(word_lists.end(), words.begin(), words.end());
    word_lists.push_back(100000001);
  }
  FILE *f = std::tmpfile();
  put(f, version);
  put(f, type);
  put(f, 8533);
  write_alph_o(f, alph);
  put(f, static_cast<int64_t>(t.codes.size()));
  put(f, static_cast<int64_t>(types.size()));
  put(f, static_cast<int64_t>(trans.size()));
  put(f, t.default_code);
  if (version == 2 || version == 3) put(f, t.pn_code);
  put(f, sep);
  put_all(f, nb_states);
  put_all(f, trans);
  put_all(f, state_off);
  put_all(f, types);
  std::fwrite(nb_can.data(), 1, nb_can.size(), f);
  put_all(f, trans_off);
  put_all(f, first_str);
  put(f, static_cast<int64_t>(str_off.size()));
  put_all(f, str_off);
  put(f, static_cast<int64_t>(strings.size()));
  std::fwrite(strings.data(), 1, strings.size(), f);
  put_all(f, first_pos);
  put_all(f, pos_off);
  put(f, static_cast<int64_t>(pos_lists.size()));
  put_all(f, pos_lists);
  put_all(f, word_off);
  put(f, static_cast<int64_t>(word_lists.size()));
  put_all(f, word_lists);
  if (version != 103) {
    put(f, t.weighted ? 1 : 0);
    if (t.weighted) {
      // Versions 1 and 2 keep one entry per transition-table cell.
      if (version != 3) first_weight.resize(trans.size(), 0);
      put_all(f, first_weight);
      write_bit_vector(f, bits);
      put(f, static_cast<int64_t>(weights.size()));
      put_all(f, weights);
    }
  }
  free_bit_vector(bits);
  rm_alph_o(alph, 0);
  std::rewind(f);
  return f;
}

inline std::string label_text(ALPH_O *alph, int32_t label) {
  d_string *s = init_d_string(32);
  getDString_alph_o(alph, s, static_cast<uint32_t>(label));
  std::string out = get_buff_d_string(s);
  free_d_string(s);
  return out;
}

// Every path of an acyclic lattice from state 0 to its final state, labels
// joined by blanks, in transition order.
inline void paths_from(const AT_LT44 *a, uint32_t s, std::string prefix,
                       std::vector<std::string> *out) {
  if (a->type[s] != 0) out->push_back(prefix);
  for (uint32_t p = a->start[s]; a->trans[p] != 100000001; p += 2) {
    std::string next = prefix.empty() ? "" : prefix + " ";
    paths_from(a, static_cast<uint32_t>(a->trans[p + 1]),
               next + label_text(a->alph, a->trans[p]), out);
  }
}

inline std::vector<std::string> paths(const AT_LT44 *a) {
  std::vector<std::string> out;
  if (a != nullptr && a->nb_states > 0) paths_from(a, 0, "", &out);
  return out;
}

}  // namespace mrph_test
