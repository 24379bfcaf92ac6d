// Hangul syllables and their conjoining letters (jamo), and the one-byte
// jamo code in which the Korean lemmatisation rules are written.
#pragma once

#include <cstdint>

struct d_string;
struct d_ustring;

// Forward table: 65536 bytes by UCS-2 unit (0: no code); reverse table:
// 256 units by byte. Both allocated with kx_alloc; free with kx_free.
void create_jamo_to_byte_map(uint8_t **forward, uint16_t **reverse);
// 1 with the leading consonant, vowel and trailing consonant (0 when none)
// of a syllable U+AC00..U+D7A3; 0 and the outputs untouched otherwise.
int decompose_character_korean(uint16_t *l, uint16_t *v, uint16_t *t, uint16_t unit);
// Syllables as L V [T]; other units copied. NUL-terminated.
void decompose_str_korean(d_ustring *out, const uint16_t *text);
// L V [T] runs back into syllables; other units copied. NUL-terminated.
void compose_str_korean(d_ustring *out, const uint16_t *text);
// Each unit as its byte; a unit without code gives 0, which ends the coded
// string for every reader. NUL-terminated.
void simplify_onebyte_korean(d_string *out, const uint16_t *text, const uint8_t *forward);
// Each byte as its unit, up to the first 0 byte. NUL-terminated.
void convert_byte2korean(d_ustring *out, const char *bytes, const uint16_t *reverse);
