// fsttool's outputs: an automaton or an alphabet is put in place whole by
// kx_write_file_named (foundation/system.h): written beside its name and
// renamed over it, a link written through to its file, a device or a FIFO
// written in place, a folder refused. Nonzero when it is in place; a
// failure was reported (and an earlier file left as it was).
#pragma once

#include "foundation/system.h"
#include "fst/alph_o_io.h"
#include "fst/fso_io.h"

inline int fsttool_save_fso(const char *out, FSOBJECT *fso) {
  return kx_write_file_named_with(out, [fso](const char *name) { return save_fso(name, fso) != 0; });
}

inline int fsttool_save_alph_o(const char *out, ALPH_O *alph) {
  return kx_write_file_named_with(out, [alph](const char *name) { return save_alph_o(name, alph) != 0; });
}
