// Arbitrary substitution texts over a fixed two-band template automaton,
// with and without case variants: the copy must finish, and every state it
// reaches must be one the destination holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "thesaurus/lei/apply_subst_fso.h"

namespace {

FSOBJECT *new_fso() {
  ALPH_O *alphs[2] = {init_default_alph_o(100), init_default_alph_o(100)};
  return init_fso_from_model(2, alphs, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
  FSOBJECT *src = new_fso();
  for (int i = 0; i < 3; ++i) src->addState(src);
  src->setStateType(src, 2, 5);
  const char *words[] = {"$X", "$Y", "a", "$X"};
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t labels[2] = {inAddString_alph_o(src->getAlph(src, 0), words[i]),
                          inAddString_alph_o(src->getAlph(src, 1), "o")};
    src->addTrans(src, i % 2, labels, i % 2 + 1);
  }
  FSOBJECT *dst = new_fso();
  if (apply_subst_fso(dst, src, text.c_str(), data[0] & 1) != 1) abort();
  uint32_t states = nbStates_fsobject(dst);
  void *c = dst->getTransX(dst);
  for (uint32_t s = 0; s < states; ++s)
    for (void *p = dst->firstTransX(dst, c, s); p != nullptr; p = dst->nextTransX(dst, p))
      if (dst->arrStateX(dst, p) >= states) abort();
  dst->freeTransX(dst, c);
  rm_fsobject(src);
  rm_fsobject(dst);
  return 0;
}
