// Direct conversions among Shift-JIS, EUC-JP and JIS, each through the map
// table of its conversion kind, without passing through UCS-2.
//
// Input: bytes delimited by a count, or by the first 0 byte when the count
// is 0. Output: a d_string emptied first and closed by a 0 byte. Byte
// classes as in jp_ucs2.h. A pair without mapping gives the target's
// replacement: EUC-JP A2 AE, Shift-JIS 81 AC, JIS 22 2E; from JIS the
// table's own mapping of the JIS code of the geta mark (0x222E), or "?"
// when it has none. Half-width katakana travel as EUC-JP 8E xx and
// Shift-JIS xx; JIS, which cannot hold them, gets the replacement. A lead
// byte with nothing after it ends the conversion, keeping what was
// converted before it. JIS output is not returned to one-byte mode at the
// end.
#pragma once

#include <cstdint>
#include <cstdio>

#include "encodings/cjk/jp_maptb.h"

struct d_string;

// Kinds 0, 1, 3, 4, 6 and 7 (6 and 7 run by run over 0 bytes); 1, or 0 with
// the output empty for any other kind.
int jp_conv_among_jpencoding_with_len(d_string *out, const char *text, int64_t length,
                                      int32_t kind, const jp_maptb *tb);
// Kinds 0, 1, 3 and 4 with length 0; any other kind converts nothing.
int jp_conv_among_jpencoding(d_string *out, const char *text, int32_t kind, const jp_maptb *tb);

int jp_sjs_to_euc_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb);
int jp_sjs_to_euc(d_string *out, const char *text, const jp_maptb *tb);
int jp_sjs_to_jis_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb);
int jp_sjs_to_jis(d_string *out, const char *text, const jp_maptb *tb);
int jp_euc_to_sjs_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb);
int jp_euc_to_sjs(d_string *out, const char *text, const jp_maptb *tb);
int jp_euc_to_jis_with_len(d_string *out, const char *text, int64_t length, const jp_maptb *tb);
int jp_euc_to_jis(d_string *out, const char *text, const jp_maptb *tb);
// JIS to EUC-JP (kind-6 table) or Shift-JIS (kind 7): the table decides.
int jp_jis_to_euc_or_sjs(d_string *out, const char *text, const jp_maptb *tb);
// Over a count that may hold 0 bytes: each run decoded from one-byte mode,
// each 0 byte copied.
int jp_jis_to_euc_or_sjs_with_len(d_string *out, const char *text, int64_t length,
                                  const jp_maptb *tb);

// Writes ESC ( B (type 1) or ESC $ B (type 3) at *position and advances it
// by 3; 1. Any other type writes nothing and gives 0.
int set_escape_sequence_d_string(d_string *out, int64_t *position, int32_t type);
// Prints the bytes before the first 0 byte; 0.
int jp_printf_sej(FILE *stream, const char *text);
