// Hexadecimal code fields of the Unicode data files ("00C0", "20ac").
#pragma once

#include <cstdint>

// The value of exactly four hexadecimal digits (either case). Any other text
// reports "Incorrect format in \"%s\"." at level 0 and gives 0.
uint32_t hexa3_to_decimal(const char *text);
// 0 to 9 for "0" to "9", 10 to 15 for "A" to "F" and "a" to "f", else -1.
int charex2_num(int character);
