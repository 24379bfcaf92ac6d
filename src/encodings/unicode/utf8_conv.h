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

// Decodes one character of the Basic Multilingual Plane: 1 to 3 bytes, with
// the continuation bytes checked (a lead whose continuation fails, a stray
// byte and every byte of a four-byte sequence give the byte's own value,
// length 1). Overlong forms and encoded surrogates are decoded. Never reads
// past a terminating 0.
uint16_t utf8_uni(int32_t *length, const char *text);
// UTF-8 length (1 to 3) of the low 16 bits of the value.
int32_t uni_utf8_len(uint32_t value);
// Writes the UTF-8 form (1 to 3 bytes) of the low 16 bits of the value into
// a buffer of at least 3 bytes; no terminator. Returns the byte count.
int32_t uni2utf8(char *buffer, uint32_t value);
int32_t iso88591toutf8(char *buffer, uint32_t value);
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
