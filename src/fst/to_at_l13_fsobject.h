// Any one-band object copied into a bare AT_L13.
#pragma once

struct AT_L13;
struct FSOBJECT;

// A new AT_L13 (not wrapped) with the object's states, in order, with their
// types, and its transitions: each band-0 label becomes the first byte of
// its text in the band-0 alphabet (0 for an empty text). The band-0 and the
// object-level props are copied. Null after a report when the object has
// no band-0 alphabet or no extended interface.
AT_L13 *to_at_l13_fsobject(FSOBJECT *fso);
