// Memory images of the query speller, its default request context, the
// multi-language speller, the ranked speller and the ranked speller's
// context, laid down by the rules of the speller group's images
// (spell/speller/speller_image.h): each record as it lies in memory, then
// its parts depth first in member order at multiples of 8, pointers stored
// as the base word plus the target's distance from the image's first byte.
//
// Record sizes: query_speller 192, query_speller_context 104,
// multi_speller 120, rspeller 144, rspeller_context 24. The query speller,
// the multi-language speller and the ranked speller stand alone (base word
// at bytes 8 to 15, then mapping address, mapping length and region).
// Blocks of 32-bit values (`max_query_words`, `rspeller_languages`, the
// active languages, the language ids, the id-to-entry table) take 4 zero
// bytes more when their count is odd. The query speller's case mapping is
// not in an image: its relocation leaves it none, for the configuration's
// "CASE_MAPPING=" line to install.
//
// These objects hold automata, so only the buffered writers give an image;
// the direct ones stop at the first automaton ("Implement me. If you
// dare.\n") and the file forms remove their file. A part without an image
// refuses the whole object ("%s has no memory image: nothing written.\n").
// Relocation inside a relocation window checks every stored position,
// count and extent; the loaders answer "mmap() load error\n" and none for
// an image that does not hold.
#pragma once

#include <cstdint>
#include <cstdio>

#include "spell/speller/speller_image.h"

struct query_speller;
struct query_speller_context;
struct multi_speller;
struct rspeller;
struct rspeller_context;

QUV_SPELLER_IMAGE_PARTS(query_speller)
QUV_SPELLER_IMAGE_PARTS(query_speller_context)
QUV_SPELLER_IMAGE_PARTS(multi_speller)
QUV_SPELLER_IMAGE_PARTS(rspeller)
QUV_SPELLER_IMAGE_LOADERS(query_speller)
QUV_SPELLER_IMAGE_LOADERS(multi_speller)
QUV_SPELLER_IMAGE_LOADERS(rspeller)

// A ranked speller context's image is its 24-byte record.
uint64_t mem_rspeller_context();
uint64_t serialize_rspeller_context(void *destination, const rspeller_context *context);
uint64_t serialize_to_file_rspeller_context(FILE *stream, const rspeller_context *context);
rspeller_context *offset_pointers_rspeller_context(const void *image, uint64_t delta,
                                                   int32_t sign);
rspeller_context *offset_pointers_rspeller_context_with_plmr(const void *image, uint64_t delta,
                                                             int32_t sign, plmr *region);
