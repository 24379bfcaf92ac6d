// Term keys in the session's encoding: how their case is folded.
//
// One fold serves every term text a step keys on: KEY and OUT, the stop,
// start, ignore, retain and synonym lists, INKEY= and the scoring functions'
// look-ups in KEY, so that they all find the same keys.
//
// Texts are lowered by the engine's Unicode case mapping (the simple
// lower-case mappings of the Unicode data, the resource case_mapping.bin):
//  - UTF-8: every character of the Basic Multilingual Plane that has a
//    lower-case form of the same UTF-8 length (Änderung, ÄNDERUNGEN, Écrire,
//    À, ΣΟΦΊΑ, ПРИВЕТ, Ａ). A folded text keeps its byte length, as fixed
//    key widths and the term's offsets in its document need: the 25
//    characters whose lower-case form is longer or shorter (İ, ẞ, the Kelvin,
//    Ohm and Angstrom signs, Ⱥ and some phonetic capitals) stay as written,
//    as do characters beyond U+FFFF (which the engine's mapping leaves) and
//    bytes that are not UTF-8.
//  - The single-byte code pages (latin1, cp1252, latin9, us-ascii): every
//    byte whose character's lower-case form is a character of the code page
//    (É to é, Š to š in cp1252), so that their terms are the UTF-8 session's.
//  - The double-byte encodings whose second bytes reach into ASCII
//    (Shift-JIS, GBK, Big5 and the Korean code page): ASCII capitals only. A
//    byte after a lead byte is the second half of a character, whatever it
//    looks like, and is never folded: folding it would make another
//    character (the Big5 乙, A4 41, would become 兀, A4 61).
//  - Any other encoding (the EUC encodings, UTF-16, unknown): ASCII capitals.
#pragma once

#include <cstdint>

struct parseOptions;

// Makes the fold of UTF-8 and of the options' session encoding ready, on
// the step's own thread (it asks the host) before any text is folded: the
// engine's case mapping (KX_CASEMAPPING, else misc/zxine/case_mapping.bin)
// is read once for the module's life, whatever the session (the simple
// parser folds the engine's UTF-8 words in every session), and a
// single-byte session's table of lower-case bytes is made once per code
// page through the host's transcoders. Returns 0, the host's code when the
// file's path cannot be made (0x80000803 for an exhausted pool), or
// 0x80000000 after an ERROR naming the case mapping that could not be read
// (stepFailure).
int32_t readyTermCase(parseOptions *options);

// Lowers n bytes of s in place, read as text in the encoding of that number
// (the host's QUV_ENC_*). Any thread may fold once the encoding's fold is
// ready; a UTF-8 or single-byte text whose fold is not ready is lowered in
// ASCII only.
void lowerTermText(int32_t encoding, char *s, int32_t n);

// The number of the session's encoding, asked of the host's
// national-language services; 0 when they cannot tell.
int32_t sessionEncodingNumber();
