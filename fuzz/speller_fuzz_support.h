// A small speller for the speller fuzz targets: a trie of a few words over
// (byte, byte) labels, an identity map of the lower-case letters, a phase of
// single edits and a phase that splits a word in two.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/file_cookies.h"
#include "fst/alp_ascii.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_l4.h"
#include "fuzz_scratch.h"
#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/gene_map_fso.h"
#include "spell/speller/cost_phases.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_core.h"

namespace speller_fuzz {

// A trie of a few words over (byte, byte) labels.
inline FSOBJECT *small_dictionary() {
  MUL_L4 *mul = init_mul_l4(100, 2);
  set_alph_mul_l4(mul, 0, get_alp_ascii_alph_o('0'));
  set_alph_mul_l4(mul, 1, get_alp_ascii_alph_o('0'));
  FSOBJECT *fso = mul_l4_to_fsobject(mul);
  fso->addState(fso);
  for (const char *w : {"the", "then", "house", "mouse", "new", "york", "haus#boot"}) {
    uint32_t s = 0;
    for (const char *c = w; *c != 0; ++c) {
      const uint32_t t = fso->addState(fso) - 1;
      const uint32_t labels[2] = {static_cast<unsigned char>(*c), static_cast<unsigned char>(*c)};
      fso->addTrans(fso, s, labels, t);
      s = t;
    }
    fso->setStateType(fso, s, 5);
  }
  return fso;
}

inline speller *small_speller() {
  std::string lines;
  for (char c = 'a'; c <= 'z'; ++c) lines += std::string(1, c) + " " + std::string(1, c) + "\n";
  FILE *f = fuzz_scratch::stream(reinterpret_cast<const uint8_t *>(lines.data()), lines.size());
  gene_map *learnt = generalize_map_file(f, '-');
  p_fclose(f);
  gene_map_fso *map = gene_map_to_gene_map_fso(learnt);
  rm_gene_map(learnt, 0);
  speller *sp = new_speller();
  set_core_speller(sp, make_speller_core(small_dictionary(), map, nullptr, nullptr));
  speller_phase *edits = init_speller_phase();
  edits->do_identity = edits->do_insertion = edits->do_deletion = 1;
  edits->do_replacement = edits->do_transposition = 1;
  edits->insert_cost = edits->delete_cost = edits->replace_cost = 1.0f;
  edits->transpose_cost = 0.6f;
  edits->threshold = 1.5f;
  set_phase_speller(sp, edits, 0);
  const char *split = "1.0\t0\tdo_identity\n1.0\t0\tdo_whitespaceinsertion\n0.5\t0\tthreshold\n";
  f = fuzz_scratch::stream(reinterpret_cast<const uint8_t *>(split), strlen(split));
  set_phase_speller(sp, read_ascii_speller_phase(f), 1);
  p_fclose(f);
  sp->germanic_compounding = 0;
  return sp;
}

}  // namespace speller_fuzz
