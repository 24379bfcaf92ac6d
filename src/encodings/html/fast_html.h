// One-pass HTML-to-text conversion over bytes: tags, script blocks and
// comments are dropped, the ISO-8859-1 character references of HTML 4 are
// decoded, every other byte is copied (so UTF-8 text stays UTF-8).
#pragma once

#include <cstdint>

struct d_string;

// Converts the 0-terminated text into out (written from position 0, never
// longer than the input). A reference decoding to a byte whose control-table
// entry is non-zero is written as a blank. `reserved` has no effect.
void fast_html_to_text_loc(d_string *out, const char *text, int32_t reserved,
                           const unsigned char *control);
// A new 256-entry table (kx_alloc) marking only the no-break space (0xA0);
// the caller frees it with kx_free.
unsigned char *create_control_char_loc();
