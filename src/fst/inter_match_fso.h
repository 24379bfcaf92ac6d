// Products of two objects through the slots: pairs (state of A, state of B)
// from (0,0), band a of A matched against band b of B, the result's bands
// chosen from either operand by a band list (pairs of words: operand 0 for
// A, any other value for B; band number). Epsilon labels move one operand
// alone (no epsilon filter); default labels stand for the labels a state
// lacks; final outputs of P-subsequential operands lead to one extra final
// state. Intersection of acceptors is a = b = 0 with a one-band result;
// composition matches A's last band against B's first.
#pragma once

#include <cstdint>

struct FSOBJECT;
struct slp;
struct plmr;

// Empties the result and writes the product into it (only pairs reached
// from (0,0)); B's band 0 is first brought onto A's band-0 alphabet. The
// type of A's state in the last terminal pair processed, or 100000000 when
// no pair was terminal (nothing matched). A given pair set is emptied on
// entry and exit, a given region cleared on exit; otherwise the call makes
// and frees its own. Operands with a default label on the matched band go
// to the default-symbol variant.
uint32_t inter_match_1_fso(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, uint32_t band_a,
                           uint32_t band_b, const uint32_t *bands, slp *pairs, plmr *region);
// The product with default symbols and a trash state (pair 1, never
// expanded). Without default labels on either matched band it hands over
// to inter_match_1_fso and answers what that answered.
uint32_t inter_match_1_fso_with_defaults(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b,
                                         uint32_t band_a, uint32_t band_b, const uint32_t *bands,
                                         slp *pairs, plmr *region);
// A's bands 0 .. dA-2, then B's bands 1 .. dB-1, in a new object sharing
// those bands' alphabets; null when no such object can be made.
FSOBJECT *compose_fso(FSOBJECT *a, FSOBJECT *b);
// The same into the result, the band list written into `room` (2 × (dA +
// dB - 2) + 1 words, ended by 100000001); inter_match_1_fso's answer.
uint32_t compose_fso_buff(FSOBJECT *result, FSOBJECT *a, FSOBJECT *b, uint32_t *room, slp *pairs,
                          plmr *region);
// The intersection of two one-band acceptors (bands 0/0) in a new object
// of A's model; null when none can be made.
FSOBJECT *inter_acceptors_fso(FSOBJECT *a, FSOBJECT *b);

// Trace switches: the pairs and the transitions made, on the standard
// error stream. The default-symbol trace also saves the result in a new
// temporary file and names it.
void set_trace_inter_match_1_fso(int32_t on);
void set_trace_inter_match_1_fso_with_defaults(int32_t on);
