// Shared by the network fuzz targets: quiet hooks, a small flattening bound
// and the few parses each network made from outside bytes is put through.
#pragma once

#include <string>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst_fuzz_support.h"
#include "grammar/rtn/earley.h"
#include "grammar/rtn/flatten_rtn.h"
#include "grammar/rtn/rtn.h"

namespace rtn_fuzz {

inline void setup() {
  static bool done = [] {
    fst_fuzz::quiet_hooks();
    set_flatten_limit_rtn(2000);
    return true;
  }();
  (void)done;
}

inline void exercise(rtn *net) {
  if (net == nullptr) return;
  assert_struct_rtn(net);
  d_string *out = init_d_string(64);
  for (const char *text : {"a", "a b", "the cat", "? x", ""}) {
    parse_string_rtn(out, text, net);
    parse_string_rtn_l44(out, text, net);
  }
  free_d_string(out);
  if (FSOBJECT *flat = flatten_rtn(net, 1, nullptr)) rm_fsobject(flat);
}

}  // namespace rtn_fuzz
