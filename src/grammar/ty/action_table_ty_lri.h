// The automaton that holds LR actions.
#pragma once

struct ALPH_O;
struct FSOBJECT;

// A new empty two-band automaton in the editable multi-band layout: band 0
// labelled by the symbol alphabet (shared), band 1 by a new integer
// alphabet. Its transitions from a state stay ordered by (band 0, band 1)
// labels. Null when it cannot be made (reported by the layout code).
FSOBJECT *new_action_table_ty_lri(ALPH_O *symbols);
