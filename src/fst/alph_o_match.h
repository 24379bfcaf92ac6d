// Label matching of the intersection: whether three alphabets compare by
// label value, and the match of two labels.
#pragma once

#include <cstdint>

struct ALPH_O;

// 1 when all three alphabets are of kind CHAR, else 0.
int32_t get_match_tp_alph_o(const ALPH_O *a, const ALPH_O *b, const ALPH_O *c);
// Match type 1: the label when the two labels are equal, else 100000000.
// Any other match type: 0. The alphabets are not consulted.
uint32_t match_lets_alph_o(const ALPH_O *a, const ALPH_O *b, uint32_t label_a, uint32_t ignored,
                           uint32_t label_b, int32_t match_type);
