// Best signed weight over the accepting paths of an acyclic automaton whose
// weight band holds signed integers, and the automaton of all best paths.
#pragma once

#include <cstdint>

struct FSOBJECT;

// Sign 1: the maximum total weight, 0: the minimum (any other sign keeps
// the larger at final states and relaxes with the smaller). 100000000 when
// no final state is reached. With a result: cleared, on the input's
// alphabets, holding every best accepting path, states numbered by
// topological position, pruned in place.
int32_t best_signed_weight_acyclic_fso_buff(FSOBJECT *result, FSOBJECT *fso, uint32_t band, int32_t sign);
