// The encoding registry: numeric ids of the text encodings the engine knows,
// their accepted names and canonical names, and three small services that
// depend only on the encoding.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct d_strings;
struct dl_tab;

// Unsigned 32-bit encoding id; 0 = not recognised.
using kx_encoding = uint32_t;

constexpr kx_encoding KX_ENC_ASCII = 1;
constexpr kx_encoding KX_ENC_ISO8859_1 = 3;
constexpr kx_encoding KX_ENC_CP1252 = 4;
constexpr kx_encoding KX_ENC_KOI8R = 54;
constexpr kx_encoding KX_ENC_UCS2 = 84;
constexpr kx_encoding KX_ENC_UTF8 = 85;

// UTF-8 sequence length announced by a lead byte (1 for continuation bytes
// and for FE, FF).
extern const unsigned char utf8_skip[256];

// Whole-string, ASCII case-insensitive match against the accepted names; the
// first equal name decides. 0 when no name matches.
kx_encoding str_to_id_kx_encoding(const char *name);
// Canonical lower-case name; "xx" for ids without one.
const char *id_to_iso_char_kx_encoding(kx_encoding id);
// Copies the canonical name into out and returns out's text.
char *id_to_iso_kx_encoding(d_string *out, kx_encoding id);
// Prints the fixed list of encoding names, one a line.
void list_all_kx_encoding(FILE *stream);
// Zeroes the table, then gives every byte offset of the UTF-8 text the index
// of the character it belongs to. A sequence cut by the terminator counts as
// one character made of the bytes before it.
void generate_utf8_byte_offset_to_abstract_character_position_table(const char *text,
                                                                     dl_tab *table);
// Stores the quotation-mark strings of the encoding from index 0 on and
// returns how many were stored.
int32_t generate_quote_strs_encoding(d_strings *strings, kx_encoding id);
