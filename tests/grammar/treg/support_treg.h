// Helpers of the regex suites: acceptance of byte strings by a compiled
// automaton, and trees built by hand.
#pragma once

#include <string>

#include "foundation/d_string.h"
#include "foundation/dt_ntree.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"

// 1 when the deterministic automaton reads every byte of the text from
// state 0 and ends in a final state.
inline bool accepts(FSOBJECT *fso, const std::string &text) {
  if (fso == nullptr || fso->nb_states == 0) return false;
  fso_cursor cursor(fso);
  uint32_t state = 0;
  for (unsigned char byte : text) {
    uint32_t next = 100000000u;
    cursor.each(state, [&](void *c) {
      uint32_t label = 0;
      fso->labelsX(fso, &label, c);
      if (label != byte) return false;
      next = fso->arrStateX(fso, c);
      return true;
    });
    if (next == 100000000u) return false;
    state = next;
  }
  return fso->stateType(fso, state) != 0;
}

// A string info of a tree node ("" when absent).
inline std::string node_info(dt_ntree_node *node, const char *name) {
  d_string *s = init_d_string(8);
  get_info_dt_ntree_node(s, name, node);
  std::string out(s->buffer, s->length);
  free_d_string(s);
  return out;
}
