// UCS-2 units on byte streams, 0-terminated UCS-2 strings and the escaped
// byte form (\uXXXX for units above U+00FF).
//
// Byte-order flag: non-zero means little-endian (low byte first), 0 means
// big-endian. Readers may flip it on a reversed byte-order mark; writers
// only read it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/d_ustring.h"

struct d_string;

// The next unit; 0xFFFF at the end of the stream (an odd trailing byte is
// lost). Byte-order marks anywhere are skipped: U+FEFF as it stands, U+FFFE
// after flipping the flag.
uint16_t getunic(FILE *stream, int32_t *order);
// Writes the unit's two bytes in the flag's order; the unit, or 0xFFFF when
// a byte could not be written.
uint16_t putunic(uint16_t unit, FILE *stream, int32_t order);
// Writes every unit before the 0 unit; always 0, failures unreported.
int putunis(const uint16_t *units, FILE *stream, int32_t order);

uint32_t uni_strlen(const uint16_t *units);
// No room check: the caller sizes the destination.
void uni_strcpy(uint16_t *destination, const uint16_t *source);
void uni_strcat(uint16_t *destination, const uint16_t *source);
// A new UCS-2 string (kx_alloc) widening each byte; the caller kx_frees it.
uint16_t *ascii_to_unicode(const char *text);
// The value of a hexadecimal digit (either case); -1 for anything else.
int ctoi(int character);

// Escaped byte form to UCS-2: "\u" and four hexadecimal digits (either case)
// is one unit; an escape cut short by a non-digit produces nothing and
// reading goes on at that character; any other byte is the unit of its value.
void utfkx1_to_ucs2(d_ustring *out, const char *text);
// UCS-2 to the escaped byte form: units below 256 as one byte, others as
// "\u" and four lower-case hexadecimal digits.
void ucs2_to_utfkx1(d_string *out, const uint16_t *units);
