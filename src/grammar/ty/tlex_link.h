// What the LR code needs of a table lexer, in one place.
#pragma once

#include <cstdint>

struct ALPH_O;
struct tlex;

// The lexer's token-type alphabet.
ALPH_O *alphabet_of_lexer_ty(tlex *lexer);
// One more reference on the lexer; one released with the tag.
void hold_lexer_ty(tlex *lexer);
void release_lexer_ty(tlex *lexer, int32_t owner);
// The label of "__text" in the lexer.
int32_t text_label_of_lexer_ty(tlex *lexer);

// One more holder of an alphabet. A count of 0 or 1 both stand for a single
// holder (a release frees at 1 or below), so the count becomes at least 2.
void share_alphabet_ty(ALPH_O *alph);
