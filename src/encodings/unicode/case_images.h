// Memory images of accent tables and case semantics (the scheme of
// foundation/images.h: 8-byte aligned pieces, pointer slots holding buffer
// addresses or file offsets, relocation into fresh headers with owner tag -1).
//
// Accent table: 104-byte header (count, tag, mode, pad, five table slots,
// L, pad, lowercase pool, lowercase-string table, K, pad, class pool,
// class-string table), then the five 256-byte tables, the two pools and the
// two string tables (256 slots of 8 bytes, 0 for none).
// Case semantic: 88-byte header (count, tag, case type, pad, accent table,
// any-word offsets, n, pad, any-word codes, first-word offsets, m, pad,
// first-word codes, label array, values), then the accent table's image,
// the offsets and codes, the label array (10 slots), the non-empty labels
// and the values; absent parts take no room and keep a null slot.
//
// Relocation reads the image in place; a relocated record answers every
// operation as the record it was made from. Inside a relocation window
// (images from outside the process) every slot, extent, count, list offset
// and string is checked against the window, and a damaged image gives null.
#pragma once

#include <cstdint>
#include <cstdio>

struct accentuated_char;
struct case_semantic;
struct plmr;

uint64_t mem_accentuated_char(const accentuated_char *table);
uint64_t serialize_accentuated_char(void *buffer, const accentuated_char *table);
// Bytes written from the stream's position, 0 on failure.
uint64_t serialize_to_file_accentuated_char(FILE *stream, const accentuated_char *table);
accentuated_char *offset_pointers_accentuated_char(const void *image, uint64_t delta, int sign);
// Copies (header, string tables) from the region when one is given; such a
// record goes with its region and is never freed on its own.
accentuated_char *offset_pointers_accentuated_char_with_plmr(const void *image, uint64_t delta,
                                                             int sign, plmr *region);

uint64_t mem_case_semantic(const case_semantic *cs);
uint64_t serialize_case_semantic(void *buffer, const case_semantic *cs);
uint64_t serialize_to_file_case_semantic(FILE *stream, const case_semantic *cs);
case_semantic *offset_pointers_case_semantic(const void *image, uint64_t delta, int sign);
case_semantic *offset_pointers_case_semantic_with_plmr(const void *image, uint64_t delta, int sign,
                                                       plmr *region);
