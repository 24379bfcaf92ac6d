// Japanese text in Shift-JIS, CP932, EUC-JP or JIS to UCS-2 and back,
// through the map table of each conversion kind.
//
// Byte text is delimited by a byte count, or by its first 0 byte when the
// count is 0; UCS-2 text by a unit count, or by its first 0 or 0xFFFF unit.
// Outputs are emptied first. The replacement character is U+3013 (GETA
// MARK): Shift-JIS 81 AC, EUC-JP A2 AE, JIS 22 2E in two-byte mode.
//
// Byte classes. Shift-JIS: below 0x80 single, 0xA1 to 0xDF half-width
// katakana, any other byte leads a pair. EUC-JP: below 0x80 single, and the
// C1 controls 0x80 to 0x9F other than the single shifts 0x8E and 0x8F are
// single too (they read as themselves); any other byte leads a pair.
//
// Characters without a mapping: towards UCS-2 a pair gives U+3013 and a
// single byte itself; towards bytes a unit gives its own byte only when
// that byte reads back as the same unit (ASCII, the EUC-JP C1 controls),
// else the replacement; a surrogate pair is one character (one
// replacement). A lead byte with nothing after it ends the conversion;
// what was converted before it stays.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/cjk/jp_maptb.h"
#include "foundation/d_ustring.h"

struct d_string;

constexpr uint16_t JP_GETA_MARK = 0x3013;

// Guessed encodings of which_encoding_buff_to_uni.
enum : int32_t {
  JP_GUESS_SJIS = 0,
  JP_GUESS_EUC = 1,
  JP_GUESS_JIS = 2,
  JP_GUESS_NONE = 3,
  JP_GUESS_ASCII = 5,
  JP_GUESS_UCS2 = 6,
};

// --- Towards UCS-2 (each returns 1) -----------------------------------------

// Shift-JIS with a kind-2 table; when any character of the text is mapped
// only by the CP932 table, the whole text goes through CP932.
int jp_sjs_to_uni_with_len(d_ustring *out, const char *text, int64_t length, const jp_maptb *tb);
int jp_sjs_to_uni(d_ustring *out, const char *text, const jp_maptb *tb);
// CP932 (the record's CP932 table, else its table).
int jp_cp932_to_uni_with_len(d_ustring *out, const char *text, int64_t length,
                             const jp_maptb *tb);
int jp_cp932_to_uni(d_ustring *out, const char *text, const jp_maptb *tb);
// EUC-JP with a kind-5 table; with a count, a 0 byte gives the unit 0.
int jp_euc_to_uni_with_len(d_ustring *out, const char *text, int64_t length, const jp_maptb *tb);
int jp_euc_to_uni(d_ustring *out, const char *text, const jp_maptb *tb);
// JIS with a kind-8 table, to the first 0 byte.
int jp_jis_to_uni(d_ustring *out, const char *text, const jp_maptb *tb);
// JIS over a count that may hold 0 bytes: each run between them decoded
// from one-byte mode, each 0 byte a unit 0.
int jp_jis_to_uni_with_len(d_ustring *out, const char *text, int64_t length, const jp_maptb *tb);
// Each byte before the first 0 as the unit of its value.
void jp_ascii_to_uni(d_ustring *out, const char *text);
// Kind 2, 5 or 8 with length 0; any other kind prints
// "Invalid conversion type.\n".
void jp_sej_to_uni(d_ustring *out, const char *text, int32_t kind, const jp_maptb *tb);
// Loads the kind's table from the directory, converts and releases it;
// kind 13 guesses the source first. A closing unit 0 is appended.
void jp_sej_to_uni_text(d_ustring *out, const char *text, int32_t kind, const char *directory);

// --- Encoding guess -----------------------------------------------------------

// The guess over a text that ends with two 0 bytes (a single 0 byte is
// stepped over): JP_GUESS_SJIS, _EUC, _JIS, _UCS2, _ASCII or _NONE.
int32_t which_encoding_buff_to_uni(const char *text);
int32_t sjs_match_number_to_uni(const char *text);
int32_t euc_match_number_to_uni(const char *text);
int32_t jis_match_number_to_uni(const char *text);
int32_t jpuni_match_number(const char *text);
int32_t ascii_match_to_uni(const char *text);

// --- From UCS-2 ----------------------------------------------------------------

// Kinds 10, 11, 12. Byte-order marks are skipped; JIS output switches with
// ESC $ B and ESC ( B and is not returned to one-byte mode at the end.
int jp_uni_to_sjs_with_len(d_string *out, const uint16_t *units, int64_t count,
                           const jp_maptb *tb);
int jp_uni_to_euc_with_len(d_string *out, const uint16_t *units, int64_t count,
                           const jp_maptb *tb);
int jp_uni_to_jis_with_len(d_string *out, const uint16_t *units, int64_t count,
                           const jp_maptb *tb);
int jp_uni_to_sjs(d_string *out, const uint16_t *units, const jp_maptb *tb);
int jp_uni_to_euc(d_string *out, const uint16_t *units, const jp_maptb *tb);
int jp_uni_to_jis(d_string *out, const uint16_t *units, const jp_maptb *tb);
// Chooses by kind 10, 11 or 12; 0 (output empty) for any other kind.
int jp_uni_str_to_sej_with_len(d_string *out, const uint16_t *units, int64_t count, int32_t kind,
                               const jp_maptb *tb);
int jp_uni_str_to_sej(d_string *out, const uint16_t *units, int32_t kind, const jp_maptb *tb);
void jp_uni_to_sej(d_string *out, const d_ustring *units, int32_t kind, const jp_maptb *tb);
