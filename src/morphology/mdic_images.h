// Memory images of the Arabic, Korean and second Korean dictionary kinds,
// their dispatch through mdic_o, and the client-side releases of objects
// whose parts lie in an image.
//
// An image is the kind's top record written byte by byte (little-endian),
// then its blocks in the order of the record's pointer fields, each at a
// multiple of 8; a table of pointers is written with 8 bytes a slot and is
// followed by the blocks it points to; automata, d_strings and d_string
// parts are their own images. Every stored pointer is the address the block
// was written at, and the top record holds at +8 the address the image was
// made at, so that an image written to a file or moved elsewhere is
// relocated by the difference.
//
// Top records (offsets in bytes):
//   Arabic (56):  0 kind, 8 base, 16 stems, 24 prefixes, 32 suffixes,
//                 40 infos, 48 levels N
//   Korean (72):  0 kind, 8 base, 16 slots S, 20 distinct U, 24 counts,
//                 32 slot automata, 40 slot infos, 48 slot indexes,
//                 56 distinct automata, 64 distinct infos
//   second Korean (104): 0 kind, 8 base, 16 reform, 24 reform items,
//                 32 reform counts, 40 reforms R, 44 lines L, 48 main,
//                 56 root offsets, 64 tag offsets, 72 pair counts,
//                 80 tag sequences, 88 pool, 96 pool length P
//
// An automaton whose layout has no image (the editable word lists of the
// builders) is imaged in its direct-access form, so that a relocated
// object looks words up as the original does.
//
// A relocation copies the top record and every pointer table into fresh
// heap memory and relocates the sub-objects (the automata's layouts into
// the region when one is given); int32 arrays and the sub-objects' contents
// stay in the image. Each stored pointer, with the extent of its block,
// must lie inside the relocation window in force, and every count must fit
// the image: else null. Every relocation is released with
// rm_client_shmem_<kind>, before its region if it has one; the image is
// left alone.
#pragma once

#include <cstdint>
#include <cstdio>

#include "morphology/mdic_arabic.h"
#include "morphology/mdic_korean.h"
#include "morphology/mdic_kr.h"
#include "morphology/mdic_o.h"

struct mdic;
struct morpho_dic;
struct plmr;

// Image size in bytes; 0 with "Invalid object type" (level 0) when a part
// cannot be imaged.
uint64_t mem_arabic_mdic(const arabic_mdic *object);
uint64_t mem_korean_mdic(const korean_mdic *object);
uint64_t mem_kr_mdic(const kr_mdic *object);
// The image into a buffer of mem_<kind> bytes, 8-aligned; bytes used, 0 on
// failure.
uint64_t serialize_arabic_mdic(void *buffer, const arabic_mdic *object);
uint64_t serialize_korean_mdic(void *buffer, const korean_mdic *object);
uint64_t serialize_kr_mdic(void *buffer, const kr_mdic *object);
// The image at the stream's position (padded to a multiple of 8 first);
// bytes written, 0 on failure.
uint64_t serialize_to_file_arabic_mdic(FILE *stream, const arabic_mdic *object);
uint64_t serialize_to_file_korean_mdic(FILE *stream, const korean_mdic *object);
uint64_t serialize_to_file_kr_mdic(FILE *stream, const kr_mdic *object);
// A usable object over an image lying at `image`, whose stored pointers
// move by delta with the sign (+1 or -1).
arabic_mdic *offset_pointers_arabic_mdic(const void *image, uint64_t delta, int sign);
arabic_mdic *offset_pointers_arabic_mdic_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region);
korean_mdic *offset_pointers_korean_mdic(const void *image, uint64_t delta, int sign);
korean_mdic *offset_pointers_korean_mdic_with_plmr(const void *image, uint64_t delta, int sign,
                                                   plmr *region);
kr_mdic *offset_pointers_kr_mdic(const void *image, uint64_t delta, int sign);
kr_mdic *offset_pointers_kr_mdic_with_plmr(const void *image, uint64_t delta, int sign,
                                           plmr *region);

// Dispatch on the kind code (1, 2, 3); any other kind: "Invalid object
// type" (level 0) and 0 or null.
uint64_t mem_mdic_o(const mdic_o *object);
uint64_t serialize_mdic_o(void *buffer, const mdic_o *object);
uint64_t serialize_to_file_mdic_o(FILE *stream, const mdic_o *object);
mdic_o *offset_pointers_mdic_o(const void *image, uint64_t delta, int sign);
mdic_o *offset_pointers_mdic_o_with_plmr(const void *image, uint64_t delta, int sign,
                                         plmr *region);
// The delta and sign that relocate an image lying at `image` from the base
// recorded in it.
void image_delta_mdic_o(const void *image, uint64_t *delta, int *sign);

// Client-side releases: the copies a relocation made (records, pointer
// tables, relocated sub-object records), never the image or the region.
void rm_client_shmem_arabic_mdic(arabic_mdic *object);
void rm_client_shmem_korean_mdic(korean_mdic *object);
void rm_client_shmem_kr_mdic(kr_mdic *object);
void rm_client_shmem_mdic_o(mdic_o *object);
// A code table whose arrays lie in a shared segment: the record only.
void rm_client_shmem_morpho_dic(morpho_dic *table);
// A dictionary attached from a shared segment: its code-table record, its
// automaton's own release (which leaves a relocated layout's tables), then
// the record.
void rm_client_shmem_mdic(mdic *md);
