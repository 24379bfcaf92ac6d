// Small pair walks over two objects through the slots: non-emptiness of
// the intersection, inclusion and equivalence of languages, the difference,
// and a two-band product. Pairs (state of A, state of B) are numbered in
// order of discovery from (0,0); where a result is built, pair k is its
// state k.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct slp;

// The type of A's state in the first pair where both states are final, or
// 100000000 when the intersection over all bands is empty. Objects of
// different dimensions: "<fso1> and <fso2> should have the same
// dimensions\n" (level 0) and 100000000.
uint32_t is_inter_mall_fso(FSOBJECT *a, FSOBJECT *b, slp *pairs);
// 1 when every word of A is a word of B. Operands not marked deterministic
// are determinised first (the operands lose their epsilon transitions).
// Default transitions are decided, each standing for every label its state
// lacks; transitions of A into states that reach no final state need no
// match.
int32_t is_strongly_included_fso(FSOBJECT *a, FSOBJECT *b);
// Inclusion both ways.
int32_t are_strongly_equivalent(FSOBJECT *a, FSOBJECT *b);
// The words of A that B does not accept, into the result (emptied): B's
// band 0 first brought onto A's alphabet; band i of A matched against band
// j of B; B must be deterministic for the difference to be exact. A pair
// whose B side has fallen off is written (state of A, 100000000).
void minus_fso(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, uint32_t band_i, uint32_t band_j);
// The two-band product: band ca of A matched against band cb of B, the
// result labelled (A's band oa, B's band ob). A's epsilon label (band ca)
// moves A alone, labelled (A's band oa, B's epsilon of band ob); A's
// default label is passed over. A result without addState, addTrans or
// setStateType is reported on the standard error stream ("error inter_fso
// 0, the result object doesn't have\n", "all the required functions\n")
// and answered 0. 1 when a final result state was made, else 0.
int32_t inter_fso(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, uint32_t ca, uint32_t oa,
                  uint32_t cb, uint32_t ob);
// inter_fso into a new object of A's layout (init_new_fso); null when none.
FSOBJECT *inter_fso_default(FSOBJECT *a, FSOBJECT *b, uint32_t ca, uint32_t oa, uint32_t cb,
                            uint32_t ob);
// Only the result's state 0, final with A's type when both start states
// are final (answer 1), else 0. No transition is added.
int32_t interg_fso(FSOBJECT *result, int32_t ignored, FSOBJECT *a, FSOBJECT *b, uint32_t bands,
                   const uint32_t *bands_a, const uint32_t *bands_b);
