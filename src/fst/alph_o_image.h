// The memory image of an alphabet: int32 kind code, 4 bytes of padding,
// then the inner object's image at byte 8. Only CHAR and STATIC_HASH_STRING
// alphabets have images; a STRING alphabet is imaged in its
// STATIC_HASH_STRING form (kind code 2987832).
#pragma once

#include <cstdint>
#include <cstdio>

struct ALPH_O;
struct plmr;

// 8 plus the inner image's size; 0 after an error for a kind without image.
uint64_t mem_alph_o(ALPH_O *alph);
// Writes the image at the buffer's start; its size rounded up to 8, 0 after
// an error for a kind without image.
uint64_t serialize_alph_o(void *buffer, ALPH_O *alph);
// Not provided: reports "NOT IMPLEMENTED" (level 0), writes nothing, 0.
uint64_t serialize_to_file_alph_o(FILE *stream, ALPH_O *alph);
// A new heap ALPH_O over the image's inner object, relocated by delta and
// sign (into the region when one is given). Kind 9977 reports "There should
// be a STATIC_HASH_STRING here.\n", any kind without image "Unknown ALPH_O
// inner object type (%u)\n" (level 0); both answer null, as does a damaged
// image inside a relocation window.
ALPH_O *offset_pointers_alph_o_with_plmr(const void *image, uint64_t delta, int sign, plmr *region);
ALPH_O *offset_pointers_alph_o(const void *image, uint64_t delta, int sign);
