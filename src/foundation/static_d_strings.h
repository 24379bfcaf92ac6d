// Frozen string table `static_d_strings`: the read-only form of a
// `d_strings`, an array of offsets into one pool of NUL-terminated strings,
// built once and then only indexed.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_strings;  // d_strings.h
struct plmr;       // plmr.h

constexpr int32_t STATIC_D_STRINGS_TYPE = 9234323;
constexpr int32_t STATIC_D_STRINGS_VERSION = 1;
// Messages (level 0).
constexpr const char *KX_SDS_TYPE_FORMAT = "Incorrect file type (%u)\n";
constexpr const char *KX_SDS_VERSION_FORMAT = "Unknown version (%u)\n";
constexpr const char *KX_SDS_OPEN_FORMAT = "%s: cannot open file\n";
constexpr const char *KX_SDS_HEADER_FORMAT = "%s: unknown file type (%u)\n";
constexpr const char *KX_BAD_STATIC_D_STRINGS = "Bad static_d_strings in file.";

// The record (40 bytes; also the image record).
struct static_d_strings {
  uint32_t ref_count;
  int32_t owner;         // -1 for a record relocated from an image
  uint32_t nb_strings;   // N
  uint32_t *offsets;     // N pool positions
  uint32_t pool_length;  // L bytes
  char *pool;            // the strings in index order, each ended by NUL
};

// Strings 0..n-1 of the source (a null string stored as empty). Null when
// n is 0 or the memory could not be had.
static_d_strings *d_strings_to_static_d_strings(uint32_t n, const d_strings *source);
// The string at index (index first), or null when the index is not below N.
const char *get_at_static_d_strings(uint32_t index, const static_d_strings *t);
static_d_strings *init_static_d_strings();
// int32 9234323, int32 1, int32 N, N offsets, int32 L, L bytes.
int write_static_d_strings(FILE *stream, const static_d_strings *t);
static_d_strings *read_static_d_strings(FILE *stream);
static_d_strings *load_static_d_strings(const char *path);
// Acts only for the owner tag; the arrays of an image record stay.
void rm_static_d_strings(static_d_strings *t, int32_t owner);

uint64_t mem_static_d_strings(const static_d_strings *t);
uint64_t serialize_static_d_strings(void *buffer, const static_d_strings *t);
uint64_t serialize_to_file_static_d_strings(FILE *stream, const static_d_strings *t);
static_d_strings *offset_pointers_static_d_strings(const static_d_strings *image, uint64_t delta,
                                                   int sign);
static_d_strings *offset_pointers_static_d_strings_with_plmr(const static_d_strings *image,
                                                             uint64_t delta, int sign,
                                                             plmr *region);
