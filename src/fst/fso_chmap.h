// Re-encoding the labels of an automaton: each band-0 byte of the source
// encoding becomes the byte sequence of its character in the target
// encoding, one transition per byte, after an optional widening of each
// byte into alternative characters. The result is determinised (first
// non-zero final type wins), minimised and pruned.
#pragma once

#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"

struct FSOBJECT;
struct hash_string;

// A new automaton accepting the re-encoded language of the source, which is
// only read; the caller releases it (rmO). The replacement table, when
// given, maps a one-byte string to a value string whose bytes are
// alternatives taken in parallel in place of that byte. Without a map (or
// where a byte does not convert, or converts to nothing) a byte stays as it
// is. Only band 0 is read and written. Every new state standing for a
// source state carries that state's type, also one no transition reaches
// (a final start state). Null when the source has no states or no scratch
// automaton could be made.
FSOBJECT *fso_chmap(FSOBJECT *source, const hash_string *replacements, kx_encoding source_id,
                    kx_encoding target_id, const chmap *map);
