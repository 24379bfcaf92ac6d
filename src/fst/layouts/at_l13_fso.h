// AT_L13 as an FSOBJECT (layout type code 24): two constructors that fill
// the slot table, and one small operation per slot. Letters are bytes: a
// label passed in is reduced to its low byte, a label returned is 0 to 255.
//
// The extended cursor is 8 bytes holding the current cell's number (zero
// bytes once a walk has ended); an old-interface handle is the cell's
// number. Both stay valid while the cell is in the automaton.
#pragma once

#include <cstdint>
#include <cstdio>

struct AT_L13;
struct FSOBJECT;
struct ALPH_O;

// A record with the AT_L13 slots, type 24, counts 0 and no automaton yet:
// its read slot attaches the automaton read from a stream.
FSOBJECT *init_fso_at_l13();
// A record wrapping the automaton (counts copied); the automaton gains one
// reference when its owner tag is 0. Releasing only the record
// (free_fso_surface) gives it back; rmO releases both. Null for a null
// automaton or when the record could not be had.
FSOBJECT *at_l13_to_fsobject(AT_L13 *aut);

// The row entries of the table of layouts.
FSOBJECT *load_bare_at_l13(FILE *stream);
FSOBJECT *init_shape_at_l13(uint32_t room, uint32_t bands, ALPH_O *const *alphs);
FSOBJECT *from_fso_model_at_l13(FSOBJECT *model, int32_t share);
