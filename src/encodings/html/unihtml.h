// HTML clean-up of UCS-2 text.
#pragma once

#include <cstdint>

#include "foundation/d_ustring.h"

// 1 when each of the first n units equals the corresponding byte (taken as
// 0 to 255); 0 at the first difference. n <= 0 gives 1.
int d_ustring_ncompare(const uint16_t *units, const char *bytes, int32_t n);
// Copies the input, dropping "&nbsp", "&lt", "&gt", "&amp", "&quot" and
// "&copy" (exact case) with a ";" right after them.
void replace_special_char_unihtml(d_ustring *out, const d_ustring *in);
// Copies the input without tags, script and style blocks and comments.
void clear_tag_unihtml(d_ustring *out, const d_ustring *in);
// The byte-wise HTML-to-text converter over UCS-2: markup goes, every
// character reference becomes one blank, every other unit (line feeds and
// characters beyond ASCII included) comes back unchanged.
void fast_unihtml_to_txt(d_ustring *out, const uint16_t *input);
