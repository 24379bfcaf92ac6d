#include "fst/alph_o.h"

#include "foundation/hooks.h"

ALPH_O *init_alph_o() { return static_cast<ALPH_O *>(kx_alloc0(sizeof(ALPH_O))); }
