#include "fst/alph_o_match.h"

#include "fst/alph_o.h"

int32_t get_match_tp_alph_o(const ALPH_O *a, const ALPH_O *b, const ALPH_O *c) {
  return a->kind == ALPH_KIND_CHAR && b->kind == ALPH_KIND_CHAR && c->kind == ALPH_KIND_CHAR;
}

uint32_t match_lets_alph_o(const ALPH_O *, const ALPH_O *, uint32_t label_a, uint32_t,
                           uint32_t label_b, int32_t match_type) {
  if (match_type != 1) return 0;
  return label_a == label_b ? label_a : FSO_ABSENT;
}
