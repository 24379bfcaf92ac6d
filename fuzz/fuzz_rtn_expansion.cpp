// Outside bytes as the file of a named automaton that a label calls (in a
// resource folder of this process), expanded recursively with the
// substitution brackets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fst/alph_kinds.h"
#include "fst/fsobject.h"
#include "fst/alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/rtn/rtn_expand.h"
#include "grammar/treg/treg.h"
#include "rtn_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rtn_fuzz::setup();
  static std::string dir = [] {
    char name[] = "/tmp/quv_fuzz_rtn_XXXXXX";
    std::string d = mkdtemp(name) ? name : "/tmp";
    add_resource_dir_treg(d.c_str());
    return d;
  }();
  FILE *file = fopen((dir + "/X.fso").c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);
  AT_L44 *aut = init_at_l44(4);
  set_alph_o_at_l44(aut, init_default_alph_o(10));
  for (int i = 0; i < 3; ++i) add_state_at_l44(aut);
  add_tr_at_l44_ordered(aut, 0, aut->alph->inAddString(aut->alph, "<X>"), 1);
  add_tr_at_l44_ordered(aut, 1, aut->alph->inAddString(aut->alph, "[X(a=b)]"), 2);
  aut->state[2].type = 5;
  FSOBJECT *source = at_l44_to_fsobject(aut);
  if (FSOBJECT *flat = rtn_files_fso_sed(source, '<', '>', '[', ']', nullptr, "fso")) rm_fsobject(flat);
  rm_fsobject(source);
  return 0;
}
