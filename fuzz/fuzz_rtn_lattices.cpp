// Earley parsing of small random lattices: each pair of bytes adds a move
// from a state to a later one labelled with one of a few words, with a
// grammar that has recursion, an empty body and the wildcard.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fst/alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "rtn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rtn_fuzz::setup();
  static rtn *net = [] {
    static const char text[] = "*S = *NP *VP\n*S = *S and *S\n*NP = the *N\n*NP = *N\n*N = cat\n*N = ?\n"
                               "*VP = sleeps *E\n*VP = sees *NP\n*E =\n";
    FILE *stream = fmemopen(const_cast<char *>(text), sizeof text - 1, "r");
    rtn *n = build_from_gram_file_rtn(stream, "*S");
    fclose(stream);
    return n;
  }();
  static const char *words[] = {"the", "cat", "sleeps", "sees", "and", "dog", "*N", "$"};
  ALPH_O *alph = net->fso->getAlph(net->fso, 0);
  const uint32_t states = 1 + (size > 0 ? data[0] % 12 : 0);
  AT_L44 *in = init_at_l44(16);
  set_alph_o_at_l44(in, alph);
  for (uint32_t i = 0; i < states; ++i) add_state_at_l44(in);
  in->state[states - 1].type = 5;
  for (size_t i = 1; i + 1 < size && i < 64; i += 2) {
    uint32_t from = data[i] % states, to = from + 1 + (data[i + 1] >> 3) % states;
    if (to >= states) continue;
    add_tr_at_l44_ordered(in, from, alph->inAddString(alph, words[data[i + 1] & 7]), to);
  }
  FSOBJECT *view = at_l44_to_fsobject(in);
  if (FSOBJECT *result = earley_parse_dag_rtn(view, net, nullptr)) rm_fsobject(result);
  rm_fsobject(view);
  return 0;
}
