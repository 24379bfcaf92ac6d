// Creating an empty editable object, its layout chosen from the band
// alphabets, or shaped like another object.
#pragma once

#include <cstdint>

struct ALPH_O;
struct FSOBJECT;

// A new empty editable object with room for 1000 states, its layout chosen
// by the shape of the bands (table of layouts):
// - one CHAR band (AT_L13): with the share flag the alphabet is set through
//   setAlph, without it none is set (the layout makes its own);
// - one STRING band: the alphabet (shared, held when its owner tag is 0), or
//   a new one of its kind;
// - one INT band: always a new one of its kind;
// - a CHAR band then a CHAR or INT band: no alphabet attached;
// - any other count or kinds: per band the given alphabet (shared; null
//   allowed) or a new one of its kind.
// A band with an INT alphabet takes that alphabet's epsilon as its props
// epsilon label. A shape that no layout serves reports "No layout serves an
// automaton of %u bands of these kinds.\n" (level 0) and gives null.
FSOBJECT *init_fso_from_model(uint32_t bands, ALPH_O *const *alphs, int32_t share);
// A new empty editable object shaped like the model: the model layout's own
// rule when its row has one, else init_fso_from_model over the model's
// dimension and band alphabets with the flag and the model's props copied.
FSOBJECT *init_fso_from_fso_model(FSOBJECT *model, int32_t share);
