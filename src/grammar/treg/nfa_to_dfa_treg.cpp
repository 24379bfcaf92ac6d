// nfa_to_dfa_treg: the object's automaton determinised once, the
// non-deterministic one released.
#include "fst/det_fsobject.h"
#include "fst/fsobject.h"
#include "grammar/treg/treg.h"

void nfa_to_dfa_treg(treg *reg) {
  if (reg == nullptr || reg->fso == nullptr || reg->determinised != 0) return;
  FSOBJECT *dfa = det_fsobject(nullptr, reg->fso, 1);
  if (dfa == nullptr) return;
  release_fso_treg(reg);
  // The result comes without holdings; the object keeps one.
  ++dfa->ref_count;
  reg->fso = dfa;
  reg->determinised = 1;
}
