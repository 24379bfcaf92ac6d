// Alphabet blocks (accent_table.h) derived from the Unicode database for a
// single-byte code page, so that a code page's case and accent tables follow
// the database rather than a hand-written list.
#pragma once

#include <cstdint>

struct d_string;
struct unicode_db;

// Writes into out (emptied first) the alphabet block of the code page whose
// byte b stands for code point codes[b] (0: unmapped; byte 0 is never a
// letter). One line per upper-case letter U without canonical decomposition,
// in byte order: U; its lower case, followed by every other byte whose
// upper case has U as its base letter (the first unit of its full canonical
// decomposition); then, after a blank, the pairs of each accented upper-case
// letter based on U and its lower case. Letters whose lower case is not in
// the code page are left out. The block ends with an empty line. Returns
// the number of letter lines.
int32_t alphabet_block_unicode_db(d_string *out, const uint16_t *codes, const unicode_db *db);
