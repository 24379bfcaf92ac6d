// Term keys in the session's encoding: how their case is folded.
//
// Case mapping is ASCII-only. In the double-byte encodings whose second
// bytes reach into ASCII (Shift-JIS, GBK, Big5 and the Korean code page) a
// byte after a lead byte is the second half of a character, whatever it
// looks like, and is never folded: folding it would make another character
// (the Big5 乙, A4 41, would become 兀, A4 61).
#pragma once

#include <cstdint>

// Lowers the ASCII capitals of n bytes of s in place, reading them as text
// in the encoding of that number (the host's QUV_ENC_*; 0 when unknown,
// which folds every ASCII byte as the single-byte encodings, UTF-8 and the
// EUC encodings allow).
void lowerTermText(int32_t encoding, char *s, int32_t n);

// The number of the session's encoding, asked of the host's
// national-language services; 0 when they cannot tell.
int32_t sessionEncodingNumber();
