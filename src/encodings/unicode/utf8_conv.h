// Conversions among UTF-8, UCS-2 and ISO-8859-1 (Latin-1) text.
//
// Every conversion is arithmetic on the bits of UTF-8; no code-page table is
// involved. Outputs that are d_string or d_ustring are emptied first, written
// from position 0 and closed by a 0 after the last byte or unit. Caller
// buffers are written from their start and closed by a 0; the caller sizes
// them (bounds noted per operation). A count of 0 means "up to the 0".
//
// UCS-2 here is the 16-bit form of the Basic Multilingual Plane. A character
// beyond it (a valid four-byte UTF-8 sequence) travels as a surrogate pair,
// and a high surrogate followed by a low one is written back as the single
// four-byte sequence, so valid UTF-8 survives UTF-8 -> UCS-2 -> UTF-8 byte for
// byte. A lone surrogate is carried as it is (three bytes ED xx xx).
//
// Malformed UTF-8 never fails a conversion: towards UCS-2 a byte that starts
// no valid sequence becomes the unit of its own value; towards Latin-1 a
// malformed sequence becomes one blank and the next character is kept.
//
// Position maps are dl_tab written from cell 0 and never emptied first:
//   unit-to-byte   (UTF-8 -> UCS-2): cell k = input offset of unit k's
//                  sequence; closing cell [units] = bytes consumed.
//   byte-to-unit   (UTF-8 -> UCS-2): cell b = unit index of input byte b;
//                  closing cell [bytes consumed] = units.
//   output-byte-to-input-offset (UTF-8 -> Latin-1): cell k = input offset of
//                  the step that produced output byte k; closing cell
//                  [output bytes] = bytes consumed.
//   output-byte-to-input-index (UCS-2 / Latin-1 -> UTF-8): cell b = index of
//                  the input unit or byte whose encoding holds output byte b;
//                  no closing cell.
#pragma once

#include <cstdint>

#include "foundation/d_ustring.h"

struct d_string;
struct dl_tab;

// --- Single-character steps ---------------------------------------------
//
// They agree with the string conversions: a character beyond U+FFFF is one
// step of four bytes whose UCS-2 form is a surrogate pair (F0 9F 98 80 <->
// D83D DE00), so text walked step by step gives the units, byte offsets and
// lengths the conversions give. A value handed to them is a 16-bit unit or a
// code point up to U+10FFFF; of a larger value only the low 16 bits count.

// Decodes one character, with the continuation bytes checked: 1 to 3 bytes
// give a unit of the Basic Multilingual Plane (overlong forms and encoded
// surrogates are decoded), a valid four-byte sequence gives its code point
// (U+10000 to U+10FFFF), length 4; a lead whose continuation fails, a stray
// byte and an overlong or out-of-range four-byte form give the byte's own
// value, length 1. Never reads past a terminating 0.
uint32_t utf8_uni(int32_t *length, const char *text);
// UTF-8 bytes a value stands for in UCS-2 text: 1 to 3 for a unit, 4 for a
// code point beyond U+FFFF. A surrogate pair's four bytes are counted at its
// lead (4) and none at its trail (0), as the position maps give all four
// bytes to the lead; so summed over the units before any character, the
// lengths give its byte offset in the converted text. (A lone surrogate,
// which the conversions write in three bytes, is the one unit whose length
// this cannot tell: size buffers by the conversions' bounds, not by sums.)
int32_t uni_utf8_len(uint32_t value);
// Writes the UTF-8 form of a value, 1 to 4 bytes, into a buffer of at least
// 4 bytes; no terminator. Returns the byte count. A surrogate unit on its own
// is written in three bytes, as the conversions write a lone one.
int32_t uni2utf8(char *buffer, uint32_t value);
int32_t iso88591toutf8(char *buffer, uint32_t value);
// Writes the UCS-2 form of a value: one unit, or the surrogate pair of a code
// point beyond U+FFFF. Returns 1 or 2.
int32_t uni2ucs2(uint16_t *units, uint32_t value);
// One Latin-1 character from UTF-8: its byte, and the length consumed (1 to
// 3) through the first argument; length 0 when no Latin-1 character starts
// here (a character beyond U+00FF, a stray or malformed byte, the end).
unsigned char utf8_iso_8859_1(int32_t *length, const char *text);

// --- UTF-8 to UCS-2 -------------------------------------------------------

// Buffer of at least input bytes + 1 units.
void utf8_to_ucs2_string(uint16_t *out, const char *text);
void utf8_to_ucs2_d_ustring(d_ustring *out, const char *text);
void utf8_to_ucs2_map_d_ustring(d_ustring *out, dl_tab *map, const char *text);
// Exactly `count` input bytes (0 bytes inside are characters); nothing at or
// beyond the count is read.
void utf8_to_ucs2_map_d_ustring_with_len(d_ustring *out, dl_tab *map, const char *text,
                                         uint64_t count);
void utf8_to_ucs2_revmap_d_ustring(d_ustring *out, dl_tab *map, const char *text);

// --- UCS-2 to UTF-8 -------------------------------------------------------

// Buffer of at least 3 x units + 1 bytes.
void ucs2_to_utf8_string(char *out, const uint16_t *units);
void ucs2_to_utf8_d_string(d_string *out, const uint16_t *units);
// Exactly `count` units, 0 units included (each becomes the byte 0).
void ucs2_to_utf8_d_string_with_len(d_string *out, const uint16_t *units, uint64_t count);
// The map comes first in this family and is required.
void ucs2_to_utf8_map_d_string(dl_tab *map, d_string *out, const uint16_t *units);
void ucs2_to_utf8_map_d_string_with_len(dl_tab *map, d_string *out, const uint16_t *units,
                                        uint64_t count);

// --- UTF-8 to Latin-1 -----------------------------------------------------

// Buffer of at least input bytes + 1 bytes.
void utf8_to_iso_8859_1_string(char *out, const char *text);
void utf8_to_iso_8859_1_d_string(d_string *out, const char *text);
void utf8_to_iso_8859_1_map_d_string(d_string *out, dl_tab *map, const char *text);
void utf8_to_iso_8859_1_map_d_string_with_len(d_string *out, dl_tab *map, const char *text,
                                              uint64_t count);

// --- Latin-1 to UTF-8 -----------------------------------------------------

// Buffer of at least 2 x input bytes + 1 bytes.
void iso_8859_1_to_utf8_string(char *out, const char *text);
void iso_8859_1_to_utf8_d_string(d_string *out, const char *text);
void iso_8859_1_to_utf8_map_d_string(d_string *out, dl_tab *map, const char *text);
void iso_8859_1_to_utf8_map_d_string_with_len(d_string *out, dl_tab *map, const char *text,
                                              uint64_t count);
